// The main frame: its defaults, status bar and progress, frame messages,
// toolbars and their layout, the command table's routing, keys and help.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QTest>
#include <QToolBar>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/services.h"
#include "platform/registry.h"
#include "shell/main_frame.h"
#include "shell/progress.h"
#include "shell/shell_state.h"
#include "shell/status_bar.h"
#include "shell/toolbars.h"
#include "ui/commands/command_registry.h"
#include "ui/dialogs/help_service.h"
#include "ui/frame_link.h"
#include "ui/menus/menu_images.h"
#include "ui/resources/resource_source.h"
#include "ui/message_box.h"
#include "ui_test_support.h"

namespace {

namespace kc = korvex::core;
namespace ku = korvex::ui;

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kc::g_project_config) kc::g_project_config = new kc::CProjectConfig;
        frame = std::make_unique<CMainFrame>(registry);
        ASSERT_TRUE(frame->Create());
        frame->resize(1200, 500);
    }
    void TearDown() override {
        frame.reset();
        kc::g_project_open = 0;
        kc::g_recording_state = 0;
    }

    // An MDI child standing for the signal window of online set `set`.
    QMdiSubWindow* AddWindow(int set) {
        QMdiSubWindow* sub = frame->MdiArea()->addSubWindow(new QLabel("signals"));
        sub->show();
        frame->MdiArea()->setActiveSubWindow(sub);
        kc::g_project_config->live()->online_sets[size_t(set)].window = sub;
        return sub;
    }

    ku::CommandRegistry registry;
    std::unique_ptr<CMainFrame> frame;
};

TEST(MainFrameDefaultsTest, ConstructionRunsTheProgramProjectAndOnlineSetDefaults) {
    if (!kc::g_project_config) kc::g_project_config = new kc::CProjectConfig;
    kc::ProjectConfigRecord* live = kc::g_project_config->live();
    kc::g_project_modified = 1;
    kc::g_project_open = 1;
    kc::g_search_direction = 1;
    kc::g_export_per_sample = 1;
    kc::g_export_flag = 0x8000;
    kc::g_export_interval = 3.0f;
    std::strcpy(kc::g_export_html_description, "alt");
    kc::g_file_split_mode = 3;
    kc::g_file_split_interval = 1;
    kc::g_file_split_size = 1;
    std::strcpy(kc::g_project_comment, "alt");
    std::strcpy(kc::g_address_font, "Courier");
    kc::g_window_display_mode[7] = 2;
    live->online_set_count = 4;
    live->online_sets[3].owner_key = 5;
    live->online_sets[3].grid = 1;
    live->triggers[2].actions.post_trigger_time = 17;
    live->triggers[2].page_values[1] = 9;

    ku::CommandRegistry registry;
    CMainFrame frame(registry);
    EXPECT_EQ(kc::g_project_modified.load(), 0);
    EXPECT_EQ(kc::g_project_open.load(), 0);
    EXPECT_EQ(kc::g_search_direction, 2);
    EXPECT_EQ(kc::g_export_per_sample, 0);
    EXPECT_EQ(kc::g_export_flag, 0x9011u);  // the defaults' bits added, the others kept
    EXPECT_FLOAT_EQ(kc::g_export_interval, 0.1f);
    EXPECT_EQ(kc::g_export_html_pic_count, 20);
    EXPECT_EQ(kc::g_export_html_pic_size, 1);
    EXPECT_STREQ(kc::g_export_html_description, "");
    EXPECT_EQ(kc::g_file_split_mode, 1);
    EXPECT_EQ(kc::g_file_split_interval, 6000000);
    EXPECT_EQ(kc::g_file_split_size, 10485760);
    EXPECT_STREQ(kc::g_project_comment, "");
    EXPECT_STREQ(kc::g_address_font, "Arial");
    EXPECT_EQ(kc::g_window_display_mode[7], 1);
    EXPECT_EQ(kc::g_use_stored_view.load(), 1);
    EXPECT_EQ(live->online_set_count, 1);
    EXPECT_STREQ(live->online_sets[0].name, "Default Onlinefenster");
    EXPECT_EQ(live->online_sets[3].owner_key, -1);
    EXPECT_EQ(live->online_sets[3].grid, 0);
    EXPECT_EQ(live->online_sets[3].flags_word, 2);
    EXPECT_EQ(live->triggers[2].actions.post_trigger_time, 300000);
    EXPECT_EQ(live->triggers[2].page_values[1], 0);
    EXPECT_EQ(live->triggers[2].enabled, 1);
}

