// The application object: start-up with the acquisition system, the frame
// with menu 191 and table 128 from the resources, the exit command, exit.
#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <cstring>
#include <string>
#include <vector>

#include "core/acquisition/acquisition.h"
#include "platform/registry.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/services.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/recording/signal_store.h"
#include "shell/korvex_app.h"
#include "shell/main_frame.h"
#include "shell/splash.h"
#include "ui/message_box.h"
#include "ui/commands/command_ids.h"
#include "ui_test_support.h"

namespace {

namespace kc = korvex::core;

// Notes the recording-index entries the writer appends.
class IndexRecorder final : public kc::HeadlessAnalysis {
public:
    void AppendRecordingIndex(const std::string& project, const std::string& file, const kc::SystemTime& date,
                              int64_t start, int64_t end) override {
        entries.push_back({project, file, date, start, end});
    }

    struct Entry {
        std::string project, file;
        kc::SystemTime date;
        int64_t start, end;
    };
    std::vector<Entry> entries;
};

// The frame lends the running writer the project state, the recording
// index and error boxes that do not hold the writer up.
void check_writer_hooks() {
    ASSERT_NE(kc::g_signal_writer, nullptr);
    kc::SignalFileWriterHooks& hooks = kc::g_signal_writer->hooks();
    kc::g_project_open = 0;
    EXPECT_FALSE(hooks.project_open());
    kc::g_project_open = 1;
    EXPECT_TRUE(hooks.project_open());
    kc::g_project_open = 0;

    IndexRecorder recorder;
    kc::set_analysis_services(&recorder);
    std::strcpy(kc::g_project_file, "/tmp/anlage.prj");
    kc::RecordingIndexEntry entry;
    entry.signal_file = "/tmp/anlage_1.sps";
    entry.start_date = {0, 5, 4, 3, 2, 1, 2026};  // 0, second, minute, hour, day, month, year
    entry.start_time = 10;
    entry.end_time = 20;
    hooks.append_recording_index(entry);
    kc::set_analysis_services(nullptr);
    ASSERT_EQ(recorder.entries.size(), 1u);
    const IndexRecorder::Entry& e = recorder.entries[0];
    EXPECT_EQ(e.project, "/tmp/anlage.prj");
    EXPECT_EQ(e.file, "/tmp/anlage_1.sps");
    EXPECT_EQ((std::vector<int>{e.date.year, e.date.month, e.date.day, e.date.hour, e.date.minute, e.date.second,
                                e.date.milliseconds}),
              (std::vector<int>{2026, 1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(e.end, 20);
    kc::g_project_file[0] = '\0';

    korvex::ui::test::ScriptedUser user;
    hooks.show_error(34, "fallback");
    EXPECT_TRUE(user.Seen().empty());  // the writer went on at once
    QApplication::processEvents();
    ASSERT_EQ(user.Seen().size(), 1u);
    EXPECT_EQ(user.Seen()[0].text, "Kein Speicher");  // string 34 of the resources in use
    EXPECT_EQ(user.Seen()[0].caption, "Fehler");
}

QMainWindow* frame() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "mainFrame") return qobject_cast<QMainWindow*>(w);
    return nullptr;
}

TEST(KorvexAppTest, StartsShowsTheMenuBarAndEndsWithTheExitCommand) {
    CKorvexApp* app = CKorvexApp::Instance();
    ASSERT_NE(app, nullptr);
    kc::acq_hooks().runtime_path = QUELLIX_PATH;
    kc::acq_hooks().program_folder = KORVEX_BIN_DIR;
    kc::g_language = 1;  // the library is looked for beside the program, not here
    int64_t now = 0;  // the splash's minimum time passes at once
    splash_clock().now_ms = [&] { return now; };
    splash_clock().wait_ms = [&](int64_t ms) { now += ms; };
    ASSERT_TRUE(app->InitInstance());
    splash_clock() = SplashClock{};
    EXPECT_TRUE(kc::acq_system_started());

    QMainWindow* main = frame();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->windowTitle(), "VEXALOMITRON pro");
    const QList<QAction*> bar = main->menuBar()->actions();
    ASSERT_EQ(bar.size(), 8);
    EXPECT_EQ(bar[0]->text(), "&Projekt");  // the built-in set: no library applies
    EXPECT_EQ(bar[2]->text(), "&Signaldatei");
    QAction* start = app->Commands().Action(korvex::ui::cmd::kStartRecording);
    EXPECT_EQ(start->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_TRUE(main->actions().contains(start));
    // The bars show the rules' state from the start, not after the first idle tick.
    EXPECT_FALSE(app->Commands().Action(32861)->isEnabled());  // new marker: no window
    EXPECT_FALSE(app->Commands().Action(32805)->isEnabled());  // stop: nothing records
    EXPECT_TRUE(app->Commands().Action(32772)->isEnabled());   // open signal file
    korvex::ui::test::save_screen(main, "korvex_app_frame");
    EXPECT_EQ(&kc::frame_services(), &app->Frame()->Services());
    check_writer_hooks();

    app->Commands().Action(korvex::ui::cmd::kExit)->trigger();
    EXPECT_FALSE(main->isVisible());
    app->ExitInstance();
    EXPECT_FALSE(kc::acq_system_started());
    EXPECT_EQ(frame(), nullptr);
    // The exit stored the frame's placement and driver folder; later tests
    // start from an empty store.
    platform::Registry::instance().delete_key(kc::kSettingsKey);
}

}  // namespace
