// Journeys of the project's settings opened while another file is shown:
// an older recording of the project, picked from the recent list, and an
// older file converted beside the project.
#include <QMdiSubWindow>
#include <QMessageBox>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/signal_files/signal_file_reader.h"
#include "journey.h"
#include "ui/commands/command_ids.h"

namespace journey {
namespace settings_over_file {
namespace {

namespace fs = std::filesystem;
using korvex::ui::cmd::kBarDisplay;
using korvex::ui::cmd::kFirstRecentSignalFile;

constexpr uint32_t kProjectSettings = 32787, kCloseProject = 32784;

// The configuration chunk a signal file holds.
std::vector<uint8_t> chunk(const std::string& path) {
    korvex::core::SignalFileReader reader;
    std::vector<uint8_t> out;
    EXPECT_EQ(reader.open(path), korvex::core::SfResult::kOk) << path;
    EXPECT_EQ(reader.read_config_chunk(out), korvex::core::SfResult::kOk) << path;
    return out;
}

}  // namespace

class SettingsOverFile : public Journey {
protected:
    void Settings(const std::function<void(QWidget*)>& act) {
        modal.Then([&](QWidget* sheet) { act(sheet); });
        ClickMenu(QStringLiteral("Projekt"), kProjectSettings);
        ASSERT_TRUE(modal.Done()) << "the settings did not show";
    }
    // What the settings show (the kit's reading), then Cancel.
    std::string Look(const std::string& screen) {
        std::string seen;
        Settings([&](QWidget* sheet) {
            seen = joined_lines(look_at_settings(modal, sheet));
            SaveScreen(screen);
            click(button_by_id(sheet, 2));
        });
        return seen;
    }
    // The computed signal "(MW 10) * 2" made in the settings and confirmed.
    void AddFormula() {
        Settings([&](QWidget* sheet) { make_formula(modal, sheet, QStringLiteral("MW 10")); });
    }
};

// The demo project with a computed signal and two recordings, saved; the
// next day it opens with its last recording shown, and the first is picked
// from the recent list: the project's settings show the project, as they
// did before.
TEST_F(SettingsOverFile, SettingsAfterAnOlderRecordingPickedFromTheRecentList) {
    if (Day() == 1) {
        MakeDemoProject();
        ASSERT_FALSE(HasFatalFailure());
        AddFormula();
        ASSERT_FALSE(HasFatalFailure());
        TwoRecordingsThenNextDay(2);
        return;
    }
    ASSERT_TRUE(Start());
    const std::string before = Look("journey_settings_over_file_before");
    ASSERT_NE(before.find("(MW 10) * 2"), std::string::npos) << before;
    // The newest entry is the second recording, the one after it the first.
    ClickMenu(QStringLiteral("Signaldatei"), kFirstRecentSignalFile + 1);
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 2; })) << "the first recording is not shown";
    SaveScreen("journey_settings_over_file_older_shown");
    EXPECT_EQ(before, Look("journey_settings_over_older_recording"));
    modal.Then([](QWidget* q) { answer(q, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// An older file converted beside the demo project with its computed
// signal, whose recording shows: the project's settings show the project,
// as they did before. Converted again once the project is closed, the file
// holds the same configuration as beside the project.
TEST_F(SettingsOverFile, SettingsAfterAFileConvertedBesideTheProject) {
    const std::string older = (Home() / "presse.sps").string();
    auto convert = [&] {
        ASSERT_TRUE(write_file(older, older_signal_file()));
        OpenSignalFile(older, [](QWidget* box) { answer(box, QMessageBox::Ok); });
        ASSERT_TRUE(wait_for([&] {
            for (QMdiSubWindow* w : SignalWindows())
                if (shows_file(w, older)) return true;
            return false;
        })) << "the converted file is not shown";
    };
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    AddFormula();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(MakeRecording(1).empty());
    // The project's window shows its bits as bars.
    ClickMenu(QStringLiteral("Ansicht"), kBarDisplay);
    const std::string before = Look("journey_settings_before_conversion");
    ASSERT_NE(before.find("(MW 10) * 2"), std::string::npos) << before;
    convert();
    ASSERT_FALSE(HasFatalFailure());
    SaveScreen("journey_settings_converted_beside_project");
    EXPECT_EQ(before, Look("journey_settings_over_converted_file"));
    const std::vector<uint8_t> beside = chunk(older);
    modal.Then([](QWidget* q) { answer(q, QMessageBox::No); });
    ClickMenu(QStringLiteral("Projekt"), kCloseProject);
    ASSERT_TRUE(modal.Done());
    // The shown file goes with the project.
    ASSERT_TRUE(wait_for([&] { return SignalWindows().empty(); }));
    convert();
    ASSERT_FALSE(HasFatalFailure());
    SaveScreen("journey_settings_converted_alone");
    EXPECT_EQ(chunk(older), beside);
    EXPECT_EQ(Exit(), 0);
}

}  // namespace settings_over_file
}  // namespace journey
