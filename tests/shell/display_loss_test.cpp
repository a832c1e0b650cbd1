// The end of a running program that Qt or anyone else ends with exit():
// the process ends with code 1 and says why, before any destructor runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QtGlobal>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>

#include "shell/display_loss.h"

namespace {

TEST(DisplayLossTest, ExitWhileTheProgramRunsEndsWithCodeOneAndSaysWhy) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Qt's xcb plugin says this and calls exit(1) when the X server goes.
    EXPECT_EXIT(
        {
            korvex::shell::guard_the_end_without_display();
            qWarning("The X11 connection broke (error 1). Did the X11 server die?");
            std::exit(3);
        },
        ::testing::ExitedWithCode(1), "the display is gone; a running recording is stopped");
    EXPECT_EXIT(
        {
            korvex::shell::guard_the_end_without_display();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "ended by exit\\(\\) while the program runs");
    // After the program's own end, an exit is the process's own business.
    EXPECT_EXIT(
        {
            korvex::shell::guard_the_end_without_display();
            korvex::shell::program_ends_normally();
            qWarning("The X11 connection broke (error 1). Did the X11 server die?");
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

// The X server goes while the program writes to it: the write fails
// instead of SIGPIPE ending the process before anything is said or closed,
// and a program started from the program still dies of a broken pipe as
// any other.
TEST(DisplayLossTest, AWriteToAConnectionThatWentDoesNotEndTheProgram) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            std::signal(SIGPIPE, SIG_DFL);
            korvex::shell::guard_the_end_without_display();
            int ends[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) std::_Exit(4);
            ::close(ends[1]);
            const bool failed = ::write(ends[0], "x", 1) == -1 && errno == EPIPE;
            const int child = std::system("kill -PIPE $$; exit 9");
            const bool child_died = WIFSIGNALED(child) && WTERMSIG(child) == SIGPIPE;
            korvex::shell::program_ends_normally();
            std::_Exit(failed && child_died ? 7 : 5);
        },
        ::testing::ExitedWithCode(7), "");
}

// A signal that ends a program from outside (a logout, `kill`, the closed
// terminal, Ctrl+C) ends it as the loss of its display does, and then by
// that signal, as its sender expects. A hang-up the program was started to
// ignore (nohup) stays ignored.
TEST(DisplayLossTest, EndingSignalsEndTheProgramAsTheLossOfItsDisplayDoes) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    for (const auto& [signo, name] : {std::pair{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}}) {
        EXPECT_EXIT(
            {
                ::signal(signo, SIG_DFL);
                korvex::shell::guard_the_end_without_display();
                ::raise(signo);
                // The GUI thread takes it up from its event loop.
                for (;;) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            },
            ::testing::KilledBySignal(signo), std::string(name) + "; a running recording is stopped");
    }
    EXPECT_EXIT(
        {
            ::signal(SIGHUP, SIG_IGN);
            korvex::shell::guard_the_end_without_display();
            ::raise(SIGHUP);
            korvex::shell::program_ends_normally();
            std::exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}

}  // namespace
