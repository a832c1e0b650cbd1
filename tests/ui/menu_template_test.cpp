// The standard menu template: what is read, and damaged templates refused.
#include <gtest/gtest.h>

#include <vector>

#include "talmuna/resource_table.h"
#include "ui/menus/bc_menu.h"
#include "ui/menus/menu_template.h"

namespace {

using namespace korvex::ui::menus;
using talmuna::MenuItemEntry;

std::vector<uint8_t> sample_template() {
    static const MenuItemEntry items[] = {
        {talmuna::kMfPopup, 0, {"&Datei", "", ""}},
        {0, 100, {"&Öffnen\tStrg+O", "", ""}},
        {0, 0, {"", "", ""}},
        {talmuna::kMfPopup | talmuna::kMfEnd, 0, {"&Mehr", "", ""}},
        {talmuna::kMfEnd, 101, {"Ende", "", ""}},
        {talmuna::kMfEnd, 102, {"&Hilfe", "", ""}},
    };
    return talmuna::encode_menu_template(items, std::size(items), 0);
}

TEST(MenuTemplateTest, ReadsItemsWithDepthIdsAndWideText) {
    std::vector<uint8_t> bytes = sample_template();
    auto items = parse_menu_template(bytes.data(), bytes.size());
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 6u);
    EXPECT_EQ((*items)[0].depth, 0);
    EXPECT_EQ((*items)[1].id, 100);
    EXPECT_EQ((*items)[1].text, u"&Öffnen\tStrg+O");
    EXPECT_EQ((*items)[3].depth, 1);
    EXPECT_EQ((*items)[4].depth, 2);
    EXPECT_EQ((*items)[5].depth, 0);
    EXPECT_EQ((*items)[5].id, 102);
}

TEST(MenuTemplateTest, HeaderOffsetSkipsBytes) {
    std::vector<uint8_t> bytes = sample_template();
    bytes.insert(bytes.begin() + 4, {0xAA, 0xBB, 0xCC});
    bytes[2] = 3;
    auto items = parse_menu_template(bytes.data(), bytes.size());
    ASSERT_TRUE(items);
    EXPECT_EQ(items->size(), 6u);
}

// Damaged templates: LoadMenu refuses them and the menu stays as it was.
TEST(MenuTemplateTest, DamagedTemplateLeavesTheMenuUnchanged) {
    const std::vector<uint8_t> good = sample_template();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    for (size_t cut : {size_t(0), size_t(3), size_t(5), good.size() / 2, good.size() - 1})
        cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + long(cut))});
    std::vector<uint8_t> bad_offset = good;
    bad_offset[2] = 0xF0;
    bad_offset[3] = 0x7F;
    cases.push_back({"bad header offset", bad_offset});
    std::vector<uint8_t> no_end = good;
    // The last top-level item loses its MF_END: the bar's level never closes.
    const size_t last_flags = good.size() - (2 + 2 + 2 * 7);
    ASSERT_EQ(no_end[last_flags], talmuna::kMfEnd);
    no_end[last_flags] = 0;
    cases.push_back({"no MF_END", no_end});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(parse_menu_template(c.bytes.data(), c.bytes.size()));
        BCMenu menu;
        ASSERT_EQ(menu.LoadMenuTemplate(good.data(), good.size()), 1);
        const MenuHandle before = menu.GetSafeHmenu();
        EXPECT_EQ(menu.LoadMenuTemplate(c.bytes.data(), c.bytes.size()), 0);
        EXPECT_EQ(menu.GetSafeHmenu(), before);
        EXPECT_EQ(GetMenuItemCount(before), 2);
        EXPECT_EQ(menu.RecordCount(), 2);
    }
}

TEST(MenuTemplateTest, UnknownMenuIdLoadsNothing) {
    BCMenu menu;
    EXPECT_EQ(menu.LoadMenu(4711u), 0);
    EXPECT_EQ(menu.LoadMenu("#4711"), 0);
    EXPECT_EQ(menu.LoadMenu("IDR_MAINFRAME"), 0);
    EXPECT_EQ(menu.GetSafeHmenu(), MenuHandle(0));
    EXPECT_EQ(menu.LoadMenu("#191"), 1);
}

}  // namespace
