// Menu images and the owner-drawn painting of menu items, checked on
// rendered pixels at positions the item geometry gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QMainWindow>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <set>

#include "platform/registry.h"
#include "ui/commands/command_registry.h"
#include "ui/menus/bc_menu.h"
#include "ui/menus/menu_bridge.h"
#include "ui/menus/menu_images.h"
#include "ui/menus/menu_look.h"
#include "ui/menus/menu_painter.h"
#include "ui/menus/menu_style.h"
#include "ui/pictures/pictures.h"
#include "ui/resources/resource_source.h"
#include "ui/system_colors.h"
#include "ui_test_support.h"

namespace {

using namespace korvex::ui;
using namespace korvex::ui::menus;

const QColor kFace(212, 208, 200), kShadow(128, 128, 128);

// Known system colours for the test, put back afterwards.
class KnownColors {
public:
    KnownColors() : saved_(QApplication::palette()) {
        QPalette p = saved_;
        p.setColor(QPalette::All, QPalette::Button, kFace);
        p.setColor(QPalette::All, QPalette::Dark, kShadow);
        p.setColor(QPalette::All, QPalette::Window, QColor(236, 233, 216));
        p.setColor(QPalette::All, QPalette::Base, QColor(255, 255, 255));
        p.setColor(QPalette::All, QPalette::Highlight, QColor(49, 106, 197));
        QApplication::setPalette(p);
    }
    ~KnownColors() { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

// Registers `registry` for the test's menus, and none afterwards.
struct InstalledRegistry {
    explicit InstalledRegistry(MenuImageRegistry& r) { BCMenu::SetImageRegistry(&r); }
    ~InstalledRegistry() { BCMenu::SetImageRegistry(nullptr); }
};

void visit_items(BCMenu& menu, const std::function<void(BCMenu&, int)>& visit) {
    const MenuHandle h = menu.GetSafeHmenu();
    for (int i = 0; i < GetMenuItemCount(h); ++i) {
        if (BCMenu* sub = BCMenu::FromHandle(GetSubMenu(h, i)))
            visit_items(*sub, visit);
        else
            visit(menu, i);
    }
}

// A popup mirrored by a Qt menu in the given style.
struct StyledPopup {
    explicit StyledPopup(MenuLook look, const MenuImageRegistry* images = nullptr, int menu_height = 18)
        : style(look, images, menu_height), bridge(nullptr) {
        popup.CreatePopupMenu();
    }
    QMenu* Mirror() {
        QMenu* q = bridge.QtMenu(popup.GetSafeHmenu(), nullptr);
        q->setStyle(&style);
        bridge.Refresh(popup.GetSafeHmenu());
        return q;
    }
    // The item at `index` painted alone on an image of its own size.
    QImage Paint(QMenu* q, int index, QStyle::State state, QSize size = {200, 23}) {
        QStyleOptionMenuItem opt;
        opt.initFrom(q);
        opt.styleObject = q->actions().at(index);
        opt.state = state;
        opt.rect = QRect(QPoint(0, 0), size);
        opt.menuItemType = QStyleOptionMenuItem::Normal;
        opt.checkType = QStyleOptionMenuItem::NotCheckable;
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter p(&image);
        style.drawControl(QStyle::CE_MenuItem, &opt, &p, q);
        return image;
    }
    CMenuStyle style;
    MenuBridge bridge;
    BCMenu popup;
};

TEST(MenuLookTest, ClassicOnlyWhenTheStoredThemeFileIsTheClassicOne) {
    struct Case {
        std::optional<std::string> theme;
        bool classic;
    };
    const Case cases[] = {
        {"C:\\WINDOWS\\Resources\\Themes\\Windows Classic.theme", true},
        {"c:\\windows\\resources\\themes\\WINDOWS CLASSIC.THEME", true},
        {"C:\\WINDOWS\\Resources\\Themes\\Luna.theme", false},
        {"Windows Classic.theme.bak", false},
        {std::nullopt, false},
        {std::string(240, 'x') + "Windows Classic.theme", false},  // longer than its buffer
    };
    test::ScratchFolder folder("menu_look");
    platform::Registry store((folder.path() / "registry.txt").string());
    const std::string key = "Software\\Microsoft\\Plus!\\Themes\\Current";
    for (const Case& c : cases) {
        EXPECT_EQ(names_classic_theme(c.theme), c.classic) << c.theme.value_or("(none)");
        if (c.theme)
            store.set_string(key, "", *c.theme);
        else
            store.delete_key(key);
        EXPECT_EQ(classic_theme_in(store), c.classic) << c.theme.value_or("(none)");
    }
    EXPECT_TRUE(MenuLook::ModernLook().Modern());
    EXPECT_FALSE(MenuLook::Classic().Modern());
    EXPECT_FALSE((MenuLook{1, false}).Modern());
}

TEST(MenuMeasureTest, ItemAndSeparatorHeightsFollowTheLookAndTheMenuHeight) {
    KnownColors colors;
    struct Case {
        bool modern;
        int menu_height, item, separator;
    };
    const Case cases[] = {
        {false, 18, 20, 10}, {true, 18, 23, 3}, {false, 19, 20, 10},
        {true, 19, 23, 3},   {false, 30, 30, 15}, {true, 30, 30, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.modern ? "modern" : "classic") << " menu height " << c.menu_height);
        StyledPopup menu(c.modern ? MenuLook::ModernLook() : MenuLook::Classic(), nullptr, c.menu_height);
        menu.popup.AppendItemNarrow("&Öffnen...", 0, 32772);
        menu.popup.AppendItemNarrow(nullptr, 0, 0);
        menu.popup.AppendItemNarrow("S&peichern\tStrg+S", 0, 32775);
        QMenu* q = menu.Mirror();
        ASSERT_EQ(q->actions().size(), 3);
        // Measured through Qt's own layout of the menu.
        EXPECT_EQ(q->actionGeometry(q->actions()[0]).height(), c.item);
        EXPECT_EQ(q->actionGeometry(q->actions()[1]).height(), c.separator);
        EXPECT_EQ(q->actionGeometry(q->actions()[2]).height(), c.item);
        // Widths: the whole text, then the image column and margins.
        const MenuPainter painter(c.modern ? MenuLook::ModernLook() : MenuLook::Classic(), nullptr, q->font(),
                                  c.menu_height);
        const int text = QFontMetrics(q->font()).horizontalAdvance(QStringLiteral("&Öffnen..."));
        EXPECT_EQ(painter.MeasureItem(*menu.popup.Record(0)).width(), text + (c.modern ? 31 : 33));
        EXPECT_EQ(painter.MeasureItem(*menu.popup.Record(1)).width(), 0);
    }
}

TEST(MenuPaintTest, CheckMarkStrokesAndTheThinForm) {
    // Rows each column covers from its start row up to its end row.
    const int strokes[7][2] = {{2, 5}, {3, 6}, {4, 7}, {3, 6}, {2, 5}, {1, 4}, {0, 3}};
    for (bool thin : {false, true}) {
        QImage image(12, 12, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            DrawCheckMark(p, 2, 3, Qt::black, thin);
        }
        for (int x = 0; x < 12; ++x)
            for (int y = 0; y < 12; ++y) {
                const int k = x - 2;
                const bool inked = k >= 0 && k < 7 && y >= 3 + strokes[k][0] && y < 3 + strokes[k][1] - (thin ? 1 : 0);
                EXPECT_EQ(image.pixelColor(x, y) == Qt::black, inked) << "thin " << thin << " at " << x << "," << y;
            }
    }
    // The radio dot stays in its six by six box and fills its middle.
    QImage dot(12, 12, QImage::Format_RGB32);
    dot.fill(Qt::white);
    {
        QPainter p(&dot);
        DrawRadioDot(p, 3, 3, Qt::black);
    }
    for (int x = 0; x < 12; ++x) {
        for (int y = 0; y < 12; ++y) {
            if (x < 3 || x >= 9 || y < 3 || y >= 9) {
                EXPECT_EQ(dot.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(dot.pixelColor(5, 5), QColor(Qt::black));
}

QImage known_image() {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(kFace);
    image.setPixelColor(1, 1, QColor(255, 0, 0));
    image.setPixelColor(2, 1, QColor(100, 150, 200));
    image.setPixelColor(3, 1, QColor(0, 0, 0));
    return image;
}

TEST(MenuImagesTest, VariantMakersGiveExactColours) {
    KnownColors colors;
    struct Case {
        const char* name;
        std::function<void(QImage&)> make;
        QColor red, blue, black, face;
    };
    const Case cases[] = {
        {"washed-out", [](QImage& i) { MakeWashedOutImage(i); }, QColor(255, 76, 76), QColor(146, 181, 216),
         QColor(76, 76, 76), kFace},
        {"shadow", [](QImage& i) { MakeShadowImage(i); }, kShadow, kShadow, kShadow, kFace},
        // Grey: the shadow moved toward white by the pixel's mean / 255.
        {"grey", [](QImage& i) { MakeGreyImage(i); }, QColor(170, 170, 170), QColor(202, 202, 202), kShadow, kFace},
        {"grey on a background", [](QImage& i) { MakeGreyImage(i, QColor(10, 20, 30)); }, QColor(170, 170, 170),
         QColor(202, 202, 202), kShadow, QColor(10, 20, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = known_image();
        c.make(image);
        EXPECT_EQ(image.pixelColor(1, 1), c.red);
        EXPECT_EQ(image.pixelColor(2, 1), c.blue);
        EXPECT_EQ(image.pixelColor(3, 1), c.black);
        EXPECT_EQ(image.pixelColor(0, 0), c.face);
        EXPECT_EQ(image.pixelColor(15, 15), c.face);
    }
    EXPECT_EQ(blend_toward_black(QColor(255, 255, 255), 0.02), QColor(249, 249, 249));
    EXPECT_EQ(blend_toward_white(QColor(10, 20, 30), 1.5), QColor(10, 20, 30));  // factor out of range
    EXPECT_EQ(blend_toward_white(QColor(10, 20, 30), 0.0), QColor(10, 20, 30));
}

TEST(MenuImagesTest, RegistryKeepsVariantsPerCommandAndReplacesThem) {
    KnownColors colors;
    const QImage list = image_list_from_bitmap(known_image(), kFace);
    MenuImageRegistry modern(MenuLook::ModernLook()), classic(MenuLook::Classic());

    EXPECT_EQ(modern.AddGlobalImage(list, 0, 500), 0);
    EXPECT_EQ(modern.AddGlobalImage(list, 0, 501), 4);
    EXPECT_EQ(modern.Count(), 8);
    EXPECT_EQ(modern.FindGlobalImage(501), 4);
    // Image, washed-out, shadow, grey; the face is transparent in each.
    EXPECT_EQ(modern.Image(4).pixelColor(1, 1), QColor(255, 0, 0));
    EXPECT_EQ(modern.Image(5).pixelColor(1, 1), QColor(255, 76, 76));
    EXPECT_EQ(modern.Image(6).pixelColor(1, 1), kShadow);
    EXPECT_EQ(modern.Image(7).pixelColor(1, 1), QColor(170, 170, 170));
    for (int i = 4; i < 8; ++i) EXPECT_EQ(modern.Image(i).pixelColor(0, 0).alpha(), 0) << i;

    // A new image of a command replaces its four entries in place.
    QImage green(16, 16, QImage::Format_RGB32);
    green.fill(QColor(0, 200, 0));
    EXPECT_EQ(modern.Add(green, 500), 0);
    EXPECT_EQ(modern.Count(), 8);
    EXPECT_EQ(modern.Image(0).pixelColor(8, 8), QColor(0, 200, 0));
    EXPECT_EQ(modern.Image(1).pixelColor(8, 8), QColor(76, 216, 76));
    EXPECT_EQ(modern.Image(4).pixelColor(1, 1), QColor(255, 0, 0));

    EXPECT_EQ(classic.AddGlobalImage(list, 0, 500), 0);
    EXPECT_EQ(classic.AddGlobalImage(list, 0, 501), 1);
    EXPECT_EQ(classic.Count(), 2);

    // Bad input: no image there, no toolbar, nothing registered.
    EXPECT_EQ(modern.AddGlobalImage(list, 1, 502), -1);
    EXPECT_EQ(modern.AddGlobalImage(list, -1, 502), -1);
    EXPECT_EQ(modern.AddGlobalImage(QImage(), 0, 502), -1);
    EXPECT_EQ(modern.FindGlobalImage(502), -1);
    EXPECT_EQ(modern.Count(), 8);
    BCMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendItemNarrow("Eins", 0, 32772);
    EXPECT_EQ(menu.LoadToolbar(229), 0);
    EXPECT_EQ(menu.Record(0)->image_index, -1);
}

TEST(MenuImagesTest, MainMenuTakesEveryToolbarImageAndTheLaterBarWins) {
    KnownColors colors;
    ResourceSource::instance().UseBuiltIn();
    MenuImageRegistry registry(MenuLook::ModernLook());
    InstalledRegistry installed(registry);
    BCMenu menu;
    ASSERT_EQ(menu.LoadMenu(191), 1);
    const int bars[] = {230, 231, 232, 233, 234, 235, 236};
    EXPECT_EQ(menu.LoadToolbars(bars, 7), 1);

    std::set<uintptr_t> found;
    for (int bar : bars) {
        const std::vector<uint16_t> buttons = toolbar_buttons(bar);
        const QImage strip = toolbar_strip(bar);
        int image = 0;
        for (uint16_t id : buttons) {
            if (id == 0) continue;
            const int strip_index = image++;
            visit_items(menu, [&](BCMenu& m, int pos) {
                if (GetMenuItemID(m.GetSafeHmenu(), pos) != id) return;
                found.insert(id);
                const int index = m.Record(pos)->image_index;
                ASSERT_NE(index, -1) << "command " << id;
                // The button's own picture, transparent where the strip is.
                const QImage shown = registry.Image(index);
                for (int y = 0; y < 16; ++y) {
                    for (int x = 0; x < 16; ++x) {
                        const QColor want = strip.pixelColor(strip_index * 16 + x, y);
                        if (want == QColor(236, 233, 216)) {
                            ASSERT_EQ(shown.pixelColor(x, y).alpha(), 0) << id;
                        } else {
                            ASSERT_EQ(shown.pixelColor(x, y), want) << id << " at " << x << "," << y;
                        }
                    }
                }
            });
        }
    }
    EXPECT_GE(found.size(), 10u);
    // Items without a button keep none.
    visit_items(menu, [&](BCMenu& m, int pos) {
        if (!found.count(GetMenuItemID(m.GetSafeHmenu(), pos))) {
            EXPECT_EQ(m.Record(pos)->image_index, -1) << GetMenuItemID(m.GetSafeHmenu(), pos);
        }
    });

    // A command on a later bar too, shown by two items: both show the later
    // bar's image, in the entries the command had.
    const uintptr_t twice = *found.begin();
    int first_pos = -1;
    BCMenu* holder = menu.FindCommandMenu(twice, &first_pos);
    ASSERT_NE(holder, nullptr);
    const int before = holder->Record(first_pos)->image_index;
    BCMenu* other = BCMenu::FromHandle(GetSubMenu(menu.GetSafeHmenu(), 0));
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->AppendItemNarrow("noch einmal", 0, twice), 1);
    QImage later(32, 16, QImage::Format_RGB32);
    later.fill(QColor(236, 233, 216));
    for (int x = 16; x < 32; ++x) later.setPixelColor(x, 5, QColor(0, 0, 255));
    EXPECT_EQ(menu.LoadToolbar({0, 40000, uint16_t(twice)}, later), 1);
    int items = 0;
    visit_items(menu, [&](BCMenu& m, int pos) {
        if (GetMenuItemID(m.GetSafeHmenu(), pos) != twice) return;
        ++items;
        // Each item hands its own record to the painting.
        EXPECT_EQ(GetMenuItemData(m.GetSafeHmenu(), uint32_t(pos), MF_BYPOSITION), m.Record(pos));
        EXPECT_EQ(m.Record(pos)->image_index, before);
        EXPECT_EQ(registry.Image(before).pixelColor(3, 5), QColor(0, 0, 255));
        EXPECT_EQ(registry.Image(before).pixelColor(3, 6).alpha(), 0);
    });
    EXPECT_EQ(items, 2);
}

TEST(MenuPaintTest, GrayedModernItemUnderTheMouseLooksLikeOneThatIsNot) {
    KnownColors colors;
    MenuImageRegistry registry(MenuLook::ModernLook());
    InstalledRegistry installed(registry);
    StyledPopup menu(MenuLook::ModernLook(), &registry);
    menu.popup.AppendItemNarrow("&Öffnen...\tStrg+O", MF_GRAYED, 32772);
    const QImage bitmap = known_image();
    menu.popup.AppendBitmapItemNarrow(-1, "Bild", MF_BYPOSITION, 900, &bitmap);
    QMenu* q = menu.Mirror();
    for (int index : {0, 1}) {
        const QImage under = menu.Paint(q, index, QStyle::State_Selected);
        const QImage plain = menu.Paint(q, index, QStyle::State_None);
        EXPECT_EQ(under, plain) << index;
        // An enabled item under the mouse is painted differently.
        EXPECT_NE(menu.Paint(q, index, QStyle::State_Selected | QStyle::State_Enabled),
                  menu.Paint(q, index, QStyle::State_Enabled))
            << index;
    }
    // The grayed image is the grey variant at the column's image position
    // ((23 - 16 + 1) / 2 = 4 in from the item's corner).
    const QImage grey = menu.Paint(q, 1, QStyle::State_None);
    EXPECT_EQ(grey.pixelColor(4 + 1, 4 + 1), QColor(170, 170, 170));
}

TEST(MenuPaintTest, AcceleratorEndsSixteenPixelsBeforeTheRightEdge) {
    KnownColors colors;
    for (MenuLook look : {MenuLook::Classic(), MenuLook::ModernLook()}) {
        SCOPED_TRACE(look.Modern() ? "modern" : "classic");
        StyledPopup menu(look);
        menu.popup.AppendItemNarrow("&Speichern\tStrg+S", 0, 32775);
        menu.popup.AppendItemNarrow("&Speichern", 0, 32776);
        QMenu* q = menu.Mirror();
        const MenuPainter painter(look, nullptr, q->font());
        const int left = 10, top = 4, right = 210, bottom = 27;
        const MenuTextPlacement with_tab = painter.PlaceText(left, top, right, bottom, *menu.popup.Record(0));
        const MenuTextPlacement without = painter.PlaceText(left, top, right, bottom, *menu.popup.Record(1));
        EXPECT_EQ(with_tab.accelerator_text, QStringLiteral("Strg+S"));
        EXPECT_EQ(with_tab.label_text, QStringLiteral("&Speichern"));
        EXPECT_EQ(with_tab.accelerator.x() + with_tab.accelerator.width(), right - 16);
        EXPECT_EQ(without.label.x() + without.label.width(), right);
        EXPECT_EQ(with_tab.label.x(), look.Modern() ? left + 31 : left + 25);

        // Painted: the accelerator's ink lies in its advance before the
        // 16 pixels, which show the background only.
        const int advance = QFontMetrics(q->font()).horizontalAdvance(with_tab.accelerator_text);
        const QImage item = menu.Paint(q, 0, QStyle::State_Enabled, QSize(right, bottom));
        const QColor background = item.pixelColor(right - 1, top + 10);
        bool ink = false;
        for (int y = top; y < bottom - 1; ++y) {
            for (int x = right - 16; x < right; ++x) ASSERT_EQ(item.pixelColor(x, y), background) << x << "," << y;
            for (int x = right - 16 - advance; x < right - 16; ++x) ink = ink || item.pixelColor(x, y) != background;
        }
        EXPECT_TRUE(ink);
    }
}

// One popup in each look, shown on a real display for people to look at:
// toolbar images, a checked item with and without an image, a grayed
// item, a separator, a sub-menu and accelerator texts, the first item
// under the mouse.
TEST(XvfbMenuLooks, OnePopupInEachLook) {
    if (!std::getenv("KORVEX_XVFB")) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    QMainWindow window;
    window.resize(500, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CommandRegistry commands;
    for (uint32_t id : {32772u, 32775u, 57607u, 32786u, 32909u, 32838u}) commands.Frame().On(id, [](uint32_t) {});
    commands.Frame().OnUpdate(32775, [](CommandUI& ui) { ui.Enable(false); });
    commands.Frame().OnUpdate(57607, [](CommandUI& ui) { ui.SetCheck(1); });
    commands.Frame().OnUpdate(32909, [](CommandUI& ui) { ui.SetCheck(1); });

    for (MenuLook look : {MenuLook::Classic(), MenuLook::ModernLook()}) {
        SCOPED_TRACE(look.Modern() ? "modern" : "classic");
        MenuImageRegistry images(look);
        InstalledRegistry installed(images);
        CMenuStyle style(look, &images);
        BCMenu popup;
        ASSERT_TRUE(popup.CreatePopupMenu());
        popup.AppendItemNarrow("&Öffnen...\tStrg+O", 0, 32772);
        popup.AppendItemNarrow("&Speichern\tStrg+S", 0, 32775);
        popup.AppendItemNarrow("&Drucken...\tStrg+P", 0, 57607);
        popup.AppendItemNarrow(nullptr, 0, 0);
        popup.AppendItemNarrow("&Abtastpunkte anzeigen", 0, 32909);
        auto* sub = new BCMenu;  // owned by `popup` from here on
        ASSERT_TRUE(sub->CreatePopupMenu());
        sub->AppendItemNarrow("&Text...", 0, 32786);
        sub->AppendItemNarrow("&Bereich speichern", 0, 32838);
        popup.AppendItemNarrow("E&xport", MF_POPUP, sub->GetSafeHmenu());
        ASSERT_EQ(popup.LoadToolbar(236), 1);

        MenuBridge bridge(&commands);
        QMenu* q = bridge.QtMenu(popup.GetSafeHmenu(), &window);
        q->setStyle(&style);
        q->popup(window.mapToGlobal(QPoint(40, 40)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(q));
        q->setActiveAction(q->actions().value(0));
        const int item = q->actionGeometry(q->actions().value(0)).height();
        EXPECT_EQ(item, look.Modern() ? 23 : 20);
        test::save_screen(q, look.Modern() ? "menu_modern_look" : "menu_classic_look");
        q->close();
    }
}

}  // namespace
