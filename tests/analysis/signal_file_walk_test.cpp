// The searches' walk through the other signal files of a folder: the order
// of the files by their start, the walk's bounds, files that start together,
// files open elsewhere, older versions and files that are no signal files.
#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/search/signal_file_walk.h"
#include "core/signal_files/signal_slots.h"
#include "platform/message_box.h"
#include "search_test_support.h"

using namespace korvex::analysis;
using namespace search_test;
namespace fs = std::filesystem;

namespace {

TEST(SignalFileWalkChoice, BoundsAndEqualStartsDecideTheNextFile) {
    auto at = [](uint16_t year, int64_t seconds) {
        return signal_file_start_seconds({0, 0, 0, 0, 1, 1, year}, seconds * 10'000);
    };
    const std::vector<WalkCandidate> files = {
        {"f1980", {at(1980, 0), "f1980"}},       {"f1980s", {at(1980, 1), "f1980s"}},
        {"a", {at(2000, 0), "a"}},               {"z", {at(2000, 0), "z"}},
        {"f2100s", {at(2100, -1), "f2100s"}},    {"f2100", {at(2100, 0), "f2100"}},
    };
    const struct {
        WalkKey reference;
        int direction;
        const char* chosen;  // null: none
        int passed;
    } cases[] = {
        {{at(2000, 0), "m"}, kSearchForward, "z", 3},
        {{at(2000, 0), "m"}, kSearchBackward, "a", 3},
        {{at(2000, 0), "z"}, kSearchForward, "f2100s", 3},
        {{at(2100, -1), "f2100s"}, kSearchForward, nullptr, 4},  // 2100 itself is never reached
        {{at(1980, 1), "f1980s"}, kSearchBackward, nullptr, 4},  // nor 1980
        {{at(1990, 0), "r"}, kSearchBackward, "f1980s", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference.name + (c.direction == kSearchForward ? " forward" : " backward"));
        const WalkChoice choice = choose_next_signal_file(files, c.reference, c.direction);
        EXPECT_EQ(choice.index < 0 ? std::string("none") : files[size_t(choice.index)].path,
                  c.chosen ? c.chosen : "none");
        EXPECT_EQ(choice.passed, c.passed);
    }
}

class SignalFileWalkRoad : public SearchFolderTest {
protected:
    // The older-version file as it was before a conversion.
    void ResetOlder() {
        fs::remove(folder_ / "c_older.BAK");
        ASSERT_TRUE(write_signal_file(Path("c_older.sps"), at_hour(12)));
        make_older_version(folder_ / "c_older.sps");
    }
};

TEST_F(SignalFileWalkRoad, WalksReachTheFilesInOrderAndLeaveOtherSlotsAlone) {
    EXPECT_EQ(count_signal_files_in_folder(), 7);  // neither the text nor the folder
    struct Step {
        const char* file;
        int passed;        // files before the one the step started from
        int64_t position;  // just before the file's start forward, just after its end backward
    };
    const struct {
        const char* what;
        int direction;
        bool convert;
        int answer;  // to the conversion question
        std::vector<Step> steps;
    } cases[] = {
        {"backward", kSearchBackward, false, platform::kIdOk, {{"a_early.sps", 5, 120001}}},
        {"forward, older version passed over", kSearchForward, false, platform::kIdOk,
         {{"n_equal.sps", 1, 24999}, {"b_open.sps", 2, 19999}, {"d_events.sps", 4, 19999}}},
        {"forward, conversion declined", kSearchForward, true, platform::kIdCancel,
         {{"n_equal.sps", 1, 24999}, {"b_open.sps", 2, 19999}}},
        {"forward, older version converted", kSearchForward, true, platform::kIdOk,
         {{"n_equal.sps", 1, 24999}, {"b_open.sps", 2, 19999}, {"c_older.sps", 3, 19999},
          {"d_events.sps", 4, 19999}}},
    };
    const int shown_slot = window_.state.displayed_slot;
    const std::string recording_path = kc::g_signal_file_path;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetOlder();
        std::vector<std::string> asked;
        platform::set_message_box_hook([&](const std::string& text, const std::string&, int, int) {
            asked.push_back(text);
            return c.answer;
        });
        kc::g_search_direction = uint8_t(c.direction);
        window_.positions.clear();
        SignalFileWalk walk;
        WalkOptions options{0, folder_.string(), c.convert};
        std::vector<std::string> reached, expected;
        std::vector<std::pair<int, int64_t>> counts, expected_counts;
        while (next_signal_file_by_date(walk, options) == 1 && reached.size() < 10) {
            reached.push_back(leaf(walk.path));
            counts.emplace_back(walk.passed, window_.positions.empty() ? -1 : window_.positions.back());
            EXPECT_EQ(leaf(walk.path), leaf(kc::signal_slot_file_name(walk.slot)));
            EXPECT_EQ(kc::signal_slot_active(), walk.slot);
            EXPECT_EQ(walk.already_open, walk.slot == other_slot_ ? 1 : 0);
        }
        for (const Step& step : c.steps) {
            expected.push_back(step.file);
            expected_counts.emplace_back(step.passed, step.position);
        }
        EXPECT_EQ(reached, expected);
        EXPECT_EQ(counts, expected_counts);
        // The walk let go of what it opened; the file open elsewhere and the
        // window's own file stay open, the recording's file name unchanged.
        EXPECT_EQ(walk.slot, -1);
        EXPECT_EQ(OpenSlots(), 2);
        EXPECT_EQ(leaf(kc::signal_slot_file_name(other_slot_)), "b_open.sps");
        EXPECT_EQ(kc::g_signal_slots->slots[size_t(other_slot_)].open_count, 1);
        EXPECT_EQ(window_.state.displayed_slot, shown_slot);
        EXPECT_EQ(ShownFile(), "m_shown.sps");
        EXPECT_STREQ(kc::g_signal_file_path, recording_path.c_str());
        EXPECT_EQ(asked.size(), c.convert ? 1u : 0u);
        if (!asked.empty()) {
            EXPECT_NE(asked[0].find("0x01810119"), std::string::npos) << asked[0];
        }
        EXPECT_EQ(fs::exists(folder_ / "c_older.BAK"), c.convert && c.answer == platform::kIdOk);
        platform::set_message_box_hook(nullptr);
        kc::signal_slot_activate(shown_slot, 0);
    }
}

TEST_F(SignalFileWalkRoad, EmptyOrMissingFolderEndsTheWalk) {
    for (const fs::path& folder : {folder_ / "dir.sps", folder_ / "missing"}) {
        SignalFileWalk walk;
        EXPECT_EQ(next_signal_file_by_date(walk, {0, folder.string(), false}), 0) << folder;
        EXPECT_EQ(walk.slot, -1);
        kc::copy_text_field(kc::g_signal_dialog_folder, sizeof kc::g_signal_dialog_folder, folder.string() + "/");
        EXPECT_EQ(count_signal_files_in_folder(), 0) << folder;
    }
    EXPECT_EQ(OpenSlots(), 2);
}

}  // namespace
