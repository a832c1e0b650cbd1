// The user interface language switched on the running frame: menus from
// the library, the cycle-time item, the window list, help files, drivers,
// and a library that cannot be used.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/acquisition/acquisition.h"
#include "core/acquisition/driver_types.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "platform/dynlib.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "shell/main_frame.h"
#include "shell/status_bar.h"
#include "shell/tools_list.h"
#include "shell/ui_language.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/frame_link.h"
#include "ui/resources/resource_source.h"
#include "ui_test_support.h"

namespace fs = std::filesystem;
namespace kc = korvex::core;
namespace ku = korvex::ui;

namespace {

void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class UiLanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kc::g_project_config) kc::g_project_config = new kc::CProjectConfig;
        kc::unbind_language_library();
        ku::ResourceSource::instance().UseBuiltIn();
        kc::g_language = 0;
        saved_help_ = help_file_path();
        help_file_path() = (scratch_.path() / "korvex.HLP").string();
        platform::Registry::instance().delete_key(kToolsKey);
        frame = std::make_unique<CMainFrame>(registry);
        frame->NewMenu();
    }
    void TearDown() override {
        frame.reset();
        help_file_path() = saved_help_;
        kc::unbind_language_library();
        ku::ResourceSource::instance().UseBuiltIn();
        kc::g_language = 0;
    }
    // A program folder with the given language libraries and, when asked,
    // the cycle-time add-on.
    std::string Folder(std::initializer_list<const char*> libraries, bool addon) {
        const fs::path dir = scratch_.path() / ("lib" + std::to_string(++folders_));
        fs::create_directories(dir);
        for (const char* name : libraries) fs::copy_file(fs::path(KORVEX_BIN_DIR) / name, dir / name);
        if (addon) fs::copy_file(fs::path(KORVEX_BIN_DIR) / "talmuna_de.so", dir / "tarkova.so");
        return dir.string() + "/";
    }
    QStringList BarTitles() const {
        QStringList titles;
        for (QAction* a : frame->menuBar()->actions()) titles << a->text();
        return titles;
    }
    // The items of a menu-bar popup as it shows: command ids, 0 a separator.
    std::vector<uint32_t> Shown(int bar_position) const {
        QMenu* menu = frame->menuBar()->actions().at(bar_position)->menu();
        Q_EMIT menu->aboutToShow();
        std::vector<uint32_t> ids;
        for (QAction* a : menu->actions())
            ids.push_back(a->isSeparator() ? 0u : a->objectName().mid(3).toUInt());
        return ids;
    }
    int CycleTimeItems() const {
        int n = 0;
        for (QAction* bar : frame->menuBar()->actions())
            for (uint32_t id : Shown(int(frame->menuBar()->actions().indexOf(bar)))) n += id == ku::cmd::kCycleTime;
        return n;
    }

    ku::test::ScratchFolder scratch_{"ui_language"};
    ku::CommandRegistry registry;
    std::unique_ptr<CMainFrame> frame;

private:
    std::string saved_help_;
    int folders_ = 0;
};

TEST_F(UiLanguageTest, GermanEnglishGermanLeavesOneCycleTimeItemInTheSignalFileMenu) {
    const std::string dir = Folder({"talmuna_de.so", "talmuna_en.so"}, true);
    for (int language : {0, 1, 0}) {
        SCOPED_TRACE(language);
        EXPECT_EQ(apply_ui_language(language, *frame, dir), 0);
        EXPECT_EQ(kc::g_language, language);
        EXPECT_EQ(BarTitles().at(2), language == 1 ? "&Signalfile" : "&Signaldatei");
        EXPECT_EQ(CycleTimeItems(), 1);
        const std::vector<uint32_t> items = Shown(2);
        ASSERT_GT(items.size(), 7u);
        EXPECT_EQ(items[6], ku::cmd::kCycleTime);
        EXPECT_EQ(items[7], 0u);
    }
    QAction* cycle = registry.Action(ku::cmd::kCycleTime);
    EXPECT_EQ(cycle->text(), "Taktzeitmessung...");

    // Without the add-on the menu has no such item.
    const std::string plain = Folder({"talmuna_de.so", "talmuna_en.so"}, false);
    apply_ui_language(1, *frame, plain);
    EXPECT_EQ(CycleTimeItems(), 0);
}

TEST_F(UiLanguageTest, OtherValuesTakeTheBuiltInMenusAndAMissingLibraryChangesNothing) {
    const std::string dir = Folder({"talmuna_de.so", "talmuna_en.so"}, false);
    ASSERT_EQ(apply_ui_language(1, *frame, dir), 0);
    const kc::DisplayMessageFn english = kc::bound_display_message();
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(BarTitles().at(0), "&Project");

    // French is not in the folder: language, messages and menus stay English.
    apply_ui_language(3, *frame, dir);
    EXPECT_EQ(kc::g_language, 1);
    EXPECT_EQ(kc::bound_display_message(), english);
    EXPECT_EQ(BarTitles().at(0), "&Project");

    // Language 2 has no library: the built-in German menus, English messages.
    apply_ui_language(2, *frame, dir);
    EXPECT_EQ(kc::g_language, 2);
    EXPECT_FALSE(ku::ResourceSource::instance().UsingLibrary());
    EXPECT_EQ(BarTitles().at(0), "&Projekt");
    EXPECT_EQ(kc::bound_display_message(), english);
}