TEST_F(MainFrameTest, MenuItemsShowTheToolbarImagesAndAreMeasuredInTheLook) {
    namespace km = korvex::ui::menus;
    ku::ResourceSource::instance().UseBuiltIn();
    ASSERT_TRUE(frame->NewMenu());
    int position = -1;
    km::BCMenu* holder = frame->Menu().FindCommandMenu(32772, &position);  // open signal file, on bar 236
    ASSERT_NE(holder, nullptr);
    const int image = holder->Record(position)->image_index;
    ASSERT_NE(image, -1);
    EXPECT_FALSE(km::menu_image_registry().Image(image).isNull());

    QMenu* popup = nullptr;
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu() && top->menu()->actions().contains(registry.Action(32772))) popup = top->menu();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->actionGeometry(registry.Action(32772)).height(), km::process_menu_look().Modern() ? 23 : 20);
}

TEST_F(MainFrameTest, ProgressMessagesOnTheStatusBar) {
    frame->show();
    CStatusBar* bar = frame->StatusBar();
    QProgressBar* progress = bar->Progress();
    EXPECT_EQ(bar->objectName(), "id1500");
    EXPECT_EQ(progress->objectName(), "id1501");
    EXPECT_EQ(progress->geometry(), QRect(150, 4, 170, 13));
    EXPECT_TRUE(progress->isHidden());

    ku::send_to_frame(ku::kWmShowProgress, 50, reinterpret_cast<intptr_t>("Datei wird konvertiert"));
    EXPECT_FALSE(progress->isHidden());
    EXPECT_EQ(progress->value(), 50);
    EXPECT_EQ(bar->PaneText(0), "Datei wird konvertiert");
    EXPECT_EQ(bar->PaneCount(), 1);
    ku::test::save_screen(frame.get(), "main_frame_progress");

    // 100 neither starts nor ends a display; the control follows it.
    ku::send_to_frame(ku::kWmShowProgress, 100, reinterpret_cast<intptr_t>("anders"));
    EXPECT_FALSE(progress->isHidden());
    EXPECT_EQ(progress->value(), 100);
    EXPECT_EQ(bar->PaneText(0), "Datei wird konvertiert");

    ku::send_to_frame(ku::kWmShowProgress, 101, reinterpret_cast<intptr_t>(""));
    EXPECT_TRUE(progress->isHidden());
    EXPECT_EQ(bar->PaneText(0), "");
    EXPECT_EQ(frame->ProgressShown(), 0);

    // A negative percent and a null text change nothing they should not.
    frame->OnProgress(-3, "x");
    EXPECT_TRUE(progress->isHidden());
    frame->OnProgress(0, nullptr);
    EXPECT_FALSE(progress->isHidden());
    EXPECT_EQ(bar->PaneText(0), "");
    EXPECT_EQ(progress->value(), 0);
}

TEST_F(MainFrameTest, StatusBarHasOneOrFourPanesSizedByTheirStrings) {
    frame->show();
    CStatusBar* bar = frame->StatusBar();
    EXPECT_EQ(bar->Pane(0)->frameShape(), QFrame::NoFrame);
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(bar->Pane(i)->isHidden());
    bar->SetIndicators(4);
    bar->SetPaneText(1, "Trigger: 3");
    bar->SetPaneText(2, "Triggergesteuerte Aufzeichnung aktiv");
    bar->SetPaneText(3, "00:01:07");
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(bar->Pane(i)->isHidden());
    // "Triggergesteuerte Aufzeichnung aktiv" > "Trigger: 12345" > "00:00:00  ".
    EXPECT_GT(bar->Pane(2)->width(), bar->Pane(1)->width());
    EXPECT_GT(bar->Pane(1)->width(), bar->Pane(3)->width());
    QApplication::processEvents();
    const QLabel* mode = bar->Pane(2);
    EXPECT_GE(mode->contentsRect().width(), mode->fontMetrics().horizontalAdvance(mode->text()));
    ku::test::save_screen(frame.get(), "main_frame_four_panes");
    bar->SetIndicators(1);
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(bar->Pane(i)->isHidden());
    EXPECT_EQ(bar->PaneText(1), "");
}

