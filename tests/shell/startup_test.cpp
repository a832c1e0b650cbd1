// The start-up: the command line's options and file, the watchdog, what
// the application object reads and writes around the frame, the splash,
// and other instances told to stop over their sockets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QToolBar>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <cstdio>
#include <QTimer>
#include <QEventLoop>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <thread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/acquisition/acquisition.h"
#include "core/recording/file_rotation.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_file.h"
#include "core/acquisition/watchdog.h"
#include "platform/registry.h"
#include "shell/command_line.h"
#include "shell/instance_channel.h"
#include "shell/korvex_app.h"
#include "shell/main_frame.h"
#include "shell/shell_state.h"
#include "shell/splash.h"
#include "shell/toolbars.h"
#include "shell/startup.h"
#include "signal_file_maker.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui_test_support.h"

namespace fs = std::filesystem;
namespace kc = korvex::core;
namespace ku = korvex::ui;

namespace {

// A file the start-up takes for a project: the trailer's magic at its place.
void write_project(const fs::path& path) {
    std::string bytes(64, '\0');
    const uint32_t magic = kc::kProjectFileMagic;
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - kc::kProjectTrailerSize + size_t(i)] = char(magic >> (8 * i));
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(CommandLineTest, OptionsCountWhereTheyBeginAnArgumentAndReadTheirValueRightAfter) {
    const struct Case {
        std::vector<std::string> args;
        bool stop, run;
        int window;
        std::string address;
        int keep_days;  // -1: not given
        std::string file;
    } cases[] = {
        {{"-RUN"}, false, true, -1, "", -1, ""},
        {{"-run"}, false, true, -1, "", -1, ""},
        {{"-Stop"}, false, false, -1, "", -1, ""},
        {{"-stop"}, true, false, -1, "", -1, ""},
        {{"-STOP"}, true, false, -1, "", -1, ""},
        {{"-oa"}, false, false, 0, "", -1, ""},
        {{"-oa", "-run"}, false, true, 0, "", -1, ""},
        {{"-oa", "2", "plant"}, false, false, 2, "", -1, "plant"},
        {{"-OA7"}, false, false, 7, "", -1, ""},
        {{"-cip:192.168.0.10xyz"}, false, false, -1, "192.168.0.10", -1, ""},
        {{"-cip:1234567890.234567"}, false, false, -1, "1234567890.2345", -1, ""},
        {{"-cip:", "10.0.0.1"}, false, false, -1, "10.0.0.1", -1, ""},
        {{"-d:7"}, false, false, -1, "", 7, ""},
        {{"-d:"}, false, false, -1, "", 0, ""},
        {{"x-stop.prj"}, false, false, -1, "", -1, "x-stop.prj"},
        {{"line-run.prj", "-unknown"}, false, false, -1, "", -1, "line-run.prj"},
        {{"-unknown", "first", "second"}, false, false, -1, "", -1, "first"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const CommandLineOptions o = scan_command_line(c.args);
        EXPECT_EQ(o.stop, c.stop);
        EXPECT_EQ(o.run, c.run);
        EXPECT_EQ(o.show_window_index, c.window);
        EXPECT_EQ(o.check_ip, c.address);
        EXPECT_EQ(o.keep_days_given, c.keep_days >= 0);
        if (c.keep_days >= 0) {
            EXPECT_EQ(o.keep_days, c.keep_days);
        }
        EXPECT_EQ(o.file, c.file);
    }
    const CommandLineOptions o = scan_command_line({"-sa", "-no_message", "-watchdog", "-timeout:5"});
    EXPECT_TRUE(o.auto_save && o.no_message && o.watchdog && o.timeout_given);
    EXPECT_EQ(o.timeout_minutes, 5);
}

TEST(CommandLineTest, TheWatchdogIsArmedAtOnceOrByTheTimerUnlessTheHostAnswersOrCtrlIsHeld) {
    const struct Case {
        std::vector<std::string> args;
        bool ctrl;
        int answers;
        bool arm_now;
        int timer_ms;
    } cases[] = {
        {{"-watchdog", "-timeout:5", "-cip:10.1.1.1"}, false, 0, false, 240000},
        {{"-watchdog", "-timeout:1"}, false, 0, true, 0},
        {{"-watchdog", "-timeout:0"}, false, 0, true, 0},
        {{"-watchdog"}, false, 0, true, 0},
        {{"-watchdog", "-timeout:5"}, true, 0, false, 0},
        {{"-watchdog", "-timeout:5"}, false, 1, false, 0},
        {{"-timeout:5"}, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back() + (c.ctrl ? " ctrl" : "") + (c.answers ? " answers" : ""));
        std::string asked = "<none>";
        uint32_t waited = 0;
        const WatchdogPlan plan = plan_watchdog(scan_command_line(c.args), c.ctrl, [&](const char* a, uint32_t ms) {
            asked = a;
            waited = ms;
            return c.answers;
        });
        EXPECT_EQ(plan.arm_now, c.arm_now);
        EXPECT_EQ(plan.timer_ms, c.timer_ms);
        if (c.args.size() == 3) {
            EXPECT_EQ(asked, "10.1.1.1");
        }
        if (!c.ctrl && c.args[0] == "-watchdog") {
            EXPECT_EQ(waited, 1000u);
        }
    }
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kc::g_project_config) kc::g_project_config = new kc::CProjectConfig;
        platform::Registry::instance().delete_key(kc::kSettingsKey);
    }
    void TearDown() override {
        kc::g_watchdog_mode = false;
        kc::g_no_message = 0;
        kc::g_cmdline_keep_days = kc::kNoKeepDays;
        kc::g_recording_mode = 1;
        kc::g_last_project.clear();
        kc::g_project_file[0] = '\0';
        g_open_request = 0;
        g_signal_file_to_open.clear();
        g_project_to_open.clear();
        kc::watchdog_setup({});
        platform::Registry::instance().delete_key(kc::kSettingsKey);
    }
    ku::test::ScratchFolder scratch_{"startup"};
};

