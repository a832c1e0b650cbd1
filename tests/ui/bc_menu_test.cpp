// The owner-drawn menu model over the menu layer.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <set>

#include "ui/menus/bc_menu.h"
#include "ui/menus/menu_template.h"
#include "ui/menus/wide_text.h"
#include "ui/resources/resource_source.h"
#include "ui_test_support.h"

namespace {

using namespace korvex::ui::menus;

class BCMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        korvex::ui::ResourceSource::instance().UseBuiltIn();
        BCMenu::SetTextMeasure(korvex::ui::test::fixed_menu_width);
    }
    void TearDown() override { BCMenu::SetTextMeasure(nullptr); }

    static std::string text_at(BCMenu& m, int pos) {
        std::string t;
        EXPECT_EQ(m.GetItemText(pos, &t, MF_BYPOSITION), 1);
        return t;
    }
    static void for_each_popup(BCMenu& menu, const std::function<void(BCMenu&)>& visit) {
        for (int i = 0; i < GetMenuItemCount(menu.GetSafeHmenu()); ++i)
            if (BCMenu* sub = BCMenu::FromHandle(GetSubMenu(menu.GetSafeHmenu(), i))) {
                visit(*sub);
                for_each_popup(*sub, visit);
            }
    }
};

TEST_F(BCMenuTest, LoadedMenuAlignsEveryTabColumnBehindTheWidestLabel) {
    BCMenu menu;
    ASSERT_EQ(menu.LoadMenu(191u), 1);
    EXPECT_TRUE(menu.IsMenuBar());
    // The template's own texts, to see that texts without a tab stay as they are.
    std::vector<uint8_t> bytes = korvex::ui::ResourceSource::instance().MenuTemplate(191);
    std::set<std::u16string> template_texts;
    auto items = parse_menu_template(bytes.data(), bytes.size());
    ASSERT_TRUE(items);
    for (const auto& item : *items) template_texts.insert(item.text);

    int popups = 0, tabbed = 0;
    for_each_popup(menu, [&](BCMenu& popup) {
        ++popups;
        EXPECT_TRUE(BCMenu::IsManagedMenu(popup.GetSafeHmenu()));
        int widest = 0;
        for (int i = 0; i < popup.RecordCount(); ++i) {
            std::string t = text_at(popup, i);
            std::string label = t.substr(0, t.find('\t'));
            while (t.find('\t') != std::string::npos && !label.empty() && label.back() == ' ') label.pop_back();
            widest = std::max(widest, korvex::ui::test::fixed_menu_width(label + " "));
        }
        for (int i = 0; i < popup.RecordCount(); ++i) {
            const std::string t = text_at(popup, i);
            const size_t tab = t.find('\t');
            if (tab == std::string::npos) {
                EXPECT_TRUE(template_texts.count(narrow_to_wide(t.c_str()).value())) << t;
                continue;
            }
            ++tabbed;
            EXPECT_GE(korvex::ui::test::fixed_menu_width(t.substr(0, tab)), widest) << t;
            // Only spaces were added: one space less would not reach it.
            if (t[tab - 1] == ' ') {
                EXPECT_LT(korvex::ui::test::fixed_menu_width(t.substr(0, tab - 1)), widest) << t;
            }
        }
    });
    EXPECT_GE(popups, 8);
    EXPECT_GE(tabbed, 15);
}

TEST_F(BCMenuTest, TopLevelItemsArePlainPopupsOfTheBar) {
    BCMenu menu;
    ASSERT_EQ(menu.LoadMenu(191u), 1);
    const MenuHandle bar = menu.GetSafeHmenu();
    for (int i = 0; i < menu.RecordCount(); ++i) {
        EXPECT_EQ(menu.Record(i)->flags, MF_BYPOSITION | MF_POPUP);
        EXPECT_EQ(GetMenuState(bar, uint32_t(i), MF_BYPOSITION) & MF_OWNERDRAW, 0u);
        EXPECT_EQ(GetMenuString(bar, uint32_t(i), MF_BYPOSITION), menu.Record(i)->text);
        EXPECT_FALSE(BCMenu::IsManagedMenu(bar));
    }
    EXPECT_EQ(menu.LeadingItemCount(), 0);
    // Items the framework shows in front of the bar's own are counted.
    InsertMenu(bar, 0, MF_BYPOSITION | MF_STRING, 9, u"child system menu");
    EXPECT_EQ(menu.LeadingItemCount(), 1);
}

