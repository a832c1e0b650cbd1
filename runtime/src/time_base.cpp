// The process-wide time line in 0.1 ms units and the drivers' scan pacing.
// Every tick product goes through 128-bit mul_div: a nanosecond counter times
// 10,000 would overflow 64 bits after about ten days.
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <mutex>
#include <thread>

#include "exports.h"
#include "futex_word.h"
#include "platform/clock.h"

namespace {

constexpr int64_t kMinFrequency = 10000;
constexpr int64_t kSimulatedStart = 200;
constexpr int64_t kSimulatedStep = 100;
constexpr int64_t kLongSleepMs = 55;

std::atomic<int64_t> g_frequency{0};
std::atomic<int64_t> g_base{0};
std::atomic<int64_t> g_last_stamp{0};
std::atomic<int64_t> g_simulated{kSimulatedStart};

int64_t store(int64_t* out, int64_t value) {
    if (out) *out = value;
    return value;
}

bool simulated_mode(int mode) { return mode != 0 && mode <= 16; }

// The default timer slack of 50 us would make every wake-up that late; cut
// to a microsecond the kernel wakes a sleeper within some microseconds.
void fine_timer_slack() {
    static thread_local bool fine = false;
    if (fine) return;
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    fine = true;
}

// The first counter value whose stamp is `stamp`.
int64_t stamp_start(int64_t base, int64_t stamp, int64_t freq) {
    int64_t at = platform::mul_div(stamp, freq, SDRV_TICKS_PER_SECOND);
    if (platform::mul_div(at, SDRV_TICKS_PER_SECOND, freq) < stamp) ++at;
    return base + at;
}

// A time-line restart marks the last stamp with a value below every stamp
// and never used before, so the new line starts afresh and a reservation
// computed on the old base fails its exchange instead of passing for new.
std::atomic<int64_t> g_restarts{0};

int64_t stamp_restart_mark() { return INT64_MIN + g_restarts.fetch_add(1) + 1; }

// Odd while a restart stores its base and mark. A reservation that overlaps
// a restart is made again: between the base and the mark it would pair the
// old line's last stamp with the new base, and so lie up to a second ahead
// of the new line, holding every later turn back that long and leaving
// their smaller stamps behind its own in the queue.
std::atomic<uint32_t> g_line_seq{0};
std::mutex g_line_restart_lock;  // restarts one at a time, so the parity holds

constexpr int64_t kMostStepsAhead = SDRV_TICKS_PER_SECOND;

struct StampReservation {
    int64_t stamp = 0;      // as computed, also without a time base
    int64_t due = 0;        // counter value at which its step begins
    int64_t counter = 0;    // the counter when it was reserved
};

// The next real stamp: the counter's own step when that is still free, else
// the step after the last one handed out or reserved, which then lies ahead.
// The exchange keeps two threads from taking one step; the drivers reserve
// under their lock, the timer-queue thread without it. The last stamp is
// read before the base and the counter, so a stamp computed earlier never
// replaces a newer one.
StampReservation reserve_stamp_step(int64_t freq) {
    for (;;) {
        const uint32_t line = g_line_seq.load();
        if (line & 1) {
            std::this_thread::yield();
            continue;
        }
        int64_t last = g_last_stamp.load();
        StampReservation r;
        const int64_t base = g_base.load();
        r.counter = platform::perf_counter();
        const int64_t now = platform::mul_div(r.counter - base, SDRV_TICKS_PER_SECOND, freq);
        // A last stamp a second or more ahead of the counter belongs to a
        // line that was restarted while this reservation was made; no number
        // of waiting callers reserves that far.
        r.stamp = now > last || last - now > kMostStepsAhead ? now : last + 1;
        if (!g_last_stamp.compare_exchange_strong(last, r.stamp)) continue;
        // A restart overlapped it: made again on the new line.
        if (g_line_seq.load() != line) continue;
        r.due = r.stamp == now ? r.counter : stamp_start(base, r.stamp, freq);
        if (base == 0) r.stamp = 0;
        return r;
    }
}

// Sleeps until the counter reaches `due`: one counter read after each sleep,
// never a spin on it.
void sleep_to_stamp_step(int64_t due, int64_t counter) {
    if (counter >= due) return;
    fine_timer_slack();
    do {
        platform::sleep_until(due);
    } while (platform::perf_counter() < due);
}

// Unique stamps bound all callers together to 10,000 stamps a second. A
// caller whose step is taken sleeps to the start of the step it reserved
// rather than spin on the counter; callers that come meanwhile reserve the
// steps after it, so each sleeps once, all at the same time.
int64_t real_stamp() {
    const int64_t freq = g_frequency.load();
    // Without a frequency there is no time line, and no step to wait for.
    if (freq == 0) return 0;
    const StampReservation r = reserve_stamp_step(freq);
    sleep_to_stamp_step(r.due, r.counter);
    return r.stamp;
}

// Turns of the stamps reserved in turn: the next turn to hand out, and the
// turn whose append is next.
std::atomic<uint32_t> g_turn_next{0};
std::atomic<uint32_t> g_turn_now{0};

// Each waiter sleeps on the word of its own turn, so the end of a turn wakes
// the one copy whose turn comes next instead of every copy that waits; under
// load each needless wake-up costs a trip through the scheduler. A word
// counts ends in its upper bits; its lowest bit says a waiter sleeps on it.
// More turns outstanding than words share a word, and the ones woken before
// their turn sleep again.
constexpr uint32_t kTurnWords = 64;
constexpr uint32_t kTurnSleeper = 1;

struct alignas(64) TurnWord {
    std::atomic<uint32_t> word{0};
};
TurnWord g_turn_words[kTurnWords];

std::atomic<uint32_t>& turn_word(uint32_t turn) { return g_turn_words[turn % kTurnWords].word; }

void wait_for_stamp_turn(uint32_t turn) {
    std::atomic<uint32_t>& word = turn_word(turn);
    while (g_turn_now.load(std::memory_order_acquire) != turn) {
        // Announced before the turn is looked at again: an end that stores
        // this turn after the look sees the bit, and its wake or its change
        // of the word keeps the wait below from sleeping through it.
        const uint32_t seen = word.fetch_or(kTurnSleeper) | kTurnSleeper;
        if (g_turn_now.load() == turn) return;
        quellix_rt::futex_wait(word, seen);
    }
}

void pass_stamp_turn(uint32_t next) {
    g_turn_now.store(next);
    std::atomic<uint32_t>& word = turn_word(next);
    uint32_t seen = word.load();
    // Clearing the bit also counts the end, so the word differs from what a
    // waiter announced even when another waiter sets the bit again.
    while ((seen & kTurnSleeper) && !word.compare_exchange_weak(seen, (seen | kTurnSleeper) + 1)) {
    }
    if (seen & kTurnSleeper) quellix_rt::futex_wake(word, INT_MAX);
}

}  // namespace

