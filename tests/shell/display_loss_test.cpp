// The end of a running program that Qt or anyone else ends with exit():
// the process ends with code 1 and says why, before any destructor runs.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <cstdlib>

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

}  // namespace