TEST_F(StartupTest, OptionsSetTheProgramStateAndTheWatchdogArmsAtOnceOrByTheFramesTimer) {
    kc::WatchdogSetup setup;
    setup.portio_path = std::string(KORVEX_BIN_DIR) + "portio.so";
    kc::watchdog_setup(setup);
    ku::CommandRegistry registry;
    CMainFrame frame(registry);
    const auto unreachable = [](const char*, uint32_t) { return 0; };

    kc::watchdog_port_log_clear();
    apply_start_options(scan_command_line({"-sa", "-oa", "3", "-no_message", "-d:7", "-watchdog"}), false, frame,
                        {unreachable});
    EXPECT_EQ(kc::g_auto_save, 1);
    EXPECT_EQ(g_show_window_index, 3);
    EXPECT_EQ(kc::g_no_message, 1);
    EXPECT_TRUE(kc::g_watchdog_mode);
    EXPECT_EQ(kc::g_recording_mode, kc::kRecordingModeKeepDays);
    EXPECT_EQ(kc::g_keep_days, 7);
    EXPECT_EQ(kc::g_cmdline_keep_days, 7);
    EXPECT_GT(kc::g_program_start_time, 0);
    const std::vector<kc::PortAccess> armed = kc::watchdog_port_log();
    ASSERT_FALSE(armed.empty());
    bool watchdog_port_written = false;
    for (const kc::PortAccess& a : armed) watchdog_port_written |= a.write && a.port == kc::kWatchdogPort;
    EXPECT_TRUE(watchdog_port_written);
    EXPECT_EQ(frame.findChild<QTimer*>(kWatchdogTimerName), nullptr);

    // Five minutes: armed by the timer four minutes on; nothing yet.
    kc::watchdog_port_log_clear();
    apply_start_options(scan_command_line({"-no_message", "-watchdog", "-timeout:5", "-cip:10.9.9.9"}), false, frame,
                        {unreachable});
    for (const kc::PortAccess& a : kc::watchdog_port_log()) EXPECT_NE(a.port, kc::kWatchdogPort);
    QTimer* timer = frame.findChild<QTimer*>(kWatchdogTimerName);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 240000);
    EXPECT_TRUE(timer->isActive());
    timer->start(0);  // its time has come
    bool armed_by_timer = false;
    for (int round = 0; round < 100 && !armed_by_timer; ++round) {
        QCoreApplication::processEvents();
        for (const kc::PortAccess& a : kc::watchdog_port_log()) armed_by_timer |= a.write && a.port == kc::kWatchdogPort;
    }
    EXPECT_TRUE(armed_by_timer);

    // Without "-watchdog" the drivers' messages are not suppressed.
    apply_start_options(scan_command_line({"-no_message"}), false, frame, {unreachable});
    EXPECT_EQ(kc::g_no_message, 0);
    EXPECT_FALSE(kc::g_watchdog_mode);
    EXPECT_EQ(g_show_window_index, -1);
}

