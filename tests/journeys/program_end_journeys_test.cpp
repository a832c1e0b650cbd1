// Journeys of the program's end after a recording that ran into a full
// disk: the box that says so, the stop it brings, and "-stop" from another
// shell answered with "Nein".
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "core/recording/signal_store.h"
#include "core/signal_files/signal_file_writer.h"
#include "journey.h"
#include "shell/main_frame.h"

namespace fs = std::filesystem;
namespace kc = korvex::core;

namespace journey {
namespace {

// The signal file takes this many bytes; the disk is full behind them.
constexpr int64_t kDiskRoom = 16 * 1024;

bool named_with_extension(const fs::path& path, const char* extension) {
    std::string ext = path.extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == std::string(".") + extension;
}

std::string saved_project(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder))
        if (named_with_extension(e.path(), "prj")) return e.path().string();
    return {};
}

TEST_F(Journey, EndAfterAFullDiskByStopAndNein) {
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const std::string project = saved_project(ProjectFolder());
    ASSERT_FALSE(project.empty()) << "the demo project was not saved";
    ASSERT_EQ(Exit(), 0);
    for (int round = 0; round < 6 && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(Start({project}));
        ASSERT_NE(kc::g_signal_writer, nullptr);
        kc::g_signal_writer->hooks().write_fault = [](const std::string& path, int64_t offset, size_t size) {
            if (!named_with_extension(path, "sps") || offset + int64_t(size) <= kDiskRoom) return size;
            return offset >= kDiskRoom ? size_t(0) : size_t(kDiskRoom - offset);
        };
        QProcess stopper;
        bool stop_started = false, asked = false;
        // Once the recording has stopped and its boxes are gone, the person
        // ends the program from another shell.
        QTimer stop_when_stopped;
        QObject::connect(&stop_when_stopped, &QTimer::timeout, [&] {
            if (stop_started || QApplication::activeModalWidget() || !Frame() || Frame()->RecordingTimerActive() ||
                !Frame()->close_allowed)
                return;
            stop_started = true;
            start_stop(stopper);
        });
        // The boxes of the full disk come first, in no fixed number, each
        // confirmed; then "Nein" to the question about the changed project.
        const auto react = [&](QWidget* box) {
            auto* message_box = qobject_cast<QMessageBox*>(box);
            if (message_box && message_box->text().contains(QStringLiteral("wurde geändert"))) {
                asked = true;
                answer(box, QMessageBox::No);
                return;
            }
            if (round == 0 && !stop_when_stopped.isActive()) SaveScreen("journey_full_disk_box");
            click(button(box, QStringLiteral("OK")));
            stop_when_stopped.start(50);
        };
        for (int i = 0; i < 8; ++i) modal.Then(react);
        EXPECT_EQ(RunUntilEnd([&] { ClickMenu(QStringLiteral("Erfassung"), 32826); }), 0) << "the program did not end";
        EXPECT_TRUE(asked) << "the changed project was not asked about";
        modal.Clear();
        ASSERT_TRUE(ended(stopper)) << "-stop did not end";
        EXPECT_EQ(stopper.exitCode(), 0) << said(stopper);
    }
}

}  // namespace
}  // namespace journey
