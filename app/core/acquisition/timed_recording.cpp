#include "core/acquisition/timed_recording.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <memory>
#include <mutex>

#include "core/acquisition/acquisition.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_files/signal_file_writer.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace korvex::core {

namespace {

struct Range {
    int lowest, highest;
};
constexpr Range kSecond{0, 59}, kMinute{0, 59}, kHour{0, 23}, kDay{1, 31}, kMonth{1, 12}, kYear{1900, 2100};

// Longest single wait; kInfinite must never be asked for by accident.
constexpr uint32_t kMaxWaitMs = 0xFFFFFFFEu;
// How often a thread that finds the acquisition lock taken looks for its
// cancel: the stop holds that lock while it cancels us.
constexpr uint32_t kLockPollMs = 5;
constexpr uint32_t kJoinMs = 10000;

// The C runtime's integer conversion of a part of the text.
int number_at(const std::string& text, size_t from, size_t length) {
    return std::atoi(text.substr(from, length).c_str());
}

int16_t read_field(const std::string& text, size_t from, size_t length, Range r) {
    return int16_t(timed_clamp(number_at(text, from, length), r.lowest, r.highest));
}

int16_t wrap(int value, Range r) {
    const int span = r.highest - r.lowest + 1;
    int v = (value - r.lowest) % span;
    if (v < 0) v += span;
    return int16_t(r.lowest + v);
}

class SystemClock final : public TimedRecordingClock {
public:
    std::time_t now() override { return std::time(nullptr); }
    bool wait(platform::Event& cancel, uint32_t ms) override { return cancel.wait(ms); }
    SdrvTimestamp stamp() override {
        SdrvTimestamp t = 0;
        if (runtime_bound()) g_quellix_api.get_sdrv_timestamp(&t, 0);
        return t;
    }
};

void send_window_start(SdrvTimestamp start, SdrvTimestamp duration) {
    if (!runtime_bound()) return;
    uint8_t payload[16];
    std::memcpy(payload, &start, 8);
    std::memcpy(payload + 8, &duration, 8);
    g_quellix_api.send_ip_packet(IP_WINDOW_START, kWindowStartChannel, sizeof payload, payload);
    g_quellix_api.sb_wait_until_empty();
}

// Three locks, never held around each other's work: the thread body takes
// only `m`, briefly, so a join under `thread_m` cannot wait on itself.
struct Module {
    std::mutex m;         // hooks, asked times, the cancel event
    std::mutex thread_m;  // the thread object
    std::mutex stopper_m;
    TimedRecordingHooks hooks;
    double start_delay = 0;
    double duration = 0;
    std::shared_ptr<platform::Event> cancel;
    std::atomic<bool> finished{false};
    platform::Thread thread;
    platform::Thread stopper;
};

Module& mod() {
    static Module m;
    return m;
}

TimedRecordingClock& clock_of(const TimedRecordingHooks& h) {
    static SystemClock system;
    return h.clock ? *h.clock : system;
}

// Waits for ms on the cancel event in pieces the event can take. True when
// the time passed, false when cancelled.
bool wait_or_cancel(TimedRecordingClock& clock, platform::Event& cancel, double ms) {
    while (ms >= 1) {
        const uint32_t piece = ms > double(kMaxWaitMs) ? kMaxWaitMs : uint32_t(ms);
        if (clock.wait(cancel, piece)) return false;
        ms -= piece;
    }
    return true;
}

// Takes the acquisition lock unless the thread is cancelled first. A stop
// that cancels us holds the lock and waits for us to end, so we must never
// block on it.
bool lock_or_cancel(platform::Event& cancel) {
    for (;;) {
        if (cancel.is_set()) return false;
        if (g_acquisition_lock.try_lock()) {
            if (!cancel.is_set()) return true;
            g_acquisition_lock.unlock();
            return false;
        }
        if (cancel.wait(kLockPollMs)) return false;
    }
}

void run_thread(TimedRecordingHooks hooks, std::shared_ptr<platform::Event> cancel, double delay, double duration) {
    TimedRecordingClock& clock = clock_of(hooks);
    if (!wait_or_cancel(clock, *cancel, delay * 1000)) return;
    if (!lock_or_cancel(*cancel)) return;
    if (g_recording_state == kRecordingTimed) {
        const SdrvTimestamp start = clock.stamp();
        const auto units = SdrvTimestamp(duration * 1000 * 10);
        if (hooks.open_window)
            hooks.open_window(start, units);
        else
            send_window_start(start, units);
    }
    g_acquisition_lock.unlock();
    if (!wait_or_cancel(clock, *cancel, duration * 1000)) return;
    if (!lock_or_cancel(*cancel)) return;
    const bool still_timed = g_recording_state == kRecordingTimed;
    if (still_timed) mod().finished = true;
    g_acquisition_lock.unlock();
    if (still_timed) request_recording_stop();
}

}  // namespace

