// Journeys of the program's end: however the program is closed, it ends,
// and it ends cleanly.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "journey.h"
#include "shell/main_frame.h"
#include "shell/splash.h"

namespace fs = std::filesystem;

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

// How a person ends the program, and what they answer when it asks about
// the changed project.
enum class End { kBeenden, kStopFromAnotherShell, kCloseButton };
constexpr End kEnds[] = {End::kBeenden, End::kStopFromAnotherShell, End::kCloseButton};
constexpr int kAnswers[] = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
// Every end with every answer, after a recording and without one, twice;
// KORVEX_END_ROUNDS asks for more (CI's AddressSanitizer run ends the
// program a few hundred times this way).
int end_rounds() {
    const char* asked = std::getenv("KORVEX_END_ROUNDS");
    const int rounds = asked ? std::atoi(asked) : 0;
    return rounds > 0 ? rounds : 36;
}

// The program started and ended over and over, every way a person ends it:
// "Beenden", "-stop" from another shell and the frame's close button, after
// a recording that the end stops (the project then asks to be saved: "Ja",
// "Nein", or "Abbrechen" and the program ended again with "Nein") or after
// none. Each round must end with exit code 0 and leave nothing the next
// start trips over; under the sanitizers a thread, window or timer of one
// round that outlives its application object shows, and the process's own
// end comes after the last round.
TEST_F(Journey, ProgramEndsCleanlyEveryWayOverAndOver) {
    const std::string project = SavedDemoProject();
    ASSERT_FALSE(project.empty());
    // The splash's minimum time is no part of the end.
    splash_clock().wait_ms = [](int64_t) {};
    const int rounds = end_rounds();
    QElapsedTimer took;
    took.start();
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        const End end = kEnds[round % 3];
        const int reply = kAnswers[(round / 3) % 3];
        const bool record = (round / 9) % 2 == 0;
        SCOPED_TRACE("round " + std::to_string(round) + ": end " + std::to_string(int(end)) + ", answer " +
                     std::to_string(reply) + (record ? ", after a recording" : ", without a recording"));
        ASSERT_TRUE(Start(record ? std::vector<std::string>{project, "-run"} : std::vector<std::string>{project}));
        std::deque<QProcess> stoppers;
        const auto end_once = [&] {
            switch (end) {
                case End::kBeenden: ClickMenu(QStringLiteral("Projekt"), 57665); break;
                case End::kStopFromAnotherShell: start_stop(stoppers.emplace_back()); break;
                case End::kCloseButton: Frame()->close(); break;
            }
        };
        if (record) {
            modal.Then([&](QWidget* question) {
                if (round == 0) SaveScreen("journey_end_after_a_recording_asks_about_the_project");
                answer(question, reply);
                // Kept open by its user: the person ends it again.
                if (reply == QMessageBox::Cancel) QTimer::singleShot(0, end_once);
            });
            if (reply == QMessageBox::Cancel)
                modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
        }
        EXPECT_EQ(RunUntilEnd(end_once), 0) << "the program did not end";
        EXPECT_TRUE(modal.Done()) << modal.Left() << " questions were not asked";
        modal.Clear();
        for (QProcess& stopper : stoppers) {
            ASSERT_TRUE(ended(stopper)) << "-stop did not end";
        }
        if (!stoppers.empty()) {
            EXPECT_EQ(stoppers.back().exitCode(), 0) << "the last -stop: " << said(stoppers.back());
        }
    }
    splash_clock() = SplashClock{};
    std::printf("%d starts and ends in %lld ms\n", rounds, static_cast<long long>(took.elapsed()));
}

}  // namespace
}  // namespace journey
