#pragma once
// The searches over a folder of signal files written by the recording core:
// a window that records what it is asked to search (its own search logic
// belongs to the window: here a file "holds a hit" when it stores trigger
// events), and a frame that opens and closes files in real slots.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/services.h"
#include "core/shared_helpers.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "file_info_test_support.h"
#include "import_test_support.h"

namespace search_test {

namespace kc = korvex::core;

inline std::string leaf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

struct SearchCall {
    std::string file;  // the searched slot's file
    int slot_arg;      // -1: the window's own file
    int argument;      // trigger index
    bool active;       // the searched slot was the active one
};

class RecordingWindow : public kc::HeadlessSignalWindows {
public:
    kc::SignalWindowState state;
    bool alive = true;
    std::vector<SearchCall> calls;
    std::vector<int64_t> positions;
    std::vector<kc::WindowSignalRow> rows;
    struct AnalogCall {
        AddressRecord* record;
        double value;
        std::string op;
        int slot;
    };
    std::vector<AnalogCall> analog_calls;

    RecordingWindow() { state.window_index = 0; }
    kc::SignalWindowState* Window(int w) override { return alive && w == state.window_index ? &state : nullptr; }
    std::vector<kc::WindowSignalRow> Rows(int) override { return rows; }
    int SearchTrigger(int, int trigger, int slot) override {
        const int s = slot < 0 ? state.displayed_slot : slot;
        calls.push_back({leaf(kc::signal_slot_file_name(s)), slot, trigger, kc::signal_slot_active() == s});
        return kc::g_signal_slots->slots[size_t(s)].dir.trigger_event_count > 0 ? 0 : -2;
    }
    int SearchAnalogValue(int, AddressRecord* record, double value, const std::string& op, int slot) override {
        analog_calls.push_back({record, value, op, slot});
        return -2;
    }
    void SetSearchPosition(int, int64_t time) override { positions.push_back(time); }

    // Rows over the live configuration's first records; activating another
    // file rebuilds them (every condition byte 0x88), as the window does.
    std::vector<SignalRow> signal_rows;
    int rows_slot = -1;
    std::vector<std::vector<uint8_t>> pattern_bytes;  // as each pattern search saw them
    SignalRow* SearchRows(int, int* count) override {
        if (rows_slot != kc::signal_slot_active()) {
            rows_slot = kc::signal_slot_active();
            for (SignalRow& r : signal_rows) r.search_condition = 0x88;
        }
        *count = int(signal_rows.size());
        return signal_rows.data();
    }
    int SearchPattern(int w, int mode, int move_cursor, int slot) override {
        int count = 0;
        SignalRow* rows = SearchRows(w, &count);
        pattern_bytes.emplace_back();
        for (int i = 0; i < count; ++i) pattern_bytes.back().push_back(rows[i].search_condition);
        // Recorded like a trigger search, the cursor flag as its argument.
        return SearchTrigger(w, move_cursor, slot) == 0 ? 0 : (mode ? -3 : -2);
    }

    // Markers, the cursor and the time axis: x is the time in ms.
    std::vector<std::pair<std::string, int64_t>> markers;
    int64_t cursor_time = 0;
    std::vector<int> cursor_xs;
    std::vector<int64_t> goto_times;
    std::vector<std::pair<std::string, int64_t>> Markers(int) override { return markers; }
    int64_t CursorTime(int) override { return cursor_time; }
    int TimeToX(int, int64_t time) override { return int(time / 10); }
    void DrawCursor(int, int x, int) override { cursor_xs.push_back(x); }
    void GotoTime(int, int64_t time) override { goto_times.push_back(time); }
    bool IsAbsoluteTime(int) override { return false; }
    std::string FormatTimeText(int, int64_t time) override { return std::to_string(time); }
};

// The frame's open and close of a window's file over real slots.
class SlotFrame : public kc::FrameServices {
public:
    explicit SlotFrame(RecordingWindow& window) : window_(window) {}
    std::vector<std::string> calls;
    int pumps = 0;

