// Flat toolbars: the painting rules on grabbed bars, the colour arithmetic,
// docking edge to edge, grippers, creation and the palette.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QPainter>
#include <QPalette>
#include <QTest>
#include <memory>

#include "platform/registry.h"
#include "shell/toolbars/toolbar_ex.h"
#include "shell/toolbars/toolbar_layout.h"
#include "ui/commands/command_registry.h"
#include "ui/pictures/pictures.h"
#include "ui/system_colors.h"
#include "ui_test_support.h"

namespace {

namespace kt = korvex::shell::toolbars;
namespace ku = korvex::ui;

// Four colours far apart, so every rule shows in which colour it drew.
QPalette distinct_palette(QColor face) {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Active, QPalette::Button, face);
    palette.setColor(QPalette::Active, QPalette::Light, QColor(250, 250, 250));
    palette.setColor(QPalette::Active, QPalette::Dark, QColor(40, 60, 120));
    palette.setColor(QPalette::Active, QPalette::Midlight, QColor(230, 200, 120));
    return palette;
}

class ToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_palette_ = QApplication::palette();
        QApplication::setPalette(distinct_palette(QColor(200, 210, 190)));
        frame_ = std::make_unique<QMainWindow>();
        frame_->resize(700, 200);
    }
    void TearDown() override {
        frame_.reset();
        QApplication::setPalette(saved_palette_);
    }

    // A bar of the frame, shown, with its buttons' commands handled.
    CToolBarEx* AddBar(int bar_id) {
        const ToolbarInfo* info = find_toolbar(bar_id);
        for (uint16_t id : ku::toolbar_buttons(info->resource))
            if (id) registry_.Frame().On(id, [this](uint32_t cmd) { executed_.push_back(cmd); });
        auto* bar = static_cast<CToolBarEx*>(make_flat_toolbar(*info, registry_, frame_.get()));
        frame_->addToolBar(Qt::TopToolBarArea, bar);
        bar->window_active = [] { return true; };
        bar->query_edit = [](int, int, const ToolButton&) { return 1; };
        bar->cursor_pos = [this] { return cursor_; };
        return bar;
    }
    void Show() {
        frame_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
        registry_.UpdateAll();
    }
    // The bar as drawn now, and one button of it.
    static QImage Grab(CToolBarEx* bar) { return bar->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    static QImage ButtonPixels(CToolBarEx* bar, int index) { return Grab(bar).copy(bar->ButtonRect(index)); }
    void PointAt(CToolBarEx* bar, int index) { cursor_ = bar->mapToGlobal(bar->ButtonRect(index).center()); }
    void PointAway() { cursor_ = QPoint(-1000, -1000); }

    ku::CommandRegistry registry_;
    std::unique_ptr<QMainWindow> frame_;
    QPoint cursor_{-1000, -1000};
    std::vector<uint32_t> executed_;
    QPalette saved_palette_;
};

QRgb rgb(const QColor& c) { return c.rgb(); }

// Every opaque pixel of the button's image sits at `origin` in `pixels`.
void ExpectImageAt(const QImage& pixels, const QImage& image, QPoint origin) {
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) == 0) continue;
            ++opaque;
            ASSERT_EQ(pixels.pixel(origin.x() + x, origin.y() + y), p) << x << "," << y;
        }
    EXPECT_GT(opaque, 20);
}

TEST(LightenColor, TruncatesEachChannelAndLeavesOtherFactorsAlone) {
    struct Case {
        uint32_t color;
        double f;
        uint32_t expected;
    } cases[] = {
        {0x00004080, 0.5, 0x007F9FBF},   // 128 -> 191.5, 64 -> 159.5, 0 -> 127.5, all cut
        {0x00004080, 1.0, 0x00FFFFFF},
        {0x00004080, 0.0, 0x00004080},   // f = 0 is not lightening
        {0x00004080, -0.25, 0x00004080},
        {0x00004080, 1.5, 0x00004080},
        {0x00000000, 1.0 / 3.0, 0x00555555},
        {0x00FFFFFF, 0.7, 0x00FFFFFF},
        {0x00786450, 0.1, 0x00857361},   // 80 -> 97.5, 100 -> 115.5, 120 -> 133.5
    };
    for (const Case& c : cases) EXPECT_EQ(kt::LightenColor(c.color, c.f), c.expected) << std::hex << c.color << " " << c.f;
}

