// Every resource id the program uses exists in each language library and
// in the built-in set; the menus hold every command of the frame.
#include <gtest/gtest.h>

#include <QString>
#include <set>
#include <string>

#include "core/config/language_library.h"
#include "platform/dynlib.h"
#include "talmuna/resource_table.h"
#include "ui/commands/command_ids.h"
#include "ui/menus/menu_template.h"
#include "ui/pictures/toolbar_resources.h"
#include "ui/resources/resource_text.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

namespace {

using korvex::ui::ResourceSource;
namespace res = korvex::ui::res;

void* load(const std::string& path) {
    std::string error;
    void* handle = platform::dynlib_open(path.c_str(), &error);
    EXPECT_NE(handle, nullptr) << path << ": " << error;
    return handle;
}

// "built-in" or a library file name beside the program.
struct SourceCase {
    const char* name;
    const char* library;
    const char* project_menu_title;  // first popup of the bar
};

class ResourceTableTest : public ::testing::TestWithParam<SourceCase> {
protected:
    void SetUp() override {
        if (GetParam().library) {
            ASSERT_TRUE(ResourceSource::instance().UseLibrary(load(std::string(KORVEX_BIN_DIR) + GetParam().library)));
        } else {
            ResourceSource::instance().UseBuiltIn();
        }
    }
    void TearDown() override { ResourceSource::instance().UseBuiltIn(); }
};

TEST_P(ResourceTableTest, EveryIdInUseExists) {
    const ResourceSource& source = ResourceSource::instance();
    for (uint32_t id : res::kUsedStrings) EXPECT_FALSE(source.String(id).empty()) << "string " << id;
    for (const res::DialogTextId& d : res::kUsedDialogTexts)
        EXPECT_FALSE(source.DialogText(d.dialog, d.control).empty()) << "dialog " << d.dialog << " control " << d.control;
    for (uint32_t id : res::kUsedAcceleratorTables) EXPECT_FALSE(source.Accelerators(id).empty()) << "table " << id;
    for (uint32_t id : res::kUsedMenus) EXPECT_FALSE(source.MenuTemplate(id).empty()) << "menu " << id;
}

TEST_P(ResourceTableTest, MenusHoldEveryCommandAndThePopupsLookedFor) {
    for (uint32_t menu : res::kUsedMenus) {
        std::vector<uint8_t> bytes = ResourceSource::instance().MenuTemplate(menu);
        auto items = korvex::ui::menus::parse_menu_template(bytes.data(), bytes.size());
        ASSERT_TRUE(items) << "menu " << menu;
        std::set<uint32_t> ids;
        std::vector<std::u16string> bar;
        std::vector<std::vector<uint32_t>> popup_ids;
        for (const auto& item : *items) {
            if (item.depth == 0) {
                bar.push_back(item.text);
                popup_ids.emplace_back();
            } else if (item.depth == 1 && !(item.flags & 0x10)) {
                popup_ids.back().push_back(item.id);
            }
            if (!(item.flags & 0x10) && item.id) ids.insert(item.id);
        }
        for (uint32_t id : korvex::ui::cmd::kMenuCommands) EXPECT_TRUE(ids.count(id)) << "menu " << menu << " lacks " << id;
        ASSERT_GE(bar.size(), 3u);
        EXPECT_EQ(QString::fromStdU16String(bar[0]), QString::fromUtf8(GetParam().project_menu_title));
        // The signal-file popup is the third; the window list and the tools
        // popup are found by their texts and last item.
        const std::set<QString> signal_titles = {"&Signaldatei", "&Signalfile", "&Fichier de signaux"};
        const std::set<QString> window_titles = {"&Fenster", "&Window", "&Fenêtres"};
        EXPECT_TRUE(signal_titles.count(QString::fromStdU16String(bar[2])));
        int windows = 0, tools = 0;
        for (size_t i = 0; i < bar.size(); ++i) {
            windows += window_titles.count(QString::fromStdU16String(bar[i]));
            tools += !popup_ids[i].empty() && popup_ids[i].back() == korvex::ui::cmd::kCustomizeTools;
        }
        EXPECT_EQ(windows, 1);
        EXPECT_EQ(tools, 1);
    }
}

TEST_P(ResourceTableTest, AcceleratorTableMapsTheFrameKeys) {
    const auto table = ResourceSource::instance().Accelerators(res::kAcceleratorsMain);
    auto command_of = [&](uint8_t flags, uint16_t key) {
        for (const auto& a : table)
            if ((a.flags & 0x1C) == flags && a.key == key) return int(a.command);
        return 0;
    };
    EXPECT_EQ(command_of(0, 0x74), 32826);       // F5
    EXPECT_EQ(command_of(0, 0x75), 32805);       // F6
    // The keys the menu texts show.
    EXPECT_EQ(command_of(0x08, 'S'), 32778);     // Ctrl+S
    EXPECT_EQ(command_of(0x08, 'B'), 32796);     // Ctrl+B
    EXPECT_EQ(command_of(0x08, 'M'), 32877);     // Ctrl+M
    EXPECT_EQ(command_of(0x08, 'A'), 32854);     // Ctrl+A
    EXPECT_EQ(command_of(0x04, 0x70), 57669);    // Shift+F1
    EXPECT_EQ(command_of(0x10, 'R'), 1161);      // Alt+R
    EXPECT_EQ(table.size(), 18u);
}

// The frame's keys run the items whose German texts show them (the signal
// window's own items carry keys of its own table).
TEST(ResourceKeysTest, EveryFrameKeyAMenuTextShowsRunsThatItem) {
    int checked = 0;
    for (size_t i = 0; i < talmuna::kMainMenuCount; ++i) {
        const talmuna::MenuItemEntry& item = talmuna::kMainMenu[i];
        const std::string text = item.text[0];
        const size_t tab = text.find('\t');
        if (tab == std::string::npos || item.id == 32900 || item.id == 32919) continue;
        const std::string key = text.substr(tab + 1);
        uint8_t flags = talmuna::kAccVirtKey;
        uint16_t code = 0;
        if (key.rfind("Strg+", 0) == 0 && key.size() == 6) {
            flags |= talmuna::kAccControl;
            code = uint16_t(key[5]);
        } else if (key.size() == 2 && key[0] == 'F') {
            code = uint16_t(0x70 + key[1] - '1');
        }
        ASSERT_NE(code, 0) << text;
        int command = 0;
        for (size_t a = 0; a < talmuna::kAccelerator128Count; ++a)
            if ((talmuna::kAccelerators128[a].flags & 0x1D) == flags && talmuna::kAccelerators128[a].key == code)
                command = talmuna::kAccelerators128[a].command;
        EXPECT_EQ(command, item.id) << text;
        ++checked;
    }
    EXPECT_EQ(checked, 13);
}

// A toolbar button shows its command's tool tip and, while hovered, its
// status text; a menu item hovered shows its status text.
TEST_P(ResourceTableTest, EveryToolbarCommandHasAPromptAndEveryMenuCommandAStatusText) {
    const ResourceSource& source = ResourceSource::instance();
    int buttons = 0;
    for (const korvex::ui::pictures::ToolbarResource& bar : korvex::ui::pictures::kToolbars)
        for (size_t i = 0; i < bar.count; ++i) {
            const uint16_t command = bar.buttons[i];
            if (!command) continue;
            ++buttons;
            const QString prompt = QString::fromStdString(source.String(command));
            EXPECT_FALSE(korvex::ui::command_prompt_part(prompt, false).trimmed().isEmpty()) << "status " << command;
            EXPECT_FALSE(korvex::ui::command_prompt_part(prompt, true).trimmed().isEmpty()) << "tool tip " << command;
        }
    EXPECT_EQ(buttons, 29);
    const std::vector<uint8_t> bytes = source.MenuTemplate(res::kMenuMain);
    auto items = korvex::ui::menus::parse_menu_template(bytes.data(), bytes.size());
    ASSERT_TRUE(items);
    for (const auto& item : *items) {
        // Popups, separators and the recent-file places (filled with file names) have none.
        if ((item.flags & 0x10) || !item.id || item.id == 57616 || item.id == 57624) continue;
        EXPECT_FALSE(source.String(item.id).empty()) << "menu command " << item.id;
    }
}

TEST_P(ResourceTableTest, UnknownIdsGiveEmptyText) {
    const ResourceSource& source = ResourceSource::instance();
    EXPECT_EQ(source.String(65000), "");
    EXPECT_EQ(source.DialogText(res::kDlgPropertySheet, 4711), "");
    EXPECT_EQ(source.DialogText(4711, 1), "");
    EXPECT_TRUE(source.MenuTemplate(4711).empty());
    EXPECT_TRUE(source.Accelerators(4711).empty());
}

INSTANTIATE_TEST_SUITE_P(Sources, ResourceTableTest,
                         ::testing::Values(SourceCase{"builtin", nullptr, "&Projekt"},
                                           SourceCase{"de", "talmuna_de.so", "&Projekt"},
                                           SourceCase{"en", "talmuna_en.so", "&Project"},
                                           SourceCase{"fr", "talmuna_fr.so", "&Projet"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResourceSourceTest, LibraryWithoutResourceExportsGivesTheBuiltInSet) {
    ResourceSource& source = ResourceSource::instance();
    ASSERT_TRUE(source.UseLibrary(load(std::string(KORVEX_BIN_DIR) + "talmuna_en.so")));
    EXPECT_EQ(source.String(res::kStrContextHelp), "What's This?");
    EXPECT_FALSE(source.UseLibrary(load(NO_RESOURCES_LIBRARY)));
    EXPECT_FALSE(source.UsingLibrary());
    EXPECT_EQ(source.String(res::kStrContextHelp), "Direkthilfe");
    EXPECT_FALSE(source.MenuTemplate(res::kMenuMain).empty());
}

TEST(ResourceSourceTest, FollowsTheLanguageBinding) {
    ResourceSource& source = ResourceSource::instance();
    ASSERT_EQ(korvex::core::bind_language_library(3, KORVEX_BIN_DIR), korvex::core::kLanguageBound);
    EXPECT_TRUE(source.FollowLanguageBinding());
    EXPECT_EQ(source.String(res::kStrContextHelp), "Aide contextuelle");
    korvex::core::unbind_language_library();
    EXPECT_FALSE(source.FollowLanguageBinding());
    EXPECT_EQ(source.String(res::kStrContextHelp), "Direkthilfe");
}

TEST(ResourceSourceTest, DamagedAcceleratorTablesAreRefused) {
    // Two entries, the last one unmarked; then truncated inside an entry.
    const uint8_t unmarked[] = {1, 0, 0x74, 0, 0xCA, 0x80, 0, 0, 1, 0, 0x75, 0, 0xB5, 0x80, 0, 0};
    EXPECT_TRUE(korvex::ui::parse_accelerator_table(unmarked, sizeof unmarked).empty());
    uint8_t marked[sizeof unmarked];
    std::copy(std::begin(unmarked), std::end(unmarked), marked);
    marked[8] |= 0x80;
    EXPECT_EQ(korvex::ui::parse_accelerator_table(marked, sizeof marked).size(), 2u);
    EXPECT_TRUE(korvex::ui::parse_accelerator_table(marked, sizeof marked - 3).empty());
}

}  // namespace
