#pragma once
// Shared fixtures of the signal-window tests: small signal files written by
// the real writer, a driver slot whose answers the test sets, and a window
// over the live configuration's first online set.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/signal_files/signal_file_format.h"
#include "korvex/abi.h"
#include "signal_window/window/graphic.h"
#include "signal_window/window/online_wnd.h"

namespace korvex::core {
class AcqTriggers;
}

namespace sigwin_test {

// A loaded driver whose cycle status, channel and value format the test
// sets (one at a time: the bound functions read these globals).
struct TestDriver {
    static int status;          // get_cycle_status
    static int channel;         // get_channel_numbers
    static std::string format;  // printf format of adr_get_format_str
    static int format_flag;     // the flag the last adr_get_format_str saw
    static SoftDriverSlot* Slot();
};

struct FixtureFile {
    std::string path;
    int64_t start = 0, end = 0;
    std::vector<int64_t> events;
};

inline constexpr int kFixtureChannel = 5;

// The window's white, and the drawing columns most tests give the window.
inline constexpr QRgb kWhite = 0xFFFFFFFFu;
inline constexpr int kLeft = 120, kRight = 1130;

// A pixel's colour, opaque.
inline QRgb at(const QImage& img, int x, int y) { return img.pixel(x, y) | 0xFF000000u; }

// A scratch folder of the running test.
std::string scratch_dir();

// Time-stamped: values every 100 units from `start` to `start` + `span`, trigger
// events at the given times, started on `date`. `stopped_after` >= 0: the
// recording stopped that long after the last value, its channel ended there.
FixtureFile write_timed_file(const std::string& dir, int64_t start, int64_t span, const std::vector<int64_t>& events,
                             korvex::core::SignalFileDate date, int64_t stopped_after = -1);
// Cycle-exact: `blocks` blocks of `scans` recorded scans, each with a
// trigger fired at scan 10, and a trigger event per block.
FixtureFile write_cycle_exact_file(const std::string& dir, int blocks, int scans);
// Recording inside the PLC without time stamps: one value per cycle (100
// units) and a resync record every 10 cycles.
FixtureFile write_plc_file(const std::string& dir, int cycles);

// ---- files of given bytes (searches) ----
// The byte of the fixture's address table (bits 0 and 3 of it read as
// records 0 and 1 when those are bit signals). Time-stamped: values[i] at
// start + i * step, and trigger events (time, trigger).
FixtureFile write_timed_bytes(const std::string& dir, int64_t start, int64_t step, const std::vector<uint8_t>& values,
                              const std::vector<std::pair<int64_t, int32_t>>& events = {});
// As a stopped recording ends: the channel's end one step after the last
// value, where the file ends.
FixtureFile write_timed_bytes_ended(const std::string& dir, int64_t start, int64_t step,
                                    const std::vector<uint8_t>& values);
// Cycle-exact: scan j of block b holds blocks[b][j]; `fired` (block, scan,
// trigger) are the triggers fired in the blocks.
struct FiredScan {
    int block, scan, trigger;
};
FixtureFile write_cycle_bytes(const std::string& dir, const std::vector<std::vector<uint8_t>>& blocks,
                              const std::vector<FiredScan>& fired = {});

// Saves a picture as build/test-output/screens/<name>.png.
void save_picture(const QImage& image, const std::string& name);

// A signal window of online set 0 showing `slot` in graphic display: client
// 1200 x 440, signal area 120..1130 x 0..400, canvases made.
std::unique_ptr<korvex::sigwin::COnlineWnd> open_signal_window(int slot);

// The packet consumer reads address records while a slot replays: a row
// rebuilt from a host callback must not write a field it does not change.
template <class Field, class Value>
void set_changed(Field& field, Value value) {
    if (field != Field(value)) field = Field(value);
}

// A signal window over set 0 of the live configuration with `rows` rows
// (register rows of the test driver), stored files enabled.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void MakeRows(int count, uint16_t type = kAddrTypeWord);
    korvex::core::OnlineSet& Set();
    // Opens a file into a slot and shows it in the window.
    int Show(const FixtureFile& file);

    std::unique_ptr<korvex::sigwin::CGraphic> g;
    std::vector<AddressRecord*> records;
    int slot = -1;
};

// The same over the real runtime with a running packet consumer: what a
// test sends or a slot replays is decoded as in the running program.
class RuntimeWindowTest : public WindowTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Makes `members` the acquisition's channel group `group`.
    void SetGroup(int group, const std::vector<AddressRecord*>& members);

    bool running_ = false;
    // The consumer's trigger engine; null: none. Set before SetUp.
    korvex::core::AcqTriggers* triggers_ = nullptr;
};

}  // namespace sigwin_test