TEST(CommandPrompt, StatusBeforeTheNewlineTooltipAfter) {
    struct Case {
        const char* text;
        const char* status;
        const char* tip;
    } cases[] = {
        {"Neues Projekt anlegen\nNeu", "Neues Projekt anlegen", "Neu"},
        {"Nur Status", "Nur Status", ""},
        {"\nNur Tipp", "", "Nur Tipp"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(command_prompt_part(QString::fromUtf8(c.text), false), QString::fromUtf8(c.status));
        EXPECT_EQ(command_prompt_part(QString::fromUtf8(c.text), true), QString::fromUtf8(c.tip));
    }
}

TEST_F(ToolbarTest, OnlyTheSevenBarsCanBeCreated) {
    for (int id : {59392, 59396, 59397, 59398, 59399, 59400, 59401}) {
        CToolBarEx bar(registry_);
        EXPECT_TRUE(bar.Create(nullptr, kBarStyleFrame, id)) << id;
        EXPECT_GT(bar.Images().Count(), 0) << id;
        EXPECT_EQ(bar.Images().Image(0)->size(), QSize(16, 16));
    }
    for (int id : {59393, 0, -1, 233}) {
        CToolBarEx bar(registry_);
        EXPECT_FALSE(bar.Create(nullptr, kBarStyleFrame, id)) << id;
    }
    CToolBarEx bar(registry_);
    EXPECT_FALSE(bar.LoadToolBar(229));
}

TEST_F(ToolbarTest, CheckedButtonIsSunkenOverACheckerboardUnlessUnderTheCursor) {
    CToolBarEx* bar = AddBar(59401);
    int check = 1;
    registry_.Frame().OnUpdate(32772, [&check](ku::CommandUI& ui) { ui.SetCheck(check); });
    Show();
    ASSERT_EQ(bar->Button(0).command, 32772);
    EXPECT_TRUE(bar->Button(0).state & kTbChecked);
    const kt::BarColors c = bar->Colors();
    const QImage image = *bar->Images().Image(0);

    PointAway();
    QImage b = ButtonPixels(bar, 0);
    ASSERT_EQ(b.size(), QSize(23, 22));
    EXPECT_EQ(b.pixel(5, 0), rgb(c.shadow));    // sunken: shadow top and left
    EXPECT_EQ(b.pixel(0, 5), rgb(c.shadow));
    EXPECT_EQ(b.pixel(5, 21), rgb(c.highlight));  // highlight bottom and right
    EXPECT_EQ(b.pixel(22, 5), rgb(c.highlight));
    EXPECT_EQ(b.pixel(5, 1), rgb(c.face));      // the face frame inside
    EXPECT_EQ(b.pixel(1, 5), rgb(c.face));
    for (QPoint at : {QPoint(2, 2), QPoint(3, 2), QPoint(2, 3), QPoint(20, 19), QPoint(20, 18)})
        EXPECT_EQ(b.pixel(at), ((at.x() + at.y()) & 1) == 0 ? rgb(c.highlight) : rgb(c.face)) << at.x() << "," << at.y();
    ExpectImageAt(b, image, QPoint(4, 4));  // one pixel right and down

    PointAt(bar, 0);
    bar->update();
    b = ButtonPixels(bar, 0);
    EXPECT_EQ(b.pixel(5, 0), rgb(c.shadow));
    for (QPoint at : {QPoint(2, 2), QPoint(3, 2), QPoint(20, 19)}) EXPECT_EQ(b.pixel(at), rgb(c.face));
    ExpectImageAt(b, image, QPoint(4, 4));

    // Unchecked: a plain face frame away from the cursor, raised under it,
    // the image in its own place.
    check = 0;
    registry_.UpdateAll();
    PointAway();
    b = ButtonPixels(bar, 0);
    EXPECT_EQ(b.pixel(5, 0), rgb(c.face));
    EXPECT_EQ(b.pixel(22, 5), rgb(c.face));
    ExpectImageAt(b, image, QPoint(3, 3));
    PointAt(bar, 0);
    bar->update();
    b = ButtonPixels(bar, 0);
    EXPECT_EQ(b.pixel(5, 0), rgb(c.highlight));
    EXPECT_EQ(b.pixel(22, 5), rgb(c.shadow));
    ExpectImageAt(b, image, QPoint(3, 3));
}

TEST_F(ToolbarTest, DisabledButtonHasNoEdgeAndTurnsBlackIntoTheShadowColour) {
    CToolBarEx* bar = AddBar(59398);
    Show();
    const kt::BarColors c = bar->Colors();
    // A picture of known pixels on the face: black, white, grey, face.
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(c.face);
    picture.setPixel(2, 2, qRgb(0, 0, 0));
    picture.setPixel(3, 2, qRgb(255, 255, 255));
    picture.setPixel(4, 2, qRgb(90, 120, 150));
    const int image = bar->AddButtonBitmap(picture);
    ASSERT_GE(image, 0);
    std::vector<ToolButton> buttons = {{32781, image, kTbEnabled, 0}};
    bar->SetButtons(buttons);
    registry_.Frame().OnUpdate(32781, [](ku::CommandUI& ui) { ui.Enable(false); });
    registry_.UpdateAll();
    EXPECT_FALSE(bar->Button(0).state & kTbEnabled);

    PointAt(bar, 0);  // hot makes no difference
    bar->update();
    const QImage b = ButtonPixels(bar, 0);
    ASSERT_EQ(b.size(), QSize(23, 22));
    for (QPoint at : {QPoint(5, 0), QPoint(0, 5), QPoint(5, 21), QPoint(22, 5), QPoint(1, 1)})
        EXPECT_EQ(b.pixel(at), rgb(c.face)) << at.x() << "," << at.y();
    const uint32_t shadow = ku::qcolor_to_colorref(c.shadow);
    EXPECT_EQ(b.pixel(3 + 2, 3 + 2), rgb(c.shadow));
    EXPECT_EQ(b.pixel(3 + 3, 3 + 2), qRgb(255, 255, 255));
    EXPECT_EQ(b.pixel(3 + 4, 3 + 2), rgb(ku::colorref_to_qcolor(kt::LightenColor(shadow, 120 / 255.0))));
    EXPECT_EQ(b.pixel(3 + 8, 3 + 8), rgb(c.face));

    // Disabled buttons never become hot.
    QTest::mouseMove(bar, bar->ButtonRect(0).center());
    EXPECT_EQ(bar->HotButton(), -1);
}

TEST_F(ToolbarTest, SeparatorsUpToEightPixelsAreEtchedWiderOnesAreGaps) {
    CToolBarEx* bar = AddBar(59398);
    bar->SetButtons({{32781, 0, kTbEnabled, 0},
                     {0, 8, kTbEnabled, kTbStyleSeparator},
                     {32782, 1, kTbEnabled, 0},
                     {0, 12, kTbEnabled, kTbStyleSeparator},
                     {32778, 2, kTbEnabled, 0}});
    Show();
    const kt::BarColors c = bar->Colors();
    EXPECT_TRUE(bar->IsSeparator(1));
    EXPECT_FALSE(bar->IsSeparator(3));
    EXPECT_FALSE(bar->IsSeparator(0));
    const QImage bar_pixels = Grab(bar);
    const QRect narrow = bar->ButtonRect(1), wide = bar->ButtonRect(3);
    ASSERT_EQ(narrow.width(), 8);
    ASSERT_EQ(wide.width(), 12);
    const int mid = narrow.left() + 4;
    EXPECT_EQ(bar_pixels.pixel(mid - 1, narrow.center().y()), rgb(c.shadow));
    EXPECT_EQ(bar_pixels.pixel(mid, narrow.center().y()), rgb(c.highlight));
    for (int x = wide.left(); x <= wide.right(); ++x)
        EXPECT_EQ(bar_pixels.pixel(x, wide.center().y()), rgb(c.face)) << x;
}

TEST_F(ToolbarTest, BadIndexesDrawNoImageAndAreIgnored) {
    CToolBarEx* bar = AddBar(59398);
    bar->SetButtons({{32781, 99, kTbEnabled, 0}, {32782, -3, kTbEnabled, 0}});
    Show();
    const kt::BarColors c = bar->Colors();
    for (int i = 0; i < 2; ++i) {
        const QImage b = ButtonPixels(bar, i);
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) ASSERT_EQ(b.pixel(x, y), rgb(c.face)) << i;
    }
    for (int index : {-1, 2, 1000}) {
        bar->InvalidateButton(index);
        bar->SetButtonState(index, kTbChecked);
        EXPECT_FALSE(bar->IsSeparator(index));
        EXPECT_TRUE(bar->ButtonRect(index).isEmpty());
    }
    EXPECT_TRUE(bar->GetButtonBitmap(99, QSize(16, 16)).isNull());
    EXPECT_EQ(bar->AddButtonBitmap(QImage()), -1);
}

