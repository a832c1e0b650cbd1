#include "core/acquisition/timed_recording.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "consumer_test_support.h"
#include "core/acquisition/acquisition.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/signal_files/signal_file_writer.h"
#include "platform/message_box.h"
#include "platform/sync.h"

using namespace korvex::core;

namespace {

// ---- the dialog's logic --------------------------------------------------------------------

TimedDateTime at(int day, int month, int year, int hour, int minute, int second) {
    TimedDateTime dt;
    dt.second = int16_t(second);
    dt.minute = int16_t(minute);
    dt.hour = int16_t(hour);
    dt.day = int16_t(day);
    dt.month = int16_t(month);
    dt.year = int16_t(year);
    return dt;
}

// Read into 15.06.2024 10:20:30: a value above its range becomes the lowest,
// below it the highest; a field the text is too short for keeps its value.
TEST(TimedDialogLogic, ReadingClampsEachField) {
    const TimedDateTime before = at(15, 6, 2024, 10, 20, 30);
    struct Case {
        bool date;
        const char* text;
        TimedDateTime want;
    };
    const Case cases[] = {
        {false, "25:00:00", at(15, 6, 2024, 0, 0, 0)},
        {false, "23:59:59", at(15, 6, 2024, 23, 59, 59)},
        {false, "24:60:60", at(15, 6, 2024, 0, 0, 0)},
        {false, "-1:-1:-1", at(15, 6, 2024, 23, 59, 59)},
        {false, "ab:1x:7 ", at(15, 6, 2024, 0, 1, 7)},
        {false, "08:05:0", at(15, 6, 2024, 8, 5, 30)},  // 7 characters: no second
        {false, "08:0", at(15, 6, 2024, 8, 20, 30)},    // 4 characters: no minute
        {false, "8", before},
        {false, "08:05:0012", at(15, 6, 2024, 8, 5, 12)},  // the second takes up to 4 characters
        {true, "01.01.1899", at(1, 1, 2100, 10, 20, 30)},
        {true, "31.12.2101", at(31, 12, 1900, 10, 20, 30)},
        {true, "00.13.2000", at(31, 1, 2000, 10, 20, 30)},
        {true, "32.00.1900", at(1, 12, 1900, 10, 20, 30)},
        {true, "07.08.202", at(7, 8, 2024, 10, 20, 30)},  // 9 characters: no year
        {true, "07.0", at(7, 6, 2024, 10, 20, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TimedDateTime dt = before;
        if (c.date)
            timed_read_date(c.text, dt);
        else
            timed_read_time(c.text, dt);
        EXPECT_EQ(dt, c.want);
    }
}

TEST(TimedDialogLogic, SpinMovesTheFieldUnderTheCaretAndWraps) {
    struct Case {
        bool date;
        TimedDateTime from;
        int caret, delta;
        TimedDateTime want;
    };
    const Case cases[] = {
        {false, at(1, 1, 2000, 10, 59, 0), 3, -1, at(1, 1, 2000, 10, 0, 0)},   // minute past 59
        {false, at(1, 1, 2000, 0, 0, 0), 2, 1, at(1, 1, 2000, 23, 0, 0)},      // hour below 0
        {false, at(1, 1, 2000, 0, 0, 59), 6, -1, at(1, 1, 2000, 0, 0, 0)},     // second
        {false, at(1, 1, 2000, 0, 5, 0), 5, 2, at(1, 1, 2000, 0, 3, 0)},       // minute, step 2 down
        {true, at(31, 1, 2000, 0, 0, 0), 2, -1, at(1, 1, 2000, 0, 0, 0)},      // day past 31
        {true, at(1, 12, 2000, 0, 0, 0), 3, -1, at(1, 1, 2000, 0, 0, 0)},      // month past 12
        {true, at(1, 1, 2000, 0, 0, 0), 5, 1, at(1, 12, 2000, 0, 0, 0)},       // month below 1
        {true, at(1, 1, 2100, 0, 0, 0), 6, -1, at(1, 1, 1900, 0, 0, 0)},       // year past 2100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caret);
        TimedDateTime dt = c.from;
        if (c.date)
            timed_spin_date(dt, c.caret, c.delta);
        else
            timed_spin_time(dt, c.caret, c.delta);
        EXPECT_EQ(dt, c.want);
    }
}

TEST(TimedDialogLogic, OpensAtNowAndSpinReadsTheEditFirst) {
    using D = TimedRecordingDialogLogic;
    D logic;
    logic.open(at(5, 3, 2024, 7, 8, 9));
    EXPECT_EQ(logic.text(D::kStartDate), "05.03.2024");
    EXPECT_EQ(logic.text(D::kStartTime), "07:08:09");
    EXPECT_EQ(logic.text(D::kStopDate), "05.03.2024");
    EXPECT_EQ(logic.text(D::kStopTime), "07:08:09");
    // The typed 25 is read (giving 0) before the minute moves up.
    EXPECT_EQ(logic.spin(D::kSpinStopTime, "25:59:09", 4, -1), "00:00:09");
    EXPECT_EQ(logic.text(D::kStartTime), "07:08:09");
    EXPECT_EQ(logic.spin(D::kSpinStartDate, "05.03.1899", 8, 1), "05.03.2099");
    logic.ok("01.02.2025", "03:04:05", "06.07.2026", "08:09:10");
    EXPECT_EQ(logic.start(), at(1, 2, 2025, 3, 4, 5));
    EXPECT_EQ(logic.stop(), at(6, 7, 2026, 8, 9, 10));
}

// ---- asking and the thread, over a fake clock ---------------------------------------------

// Time moves only when the thread waits: each wait that is not cancelled
// lasts exactly as long as asked. With `hold`, waits block until cancelled.
class FakeClock final : public TimedRecordingClock {
public:
    explicit FakeClock(std::time_t start) : ms_(int64_t(start) * 1000), start_ms_(ms_) {}
    std::time_t now() override {
        std::lock_guard lk(m_);
        return std::time_t(ms_ / 1000);
    }
    bool wait(platform::Event& cancel, uint32_t ms) override {
        {
            std::lock_guard lk(m_);
            ++waits_;
            cv_.notify_all();
            if (!hold_) {
                if (cancel.is_set()) return true;
                ms_ += ms;
                return false;
            }
        }
        return cancel.wait(platform::kInfinite);
    }
    SdrvTimestamp stamp() override {
        std::lock_guard lk(m_);
        return (ms_ - start_ms_) * 10 + 777;
    }
    int64_t ms() {
        std::lock_guard lk(m_);
        return ms_;
    }
    void hold() { hold_ = true; }
    bool wait_for_waits(int n) {
        std::unique_lock lk(m_);
        return cv_.wait_for(lk, std::chrono::seconds(10), [&] { return waits_ >= n; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    int64_t ms_;
    const int64_t start_ms_;
    int waits_ = 0;
    bool hold_ = false;
};

// A local noon with no change of clock within hours.
std::time_t noon() { return timed_to_calendar(at(15, 6, 2024, 12, 0, 0)); }

struct WindowOpened {
    int64_t at_ms;
    SdrvTimestamp start, duration;
};

class TimedRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        unbind_language_library();
        platform::set_message_box_hook([this](const std::string& text, const std::string&, int, int) {
            std::lock_guard lk(m_);
            messages_.push_back(text);
            return 1;
        });
        g_recording_state = kRecordingTimed;
        TimedRecordingHooks& h = timed_recording_hooks();
        h.clock = &clock_;
        h.run_dialog = [this](TimedRecordingDialogLogic& logic) {
            if (!dialog_ok_) return false;
            logic.ok(timed_format_date(typed_start_), timed_format_time(typed_start_), timed_format_date(typed_stop_),
                     timed_format_time(typed_stop_));
            return true;
        };
        h.open_window = [this](SdrvTimestamp start, SdrvTimestamp duration) {
            std::lock_guard lk(m_);
            windows_.push_back({clock_.ms(), start, duration});
        };
        h.stop_request = [this] {
            std::lock_guard lk(m_);
            stops_.push_back(clock_.ms());
            cv_.notify_all();
        };
    }
    void TearDown() override {
        timed_recording_cancel();
        EXPECT_TRUE(timed_recording_join(10000));
        timed_recording_hooks() = {};
        g_recording_state = kStateIdle;
        platform::set_message_box_hook(nullptr);
    }
    void type(std::time_t start, std::time_t stop) {
        typed_start_ = timed_from_calendar(start);
        typed_stop_ = timed_from_calendar(stop);
    }
    bool wait_for_stop() {
        std::unique_lock lk(m_);
        return cv_.wait_for(lk, std::chrono::seconds(10), [&] { return !stops_.empty(); });
    }

    FakeClock clock_{noon()};
    bool dialog_ok_ = true;
    TimedDateTime typed_start_, typed_stop_;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::string> messages_;
    std::vector<WindowOpened> windows_;
    std::vector<int64_t> stops_;
};

TEST_F(TimedRecordingTest, StartInOneHourAndStopInTwo) {
    const std::time_t t0 = noon();
    type(t0 + 3600, t0 + 7200);
    ASSERT_EQ(timed_recording_ask(), 1);
    EXPECT_EQ(timed_recording_start_delay(), 3600);
    EXPECT_EQ(timed_recording_duration(), 3600);
    ASSERT_EQ(timed_recording_start(), 1);
    ASSERT_TRUE(wait_for_stop());
    ASSERT_TRUE(timed_recording_join(10000));
    std::lock_guard lk(m_);
    ASSERT_EQ(windows_.size(), 1u);
    EXPECT_EQ(windows_[0].at_ms, (t0 + 3600) * 1000);
    EXPECT_EQ(windows_[0].start, 3600 * 1000 * 10 + 777);  // the stamp taken at that moment
    EXPECT_EQ(windows_[0].duration, 36000000);
    EXPECT_EQ(stops_, std::vector<int64_t>{(t0 + 7200) * 1000});
    EXPECT_TRUE(messages_.empty());
}

// The window opens at once, and the span counts from now.
TEST_F(TimedRecordingTest, StartInThePastStartsAtOnce) {
    const std::time_t t0 = noon();
    type(t0 - 600, t0 + 1800);
    ASSERT_EQ(timed_recording_ask(), 1);
    ASSERT_EQ(timed_recording_start(), 1);
    ASSERT_TRUE(wait_for_stop());
    std::lock_guard lk(m_);
    ASSERT_EQ(windows_.size(), 1u);
    EXPECT_EQ(windows_[0].at_ms, t0 * 1000);
    EXPECT_EQ(windows_[0].duration, 1800 * 10000);
    EXPECT_EQ(stops_, std::vector<int64_t>{(t0 + 1800) * 1000});
}

TEST_F(TimedRecordingTest, RefusedTimesShowTheirMessage) {
    const std::time_t t0 = noon();
    struct Case {
        const char* what;
        std::time_t start, stop;
        const char* message;
    };
    const Case cases[] = {
        {"stop before start", t0 + 3600, t0 + 1800, "0x2010FF05"},
        {"stop equal to start", t0 + 3600, t0 + 3600, "0x2010FF05"},
        {"both in the past", t0 - 600, t0 - 60, "0x2010FF05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages_.clear();
        type(c.start, c.stop);
        EXPECT_EQ(timed_recording_ask(), 0);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_NE(messages_[0].find(c.message), std::string::npos) << messages_[0];
    }
    // A date the calendar cannot hold.
    messages_.clear();
    typed_start_ = at(1, 1, 1950, 0, 0, 0);
    typed_stop_ = timed_from_calendar(t0 + 60);
    EXPECT_EQ(timed_recording_ask(), 0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("0x2010FF04"), std::string::npos) << messages_[0];
    // Cancel in the dialog: no message.
    messages_.clear();
    dialog_ok_ = false;
    EXPECT_EQ(timed_recording_ask(), 0);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(TimedRecordingTest, CancelWhileWaitingForTheStartEndsTheThreadAtOnce) {
    const std::time_t t0 = noon();
    type(t0 + 3600, t0 + 7200);
    ASSERT_EQ(timed_recording_ask(), 1);
    clock_.hold();
    ASSERT_EQ(timed_recording_start(), 1);
    ASSERT_TRUE(clock_.wait_for_waits(1));
    timed_recording_cancel();
    EXPECT_TRUE(timed_recording_join(0));
    std::lock_guard lk(m_);
    EXPECT_TRUE(windows_.empty());
    EXPECT_TRUE(stops_.empty());
}

// The stop holds the acquisition lock while it cancels; the thread that
// wants that lock must see the cancel instead of waiting for the lock.
TEST_F(TimedRecordingTest, CancelUnderTheAcquisitionLockDoesNotDeadlock) {
    const std::time_t t0 = noon();
    type(t0 + 60, t0 + 120);
    ASSERT_EQ(timed_recording_ask(), 1);
    std::unique_lock acq(g_acquisition_lock);
    ASSERT_EQ(timed_recording_start(), 1);
    ASSERT_TRUE(clock_.wait_for_waits(1));  // the start delay has passed
    timed_recording_cancel();
    EXPECT_TRUE(timed_recording_join(0));
    acq.unlock();
    std::lock_guard lk(m_);
    EXPECT_TRUE(windows_.empty());
    EXPECT_TRUE(stops_.empty());
}

// A recording stopped some other way: the thread opens nothing and asks
// for no stop.
TEST_F(TimedRecordingTest, NoLongerTimedRecordingIsLeftAlone) {
    const std::time_t t0 = noon();
    type(t0, t0 + 60);
    ASSERT_EQ(timed_recording_ask(), 1);
    g_recording_state = kStateIdle;
    ASSERT_EQ(timed_recording_start(), 1);
    ASSERT_TRUE(timed_recording_join(10000));
    std::lock_guard lk(m_);
    EXPECT_TRUE(windows_.empty());
    EXPECT_TRUE(stops_.empty());
}

TEST_F(TimedRecordingTest, InstallPlugsIntoTheAcquisition) {
    AcquisitionHooks saved = acq_hooks();
    timed_recording_install();
    ASSERT_TRUE(acq_hooks().timed_recording_ask && acq_hooks().timed_recording_start &&
                acq_hooks().timed_recording_cancel);
    const std::time_t t0 = noon();
    type(t0 + 10, t0 + 5);
    EXPECT_FALSE(acq_hooks().timed_recording_ask());
    type(t0 + 10, t0 + 20);
    EXPECT_TRUE(acq_hooks().timed_recording_ask());
    acq_hooks() = saved;
}

// Without a hook the window opens through the runtime's queue.
class TimedRecordingQueueTest : public RuntimeQueueTest {};

TEST_F(TimedRecordingQueueTest, WindowStartPacketCarriesStampAndDuration) {
    FakeClock clock(noon());
    TimedRecordingHooks& h = timed_recording_hooks();
    h = {};
    h.clock = &clock;
    const std::time_t t0 = clock.now();
    h.run_dialog = [t0](TimedRecordingDialogLogic& logic) {
        const TimedDateTime a = timed_from_calendar(t0 + 5), b = timed_from_calendar(t0 + 65);
        logic.ok(timed_format_date(a), timed_format_time(a), timed_format_date(b), timed_format_time(b));
        return true;
    };
    platform::Event stopped(true, false);
    h.stop_request = [&] { stopped.set(); };
    g_recording_state = kRecordingTimed;
    ASSERT_EQ(timed_recording_ask(), 1);
    ASSERT_EQ(timed_recording_start(), 1);
    void* p = next_packet_within(10000);
    ASSERT_NE(p, nullptr);
    auto* b = static_cast<uint8_t*>(p);
    EXPECT_EQ(b[0], SB_INTERNAL_MARKER);
    EXPECT_EQ(b[1] | (b[2] << 8), 16);
    EXPECT_EQ(b[3], IP_WINDOW_START);
    EXPECT_EQ(b[4], kWindowStartChannel);
    int64_t start = 0, duration = 0;
    std::memcpy(&start, b + SB_PACKET_HEADER_SIZE, 8);
    std::memcpy(&duration, b + SB_PACKET_HEADER_SIZE + 8, 8);
    EXPECT_EQ(start, 5 * 10000 + 777);
    EXPECT_EQ(duration, 60 * 10000);
    release_packet(p);  // lets the thread's wait for an empty queue end
    EXPECT_TRUE(stopped.wait(10000));
    EXPECT_TRUE(timed_recording_join(10000));
    h = {};
    g_recording_state = kStateIdle;
}

}  // namespace