TEST_F(BCMenuTest, InsertAtMinusOneAppendsAndByCommandInsertsInItsPopup) {
    BCMenu menu;
    ASSERT_EQ(menu.LoadMenu(191u), 1);
    int pos = -1;
    BCMenu* file_popup = menu.FindCommandMenu(32775, &pos);  // "save signal file"
    ASSERT_NE(file_popup, nullptr);
    const int count = file_popup->RecordCount();

    EXPECT_EQ(file_popup->InsertItemNarrow(-1, "Am Ende", MF_BYPOSITION, 40001), 1);
    EXPECT_EQ(file_popup->RecordCount(), count + 1);
    EXPECT_EQ(GetMenuItemID(file_popup->GetSafeHmenu(), count), 40001u);
    EXPECT_EQ(text_at(*file_popup, count), "Am Ende");

    // By command from the bar: lands in the popup, in front of the command.
    EXPECT_EQ(menu.InsertItemNarrow(32775, "Davor", MF_BYCOMMAND, 40002), 1);
    int found = -1;
    EXPECT_EQ(menu.FindCommandMenu(40002, &found), file_popup);
    EXPECT_EQ(found, pos);
    EXPECT_EQ(GetMenuItemID(file_popup->GetSafeHmenu(), pos + 1), 32775u);
    EXPECT_EQ(text_at(*file_popup, pos), "Davor");
    EXPECT_EQ(file_popup->Record(pos)->flags & MF_OWNERDRAW, MF_OWNERDRAW);

    EXPECT_EQ(menu.InsertItemNarrow(55555, "nirgends", MF_BYCOMMAND, 40003), 0);
    EXPECT_EQ(file_popup->RecordCount(), count + 2);
}

TEST_F(BCMenuTest, SynchronizeAdoptsItemsAddedBehindTheModelAndKeepsRecords) {
    BCMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    popup.AppendItemNarrow("&Eins", 0, 501);
    popup.AppendItemNarrow(nullptr, 0, 0);
    popup.AppendItemNarrow("&Zwei", 0, 502);
    MenuItemRecord* kept = popup.Record(2);
    kept->image_index = 7;  // as the image registry would have given it
    const MenuHandle h = popup.GetSafeHmenu();

    // The framework adds plain items in front and at the end.
    InsertMenu(h, 0, MF_BYPOSITION | MF_STRING, 57616, u"&1 datei.sps");
    AppendMenu(h, MF_SEPARATOR, 0, nullptr);
    AppendMenu(h, MF_STRING, 503, u"&Drei");
    ASSERT_EQ(popup.RecordCount(), 3);

    // The mnemonic search notices the difference and synchronises first.
    EXPECT_EQ(BCMenu::MatchMnemonic(u'd', MF_POPUP, &popup), (MNC_EXECUTE << 16) | 5u);
    ASSERT_EQ(popup.RecordCount(), GetMenuItemCount(h));
    EXPECT_EQ(text_at(popup, 0), "&1 datei.sps");
    EXPECT_EQ(popup.Record(0)->image_index, -1);
    EXPECT_EQ(popup.Record(3), kept);
    EXPECT_EQ(kept->image_index, 7);
    EXPECT_EQ(text_at(popup, 3), "&Zwei");
    EXPECT_EQ(popup.Record(4)->id, 0u);
    for (int i = 0; i < GetMenuItemCount(h); ++i) {
        EXPECT_NE(GetMenuState(h, uint32_t(i), MF_BYPOSITION) & MF_OWNERDRAW, 0u) << i;
        EXPECT_EQ(GetMenuItemData(h, uint32_t(i), MF_BYPOSITION), popup.Record(i)) << i;
    }

    // An item removed behind the model loses its record.
    DeleteMenu(h, 1, MF_BYPOSITION);
    popup.Synchronize();
    EXPECT_EQ(popup.RecordCount(), 5);
    EXPECT_EQ(popup.Record(2), kept);
}

TEST_F(BCMenuTest, MnemonicSearchIsCaseBlindFirstWinsAndMissesGiveZero) {
    BCMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    popup.AppendItemNarrow("Projekt &öffnen", 0, 1);
    popup.AppendItemNarrow("&Anzeigen", 0, 2);
    popup.AppendItemNarrow("Alles &anzeigen", 0, 3);
    EXPECT_EQ(BCMenu::MatchMnemonic(u'a', MF_POPUP, &popup), (MNC_EXECUTE << 16) | 1u);
    EXPECT_EQ(BCMenu::MatchMnemonic(u'Ö', MF_POPUP, &popup), (MNC_EXECUTE << 16) | 0u);
    EXPECT_EQ(BCMenu::MatchMnemonic(u'x', MF_POPUP, &popup), 0u);
    EXPECT_EQ(BCMenu::MatchMnemonic(u'a', 0, &popup), 0u);
    EXPECT_EQ(BCMenu::MatchMnemonic(u'a', MF_POPUP, nullptr), 0u);
}