// ---- the dialog's logic -----------------------------------------------------------------

int timed_clamp(int value, int lowest, int highest) {
    if (value > highest) return lowest;
    if (value < lowest) return highest;
    return value;
}

TimedDateTime timed_from_calendar(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    TimedDateTime dt;
    dt.second = int16_t(tm.tm_sec);
    dt.minute = int16_t(tm.tm_min);
    dt.hour = int16_t(tm.tm_hour);
    dt.day = int16_t(tm.tm_mday);
    dt.month = int16_t(tm.tm_mon + 1);
    dt.year = int16_t(tm.tm_year + 1900);
    return dt;
}

std::time_t timed_to_calendar(const TimedDateTime& dt) {
    std::tm tm{};
    tm.tm_sec = dt.second;
    tm.tm_min = dt.minute;
    tm.tm_hour = dt.hour;
    tm.tm_mday = dt.day;
    tm.tm_mon = dt.month - 1;
    tm.tm_year = dt.year - 1900;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // Calendar times begin in 1970, as the recording's own time line does.
    return t < 0 ? std::time_t(-1) : t;
}

std::string timed_format_date(const TimedDateTime& dt) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2d.%.2d.%.4d", dt.day, dt.month, dt.year);
    return text;
}

std::string timed_format_time(const TimedDateTime& dt) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", dt.hour, dt.minute, dt.second);
    return text;
}

void timed_read_date(const std::string& text, TimedDateTime& dt) {
    if (text.size() > 1) dt.day = read_field(text, 0, 2, kDay);
    if (text.size() > 4) dt.month = read_field(text, 3, 2, kMonth);
    if (text.size() > 9) dt.year = read_field(text, 6, 4, kYear);
}

void timed_read_time(const std::string& text, TimedDateTime& dt) {
    if (text.size() > 1) dt.hour = read_field(text, 0, 2, kHour);
    if (text.size() > 4) dt.minute = read_field(text, 3, 2, kMinute);
    if (text.size() > 7) dt.second = read_field(text, 6, 4, kSecond);
}

void timed_spin_date(TimedDateTime& dt, int caret, int delta) {
    if (caret <= 2)
        dt.day = wrap(dt.day - delta, kDay);
    else if (caret >= 6)
        dt.year = wrap(dt.year - delta, kYear);
    else
        dt.month = wrap(dt.month - delta, kMonth);
}

void timed_spin_time(TimedDateTime& dt, int caret, int delta) {
    if (caret < 3)
        dt.hour = wrap(dt.hour - delta, kHour);
    else if (caret < 6)
        dt.minute = wrap(dt.minute - delta, kMinute);
    else
        dt.second = wrap(dt.second - delta, kSecond);
}

void TimedRecordingDialogLogic::open(const TimedDateTime& now) {
    start_ = now;
    stop_ = now;
}

std::string TimedRecordingDialogLogic::text(int edit) const {
    switch (edit) {
    case kStartDate: return timed_format_date(start_);
    case kStartTime: return timed_format_time(start_);
    case kStopDate: return timed_format_date(stop_);
    case kStopTime: return timed_format_time(stop_);
    default: return {};
    }
}

std::string TimedRecordingDialogLogic::spin(int spin, const std::string& edit_text, int caret, int delta) {
    switch (spin) {
    case kSpinStartDate:
        timed_read_date(edit_text, start_);
        timed_spin_date(start_, caret, delta);
        return text(kStartDate);
    case kSpinStartTime:
        timed_read_time(edit_text, start_);
        timed_spin_time(start_, caret, delta);
        return text(kStartTime);
    case kSpinStopDate:
        timed_read_date(edit_text, stop_);
        timed_spin_date(stop_, caret, delta);
        return text(kStopDate);
    case kSpinStopTime:
        timed_read_time(edit_text, stop_);
        timed_spin_time(stop_, caret, delta);
        return text(kStopTime);
    default:
        return edit_text;
    }
}