TEST_F(ToolbarTest, FlatBarsInARowTouchAndOnlyDockedBarsHaveAGripper) {
    CToolBarEx* first = AddBar(59398);
    CToolBarEx* second = AddBar(59401);
    EnableFlatDocking(*frame_, Qt::AllToolBarAreas);
    Show();
    EXPECT_EQ(second->y(), first->y());
    EXPECT_EQ(second->x(), first->geometry().right() + 1);
    EXPECT_TRUE(first->InFlatDockRow());
    const kt::BarColors c = first->Colors();
    // Gripper: two raised bars at x 4 and 7; the bottom border in shadow.
    QImage pixels = Grab(first);
    EXPECT_EQ(pixels.pixel(4, 8), rgb(c.highlight));
    EXPECT_EQ(pixels.pixel(6, 8), rgb(c.shadow));
    EXPECT_EQ(pixels.pixel(7, 8), rgb(c.highlight));
    EXPECT_EQ(pixels.pixel(9, 8), rgb(c.shadow));
    EXPECT_EQ(pixels.pixel(3, pixels.height() - 1), rgb(c.shadow));
    // Buttons start behind the gripper.
    EXPECT_GE(first->ButtonRect(0).left(), 10);
    ku::test::save_screen(frame_.get(), "flat_toolbars_row");

    // A bar whose docking is off has none.
    first->setMovable(false);
    first->update();
    pixels = Grab(first);
    EXPECT_EQ(pixels.pixel(4, 8), rgb(c.face));

    // Nor has a floating bar.
    second->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    second->show();
    ASSERT_TRUE(second->isFloating());
    EXPECT_FALSE(second->InFlatDockRow());
    pixels = Grab(second);
    EXPECT_EQ(pixels.pixel(4, 8), rgb(c.face));
    EXPECT_EQ(pixels.pixel(7, 8), rgb(c.face));
}