TEST_F(StartupTest, TheFileArgumentOpensAProjectOrASignalFileElseTheLastProject) {
    const fs::path dir = scratch_.path();
    write_project(dir / "plant.prj");
    write_project(dir / "line.prj");
    const std::string signal = shell_test::write_sets_file((dir / "rec.sps").string(), 1, 1, 3);
    ASSERT_FALSE(signal.empty());
    fs::create_directories(dir / "folder");
    const std::string program = (dir / "program").string() + "/";
    const std::string plant = (dir / "plant").string();
    const struct Case {
        std::vector<std::string> args;
        std::string last_project;
        std::vector<uint32_t> sent;
        std::string opened;
    } cases[] = {
        {{plant, "-run"}, "", {32782, 32826}, plant + ".prj"},
        {{plant}, "", {32782}, plant + ".prj"},
        {{(dir / "line.prj").string()}, "", {32782}, (dir / "line.prj").string()},
        {{"-RUN", (dir / "rec").string()}, "", {32772, 32826}, signal},
        {{"-run"}, "/p/last.prj", {32782}, "/p/last.prj"},
        {{(dir / "nothing").string(), "-run"}, "/p/last.prj", {32782}, "/p/last.prj"},
        {{(dir / "folder").string()}, "/p/last.prj", {32782}, "/p/last.prj"},
        {{"-run"}, "", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        kc::g_last_project = c.last_project;
        kc::g_project_file[0] = '\0';
        g_signal_file_to_open.clear();
        g_open_request = 0;
        std::vector<uint32_t> sent;
        open_start_file(scan_command_line(c.args), program, [&](uint32_t id) { sent.push_back(id); });
        EXPECT_EQ(sent, c.sent);
        const std::string opened = sent.empty() ? "" : sent[0] == 32772 ? g_signal_file_to_open : g_project_to_open;
        // The open project keeps its file until another has opened.
        EXPECT_STREQ(kc::g_project_file, "");
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(g_open_request, sent.empty() ? 0 : 1);
    }
}

// A relative name is read in the folder the program was started from; an
// existing file that is neither kind goes to the open command of its kind
// by name, which says why it cannot be shown, and "-run" records nothing.
TEST_F(StartupTest, ARelativeNameIsReadInTheStartFolderAndAForeignFileGoesToTheOpenCommand) {
    const fs::path dir = scratch_.path();
    fs::create_directories(dir / "data");
    const std::string signal = shell_test::write_sets_file((dir / "data" / "rec.sps").string(), 1, 1, 3);
    ASSERT_FALSE(signal.empty());
    std::FILE* f = std::fopen((dir / "data" / "torn.sps").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("cut off", f);
    std::fclose(f);
    fs::copy_file(dir / "data" / "torn.sps", dir / "data" / "old.PRJ");
    const struct Case {
        std::vector<std::string> args;
        std::vector<uint32_t> sent;
        std::string opened;
    } cases[] = {
        {{"data/rec.sps", "-run"}, {32772, 32826}, (dir / "data" / "rec.sps").string()},
        {{"data/rec"}, {32772}, (dir / "data" / "rec.sps").string()},
        {{"data/torn.sps", "-run"}, {32772}, (dir / "data" / "torn.sps").string()},
        {{"data/old.PRJ"}, {32782}, (dir / "data" / "old.PRJ").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        kc::g_last_project.clear();
        kc::g_project_file[0] = '\0';
        g_signal_file_to_open.clear();
        g_open_request = 0;
        CommandLineOptions options = scan_command_line(c.args);
        options.start_folder = dir.string();
        std::vector<uint32_t> sent;
        open_start_file(options, "/nowhere/", [&](uint32_t id) { sent.push_back(id); });
        EXPECT_EQ(sent, c.sent);
        const std::string opened = sent.empty() ? "" : sent[0] == 32772 ? g_signal_file_to_open : g_project_to_open;
        // The open project keeps its file until another has opened.
        EXPECT_STREQ(kc::g_project_file, "");
        EXPECT_EQ(fs::path(opened).lexically_normal(), fs::path(c.opened)) << opened;
    }
}

TEST_F(StartupTest, SettingsAtStartClearTheLastProjectAndAnEmptyStoreGivesGermanAndNone) {
    auto& registry = platform::Registry::instance();
    read_start_settings(registry);
    EXPECT_EQ(kc::g_language, 0);
    EXPECT_EQ(kc::g_last_project, "");
    EXPECT_FALSE(registry.key_exists(kc::kSettingsKey));

    registry.set_string(kc::kSettingsKey, "LastProject", "/p/anlage.prj");
    const uint8_t english[4] = {1, 0, 0, 0};
    registry.set_binary(kc::kSettingsKey, "Language", english, 4);
    read_start_settings(registry);
    EXPECT_EQ(kc::g_language, 1);
    EXPECT_EQ(kc::g_last_project, "/p/anlage.prj");
    EXPECT_EQ(registry.get_string(kc::kSettingsKey, "LastProject").value_or("<none>"), "");
    kc::g_language = 0;
}

// The splash's clock: the acquisition system's start takes 1200 ms, the
// splash must stay until 3000 ms have passed.
struct FakeSplashClock {
    int64_t now = 10000;
    std::vector<std::pair<int64_t, bool>> waits;  // asked, splash visible meanwhile
};

QMainWindow* main_frame() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "mainFrame") return qobject_cast<QMainWindow*>(w);
    return nullptr;
}

TEST_F(StartupTest, TheApplicationReadsTheStoreShowsTheSplashAndStoresThePlacementAtExit) {
    CKorvexApp* app = CKorvexApp::Instance();
    ASSERT_NE(app, nullptr);
    auto& registry = platform::Registry::instance();
    registry.set_string(kc::kSettingsKey, "LastProject", (scratch_.path() / "last.prj").string());
    kc::acq_hooks().runtime_path = QUELLIX_PATH;
    kc::acq_hooks().program_folder = KORVEX_BIN_DIR;
    FakeSplashClock clock;
    splash_clock().now_ms = [&] { return clock.now; };
    splash_clock().wait_ms = [&](int64_t ms) {
        clock.waits.push_back({ms, g_splash_dialog && g_splash_dialog->isVisible()});
        clock.now += ms;
    };
    bool splash_while_starting = false;
    kc::acq_hooks().status_open = [&](int, bool) {};
    std::vector<uint32_t> sent;
    app->send_command = [&](uint32_t id) {
        sent.push_back(id);
        splash_while_starting = g_splash_dialog != nullptr;
    };
    app->ctrl_held = [] { return false; };
    app->SetCommandLine({"-oa", "1"});
    ASSERT_TRUE(app->InitInstance());
    // While running no project is named for the next start.
    EXPECT_EQ(registry.get_string(kc::kSettingsKey, "LastProject").value_or("<none>"), "");
    EXPECT_EQ(kc::g_last_project, (scratch_.path() / "last.prj").string());
    EXPECT_EQ(sent, std::vector<uint32_t>{32782});
    EXPECT_FALSE(splash_while_starting);
    ASSERT_EQ(clock.waits.size(), 1u);
    EXPECT_EQ(clock.waits[0].first, 3000);  // the start took no time on this clock
    EXPECT_TRUE(clock.waits[0].second);
    EXPECT_EQ(g_splash_dialog, nullptr);
    EXPECT_EQ(g_show_window_index, 1);
    QMainWindow* frame = main_frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());

    kc::copy_text_field(kc::g_project_path, sizeof kc::g_project_path, "/data/projects/anlage.prj");
    app->ExitInstance();
    EXPECT_EQ(main_frame(), nullptr);
    const auto placement = registry.get_binary(kc::kSettingsKey, "WindowPos");
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->size(), 44u);
    EXPECT_EQ(kc::decode_window_placement(placement->data()).length, 44u);
    EXPECT_EQ(registry.get_string(kc::kSettingsKey, "DriverPath").value_or("<none>"), kc::g_driver_path);
    EXPECT_STREQ(kc::g_project_path, "/data/projects/");
    splash_clock() = SplashClock{};
    app->send_command = nullptr;
    app->ctrl_held = nullptr;
    app->SetCommandLine({});
    kc::acq_hooks() = kc::AcquisitionHooks{};
}

