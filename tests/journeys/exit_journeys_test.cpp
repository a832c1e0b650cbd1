// Journeys of the program's end: however the program is closed, it ends,
// and it ends cleanly.
#include <QApplication>
#include <QTimer>

#include "journey.h"
#include "shell/main_frame.h"

namespace journey {
namespace {

// The frame's close button pressed while the program still starts (the
// splash shows, the acquisition system comes up): the close is carried out
// once the start is done, and the program ends.
TEST_F(Journey, CloseWhileTheProgramStartsEndsItOnceStarted) {
    QTimer closer;
    bool closed = false;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (closed || !Frame() || !Frame()->isVisible()) return;
        closed = true;
        Frame()->close();
        SaveScreen("journey_close_while_starting");
    });
    while_starting = [&] { closer.start(5); };
    const bool started = Start();
    closer.stop();
    ASSERT_TRUE(closed) << "the frame never showed while the program started";
    ASSERT_TRUE(started) << "the frame is not shown after the start";
    EXPECT_EQ(RunUntilEnd([] {}), 0) << "the close during the start was lost: the program did not end";
}

}  // namespace
}  // namespace journey