TEST_F(ToolbarTest, ANewPaletteGivesNewColours) {
    CToolBarEx* bar = AddBar(59399);
    Show();
    const QColor before = bar->Colors().face;
    QApplication::setPalette(distinct_palette(QColor(120, 40, 40)));
    QApplication::processEvents();  // the change reaches widgets as a posted event
    EXPECT_NE(bar->Colors().face, before);
    EXPECT_EQ(bar->Colors().face, QColor(120, 40, 40));
    EXPECT_EQ(bar->Colors().shadow, QColor(40, 60, 120));
    const QImage b = ButtonPixels(bar, 0);
    EXPECT_EQ(b.pixel(0, 0), qRgb(120, 40, 40));
}

TEST_F(ToolbarTest, HotTrackingAndStateChangesRedrawOnlyTheirButtons) {
    CToolBarEx* bar = AddBar(59400);
    Show();
    QApplication::processEvents();
    // Separators and disabled buttons are never hot.
    bar->SetButtons({{32796, 0, kTbEnabled, 0}, {0, 8, kTbEnabled, kTbStyleSeparator}, {32797, 1, kTbEnabled, 0},
                     {32798, 2, kTbEnabled, 0}, {32799, 3, kTbEnabled, 0}});
    QApplication::processEvents();
    QTest::mouseMove(bar, bar->ButtonRect(1).center());
    EXPECT_EQ(bar->HotButton(), -1);
    QApplication::processEvents();

    bar->painted_buttons = 0;
    QTest::mouseMove(bar, bar->ButtonRect(2).center());
    EXPECT_EQ(bar->HotButton(), 2);
    EXPECT_TRUE(bar->HoverTimerActive());
    QApplication::processEvents();
    EXPECT_EQ(bar->painted_buttons, 1);

    bar->painted_buttons = 0;
    QTest::mouseMove(bar, bar->ButtonRect(3).center());
    EXPECT_EQ(bar->HotButton(), 3);
    QApplication::processEvents();
    EXPECT_EQ(bar->painted_buttons, 2);

    bar->painted_buttons = 0;
    registry_.Frame().OnUpdate(32799, [](ku::CommandUI& ui) { ui.Enable(false); });
    registry_.UpdateAll();
    EXPECT_FALSE(bar->Button(4).state & kTbEnabled);
    QApplication::processEvents();
    EXPECT_EQ(bar->painted_buttons, 1);
}

