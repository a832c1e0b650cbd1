// The condition grid's window: what it draws where, its colours, scrolling,
// the drag start, keys and double clicks into the value dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <array>
#include <cstdlib>

#include "config_dialogs/triggers/ui/adr_trigger_list.h"
#include "config_dialogs/triggers/ui/condition_value_dialogs.h"
#include "core/config/program_settings.h"
#include "trigger_test_support.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/system_colors.h"
#include "ui_test_support.h"

namespace {

using namespace korvex::config_dialogs;
using korvex::ui::sys_color;

class AdrTriggerListTest : public ::testing::Test {
protected:
    void SetUp() override {
        korvex::core::g_address_display = 0;
        slot_ = trigger_test::fake_slot();
        const char* names[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"};
        for (size_t i = 0; i < signals_.size(); ++i)
            trigger_test::make_signal(signals_[i], &slot_, names[i], kAddrTypeWord);
        trigger_test::make_signal(bit_, &slot_, "E 1.0", kAddrTypeBit);
        grid_.resize(400, 300);
        grid_.SetTitle("Trigger 1");
        grid_.show();  // lays out the viewport
    }
    void TearDown() override { korvex::ui::set_dialog_script(nullptr); }
    void Add(int group, int i) {
        const ConditionTexts texts{"=", "1", "0"};
        ASSERT_EQ(group < 0 ? grid_.Model().AddSingle(&signals_[size_t(i)], &texts)
                            : grid_.Model().AddToGroup(group, &signals_[size_t(i)], &texts),
                  1);
        grid_.Changed();
    }
    QRgb At(const QImage& image, int x, int y) const { return image.pixel(x, y) & 0xFFFFFF; }
    static QRgb Rgb(const QColor& c) { return c.rgb() & 0xFFFFFF; }
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(grid_.viewport()->mapToGlobal(at)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(grid_.viewport(), &event);
    }

    SoftDriverSlot slot_{};
    std::array<AddressRecord, 12> signals_{};
    AddressRecord bit_{};
    CAdrTriggerList grid_;
};

TEST_F(AdrTriggerListTest, ShortTextsEndBoxesAt90AndPutTheAndBlockAt100) {
    Add(-1, 0);
    Add(0, 1);
    ASSERT_LT(grid_.Model().TextWidthMax(), 70);
    grid_.Model().Select(kHitSingle, -1, 0);
    const QImage image = grid_.RenderClient();
    const QRgb white = 0xFFFFFF, black = 0;
    // Single box 0: 10..89 wide, 10..29 high; its connector at rows 19 and 20 reaches the OR block.
    EXPECT_EQ(At(image, 10, 15), black);
    EXPECT_EQ(At(image, 89, 15), black);
    EXPECT_EQ(At(image, 90, 15), white);
    EXPECT_EQ(At(image, 90, 20), black);
    EXPECT_EQ(At(image, 144, 20), black);
    // Not focused: the selected box is filled with the button face, the others with the background.
    EXPECT_EQ(At(image, 12, 12), Rgb(sys_color(korvex::ui::kColorBtnFace)));
    EXPECT_EQ(At(image, 12, 37), white);
    // Group 0 starts at 25 * 1 + 40; its AND block at x 100, raised, 35 wide.
    EXPECT_EQ(At(image, 99, 66), white);
    EXPECT_EQ(At(image, 100, 66), Rgb(sys_color(korvex::ui::kColor3dLight)));
    EXPECT_EQ(At(image, 134, 70), Rgb(sys_color(korvex::ui::kColor3dDkShadow)));
    EXPECT_EQ(At(image, 103, 70), Rgb(sys_color(korvex::ui::kColorBtnFace)));
    EXPECT_EQ(At(image, 95, 75), black) << "group connector";
    // The OR block at 145 from the top of single 0.
    EXPECT_EQ(At(image, 145, 10), Rgb(sys_color(korvex::ui::kColor3dLight)));
    EXPECT_EQ(At(image, 144, 10), white);
    grid_.EnableGrid(false);
    EXPECT_FALSE(grid_.isEnabled());
    EXPECT_EQ(At(grid_.RenderClient(), 390, 5), Rgb(sys_color(korvex::ui::kColorBtnFace)));
}

TEST_F(AdrTriggerListTest, ScrollsByLinesPagesWheelAndUpToTheOrBlocksBottom) {
    for (int i = 0; i < 10; ++i) Add(-1, i);
    grid_.resize(120, 100);
    grid_.Changed();
    const int page = grid_.viewport()->height();
    const int bottom = grid_.Model().OrBlockRect().bottom;
    ASSERT_GT(bottom, page);
    EXPECT_EQ(grid_.ScrollMaxY(), bottom);
    EXPECT_EQ(grid_.verticalScrollBar()->maximum(), bottom - page + 1);
    const struct {
        Qt::Orientation o;
        int action, position, expected;
    } steps[] = {
        {Qt::Vertical, QAbstractSlider::SliderSingleStepAdd, 0, 3},
        {Qt::Vertical, QAbstractSlider::SliderPageStepAdd, 0, 3 + page},
        {Qt::Vertical, QAbstractSlider::SliderToMaximum, 0, bottom},
        {Qt::Vertical, QAbstractSlider::SliderSingleStepAdd, 0, bottom},
        {Qt::Vertical, QAbstractSlider::SliderMove, 40, 40},
        {Qt::Vertical, QAbstractSlider::SliderToMinimum, 0, 0},
        {Qt::Vertical, QAbstractSlider::SliderSingleStepSub, 0, 0},
        {Qt::Horizontal, QAbstractSlider::SliderSingleStepAdd, 0, 1},
        {Qt::Horizontal, QAbstractSlider::SliderToMaximum, 0, grid_.ScrollMaxX()},
    };
    for (const auto& s : steps) {
        grid_.Scroll(s.o, s.action, s.position);
        EXPECT_EQ(s.o == Qt::Vertical ? grid_.ScrollY() : grid_.ScrollX(), s.expected) << s.action;
    }
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid_.viewport(), &event);
    };
    wheel(-120);
    wheel(-120);
    EXPECT_EQ(grid_.ScrollY(), 6);
    wheel(120);
    EXPECT_EQ(grid_.ScrollY(), 3);
    // What is shown moves with the positions: single 0's top edge is 3 rows up.
    grid_.Scroll(Qt::Horizontal, QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(grid_.RenderClient().pixel(20, 10 - 3) & 0xFFFFFF, 0u);
    grid_.Model().RemoveAll();
    grid_.resize(400, 300);
    grid_.Changed();
    EXPECT_EQ(grid_.ScrollX(), 0);
    EXPECT_EQ(grid_.ScrollY(), 0);
    EXPECT_EQ(grid_.verticalScrollBar()->maximum(), 0);
}

TEST_F(AdrTriggerListTest, DragStartsOnceOnAnEntryAndKeysMoveAndDelete) {
    Add(-1, 0);
    Add(0, 1);
    std::vector<QPoint> drags;
    grid_.on_begin_drag = [&](QPoint p) { drags.push_back(p); };
    int deleted = 0;
    grid_.on_deleted = [&] { ++deleted; };
    // On the empty single slot nothing drags.
    Send(QEvent::MouseButtonPress, {20, 40}, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseMove, {25, 42}, Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, {25, 42}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(drags.empty());
    EXPECT_EQ(grid_.Model().Selection(), (GridHit{kHitSingle, -1, 1}));
    Send(QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseMove, {20, 20}, Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseMove, {22, 21}, Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseMove, {24, 22}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(drags, (std::vector<QPoint>{{22, 21}}));
    Send(QEvent::MouseButtonRelease, {24, 22}, Qt::LeftButton, Qt::NoButton);

    QTest::keyClick(&grid_, Qt::Key_Down);
    QTest::keyClick(&grid_, Qt::Key_Down);
    EXPECT_EQ(grid_.Model().Selection(), (GridHit{kHitGroup, 0, 0}));
    QTest::keyClick(&grid_, Qt::Key_Delete);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(grid_.Model().GroupCount(), 1);
    EXPECT_EQ(grid_.Model().Selection(), (GridHit{kHitSingle, -1, 0}));
}

TEST_F(AdrTriggerListTest, DoubleClickEditsInTheValueDialogsAndCancelChangesNothing) {
    Add(-1, 0);
    const ConditionTexts bit_texts{"=", "1", ""};
    ASSERT_EQ(grid_.Model().AddToGroup(0, &bit_, &bit_texts), 1);
    std::vector<std::string> shown;
    korvex::ui::set_dialog_script([&](QDialog& d) {
        if (auto* reg = dynamic_cast<CTriggerRegValue*>(&d)) {
            shown.push_back(reg->GetOperator() + " " + reg->GetValueText());
            reg->SetOperator(">");
            reg->SetValueText("42");
            reg->SetToleranceText("2");
        } else if (auto* bin = dynamic_cast<CTriggerBinValue*>(&d)) {
            auto* combo = korvex::ui::find_control<QComboBox>(bin, cv::kOperator);
            shown.push_back(combo->currentText().toStdString());
            combo->setCurrentIndex(combo->findText("0 - FALSE"));
        }
        d.accept();
        return d.result();
    });
    // The keyboard's point (0, 0) edits the selection: the group's bit entry.
    grid_.EditAt(QPoint(0, 0));
    EXPECT_EQ(grid_.Model().Entry(0, 0)->texts.value, "0");
    EXPECT_EQ(grid_.Model().Entry(0, 0)->texts.op, "=");
    QTest::mouseDClick(grid_.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
    const ConditionTexts& single = grid_.Model().Entry(-1, 0)->texts;
    EXPECT_EQ(single.op + " " + single.value + " " + single.tolerance, "> 42 2");
    EXPECT_EQ(shown, (std::vector<std::string>{"1 - TRUE", "= 1"}));
    korvex::ui::set_dialog_script([](QDialog&) { return korvex::ui::kIdCancel; });
    grid_.EditAt(QPoint(30, 20));
    EXPECT_EQ(grid_.Model().Entry(-1, 0)->texts.value, "42");
    // Adding through the window's dialogs: a cancelled one adds nothing.
    EXPECT_EQ(grid_.Model().AddSingle(&signals_[5]), 0);
    EXPECT_EQ(grid_.Model().SingleCount(), 1);
}

bool list_under_xvfb() { return std::getenv("KORVEX_XVFB") != nullptr; }

TEST(XvfbConditionGrid, ThreeGroupsForReview) {
    if (!list_under_xvfb()) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    SoftDriverSlot slot = trigger_test::fake_slot();
    std::array<AddressRecord, 7> records{};
    const char* names[] = {"Temperatur", "Druck", "Ventil_1", "Pumpe", "Drehzahl", "Niveau", "Stoerung"};
    for (size_t i = 0; i < records.size(); ++i) trigger_test::make_signal(records[i], &slot, names[i], kAddrTypeWord);
    CAdrTriggerList grid;
    grid.resize(460, 380);
    grid.SetTitle("Trigger 1: Ueberdruck");
    const ConditionTexts above{">", "80", "2"}, below{"<", "15", "0"}, equal{"=", "1", "0"}, unequal{"<>", "1200", "50"};
    ConditionGridModel& m = grid.Model();
    ASSERT_EQ(m.AddSingle(&records[6], &equal), 1);
    ASSERT_EQ(m.AddToGroup(0, &records[0], &above), 1);
    ASSERT_EQ(m.AddToGroup(0, &records[1], &above), 1);
    ASSERT_EQ(m.AddToGroup(1, &records[2], &equal), 1);
    ASSERT_EQ(m.AddToGroup(1, &records[3], &equal), 1);
    ASSERT_EQ(m.AddToGroup(1, &records[4], &unequal), 1);
    ASSERT_EQ(m.AddToGroup(2, &records[5], &below), 1);
    m.Select(kHitGroup, 1, 1);
    grid.Changed();
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&grid));
    grid.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(grid.RenderClient().pixel(12, 182) & 0xFFFFFF,
              korvex::ui::sys_color(korvex::ui::kColorHighlight).rgb() & 0xFFFFFF) << "focused: highlight";
    korvex::ui::test::save_screen(&grid, "trigger_condition_grid_three_groups");
    EXPECT_EQ(m.GroupCount(), 4);
}

}  // namespace
