#include "shell/display_loss.h"

#include <unistd.h>

#include <csignal>

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/acquisition/acquisition.h"
#include "core/services.h"
#include "shell/instance_channel.h"

namespace kc = korvex::core;

namespace korvex::shell {

namespace {

constexpr int kStopDeadlineSeconds = 30;

std::atomic<bool> g_running{false};
QtMessageHandler g_previous = nullptr;

// The exit Qt takes runs the destructors of every static object while the
// drivers, the consumer and Qt's own threads still work on them; the
// recording's file would stay unfinished. The recording is stopped here
// instead and the process ends without them.
[[noreturn]] void end_now(const char* why) {
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    // A second way in (from inside the stop) ends at once; the file then
    // stays for the repair at its next opening, as after a kill.
    if (!ending.test_and_set()) {
        std::fprintf(stderr, "korvex: %s; a running recording is stopped and the program ends\n", why);
        // A thread of ours may wait for an answer of the GUI thread that no
        // longer comes; the stop then cannot finish, and the process must
        // still end.
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(kStopDeadlineSeconds));
            std::fprintf(stderr, "korvex: the recording's stop did not finish within %d s\n", kStopDeadlineSeconds);
            ::_exit(1);
        }).detach();
        kc::set_frame_services(nullptr);
        kc::set_signal_window_services(nullptr);
        kc::acq_stop_without_display();
        forget_own_instance_socket();
    }
    std::fflush(nullptr);
    ::_exit(1);
}

void on_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (g_previous)
        g_previous(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    // Qt's X11 connection calls exit() right after it has said this.
    if (type == QtWarningMsg && g_running.load() && text.startsWith(QLatin1String("The X11 connection broke")))
        end_now("the display is gone");
}

void at_exit() {
    if (g_running.load()) end_now("the process is ended by exit() while the program runs");
}

void on_broken_pipe(int) {}

}  // namespace

void guard_the_end_without_display() {
    // Registered after the acquisition system's statics exist, so this runs
    // before their destructors.
    static const bool installed = [] {
        g_previous = qInstallMessageHandler(on_message);
        std::atexit(at_exit);
        // A write to an X server that has just gone raises SIGPIPE, whose
        // default ends the process before Qt reads that the connection broke.
        // Caught, the write fails and Qt's end above follows. Not ignored:
        // programs started from the tools would inherit that.
        struct sigaction action = {};
        action.sa_handler = on_broken_pipe;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGPIPE, &action, nullptr);
        return true;
    }();
    (void)installed;
    g_running = true;
}

void program_ends_normally() { g_running = false; }

}  // namespace korvex::shell