TEST_F(ToolbarTest, ClickRunsTheCommandShiftAndAltClicksDoNot) {
    CToolBarEx* bar = AddBar(59399);
    bar->query_edit = nullptr;
    Show();
    const QPoint at = bar->ButtonRect(0).center();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::ShiftModifier, at);
    EXPECT_TRUE(executed_.empty());
    EXPECT_FALSE(bar->Button(0).state & kTbPressed);
    // Alt on a bar whose owner keeps its buttons: no drag, no command.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::AltModifier | Qt::ShiftModifier, at);
    EXPECT_FALSE(CToolBarEx::ButtonDragRunning());
    EXPECT_TRUE(executed_.empty());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(executed_, std::vector<uint32_t>{32787});
    EXPECT_FALSE(bar->Button(0).state & kTbPressed);
    // Released away from the button: nothing runs.
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(bar->Button(0).state & kTbPressed);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, bar->ButtonRect(2).center());
    EXPECT_EQ(executed_.size(), 1u);
}

TEST_F(ToolbarTest, ButtonBitmapCopiesAnImageOntoTheFace) {
    CToolBarEx* source = AddBar(59401);
    CToolBarEx* target = AddBar(59397);
    Show();
    const QImage copy = source->GetButtonBitmap(2, QSize(16, 16));
    ASSERT_FALSE(copy.isNull());
    EXPECT_EQ(copy.pixel(0, 0), rgb(source->Colors().face));
    const int index = target->AddButtonBitmap(copy);
    EXPECT_EQ(index, target->Images().Count() - 1);
    const QImage& original = *source->Images().Image(2);
    const QImage& added = *target->Images().Image(index);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(added.pixel(x, y), original.pixel(x, y)) << x << "," << y;
}

// ---- customisation -------------------------------------------------------------------

std::vector<int> commands_of(const CToolBarEx* bar) {
    std::vector<int> ids;
    for (int i = 0; i < bar->ButtonCount(); ++i) ids.push_back(bar->IsSeparator(i) ? 0 : bar->Button(i).command);
    return ids;
}

// Alt-press on button `index`, moves to `to` (bar coordinates); the caller ends it.
void StartDrag(CToolBarEx* bar, int index, QPoint to) {
    QTest::mousePress(bar, Qt::LeftButton, Qt::AltModifier, bar->ButtonRect(index).center());
    ASSERT_TRUE(CToolBarEx::ButtonDragRunning());
    QTest::mouseMove(bar, to);
}
QPoint right_half(CToolBarEx* bar, int i) { return bar->ButtonRect(i).center() + QPoint(5, 0); }
QPoint left_half(CToolBarEx* bar, int i) { return bar->ButtonRect(i).center() - QPoint(5, 0); }