TEST_F(StartupTest, TheSplashStaysOnlyAsLongAsTheMinimumAsks) {
    FakeSplashClock clock;
    splash_clock().now_ms = [&] { return clock.now; };
    splash_clock().wait_ms = [&](int64_t ms) {
        clock.waits.push_back({ms, g_splash_dialog && g_splash_dialog->isVisible()});
        clock.now += ms;
    };
    for (int64_t start_took : {0, 1200, 2999, 3000, 5000}) {
        SCOPED_TRACE(start_took);
        clock.waits.clear();
        const int64_t shown = splash_now_ms();
        show_splash(1);
        ASSERT_NE(g_splash_dialog, nullptr);
        EXPECT_TRUE(g_splash_dialog->isVisible());
        clock.now += start_took;
        close_splash_after_minimum(shown);
        EXPECT_EQ(g_splash_dialog, nullptr);
        if (start_took < 3000) {
            ASSERT_EQ(clock.waits.size(), 1u);
            EXPECT_EQ(clock.waits[0].first, 3000 - start_took);
            EXPECT_TRUE(clock.waits[0].second);
        } else {
            EXPECT_TRUE(clock.waits.empty());
        }
    }
    splash_clock() = SplashClock{};
}

// Another instance's end of this one's socket, from a worker thread: each
// line read goes to `answers`, the greeting first.
class Asker {
public:
    explicit Asker(std::vector<QByteArray>& answers) : answers_(answers) {}
    bool Connect(const QString& path) {
        socket_.connectToServer(path);
        if (!socket_.waitForConnected(5000)) return false;
        NextLine();
        return true;
    }
    void NextLine() {
        while (!socket_.canReadLine() && socket_.waitForReadyRead(5000)) {
        }
        answers_.push_back(socket_.readLine().trimmed());
    }
    // The next line that is not "wait".
    void Outcome() {
        NextLine();
        while (answers_.back() == "wait") {
            answers_.pop_back();
            NextLine();
        }
    }
    // Sends a request and reads the next line.
    void Ask(const QByteArray& request) {
        socket_.write(request + '\n');
        socket_.waitForBytesWritten(5000);
        NextLine();
    }

private:
    QLocalSocket socket_;
    std::vector<QByteArray>& answers_;
};

