// Journeys of the recording core: what a recording leaves and what the
// program records on its own, as the user meets it.
#include <QMessageBox>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "journey.h"
#include "core/signal_files/signal_file_reader.h"
#include "core/signal_files/signal_slots.h"

namespace journey {
namespace {

namespace fs = std::filesystem;
namespace kc = korvex::core;

// A recording was just stopped, so its file is shown: an older signal file
// opened now converts after the user's OK, as with every window closed,
// and shows in a window of its own.
TEST_F(Journey, OlderSignalFileConvertsWhileTheStoppedRecordingShows) {
    const std::string recorded = MakeRecording(1);
    ASSERT_FALSE(recorded.empty());
    ASSERT_GE(kc::signal_slot_find(recorded, nullptr), 0) << "the stopped recording is not shown";

    const std::string older = (Home() / "presse.sps").string();
    ASSERT_TRUE(write_file(older, older_signal_file()));
    // The question whether to convert is answered OK; a message after it
    // (that the conversion failed) would fail the journey.
    std::string asked;
    OpenSignalFile(older, [&](QWidget* box) {
        if (auto* m = qobject_cast<QMessageBox*>(box)) asked = m->text().toStdString();
        SaveScreen("journey_older_convert_asks");
        answer(box, QMessageBox::Ok);
    });
    EXPECT_NE(asked.find("presse"), std::string::npos) << asked;
    ASSERT_TRUE(wait_for([&] { return kc::signal_slot_find(older, nullptr) >= 0; }))
        << "the converted file is not shown";
    SaveScreen("journey_older_converted_beside_recording");

    kc::SignalFileReader reader;
    ASSERT_EQ(reader.open(older), kc::SfResult::kOk) << "the file stayed old";
    std::vector<kc::TriggerEventEntry> events;
    ASSERT_EQ(reader.read_trigger_events(events), kc::SfResult::kOk);
    EXPECT_EQ(events.size(), 1u) << "one sample has its trigger byte set";
    EXPECT_TRUE(fs::exists(Home() / "presse.BAK"));
    EXPECT_GE(kc::signal_slot_find(recorded, nullptr), 0) << "the recording is no longer shown";

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });  // the project lists its recordings
    EXPECT_EQ(Exit(), 0);
    EXPECT_TRUE(modal.Done());
}

}  // namespace
}  // namespace journey