    int OpenSignalFile(const std::string& path) override {
        calls.push_back("open " + leaf(path));
        int slot = -1;
        if (kc::signal_file_open_into_slot(path, &slot, -1, -1) != kc::kSlotOpened) return 0;
        kc::signal_slot_activate(slot, 0);
        window_.state.displayed_slot = slot;
        return 1;
    }
    int CloseSignalFile(int, int slot) override {
        int s = slot < 0 ? window_.state.displayed_slot : slot;
        calls.push_back("close " + leaf(kc::signal_slot_file_name(s)));
        if (slot < 0) window_.state.displayed_slot = -1;
        return kc::signal_slot_close(&s);
    }
    void UpdateSignalWindows(int) override {}
    int ReportProgress(int, const std::string&) override { return 0; }
    void CloseProject() override {}
    void StopRecording() override {}
    void WinHelp(uint32_t, int) override {}
    void PumpMessages() override { ++pumps; }

private:
    RecordingWindow& window_;
};

// A signal file starting on 2023-03-01 at `hour`:00:00 plus `first` (0.1 ms).
inline SignalFileSpec at_hour(int hour, int64_t first = 20000, int events = 0) {
    SignalFileSpec spec;
    spec.date = {0, 0, 0, uint16_t(hour), 1, 3, 2023};
    spec.first = first;
    spec.last = first + 100000;
    spec.events = events;
    return spec;
}

// Stamps a current signal file with the older major version 4.
inline void make_older_version(const std::filesystem::path& file) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(-12, std::ios::end);
    const char version[4] = {0, 0, 4, 0};
    f.write(version, 4);
}

// The folder of the walk tests, in the order a forward walk from the shown
// file reaches them: equal-key partner, the file open elsewhere, the older
// version, the one with events; before the shown file lies one, and one
// starts in 2100. Beside them: a text named ".sps" and a folder.
class SearchFolderTest : public ImportRoadTest {
protected:
    void SetUp() override {
        ImportRoadTest::SetUp();
        folder_ = dir_ / "files";
        std::filesystem::create_directories(folder_ / "dir.sps");
        const struct {
            const char* name;
            SignalFileSpec spec;
        } files[] = {
            {"m_shown.sps", at_hour(10)},
            {"n_equal.sps", at_hour(10, 25000)},  // 2.5 s: the same whole second
            {"a_early.sps", at_hour(9)},
            {"b_open.sps", at_hour(11)},
            {"c_older.sps", at_hour(12)},
            {"d_events.sps", at_hour(13, 20000, 3)},
            {"z_2100.sps", [] {
                 SignalFileSpec s = at_hour(0);
                 s.date = {0, 0, 0, 0, 1, 1, 2100};
                 return s;
             }()},
        };
        for (const auto& f : files) ASSERT_TRUE(write_signal_file(Path(f.name), f.spec)) << f.name;
        make_older_version(folder_ / "c_older.sps");
        std::ofstream(folder_ / "junk.sps") << "no signal file";

        ASSERT_EQ(kc::signal_file_open_into_slot(Path("b_open.sps"), &other_slot_, -1, -1), kc::kSlotOpened);
        int shown = -1;
        ASSERT_EQ(kc::signal_file_open_into_slot(Path("m_shown.sps"), &shown, -1, -1), kc::kSlotOpened);
        ASSERT_EQ(kc::signal_slot_activate(shown, 0), 1);
        window_.state.displayed_slot = shown;
        // After the activation, which applies the file's settings.
        kc::copy_text_field(kc::g_signal_dialog_folder, sizeof kc::g_signal_dialog_folder, folder_.string() + "/");
        kc::set_signal_window_services(&window_);
        kc::set_frame_services(&frame_);
    }
    void TearDown() override {
        kc::set_signal_window_services(nullptr);
        kc::set_frame_services(nullptr);
        kc::signal_slot_activate(-1, 0);
        for (int s = 0; s < kc::kProjectSlot; ++s) {
            for (int tries = 0; tries < 50 && kc::signal_slot_is_valid(s); ++tries) {
                int slot = s;
                kc::signal_slot_close(&slot);
            }
        }
        // The folder holds a text and a file of an older version on purpose;
        // the check of the test output's signal files must not meet them.
        std::filesystem::remove_all(folder_);
        ImportRoadTest::TearDown();
    }
    std::string Path(const char* name) const { return (folder_ / name).string(); }
    std::string ShownFile() const { return leaf(kc::signal_slot_file_name(window_.state.displayed_slot)); }
    int OpenSlots() const {
        int n = 0;
        for (int s = 0; s < kc::kProjectSlot; ++s) n += kc::signal_slot_is_valid(s) ? 1 : 0;
        return n;
    }

    std::filesystem::path folder_;
    int other_slot_ = -1;
    RecordingWindow window_;
    SlotFrame frame_{window_};
};

// The same with the German language library bound, so the messages read
// as the user sees them.
class GermanSearchFolderTest : public SearchFolderTest {
protected:
    void SetUp() override {
        SearchFolderTest::SetUp();
        ASSERT_EQ(kc::bind_language_library(0, KORVEX_BIN_DIR), kc::kLanguageBound);
    }
    void TearDown() override {
        kc::unbind_language_library();
        SearchFolderTest::TearDown();
    }
};

}  // namespace search_test