// The other side of "-stop": what an instance does when it is told. A
// close its user cancelled is answered "kept", and the instance stays
// reachable.
TEST_F(StartupTest, AnInstanceRunsTheStopCommandThenClosesAndAnswersEach) {
    for (const bool closes : {true, false}) {
        std::vector<std::string> done;
        CInstanceServer server([&](uint32_t id) { done.push_back("command " + std::to_string(id)); },
                               [&] {
                                   done.push_back("close");
                                   return closes;
                               });
        ASSERT_TRUE(server.Listen());
        const QString path = QString::fromStdString(instance_folder()) + QString::number(qint64(::getpid()));
        std::vector<QByteArray> answers;
        ku::test::run_in_worker([&] {
            Asker asker(answers);
            if (!asker.Connect(path)) return;
            for (const char* request : {"command 32805", "command 32826", "close"}) asker.Ask(request);
        });
        EXPECT_EQ(done, (std::vector<std::string>{"command 32805", "close"}));
        EXPECT_EQ(answers, (std::vector<QByteArray>{"korvex", "done", "refused", closes ? "done" : "kept"}));
        // A closing instance is not found again; a kept one is.
        EXPECT_EQ(QFile::exists(path), !closes);
    }
}

// The asker of a close may go while the user is asked (its own wait ran
// out, or it was stopped): the close runs to its end, nothing answers the
// gone asker, and a kept instance still serves the next one.
TEST_F(StartupTest, ACloseWhoseAskerWentWhileTheUserWasAskedRunsToItsEnd) {
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes);
        std::atomic<bool> asked{false}, gone{false};
        int closes_run = 0;
        QObject* channel = nullptr;
        CInstanceServer server(nullptr, [&] {
            if (++closes_run > 1) return closes;  // answered at once
            asked = true;
            // The question is open until the asker's connection is gone here too.
            QEventLoop question;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (gone && channel->findChildren<QLocalSocket*>().isEmpty()) question.quit();
            });
            poll.start(5);
            question.exec();
            return closes;
        });
        channel = &server;
        ASSERT_TRUE(server.Listen());
        const QString path = QString::fromStdString(instance_folder()) + QString::number(qint64(::getpid()));
        ku::test::run_in_worker([&] {
            QLocalSocket socket;
            socket.connectToServer(path);
            // As "-stop" asks: after the greeting.
            if (socket.waitForConnected(5000) && socket.waitForReadyRead(5000)) {
                socket.write("close\n");
                socket.waitForBytesWritten(5000);
                while (!asked) std::this_thread::yield();
                socket.abort();
            }
            gone = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return closes_run == 1 && channel->findChildren<QLocalSocket*>().isEmpty(); }));
        EXPECT_EQ(QFile::exists(path), !closes);
        if (closes) continue;
        std::vector<QByteArray> answers;
        ku::test::run_in_worker([&] {
            QLocalSocket socket;
            socket.connectToServer(path);
            if (!socket.waitForConnected(5000)) return;
            socket.write("close\n");
            socket.waitForBytesWritten(5000);
            while (answers.size() < 2 && (socket.canReadLine() || socket.waitForReadyRead(5000)))
                answers.push_back(socket.readLine().trimmed());
        });
        EXPECT_EQ(answers, (std::vector<QByteArray>{"korvex", "kept"}));
        EXPECT_EQ(closes_run, 2);
    }
}

