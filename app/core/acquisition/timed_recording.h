#pragma once
// Timed recording (recording kind 3): the user enters a start and a stop
// time when the recording starts. The recording runs at once over all
// drivers with its main window closed; a thread waits until the start time,
// opens the window for the whole span with an IP_WINDOW_START packet, and
// after the stop time asks the main frame to stop the recording.
//
// The dialog's logic (texts, reading, spinning, clamping) is plain code
// here; the shell's dialog shows it and forwards to it.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "korvex/abi.h"

namespace platform {
class Event;
}

namespace korvex::core {

inline constexpr unsigned kMsgTimedNotConvertible = 0x2010FF04;
inline constexpr unsigned kMsgTimedStopNotAfterStart = 0x2010FF05;
inline constexpr int kWindowStartChannel = 127;

// One date-time of the dialog: six 16-bit fields in this order.
struct TimedDateTime {
    int16_t second = 0, minute = 0, hour = 0, day = 1, month = 1, year = 1970;
    bool operator==(const TimedDateTime&) const = default;
};

TimedDateTime timed_from_calendar(std::time_t t);  // local time
// The calendar time of a local date-time; -1 when it cannot be converted.
std::time_t timed_to_calendar(const TimedDateTime& dt);

// Ranges of the fields; a value read above its range becomes the lowest,
// below it the highest.
int timed_clamp(int value, int lowest, int highest);

std::string timed_format_date(const TimedDateTime& dt);  // "dd.mm.yyyy"
std::string timed_format_time(const TimedDateTime& dt);  // "hh:mm:ss"
// Read the fields the text holds into dt; a field the text is too short
// for keeps its value.
void timed_read_date(const std::string& text, TimedDateTime& dt);
void timed_read_time(const std::string& text, TimedDateTime& dt);
// Move the field under the caret by -delta, wrapping within its range.
void timed_spin_date(TimedDateTime& dt, int caret, int delta);
void timed_spin_time(TimedDateTime& dt, int caret, int delta);

// The timed-recording dialog without its widgets.
class TimedRecordingDialogLogic {
public:
    enum Control {
        kStartDate = 1050,
        kStartTime = 1051,
        kStopDate = 1052,
        kStopTime = 1053,
        kSpinStartDate = 1035,
        kSpinStartTime = 1036,
        kSpinStopDate = 1037,
        kSpinStopTime = 1038,
    };
    static constexpr int kTemplate = 155;

    // On opening: both date-times are `now`.
    void open(const TimedDateTime& now);
    // The text an edit shows; empty for another control.
    std::string text(int edit) const;
    // A spin notification of spin control `spin`: reads its edit's current
    // text, moves the field under the caret, and returns the new text (the
    // caret stays where it was).
    std::string spin(int spin, const std::string& edit_text, int caret, int delta);
    // OK: reads all four edits.
    void ok(const std::string& start_date, const std::string& start_time, const std::string& stop_date,
            const std::string& stop_time);

    const TimedDateTime& start() const { return start_; }
    const TimedDateTime& stop() const { return stop_; }

private:
    TimedDateTime start_, stop_;
};

// The time the thread and the dialog go by, replaceable by a fake one.
class TimedRecordingClock {
public:
    virtual ~TimedRecordingClock() = default;
    // The calendar time now.
    virtual std::time_t now() = 0;
    // Waits up to ms for the cancel event; true when it was set.
    virtual bool wait(platform::Event& cancel, uint32_t ms) = 0;
    // The real time stamp the window opens at.
    virtual SdrvTimestamp stamp() = 0;
};

// What the timed recording needs of the shell and the runtime. Empty
// members take the default noted.
struct TimedRecordingHooks {
    // Runs the dialog modally over the logic; true for OK, after logic.ok().
    // Empty: there is no dialog and a timed recording does not start.
    std::function<bool(TimedRecordingDialogLogic& logic)> run_dialog;
    // Opens the recording window: the default sends IP_WINDOW_START on
    // channel 127 with both values as int64 and waits until the queue is
    // empty. Called under the acquisition lock.
    std::function<void(SdrvTimestamp start, SdrvTimestamp duration)> open_window;
    // The main frame's stop of the recording, always called on a worker
    // thread of this module, so no caller waits on it. Default:
    // stop_acquisition(1).
    std::function<void()> stop_request;
    TimedRecordingClock* clock = nullptr;  // null: the system's clock
};
TimedRecordingHooks& timed_recording_hooks();

// Runs the dialog and checks the times: 1 valid, 0 cancelled or refused
// (with message 0x2010FF04 or 0x2010FF05).
int timed_recording_ask();
// The start delay and the duration the last successful ask set, in seconds.
double timed_recording_start_delay();
double timed_recording_duration();
// Starts the thread over the last asked times. 1 started, 0 not.
int timed_recording_start();
// Ends a waiting thread at once and waits for it; nothing when the thread
// has already asked for the stop. Safe while the caller holds the
// acquisition lock.
void timed_recording_cancel();
// Waits up to timeout_ms for the thread to end; true when none runs.
bool timed_recording_join(uint32_t timeout_ms);
// Asks the main frame to stop the recording (a failed write of the
// recording file does so too) and returns at once.
void request_recording_stop();

// Plugs the dialog, the thread's start and its cancel into the
// acquisition's hooks.
void timed_recording_install();

}  // namespace korvex::core
