// The journey kit's own promise: what a journey starts goes with it. This
// journey only starts a program and waits to be killed; the check around it
// (tests/tools/journey_kill_test.sh) kills it and looks for what is left.
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "journey.h"

namespace fs = std::filesystem;

namespace journey {
namespace {

// As a journey that ends a program's display starts both: a display of its
// own, and the program on it, which would go on recording were the display
// left behind.
TEST_F(Journey, StartsAProgramAndWaitsToBeKilled) {
    const char* note = std::getenv("KORVEX_KILL_CHECK_PIDS");
    if (!note) GTEST_SKIP() << "run by journey_kill_test.sh, which kills it";
    QProcess display;
    ends_with_journey(display);
    display.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                           QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp")});
    ASSERT_TRUE(display.waitForReadyRead(60000)) << "Xvfb did not start";
    const QString number = QString::fromLatin1(display.readLine()).trimmed();
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + number);
    program.setProcessEnvironment(environment);
    ends_with_journey(program);
    program.start(QString::fromStdString((fs::read_symlink("/proc/self/exe").parent_path() / "korvex").string()));
    ASSERT_TRUE(program.waitForStarted(60000)) << program.errorString().toStdString();
    {
        std::ofstream out(std::string(note) + ".part");
        out << ::getpid() << ' ' << program.processId() << ' ' << display.processId() << '\n';
    }
    fs::rename(std::string(note) + ".part", note);
    // Longer than the check waits for it to be killed.
    std::this_thread::sleep_for(std::chrono::minutes(10));
    FAIL() << "the journey was not killed";
}

}  // namespace
}  // namespace journey