// Two askers at once: the second close waits until the first one's
// question was answered, so the user is never asked twice over; once the
// program closes, the second is told "done" without a second close.
TEST_F(StartupTest, TwoClosesAtOnceRunOneAfterTheOther) {
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes);
        std::atomic<bool> asked{false}, second_sent{false};
        int running = 0, deepest = 0, closes_run = 0;
        QObject* channel = nullptr;
        CInstanceServer server(nullptr, [&] {
            ++closes_run;
            deepest = std::max(deepest, ++running);
            if (!asked.exchange(true)) {
                // The question is open until the second request has come in.
                QEventLoop question;
                QTimer poll;
                QObject::connect(&poll, &QTimer::timeout, [&] {
                    if (closes_run > 1) question.quit();  // the second did not wait
                    if (!second_sent) return;
                    for (QLocalSocket* s : channel->findChildren<QLocalSocket*>())
                        if (s->canReadLine()) question.quit();
                });
                poll.start(5);
                question.exec();
                QCoreApplication::processEvents();
            }
            --running;
            return closes;
        });
        channel = &server;
        ASSERT_TRUE(server.Listen());
        const QString path = QString::fromStdString(instance_folder()) + QString::number(qint64(::getpid()));
        std::vector<QByteArray> answers;
        ku::test::run_in_worker([&] {
            QLocalSocket first, second;
            const auto line = [&](QLocalSocket& socket) {
                while (!socket.canReadLine() && socket.waitForReadyRead(5000)) {
                }
                answers.push_back(socket.readLine().trimmed());
            };
            const auto ask_close = [&](QLocalSocket& socket) {
                socket.connectToServer(path);
                if (!socket.waitForConnected(5000)) return;
                line(socket);  // the greeting
                socket.write("close\n");
                socket.waitForBytesWritten(5000);
            };
            ask_close(first);
            while (!asked) std::this_thread::yield();
            ask_close(second);
            second_sent = true;
            line(first);
            line(second);
        });
        const QByteArray answer = closes ? "done" : "kept";
        EXPECT_EQ(answers, (std::vector<QByteArray>{"korvex", "korvex", answer, answer}));
        EXPECT_EQ(deepest, 1) << "a close ran inside another one's question";
        EXPECT_EQ(closes_run, closes ? 1 : 2);
    }
}