TEST_F(BCMenuTest, SeparatorsAndDeletedPopupsKeepRecordsInStep) {
    BCMenu bar;
    ASSERT_EQ(bar.LoadMenu(191u), 1);
    int pos = -1;
    BCMenu* marker_popup = bar.FindCommandMenu(32861, &pos);  // "new marker"
    BCMenu* file_popup = bar.FindCommandMenu(32775, &pos);
    ASSERT_TRUE(marker_popup && file_popup && marker_popup != file_popup);
    const MenuHandle marker = marker_popup->GetSafeHmenu();
    int marker_pos = -1;
    for (int i = 0; i < file_popup->RecordCount(); ++i)
        if (GetSubMenu(file_popup->GetSafeHmenu(), i) == marker) marker_pos = i;
    ASSERT_GE(marker_pos, 0);
    ASSERT_TRUE(BCMenu::IsManagedMenu(marker));
    const int before = file_popup->RecordCount();

    EXPECT_EQ(file_popup->DeleteItem(marker_pos, MF_BYPOSITION), 1);
    EXPECT_EQ(file_popup->RecordCount(), before - 1);
    EXPECT_FALSE(BCMenu::IsManagedMenu(marker));
    EXPECT_FALSE(IsMenu(marker));
    EXPECT_EQ(BCMenu::FromHandle(marker), nullptr);
    EXPECT_EQ(bar.FindCommandMenu(32861, &pos), nullptr);

    // A separator appended with id 0 is owner-drawn with an empty record.
    ASSERT_EQ(file_popup->AppendItemNarrow(nullptr, 0, 0), 1);
    MenuItemRecord* sep = file_popup->Record(file_popup->RecordCount() - 1);
    EXPECT_EQ(sep->flags, MF_SEPARATOR | MF_OWNERDRAW);
    EXPECT_EQ(sep->text, u"");
    EXPECT_EQ(file_popup->DeleteItem(file_popup->RecordCount() - 1, MF_BYPOSITION), 1);
    EXPECT_EQ(file_popup->DeleteItem(57607, MF_BYCOMMAND), 1);  // print, by command
    EXPECT_EQ(bar.FindCommandMenu(57607, &pos), nullptr);
    EXPECT_EQ(file_popup->RecordCount(), GetMenuItemCount(file_popup->GetSafeHmenu()));
    EXPECT_EQ(file_popup->RecordCount(), before - 2);
}

TEST_F(BCMenuTest, RecordIndexOutsideTheArrayFailsTheCall) {
    BCMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    popup.AppendItemNarrow("Eins", 0, 1);
    EXPECT_EQ(popup.SetItemText(5, "x", MF_BYPOSITION), 0);
    EXPECT_EQ(popup.SetItemText(-1, "x", MF_BYPOSITION), 0);
    std::string t;
    EXPECT_EQ(popup.GetItemText(1, &t, MF_BYPOSITION), 0);
    EXPECT_EQ(popup.InsertItemNarrow(7, "weit weg", MF_BYPOSITION, 2), 0);
    EXPECT_EQ(popup.RecordCount(), 1);
    EXPECT_EQ(GetMenuItemCount(popup.GetSafeHmenu()), 1);
    EXPECT_EQ(popup.SetItemText(1, "Zwei", MF_BYCOMMAND), 1);
    EXPECT_EQ(popup.GetItemText(1, &t, MF_BYCOMMAND), 1);
    EXPECT_EQ(t, "Zwei");
}

TEST_F(BCMenuTest, BitmapItemsTakeTheirImageFromTheRegistry) {
    struct Registry : BCMenu::ImageRegistry {
        int Add(const QImage&, uintptr_t command) override { return command == 77 ? 12 : -1; }
        int Find(uintptr_t command) override { return command == 78 ? 3 : -1; }
    } registry;
    BCMenu::SetImageRegistry(&registry);
    BCMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    QImage image(16, 16, QImage::Format_RGB32);
    EXPECT_EQ(popup.AppendBitmapItemNarrow(-1, "Bild", MF_BYPOSITION, 77, &image), 1);
    EXPECT_EQ(popup.AppendBitmapItemNarrow(-1, "ohne", MF_BYPOSITION, 78, nullptr), 1);
    EXPECT_EQ(popup.AppendItemNarrow("gefunden", 0, 78), 1);
    EXPECT_EQ(popup.Record(0)->image_index, 12);
    EXPECT_EQ(popup.Record(1)->image_index, -1);  // no bitmap, no look-up
    EXPECT_EQ(popup.Record(2)->image_index, 3);
    BCMenu::SetImageRegistry(nullptr);
}

TEST(WideTextTest, NarrowFormsAreUtf8) {
    char buffer[16];
    EXPECT_STREQ(WideToNarrow(buffer, u"Größe", sizeof buffer, 0), "Größe");
    EXPECT_EQ(WideToNarrow(buffer, u"Größe", 7, 0), nullptr);  // 7 bytes + terminator do not fit
    EXPECT_EQ(WideToNarrow(nullptr, u"x", 4, 0), nullptr);
    EXPECT_EQ(WideToNarrow(buffer, nullptr, 4, 0), nullptr);
    const char16_t lone[] = {u'a', char16_t(0xD800), 0};
    EXPECT_EQ(WideToNarrow(buffer, lone, sizeof buffer, 0), nullptr);
    EXPECT_FALSE(narrow_to_wide("\xC3"));
    EXPECT_EQ(narrow_to_wide("\xF0\x9F\x98\x80").value().size(), 2u);

    // Invalid narrow text becomes no text.
    BCMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    EXPECT_EQ(popup.AppendItemNarrow("\xFF\xFE", 0, 9), 1);
    EXPECT_EQ(popup.Record(0)->text, u"");
}

}  // namespace