TEST_F(MainFrameTest, WorkerReportReturnsAfterTheFrameShowedIt) {
    frame->show();
    kc::set_frame_services(&frame->Services());  // the frame takes it back when it goes
    int shown_after_start = -1, shown_after_end = -1;
    QString text_after_start;
    ku::test::run_in_worker([&] {
        report_progress(0, "Export");
        shown_after_start = frame->ProgressShown();
        text_after_start = frame->StatusBar()->PaneText(0);
        kc::frame_services().ReportProgress(101, "");
        shown_after_end = frame->ProgressShown();
    });
    EXPECT_EQ(shown_after_start, 1);
    EXPECT_EQ(text_after_start, "Export");
    EXPECT_EQ(shown_after_end, 0);
}

TEST_F(MainFrameTest, FrameMessagesRunTheirHandlers) {
    int stops = 0, closes = 0;
    frame->on_stop_recording = [&] { ++stops; };
    frame->on_close_project = [&] { ++closes; };
    ku::test::run_in_worker([&] { frame->Services().StopRecording(); });
    ku::send_to_frame(ku::kWmCloseProject, 0, 0);
    EXPECT_EQ(ku::send_to_frame(4711, 1, 2), 0);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(g_main_frame_hwnd, frame.get());
}

TEST_F(MainFrameTest, SevenBarsInOneRowAndTheToolbarCommandHidesThemAll) {
    frame->show();
    QApplication::processEvents();
    for (int i = 0; i < kToolbarCount; ++i) {
        QToolBar* bar = frame->Toolbar(i);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->objectName(), QStringLiteral("id%1").arg(kToolbarTable[i].bar_id));
        EXPECT_EQ(bar->windowTitle(), QString::fromUtf8(kToolbarTable[i].title));
        EXPECT_EQ(frame->toolBarArea(bar), Qt::TopToolBarArea);
        if (i > 0) {
            EXPECT_GT(bar->x(), frame->Toolbar(i - 1)->x()) << kToolbarTable[i].title;
            EXPECT_EQ(bar->y(), frame->Toolbar(0)->y());
        }
    }
    ku::test::save_screen(frame.get(), "main_frame_toolbars");

    QAction* toolbars = registry.Action(59392);  // as the menu item makes it
    for (int i = 1; i < kToolbarCount; ++i) frame->Toolbar(i)->hide();
    registry.UpdateAll();  // as the idle update does
    EXPECT_TRUE(toolbars->isChecked());
    registry.Execute(59392);
    for (int i = 0; i < kToolbarCount; ++i) EXPECT_TRUE(frame->Toolbar(i)->isHidden()) << i;
    EXPECT_FALSE(toolbars->isChecked());
    registry.Execute(59392);
    for (int i = 0; i < kToolbarCount; ++i) EXPECT_FALSE(frame->Toolbar(i)->isHidden()) << i;

    registry.Execute(59393);
    EXPECT_TRUE(frame->StatusBar()->isHidden());
    EXPECT_FALSE(registry.Action(59393)->isChecked());
    registry.Execute(59393);
    EXPECT_FALSE(frame->StatusBar()->isHidden());

    EXPECT_EQ(frame->QueryToolbarEdit(59401, kTbnQueryDelete), 1);
    EXPECT_EQ(frame->QueryToolbarEdit(59392, kTbnQueryInsert), 1);
    EXPECT_EQ(frame->QueryToolbarEdit(59393, kTbnQueryInsert), 0);
}

TEST_F(MainFrameTest, ToolbarLayoutIsStoredAndLoaded) {
    QToolBar* search = frame->Toolbar(3);
    frame->addToolBar(Qt::LeftToolBarArea, search);
    frame->Toolbar(6)->hide();
    frame->SaveToolbarLayout();

    ku::CommandRegistry other_registry;
    CMainFrame other(other_registry);
    ASSERT_TRUE(other.Create());
    EXPECT_EQ(other.toolBarArea(other.Toolbar(3)), Qt::LeftToolBarArea);
    EXPECT_EQ(other.toolBarArea(other.Toolbar(2)), Qt::TopToolBarArea);
    EXPECT_TRUE(other.Toolbar(6)->isHidden());
    platform::Registry::instance().delete_key("Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Toolbar");
}

