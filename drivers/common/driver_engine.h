#pragma once
// The engine of one driver copy as the plug-in's own code sees it: the
// instance state (module globals, so every loaded copy has its own), the
// bound runtime, and the operations the settings code needs. The exported
// interface functions themselves are declared in common/driver_exports.h.
#include <cstddef>
#include <cstdint>

#include "binding/quellix_api.h"
#include "korvex/abi.h"

namespace drv {

// Cycle states.
enum CycleState : int { kCycleStopped = 0, kCycleRunning = 1, kCyclePauseRequested = 2, kCyclePaused = 3 };
// Connection states.
enum ConnectionState : int { kConnIdle = 0, kConnRegistered = 1, kConnConnected = 2 };

inline constexpr int kDefaultTimeoutMs = 4000;
// kill waits this many time-outs for the cycle thread.
inline constexpr int kKillTimeoutFactor = 15;
// Option bit: in mode 1 the read function supplies the PLC's time stamps.
inline constexpr uint8_t kOptionPlcTimestamps = 0x04;
// Scan data bytes of a packet in mode 1 of the S7 driver: the 12-byte block
// head and a decoded block of the bottom layer's cycle buffer.
inline constexpr int kInPlcBlockDataSize = 12 + 50000;

struct DriverState {
    int cycle_state;        // CycleState; written with atomic exchange only (cycle_state_* below)
    int connection_state;   // ConnectionState
    int mode;               // 0 time-stamped acquisition, 1 recording inside the PLC
    uint8_t options;        // settings bits handed to the layer
    SdrvCritSec* driver_lock;
    int data_size_per_mode[2];
    int data_size;
    int packet_size;        // data size + 9; 0 while not initialised
    XmemPool* pool;
    int address_count;      // read units of the scan list
    ScanListEntry* scan_list;  // runtime block
    BlReadFn read_function;
    int connection_index;
    int channel;            // -1 when none
    int same_data;          // IP_SAME_DATA packets on
    int timeout_ms;         // 0 is read as kDefaultTimeoutMs
    ScanpointTimer pacing;  // interval_ms: the scan interval of the settings
    int message_box_option;
    int language_offset;
    // Unit of the reconnect thread's pauses (200 ms); its retry waits five.
    int reconnect_step_ms;
    char display_name[SOFTDRV_NAME_SIZE];
    char symbol_file_path[SOFTDRV_PATH_SIZE];
};

// This copy's state.
DriverState& state();
// The runtime, bound by init (module_handle null before and after).
QuellixApi& runtime();

int cycle_state();
void set_cycle_state(int value);

// The time-out of the host-facing waits in ms.
uint32_t timeout_ms();

// 0 German, 1 English, 2 French, by the current language offset.
int language_index();

// Switches the acquisition mode (0 or 1); mode1_size >= 0 sets the data
// size of mode 1 first. Renews the packet pool when the mode changes and,
// where the layer takes commands, hands it the mode, options, record format
// and message-box switch. Returns the last command's answer, else 0.
int set_acquisition_mode(int mode, int mode1_size);

// Copies a terminated text into a fixed field of cap bytes, cut at a UTF-8
// character boundary.
void copy_text(char* dst, size_t cap, const char* src);

}  // namespace drv