// A close asked for while the program's own close asks its user (the
// frame's close button, "Beenden") joins that close, and so does a second
// one asked while the first waits: nothing closes a second time, each asker
// is told the instance still works and then gets the close's outcome; a
// kept instance still serves the next close.
TEST_F(StartupTest, ACloseAskedDuringTheProgramsOwnCloseTakesItsOutcome) {
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes);
        int closes_run = 0;
        CInstanceServer server(nullptr, [&] {
            ++closes_run;
            return closes;
        });
        ASSERT_TRUE(server.Listen());
        const QString path = QString::fromStdString(instance_folder()) + QString::number(qint64(::getpid()));
        server.CloseBegins();
        std::vector<QByteArray> first_answers, second_answers;
        ku::test::run_in_worker([&] {
            Asker first(first_answers), second(second_answers);
            if (!first.Connect(path) || !second.Connect(path)) return;
            first.Ask("close");  // not answered while the question shows
            second.Ask("close");
            // The user answers the question.
            QMetaObject::invokeMethod(&server, [&] { server.CloseEnded(closes); }, Qt::QueuedConnection);
            first.Outcome();  // it may hear "wait" again while the second asks
            second.Outcome();
            if (!closes) first.Ask("close");
        });
        const QByteArray outcome = closes ? "done" : "kept";
        std::vector<QByteArray> expected{"korvex", "wait", outcome};
        EXPECT_EQ(second_answers, expected);
        if (!closes) expected.push_back("kept");
        EXPECT_EQ(first_answers, expected);
        EXPECT_EQ(closes_run, closes ? 0 : 1);
        EXPECT_EQ(QFile::exists(path), !closes);
    }
}

