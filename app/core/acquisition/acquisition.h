#pragma once
// The acquisition system: binds the runtime, brings the queue, time base,
// packet consumer, timer queue, signal store and driver types up once per
// run of the program and down again at exit; and starts and stops a
// recording over all loaded driver copies at once.
//
// Start, stop and the address hand-over run under g_acquisition_lock. The
// packet consumer never takes that lock: a trigger action that must hand
// new address lists to the drivers asks the driver-command worker
// (acq_request_address_lists), which takes the lock on its own thread. The
// stop waits for the queue to drain only after it has let that worker go
// idle, so the two can never wait for each other.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/acquisition/acq_locks.h"
#include "core/acquisition/driver_types.h"
#include "korvex/abi.h"

namespace korvex::core {

// Results of acq_system_start.
inline constexpr int kAcqStartOk = 0;
inline constexpr int kAcqErrBinding = -3;
inline constexpr int kAcqErrQueue = -2;
inline constexpr int kAcqErrTimerQueue = -6;
inline constexpr int kAcqErrCounter = -1;

// Messages of the acquisition system.
inline constexpr unsigned kMsgRuntimeBinding = 0x2010020C;
inline constexpr unsigned kMsgQueueCreate = 0x2010FF06;
inline constexpr unsigned kMsgTimerQueueObjects = 0x2010FF08;
inline constexpr unsigned kMsgNoCounter = 0x2010FF09;
inline constexpr unsigned kMsgPlcRecordingNeedsOneDriver = 0x00210111;
inline constexpr unsigned kMsgDriverErrorText = 0x2010FF12;
inline constexpr unsigned kMsgDriverErrorCode = 0x2010020F;
inline constexpr unsigned kMsgSomeDriversFailed = 0x0241011E;
inline constexpr unsigned kMsgRecordingFileCreate = 0x2010FF01;
inline constexpr unsigned kMsgAccessTestFailed = 0x20100401;
inline constexpr unsigned kMsgStopErrors = 0x2010020D;

// String resources shown in the status window.
inline constexpr int kStringRecordingStarts = 33;
inline constexpr int kStringRecordingStops = 35;

// Cycle status of a driver recording inside the PLC.
inline constexpr int kCycleStatusNormal = 255;
inline constexpr int kCycleStatusPlc = 240;
inline constexpr int kCycleStatusPlcAlt = 224;

extern RankedLock g_acquisition_lock;

// The command line's message suppression: non-zero asks every driver that
// connects to keep its own message boxes shut.
extern int32_t g_no_message;

// What the acquisition needs of the shell and of parts built beside it.
// Every member may stay empty; the default is noted.
struct AcquisitionHooks {
    // The status window of a start (string 33) or stop (string 35): shown,
    // animated, closed. Nothing.
    std::function<void(int string_id, bool show)> status_open;
    std::function<void()> status_close;
    // Dispatches the GUI thread's waiting messages. Nothing.
    std::function<void()> pump_messages;
    // Remote access: whether it is on and which driver it reaches, and the
    // connection through the remote modem (0 connected, else its error).
    std::function<SoftDriverSlot*()> remote_access_driver;  // null: off
    std::function<int()> build_remote_connection;           // 0
    // Timed recording: the dialog (true to go on), the thread's start and
    // its cancel. Without them a timed recording does not start.
    std::function<bool()> timed_recording_ask;
    std::function<bool()> timed_recording_start;  // false: the thread did not start
    std::function<void()> timed_recording_cancel;
    // The program folder, used when the driver folder holds no driver.
    // Empty: the running program's folder.
    std::string program_folder;
    // The runtime library's path; empty: beside the program.
    std::string runtime_path;
    // The main frame that the stored settings place and show; null: none.
    class MainFramePlacement* frame_placement = nullptr;
};

AcquisitionHooks& acq_hooks();

// The acquisition system's start: 0, or kAcqErr* after its message.
int acq_system_start();
// The exit's shutdown in reverse; nothing when the start did not succeed.
void acq_system_stop();
bool acq_system_started();
// Files the last discovery passed over, and why.
const std::vector<DriverRefusal>& acq_refused_drivers();

// Start of a recording of `kind` (1 permanent, 2 trigger-controlled, 3
// timed): 1 it runs, 0 it did not start.
int start_acquisition(int kind);
// Stop of a running recording; cancel_timed also cancels a waiting timed
// recording. Nothing when none runs.
void stop_acquisition(int cancel_timed);
// The stop of a process that can show nothing any more (its display went
// away): a running recording ends and its file is closed as at a stop, with
// every window, question and message of the stop left out (messages go to
// standard error). From inside a stop's message pump it finishes that stop.
void acq_stop_without_display();
// What the frame shows outside a recording: kStateIdle, or
// kStateShowingStoredFile. A running recording keeps its state, which only
// its own start and stop change: closing or showing files never takes its
// stop away.
void acq_set_shown_state(uint8_t state);

// Hands the active address lists to the drivers whose list changed (all:
// to every driver; start: the start of a recording). 0, or the error code
// of the first driver that refused its list.
int acq_send_address_lists(int all, int start);
// Asks the driver-command worker to run acq_send_address_lists(0, 0) under
// the acquisition lock on its own thread. Safe from the consumer thread.
void acq_request_address_lists();
// Blocks until every request made before the call has been carried out.
void acq_wait_address_lists();

// Sets every loaded driver's signal count from the live record and marks
// the scan list of each driver whose count changed, as a configuration
// commit does; used where no settings sheet ran (start-up, tests).
void acq_count_driver_signals();

// The loaded driver at `position` (its ordinal): its addr_count_query over
// its active addresses in the edited record.
int driver_query_address_capacity(int position);
// The driver's access test: negative failed.
int driver_test_access(SoftDriverSlot* slot);

}  // namespace korvex::core
