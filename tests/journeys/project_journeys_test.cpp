// Journeys of projects and their recordings: a project made in the wizard
// records both simulated drivers, and a recording is opened by its name.
#include <QMdiSubWindow>
#include <QMessageBox>
#include <filesystem>

#include "../shell/signal_file_maker.h"
#include "core/signal_files/signal_file_reader.h"
#include "journey.h"

namespace journey {
namespace {

namespace fs = std::filesystem;
namespace kc = korvex::core;

bool shows_file(QMdiSubWindow* window, const fs::path& file) {
    return window->windowTitle().contains(QString::fromStdString(file.filename().string()));
}

// The channels that hold recorded values, by the file's own channel list.
std::vector<kc::ChannelListEntry> channels_with_values(const std::string& file) {
    kc::SignalFileReader reader;
    std::vector<kc::ChannelListEntry> channels, out;
    EXPECT_EQ(reader.open(file), kc::SfResult::kOk) << file;
    EXPECT_EQ(reader.read_channel_list(channels), kc::SfResult::kOk);
    std::vector<uint8_t> config;
    EXPECT_EQ(reader.read_config_chunk(config), kc::SfResult::kOk);
    EXPECT_FALSE(config.empty()) << "the file keeps no configuration";
    for (const kc::ChannelListEntry& c : channels)
        if (c.count > 0) out.push_back(c);
    return out;
}

// A new user's first project: made in the wizard with signals of both
// simulated drivers in one online set and a trigger, recorded for 3 s
// through the menu. The file is sound and holds both drivers' values; the
// window shows it with a trace per signal, each name beside its own trace.
TEST_F(Journey, WizardProjectRecordsBothDriversAndShowsEachNameBesideItsTrace) {
    const std::string file = MakeRecording(3);
    ASSERT_FALSE(file.empty());
    EXPECT_GE(channels_with_values(file).size(), 2u) << "not both drivers' values are in the file";

    const std::vector<QMdiSubWindow*> windows = SignalWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(shows_file(windows.front(), file)) << windows.front()->windowTitle().toStdString();
    const WindowPicture picture = read_window(windows.front());
    SaveScreen("journey_wizard_recording");
    // Eight signals: E 0.0, E 0.1, E 0.2, MW 10, MD 20, MB 30 of the S7,
    // E 0.0 and MW 10 of the S5.
    ASSERT_EQ(picture.names.size(), 8u) << "names at y " << ::testing::PrintToString(picture.names);
    ASSERT_EQ(picture.traces.size(), 8u) << "traces at y " << ::testing::PrintToString(picture.traces);
    for (size_t i = 0; i < picture.names.size(); ++i) {
        const int middle = (picture.names[i].first + picture.names[i].second) / 2;
        EXPECT_EQ(nearest_trace(picture, middle), int(i))
            << "name " << i << " at y " << middle << " is not beside its trace at y " << picture.traces[i].first
            << ".." << picture.traces[i].second;
    }

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });  // the project lists its recordings
    EXPECT_EQ(Exit(), 0);
}

// A recording named on the command line by a name relative to the folder
// the program is started from, by a person whose earlier use stored their
// project and signal-file folders: the program shows it.
TEST_F(Journey, CommandLineOpensARecordingByARelativeName) {
    StoreUserFolders();
    fs::create_directories(Home() / "data");
    ASSERT_FALSE(shell_test::write_sets_file((Home() / "data" / "plc.sps").string(), 1, 3).empty());
    ASSERT_EQ(fs::current_path(), Home());
    ASSERT_TRUE(Start({"data/plc.sps"}));
    EXPECT_TRUE(wait_for([&] {
        const std::vector<QMdiSubWindow*> windows = SignalWindows();
        return windows.size() == 1 && shows_file(windows.front(), "plc.sps");
    })) << "the file is not shown";
    SaveScreen("journey_relative_name");
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
}  // namespace journey