TEST_F(MainFrameTest, WindowCommandsGoToTheActiveSignalWindow) {
    ku::CommandTable window;
    std::vector<uint32_t> received;
    window.OnRange(32900, 33110, [&](uint32_t id) { received.push_back(id); });
    registry.SetActiveWindow(&window);
    for (const ForwardedCommand& fw : kForwardedToWindow) registry.Execute(fw.command);
    EXPECT_TRUE(received.empty());  // no signal window is active

    AddWindow(3);
    EXPECT_EQ(frame->ActiveWindowIndex(), 3);
    for (const ForwardedCommand& fw : kForwardedToWindow) registry.Execute(fw.command);
    EXPECT_EQ(received, (std::vector<uint32_t>{32914, 33103, 33101, 32905}));
    registry.SetActiveWindow(nullptr);

    // The bar display is the frame's own: it toggles the set's flag.
    kc::OnlineSet& set = kc::g_project_config->live()->online_sets[3];
    set.bar_display = 0;
    registry.Execute(32887);
    EXPECT_EQ(set.bar_display, 1);
    EXPECT_TRUE(frame->GatherCommandState().bar);
    set.window = nullptr;

    EXPECT_FALSE(registry.Execute(4711));  // an unknown command is ignored
}

TEST_F(MainFrameTest, RulesReadTheProgramStateThroughTheRegistry) {
    registry.UpdateAll();
    EXPECT_FALSE(registry.Action(32805)->isEnabled());  // stop: nothing records
    EXPECT_FALSE(registry.Action(32778)->isEnabled());  // save project: none open
    kc::g_project_open = 1;
    kc::g_recording_state = 1;
    registry.UpdateAll();
    EXPECT_TRUE(registry.Action(32805)->isEnabled());
    EXPECT_FALSE(registry.Action(32778)->isEnabled());  // not while recording
    kc::g_recording_state = 0;
    registry.UpdateAll();
    EXPECT_TRUE(registry.Action(32778)->isEnabled());
}

TEST_F(MainFrameTest, CtrlSSavesTheProjectAsTheMenuSays) {
    // The frame's own save command writes the project file.
    int wrong = 0;
    registry.Frame().On(32783, [&](uint32_t) { ++wrong; });
    const std::string folder = std::string(SHELL_TEST_TMP_DIR) + "/ctrl_s_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const std::string project = folder + "/CTRLS.prj";
    kc::copy_text_field(kc::g_project_file, sizeof kc::g_project_file, project);
    kc::g_project_open = 1;
    kc::g_project_new = 0;
    registry.UpdateAll();
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    QTest::keyClick(frame.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(std::filesystem::exists(project));
    EXPECT_EQ(frame->save_result, 1);
    EXPECT_EQ(wrong, 0);
    kc::g_project_file[0] = '\0';
    std::filesystem::remove_all(folder);
    EXPECT_EQ(registry.Action(32796)->shortcut(), QKeySequence("Ctrl+B"));
    EXPECT_EQ(registry.Action(32877)->shortcut(), QKeySequence("Ctrl+M"));
    EXPECT_EQ(registry.Action(32854)->shortcut(), QKeySequence("Ctrl+A"));
}

class FakeHelp final : public ku::HelpService {
public:
    void WinHelp(uint32_t data, int command) override { calls.push_back({data, command}); }
    bool Launch(uint32_t data, int command) override {
        WinHelp(data, command);
        return starts;
    }
    std::vector<std::pair<uint32_t, int>> calls;
    bool starts = true;
};

TEST_F(MainFrameTest, HelpCommandsAndAHelpThatCannotStart) {
    FakeHelp help;
    ku::set_help_service(&help);
    frame->WinHelp(0x10000 + kCmdContextHelp, kc::kHelpContext);
    EXPECT_TRUE(help.calls.empty());
    registry.Execute(32859);
    registry.Execute(57670);
    ASSERT_EQ(help.calls.size(), 2u);
    EXPECT_EQ(help.calls[0], (std::pair<uint32_t, int>{0x1805B, kc::kHelpContext}));
    EXPECT_EQ(help.calls[1], (std::pair<uint32_t, int>{0, kc::kHelpFinder}));

    help.starts = false;
    ku::install_qt_message_box();  // the application test may have removed it
    ku::test::ScriptedUser user;
    user.Answer(1);
    registry.Execute(57667);
    ASSERT_EQ(user.Seen().size(), 1u);
    EXPECT_EQ(user.Seen()[0].text, "Die Hilfe konnte nicht gestartet werden.");
    ku::set_help_service(nullptr);
}

}  // namespace