extern "C" {

int init_highres_timer(void) {
    if (g_frequency.load() != 0) return 0;
    const int64_t freq = platform::perf_frequency();
    if (freq <= 0) return -1;
    if (freq < kMinFrequency) return -2;
    g_base.store(platform::perf_counter());
    g_frequency.store(freq);
    return 0;
}

void deinit_highres_timer(void) {}

void timer_restart(int requery, int64_t start) {
    if (start != 0) {
        g_simulated.store(start);
        return;
    }
    std::lock_guard<std::mutex> one_at_a_time(g_line_restart_lock);
    g_line_seq.fetch_add(1);
    g_base.store(requery ? platform::perf_counter() : 0);
    // Stamps of the new line may lie below the last one of the old.
    g_last_stamp.store(stamp_restart_mark());
    g_line_seq.fetch_add(1);
    g_simulated.store(kSimulatedStart);
}

int64_t get_sdrv_timestamp(int64_t* out, int mode) {
    if (simulated_mode(mode)) return store(out, g_simulated.fetch_add(kSimulatedStep));
    return store(out, real_stamp());
}

int64_t get_time_ms(int64_t* out) {
    return store(out, platform::mul_div(platform::perf_counter(), 1000, g_frequency.load()));
}

int64_t get_time_bios_timetick(void) {
    return platform::mul_div(platform::perf_counter() / 182, SDRV_TICKS_PER_SECOND, g_frequency.load());
}

int64_t timer_sdrv_timestamp_to_ticks(int64_t stamp, int64_t* out, int absolute) {
    int64_t ticks = platform::mul_div(stamp, g_frequency.load(), SDRV_TICKS_PER_SECOND);
    if (absolute) ticks += g_base.load();
    return store(out, ticks);
}

int64_t timer_ticks_to_sdrv_timestamp(int64_t ticks, int64_t* out) {
    return store(out, platform::mul_div(ticks - g_base.load(), SDRV_TICKS_PER_SECOND, g_frequency.load()));
}

int64_t timer_ms_to_ticks(unsigned ms, int64_t* out) {
    return store(out, platform::mul_div(int64_t(ms), g_frequency.load(), 1000));
}

int check_to_wait_for_next_scanpoint(ScanpointTimer* timer, volatile int* run_state) {
    if (!timer) return 0;
    const int64_t freq = g_frequency.load();
    // Without a time base there is nothing to pace by; a due time in counter
    // ticks could otherwise keep the spin below going for ever.
    if (freq == 0) return 1;
    const int64_t due = timer->due_ticks;
    const int64_t now = platform::perf_counter();
    if (due > now) {
        const int64_t ms = platform::mul_div(due - now, 1000, freq);
        const int64_t n = ms / kLongSleepMs;
        if (n <= 1) {
            // A due time within 10 ms needs no coarse sleep: a sleep of one
            // whole millisecond would pass one that is less than that ahead.
            if (ms - 10 >= 1) platform::sleep_ms(uint32_t(ms - 10));
        } else {
            for (int64_t i = 0; i < n - 1; ++i) {
                platform::sleep_ms(uint32_t(kLongSleepMs));
                if (run_state && *run_state != 1) return 0;
            }
        }
        // The last stretch is one absolute sleep to the due time itself, with
        // a fine timer slack: the scan point lands on the counter without a
        // spin that would burn a margin on every scan.
        fine_timer_slack();
        if (due > platform::perf_counter()) platform::sleep_until(due);
        while (platform::perf_counter() < due) platform::sleep_ms(0);
    }
    timer->due_ticks = due + platform::mul_div(int64_t(timer->interval_ms), freq, 1000);
    return 1;
}

int reserve_sdrv_timestamp(SdrvStampTurn* turn) {
    const int64_t freq = g_frequency.load();
    StampReservation r;
    if (freq != 0) r = reserve_stamp_step(freq);
    turn->stamp = r.stamp;
    turn->due_ticks = r.due;
    turn->turn = g_turn_next.fetch_add(1);
    turn->reserved = 0;
    return r.counter >= r.due && g_turn_now.load(std::memory_order_acquire) == turn->turn ? 1 : 0;
}

void await_sdrv_timestamp_turn(const SdrvStampTurn* turn) {
    sleep_to_stamp_step(turn->due_ticks, platform::perf_counter());
    wait_for_stamp_turn(turn->turn);
}

void end_sdrv_timestamp_turn(const SdrvStampTurn* turn) {
    pass_stamp_turn(turn->turn + 1);
}

}  // extern "C"
