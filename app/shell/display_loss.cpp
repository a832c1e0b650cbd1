#include "shell/display_loss.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "core/acquisition/acquisition.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/services.h"
#include "platform/registry.h"
#include "shell/instance_channel.h"

namespace kc = korvex::core;

namespace korvex::shell {

namespace {

constexpr int kStopDeadlineSeconds = 30;
// How long the GUI thread has to take up an ending signal before the
// signal's own thread ends the program in its place.
constexpr int kGuiTakesSignalMs = 5000;

std::atomic<bool> g_running{false};
QtMessageHandler g_previous = nullptr;

// The signals that end a program from outside: a logout or shutdown
// (SIGTERM, SIGHUP), `kill`, the closed terminal (SIGHUP) and Ctrl+C (SIGINT).
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
int g_signal_pipe[2] = {-1, -1};

const char* signal_name(int signo) {
    switch (signo) {
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        case SIGINT: return "SIGINT";
        default: return "a signal";
    }
}

// The project the program shows is the one its next start opens, as after
// an orderly close: the start cleared the entry.
void keep_last_project() {
    std::error_code ec;
    const bool exists = kc::g_project_open && kc::g_project_file[0] && std::filesystem::exists(kc::g_project_file, ec);
    platform::Registry::instance().set_string(kc::kSettingsKey, "LastProject",
                                              exists ? std::string(kc::g_project_file) : std::string());
}

// The exit Qt takes runs the destructors of every static object while the
// drivers, the consumer and Qt's own threads still work on them; the
// recording's file would stay unfinished. The recording is stopped here
// instead and the process ends without them: by the signal that ended it
// (`signo`, its default action now), else with exit code 1.
[[noreturn]] void end_now(const char* why, int signo = 0) {
    static std::atomic<bool> ending{false};
    static std::atomic<pthread_t> ender{};
    if (ending.exchange(true)) {
        // A second way in from inside the stop ends at once; the file then
        // stays for the repair at its next opening, as after a kill.
        if (pthread_equal(ender.load(), pthread_self())) {
            std::fflush(nullptr);
            ::_exit(1);
        }
        // Another thread stops the recording and ends the process (within
        // the deadline); this one waits for it.
        for (;;) ::pause();
    }
    ender = pthread_self();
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
    keep_last_project();
    forget_own_instance_socket();
    std::fflush(nullptr);
    if (signo != 0) {
        // Ended by the signal, as whoever sent it expects (a shell's status).
        ::signal(signo, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signo);
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(signo);
    }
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

// Only what may run in a signal handler: the number goes to the watcher.
void on_end_signal(int signo) {
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(signo);
    (void)!::write(g_signal_pipe[1], &b, 1);
    errno = saved;
}

// Takes the ending signals from the handler. While the program runs, the
// GUI thread ends it as it does when the display goes: the recording is
// closed whole, the last project kept. A GUI thread that does not take it
// up in time (it waits for something) is not waited for. Outside the
// program's run the signal ends the process at once, as it always did.
void watch_end_signals() {
    std::atomic<bool>* taken = new std::atomic<bool>(false);
    bool posted = false;
    for (;;) {
        unsigned char b = 0;
        const ssize_t n = ::read(g_signal_pipe[0], &b, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1) return;
        const int signo = b;
        if (!g_running.load()) {
            ::signal(signo, SIG_DFL);
            ::raise(signo);
            continue;
        }
        // Further signals while the end runs change nothing.
        if (posted) continue;
        posted = true;
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [taken, signo] {
                    *taken = true;
                    if (g_running.load()) end_now(signal_name(signo), signo);
                },
                Qt::QueuedConnection);
            for (int waited = 0; waited < kGuiTakesSignalMs && !*taken; waited += 50)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!*taken && g_running.load()) end_now(signal_name(signo), signo);
    }
}

void install_end_signals() {
    if (::pipe2(g_signal_pipe, O_CLOEXEC) != 0) return;
    std::thread(watch_end_signals).detach();
    for (int signo : kEndSignals) {
        struct sigaction old = {};
        ::sigaction(signo, nullptr, &old);
        // A program started to outlive its terminal (nohup) keeps doing so.
        if (old.sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_handler = on_end_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signo, &action, nullptr);
    }
}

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
        install_end_signals();
        return true;
    }();
    (void)installed;
    g_running = true;
}

void program_ends_normally() { g_running = false; }

}  // namespace korvex::shell