void TimedRecordingDialogLogic::ok(const std::string& start_date, const std::string& start_time,
                                   const std::string& stop_date, const std::string& stop_time) {
    timed_read_date(start_date, start_);
    timed_read_time(start_time, start_);
    timed_read_date(stop_date, stop_);
    timed_read_time(stop_time, stop_);
}

// ---- asking, the thread and its cancel ----------------------------------------------------

TimedRecordingHooks& timed_recording_hooks() { return mod().hooks; }

int timed_recording_ask() {
    Module& m = mod();
    TimedRecordingHooks hooks;
    {
        std::lock_guard lock(m.m);
        hooks = m.hooks;
    }
    if (!hooks.run_dialog) return 0;
    TimedRecordingClock& clock = clock_of(hooks);
    TimedRecordingDialogLogic logic;
    logic.open(timed_from_calendar(clock.now()));
    if (!hooks.run_dialog(logic)) return 0;
    const std::time_t now = clock.now();
    const std::time_t start = timed_to_calendar(logic.start());
    const std::time_t stop = timed_to_calendar(logic.stop());
    if (start == std::time_t(-1) || stop == std::time_t(-1)) {
        display_message(kMsgTimedNotConvertible, 0, 0);
        return 0;
    }
    const double delay = std::difftime(start, now);
    const double duration = delay < 0 ? std::difftime(stop, now) : std::difftime(stop, start);
    if (duration <= 0) {
        display_message(kMsgTimedStopNotAfterStart, 0, 0);
        return 0;
    }
    std::lock_guard lock(m.m);
    m.start_delay = delay;
    m.duration = duration;
    return 1;
}

double timed_recording_start_delay() {
    std::lock_guard lock(mod().m);
    return mod().start_delay;
}

double timed_recording_duration() {
    std::lock_guard lock(mod().m);
    return mod().duration;
}

int timed_recording_start() {
    Module& m = mod();
    std::lock_guard thread_lock(m.thread_m);
    // A thread of the last timed recording has ended or is about to: it
    // has asked for the stop that preceded this start.
    if (m.thread.running() && !m.thread.join(kJoinMs)) {
        std::fprintf(stderr, "timed recording: the previous thread did not end within %u ms\n", kJoinMs);
        return 0;
    }
    m.thread.join(0);
    std::unique_lock lock(m.m);
    auto cancel = std::make_shared<platform::Event>(true, false);
    m.cancel = cancel;
    m.finished = false;
    auto body = [hooks = m.hooks, cancel, delay = m.start_delay, duration = m.duration](const platform::StopFlag&) {
        run_thread(hooks, cancel, delay, duration);
    };
    lock.unlock();
    if (m.thread.start(body, platform::ThreadPriority::highest)) return 1;
    lock.lock();
    m.cancel.reset();
    return 0;
}

void timed_recording_cancel() {
    Module& m = mod();
    std::unique_lock acq(g_acquisition_lock);
    if (m.finished) return;
    std::shared_ptr<platform::Event> cancel;
    {
        std::lock_guard lock(m.m);
        cancel = m.cancel;
    }
    if (!cancel) return;
    cancel->set();
    acq.unlock();
    if (!timed_recording_join(kJoinMs))
        std::fprintf(stderr, "timed recording: the thread did not end within %u ms of its cancel\n", kJoinMs);
}

bool timed_recording_join(uint32_t timeout_ms) {
    Module& m = mod();
    std::lock_guard lock(m.thread_m);
    return m.thread.join(timeout_ms);
}

void request_recording_stop() {
    Module& m = mod();
    std::function<void()> stop;
    {
        std::lock_guard lock(m.m);
        stop = m.hooks.stop_request;
    }
    if (!stop) stop = [] { stop_acquisition(1); };
    std::lock_guard lock(m.stopper_m);
    // A request while the last one still runs adds nothing to it.
    if (m.stopper.running()) return;
    m.stopper.join(0);
    m.stopper.start([stop](const platform::StopFlag&) { stop(); });
}

void timed_recording_install() {
    AcquisitionHooks& h = acq_hooks();
    h.timed_recording_ask = [] { return timed_recording_ask() == 1; };
    h.timed_recording_start = [] { return timed_recording_start() == 1; };
    h.timed_recording_cancel = [] { timed_recording_cancel(); };
}

}  // namespace korvex::core