TEST_F(UiLanguageTest, TitleHelpFilesToolsAndWindowListFollowTheSwitch) {
    const std::string dir = Folder({"talmuna_en.so"}, false);
    write_file(scratch_.path() / "vexeng.cnt", "english contents");
    write_file(scratch_.path() / "korvex.cnt", "old contents");
    set_tool(platform::Registry::instance(), 0, "/usr/bin/true", "Wahr");
    frame->setWindowTitle("VEXALOMITRON pro");
    ASSERT_NE(frame->CreateSignalWindow(0, "erstes"), nullptr);
    ASSERT_NE(frame->CreateSignalWindow(0, "zweites & drittes"), nullptr);

    apply_ui_language(1, *frame, dir);
    EXPECT_EQ(frame->windowTitle(), "ORLEK VEXALOMITRON pro 5");
    QApplication::processEvents();  // the frame's next title update
    EXPECT_EQ(frame->windowTitle(), "VEXALOMITRON pro");
    EXPECT_EQ(fs::path(help_file_path()).filename(), "korENG.HLP");
    EXPECT_EQ(read_file(scratch_.path() / "korvex.cnt"), "english contents");

    const QStringList titles = BarTitles();
    const int tools = int(titles.indexOf("&Tools"));
    ASSERT_GE(tools, 0);
    EXPECT_EQ(Shown(tools), (std::vector<uint32_t>{35001, 0, ku::cmd::kCustomizeTools}));

    const int windows = int(titles.indexOf("&Window"));
    ASSERT_GE(windows, 0);
    const std::vector<uint32_t> items = Shown(windows);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[2], 0u);
    EXPECT_EQ(items[3], kFirstWindowListItem);
    EXPECT_EQ(items[4], kFirstWindowListItem + 1);
    EXPECT_EQ(registry.Action(kFirstWindowListItem + 1)->text(), "&2 zweites && drittes");
    registry.Action(kFirstWindowListItem)->trigger();
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), frame->SetWindow(0));
    frame->CloseAllWindows();
    EXPECT_EQ(Shown(windows).size(), 2u);  // the list goes with the windows
    platform::Registry::instance().delete_key(kToolsKey);
}

// A frame made in German, then switched: each language's trigger count of
// two and three digits shows whole in its pane, which keeps its place
// beside the others.
TEST_F(UiLanguageTest, StatusPaneShowsEachLanguagesTriggerCountWhole) {
    const std::string dir = Folder({"talmuna_de.so", "talmuna_en.so", "talmuna_fr.so"}, false);
    ASSERT_TRUE(frame->Create());
    frame->show();
    CStatusBar* bar = frame->StatusBar();
    for (int language : {3, 1, 0}) {
        SCOPED_TRACE(language);
        ASSERT_EQ(apply_ui_language(language, *frame, dir), 0);
        bar->SetIndicators(kStatusPaneCount);
        for (int count : {43, 143}) {
            SCOPED_TRACE(count);
            bar->SetTriggerCount(count);
            QApplication::processEvents();
            const QLabel* pane = bar->Pane(1);
            EXPECT_TRUE(pane->text().endsWith(QStringLiteral(": %1").arg(count))) << pane->text().toStdString();
            EXPECT_GE(pane->contentsRect().width(), pane->fontMetrics().horizontalAdvance(pane->text()))
                << pane->text().toStdString();
            EXPECT_LE(pane->geometry().right(), bar->Pane(2)->geometry().left());
        }
    }
}

// The driver's own change_language is replaced by one that notes its value.
std::vector<int> g_languages_told;
int note_language(int language) {
    g_languages_told.push_back(language);
    return 0;
}

TEST_F(UiLanguageTest, EveryLoadedDriverIsToldTheNewLanguage) {
    const fs::path program = scratch_.path() / "program";
    fs::create_directories(program / "driver");
    fs::copy_file(FIXDRV_PATH, program / "driver" / "fixdrv_1.so");
    kc::acq_hooks().program_folder = program.string();
    kc::acq_hooks().runtime_path = QUELLIX_PATH;
    ku::install_gui_hooks();
    ASSERT_EQ(kc::acq_system_start(), kc::kAcqStartOk);
    ASSERT_EQ(kc::g_installed_driver_count, 1);
    SoftDriverSlot* driver = kc::g_quellix_api.load_softdriver(&kc::g_installed_drivers[0]);
    ASSERT_NE(driver, nullptr);
    driver->change_language = note_language;
    g_languages_told.clear();
    apply_ui_language(1, *frame, Folder({"talmuna_en.so"}, false));
    EXPECT_EQ(g_languages_told, std::vector<int>{1});
    kc::acq_system_stop();
    kc::acq_hooks() = kc::AcquisitionHooks{};
}

TEST_F(UiLanguageTest, ALibraryWithoutItsMessageFunctionEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const fs::path dir = scratch_.path() / "broken";
    fs::create_directories(dir);
    fs::copy_file(fs::path(CORE_FIXTURE_DIR) / "fixture_language_no_export.so", dir / "talmuna_en.so");
    const fs::path error_file = scratch_.path() / "error.txt";
    setenv("KORVEX_ERROR_FILE", error_file.c_str(), 1);
    EXPECT_EXIT(
        {
            platform::set_message_box_hook(nullptr);  // the child has no user to answer
            apply_ui_language(1, *frame, dir.string() + "/");
        },
        ::testing::ExitedWithCode(1), "Error in talmuna_en.so");
    unsetenv("KORVEX_ERROR_FILE");
    EXPECT_EQ(read_file(error_file), "Error in talmuna_en.so\r\n\r\nDas Programm wird beendet!");
    EXPECT_EQ(kc::g_language, 0);
}

}  // namespace