// "-stop" tells every instance at once and waits for each alone: one that
// only ever says "wait" is given up at its answer's deadline, one that talks
// in a line longer than an instance's is hung up on at once, and the
// instance listed after them is told and closes.
TEST_F(StartupTest, StopTellsEveryInstanceAtOnceAndWaitsForEachAlone) {
    const fs::path runtime = scratch_.path() / "side_by_side";
    fs::create_directories(runtime);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string kept = old ? old : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const QString folder = QString::fromStdString(instance_folder());
    ASSERT_FALSE(folder.isEmpty());
    struct Planted {
        QLocalServer server;
        QTimer talk;
        QPointer<QLocalSocket> peer;
        std::vector<QByteArray> heard;
        qint64 sent = 0;
        bool hung_up = false;
    };
    // Greets; then `every` ms says `chatter`, and answers each request `answer`.
    const auto plant = [&](Planted& p, const char* name, int every, QByteArray chatter, QByteArray answer) {
        ASSERT_TRUE(p.server.listen(folder + name));
        QObject::connect(&p.server, &QLocalServer::newConnection, [&p, answer] {
            p.peer = p.server.nextPendingConnection();
            p.peer->write("korvex\n");
            QObject::connect(p.peer, &QLocalSocket::disconnected, [&p] { p.hung_up = true; });
            QObject::connect(p.peer, &QLocalSocket::readyRead, [&p, answer] {
                while (p.peer->canReadLine()) {
                    p.heard.push_back(p.peer->readLine().trimmed());
                    if (!answer.isEmpty()) p.peer->write(answer);
                }
            });
        });
        QObject::connect(&p.talk, &QTimer::timeout, [&p, chatter] {
            if (!p.peer || p.hung_up || chatter.isEmpty()) return;
            p.peer->write(chatter);
            p.sent += chatter.size();
        });
        p.talk.start(every);
    };
    Planted waiting, streaming, instance;
    plant(waiting, "a", 100, "wait\n", {});
    plant(streaming, "b", 20, QByteArray(4096, 'x'), {});
    plant(instance, "c", 100, {}, "done\n");
    StopDeadlines deadlines;
    deadlines.silence_ms = 1000;
    deadlines.answer_ms = 1500;
    const StopOutcome outcome = stop_other_instances(1, deadlines);
    EXPECT_EQ(outcome.stopped, 1);
    EXPECT_EQ(outcome.kept, 0);
    EXPECT_EQ(outcome.silent, 2);
    EXPECT_EQ(instance.heard, (std::vector<QByteArray>{"command 32805", "close"}));
    EXPECT_EQ(waiting.heard, (std::vector<QByteArray>{"command 32805"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return streaming.hung_up && waiting.hung_up; }, 5000));
    EXPECT_LT(streaming.sent, 64 * 1024) << "the stream was read on";
    if (old)
        setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// The instance folder is refused unless it is the user's own with mode
// 0700: another user could plant or remove sockets in it.
TEST_F(StartupTest, TheInstanceFolderIsUsedOnlyWhenItIsTheUsersOwnWithMode0700) {
    const fs::path runtime = scratch_.path() / "folder_check";
    const fs::path folder = runtime / "korvex";
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string kept = old ? old : "";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const struct Case {
        const char* what;
        std::function<void()> prepare;
        bool used;
    } cases[] = {
        {"made anew", [&] { fs::remove_all(runtime); fs::create_directories(runtime); }, true},
        {"mode 0700", [&] { fs::permissions(folder, fs::perms::owner_all); }, true},
        {"mode 0755", [&] { fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read |
                                                         fs::perms::group_exec | fs::perms::others_read |
                                                         fs::perms::others_exec); }, false},
        {"mode 0770", [&] { fs::permissions(folder, fs::perms::owner_all | fs::perms::group_all); }, false},
        {"a link to a folder of mode 0700",
         [&] {
             fs::remove_all(folder);
             fs::create_directories(runtime / "elsewhere");
             fs::permissions(runtime / "elsewhere", fs::perms::owner_all);
             fs::create_directory_symlink(runtime / "elsewhere", folder);
         },
         false},
        {"a file", [&] { fs::remove(folder); std::ofstream(folder.string()) << "x"; }, false},
    };
    for (const Case& c : cases) {
        c.prepare();
        std::string why;
        const std::string got = instance_folder(&why);
        EXPECT_EQ(got.empty(), !c.used) << c.what << ": " << why;
        EXPECT_EQ(why.empty(), c.used) << c.what;
        if (c.used) {
            EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << c.what;
        }
        const StopOutcome outcome = stop_other_instances();
        EXPECT_EQ(outcome.error.empty(), c.used) << c.what;
        EXPECT_EQ(outcome.AllStopped(), c.used) << c.what;
    }
    if (old)
        setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// Two real programs: the second one, started with "-stop", makes the first
// close in order and ends without a window of its own.
TEST_F(StartupTest, AnotherInstanceStartedWithStopClosesTheFirstAndEndsAtOnce) {
    const fs::path home = scratch_.path();
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", QString::fromStdString(home.string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString((home / "run").string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
    env.insert("XDG_STATE_HOME", QString::fromStdString((home / "state").string()));
    env.insert("KORVEX_REGISTRY", QString::fromStdString((home / "registry").string()));
    const QString program = QStringLiteral(KORVEX_BIN_DIR "korvex");

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(30000));
    const fs::path socket = home / "run" / "korvex" / std::to_string(first.processId());
    // Its socket is there once the frame exists.
    while (!fs::exists(socket) && !first.waitForFinished(50)) {
    }
    ASSERT_TRUE(fs::exists(socket)) << first.readAllStandardError().toStdString();

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {"-stop"});
    ASSERT_TRUE(second.waitForFinished(60000));
    // The start-up ended before any window, and every other instance closed.
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_FALSE(fs::exists(socket));
    // The first closed in order: its placement is stored.
    platform::Registry stored((home / "registry").string());
    const auto placement = stored.get_binary(kc::kSettingsKey, "WindowPos");
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->size(), 44u);
}

class XvfbScreensStartup : public StartupTest {};

TEST_F(XvfbScreensStartup, SplashAndTheFrameWithItsSevenBarsInOneRow) {
    if (!std::getenv("KORVEX_XVFB")) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    show_splash(1);
    ASSERT_NE(g_splash_dialog, nullptr);
    EXPECT_EQ(g_splash_dialog->size(), g_splash_dialog->Picture()->pixmap().size());
    ku::test::save_screen(g_splash_dialog, "startup_splash");
    show_splash(0);

    ku::CommandRegistry registry;
    CMainFrame frame(registry);
    ASSERT_TRUE(frame.Create());
    frame.NewMenu();
    frame.resize(1240, 560);
    frame.show();
    QApplication::processEvents();
    // Left to right in the order of the bars' table, all at one height.
    for (int i = 1; i < kToolbarCount; ++i) {
        SCOPED_TRACE(kToolbarTable[i].title);
        EXPECT_EQ(frame.Toolbar(i)->geometry().top(), frame.Toolbar(0)->geometry().top());
        EXPECT_GT(frame.Toolbar(i)->geometry().left(), frame.Toolbar(i - 1)->geometry().left());
    }
    ku::test::save_screen(&frame, "startup_frame_seven_bars");
}

}  // namespace