TEST_F(ToolbarTest, AltDragOnItsOwnBarAndOutsideEveryBar) {
    CToolBarEx* bar = AddBar(59401);
    Show();
    const std::vector<int> defaults = commands_of(bar);
    ASSERT_EQ(defaults, (std::vector<int>{32772, 32775, 57607, 0, 32862, 32861, 32786, 32838, 33106, 32900}));

    // Its own right half: parted from its neighbour by a separator, with
    // the mark at the button's left edge while it is dragged.
    StartDrag(bar, 1, right_half(bar, 1));
    EXPECT_EQ(CToolBarEx::ButtonDragTarget(), bar);
    EXPECT_EQ(CToolBarEx::InsertionMarkBar(), bar);
    const QRect next = bar->ButtonRect(2);
    EXPECT_EQ(CToolBarEx::InsertionMarkRectShown(), QRect(next.left() - 3, next.top() + 1, 6, next.height() - 2));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::AltModifier, right_half(bar, 1));
    EXPECT_FALSE(CToolBarEx::ButtonDragRunning());
    EXPECT_EQ(CToolBarEx::InsertionMarkBar(), nullptr);
    EXPECT_EQ(commands_of(bar), (std::vector<int>{32772, 0, 32775, 57607, 0, 32862, 32861, 32786, 32838, 33106, 32900}));

    // Its own left half: joined again.
    StartDrag(bar, 2, left_half(bar, 2));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::AltModifier, left_half(bar, 2));
    EXPECT_EQ(commands_of(bar), defaults);

    // Escape, or the window losing the grab: nothing changes.
    StartDrag(bar, 0, right_half(bar, 5));
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_FALSE(CToolBarEx::ButtonDragRunning());
    StartDrag(bar, 0, right_half(bar, 5));
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(bar, &deactivate);
    EXPECT_FALSE(CToolBarEx::ButtonDragRunning());
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::AltModifier, right_half(bar, 5));
    EXPECT_EQ(commands_of(bar), defaults);
    EXPECT_EQ(CToolBarEx::InsertionMarkBar(), nullptr);

    // Outside every bar: the button is gone.
    const QPoint outside = bar->mapFrom(frame_.get(), QPoint(350, 150));
    StartDrag(bar, 9, outside);
    EXPECT_EQ(CToolBarEx::ButtonDragTarget(), nullptr);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::AltModifier, outside);
    EXPECT_EQ(commands_of(bar), (std::vector<int>{32772, 32775, 57607, 0, 32862, 32861, 32786, 32838, 33106}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A bar that goes in the middle of its drag ends it.
    StartDrag(bar, 0, right_half(bar, 1));
    delete bar;
    EXPECT_FALSE(CToolBarEx::ButtonDragRunning());
    EXPECT_EQ(CToolBarEx::InsertionMarkBar(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ToolbarTest, AltDragOntoAnotherBarTakesTheImageAlong) {
    CToolBarEx* source = AddBar(59399);  // project: 32787 32826 32805
    CToolBarEx* target = AddBar(59397);  // help: 57667 57669
    Show();
    const QImage before = source->GetButtonBitmap(source->Button(1).image, QSize(16, 16));
    const QPoint onto = source->mapFromGlobal(target->mapToGlobal(left_half(target, 1)));
    StartDrag(source, 1, onto);
    EXPECT_EQ(CToolBarEx::ButtonDragTarget(), target);
    EXPECT_EQ(CToolBarEx::InsertionMarkBar(), target);
    QTest::mouseRelease(source, Qt::LeftButton, Qt::AltModifier, onto);
    EXPECT_EQ(commands_of(source), (std::vector<int>{32787, 32805}));
    EXPECT_EQ(commands_of(target), (std::vector<int>{57667, 32826, 57669}));
    EXPECT_EQ(target->GetButtonBitmap(target->Button(1).image, QSize(16, 16)), before);
}

TEST_F(ToolbarTest, ButtonLayoutStoredAtCloseAndRestoredAtStart) {
    const std::string key = ToolbarLayoutKey("Projektdatei");
    platform::Registry& store = platform::Registry::instance();
    store.delete_key(key);
    CToolBarEx* bar = AddBar(59398);
    Show();
    // A stored layout with a separator and the driver bar's button.
    std::vector<uint8_t> count = {4, 0, 0, 0}, ids;
    for (uint32_t id : {32778u, 0u, 32804u, 32781u})
        for (int i = 0; i < 4; ++i) ids.push_back(uint8_t(id >> (8 * i)));
    store.set_binary(key, "ButtonCount", count.data(), count.size());
    store.set_binary(key, "IDs", ids.data(), ids.size());
    bar->LoadButtonLayout();
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(commands_of(bar), (std::vector<int>{32778, 0, 32804, 32781}));
    CToolBarEx driver(registry_);
    ASSERT_TRUE(driver.Create(nullptr, kBarStyleFrame, 59396));
    EXPECT_EQ(bar->GetButtonBitmap(bar->Button(2).image, QSize(16, 16)), driver.GetButtonBitmap(0, QSize(16, 16)));

    // Saved while shown, then hidden at close: -1 and the ids kept.
    bar->SaveLayout();
    EXPECT_EQ(store.get_binary(key, "IDs"), ids);
    bar->ShowBar(false);
    bar->SaveLayout();
    EXPECT_EQ(store.get_binary(key, "ButtonCount"), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(store.get_binary(key, "IDs"), ids);
    // The next start: defaults, hidden.
    CToolBarEx* next = AddBar(59398);
    next->LoadButtonLayout();
    EXPECT_TRUE(next->isHidden());
    EXPECT_EQ(commands_of(next), (std::vector<int>{32781, 32782, 32778}));
    store.delete_key(key);
}

}  // namespace
