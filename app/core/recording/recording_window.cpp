#include "core/recording/recording_window.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/recording/recording_cache_state.h"
#include "core/signal_files/signal_file_writer.h"

namespace korvex::core {

using namespace cache_detail;

namespace {

// Times come from drivers; compare them without overflowing.
bool past_end(const RecordingWindow& w, SdrvTimestamp t) {
    return __int128(t) - w.start > __int128(w.length);
}

bool older_than_pre_time(SdrvTimestamp now, SdrvTimestamp t, SdrvTimestamp pre) {
    return __int128(now) - t > __int128(pre);
}

SdrvTimestamp saturate(__int128 v) {
    if (v > INT64_MAX) return INT64_MAX;
    if (v < INT64_MIN) return INT64_MIN;
    return SdrvTimestamp(v);
}

SdrvTimestamp window_end(const RecordingWindow& w) { return saturate(__int128(w.start) + w.length); }

void close_window(RecordingWindow& w, RecordingCacheEntry* after, SdrvTimestamp end_time) {
    auto& c = g_cache;
    w.open = 0;
    if (--c.open_count > 0) {
        c.closed_end = std::max(c.closed_end, end_time);
        return;
    }
    c.open_count = 0;
    // The channels end where the last of the windows ended, behind what that
    // window still held.
    if (c.closed_end > end_time) {
        end_time = c.closed_end;
        while (after->next && after->next->time <= end_time) after = after->next;
    }
    c.closed_end = INT64_MIN;
    cache_add_end_records(after, end_time, kEntryEnd);
}

void take_last(RecordingWindow& w, const RecordingCacheEntry* e) {
    if (e->channel >= kChannels) return;
    if (e->type == kEntryData)
        hold(w.last[e->channel], const_cast<RecordingCacheEntry*>(e));
    else if (e->type == kEntryAddressTable)
        entry_release(w.last[e->channel]);
}

// Walks one window past the entries older than its pre-time; true when it
// closed at an entry still inside the pre-time and asks for a new file.
bool walk_window(RecordingWindow& w, SdrvTimestamp now) {
    RecordingCacheEntry* e = w.cursor ? w.cursor->next : nullptr;
    while (e) {
        if (!older_than_pre_time(now, e->time, w.pre_time)) {
            if (w.open && past_end(w, e->time)) {
                close_window(w, w.cursor, window_end(w));
                return w.new_file != 0;
            }
            return false;
        }
        if (w.open) {
            if (past_end(w, e->time))
                close_window(w, w.cursor, window_end(w));
            else if (e->window_count < 255)
                ++e->window_count;
        }
        take_last(w, e);
        w.cursor = e;
        e = e->next;
    }
    return false;
}

RecordingWindow* window_at(int index) {
    if (index < 0 || index >= g_cache.window_count) return nullptr;
    return &g_cache.windows[size_t(index)];
}

}  // namespace

int recording_add_window(SdrvTimestamp pre_time, int new_file) {
    auto& c = g_cache;
    std::lock_guard g(c.lock);
    if (c.window_count >= kMaxRecordingWindows) return -1;
    const int index = c.window_count++;
    RecordingWindow& w = c.windows[size_t(index)];
    for (auto& e : w.last) entry_release(e);
    w = RecordingWindow{};
    w.pre_time = std::max<SdrvTimestamp>(pre_time, 0);
    w.new_file = new_file;
    w.cursor = c.tail;
    c.keep = c.keep || new_file != 0;
    if (w.pre_time > c.windows[size_t(c.lagging)].pre_time) c.lagging = index;
    return index;
}

void recording_open_window(int index, SdrvTimestamp time, SdrvTimestamp duration) {
    auto& c = g_cache;
    std::lock_guard g(c.lock);
    RecordingWindow* w = window_at(index);
    if (!w || !w->cursor) return;
    SdrvTimestamp start = w->cursor->next ? w->cursor->next->time : time;
    if (!w->open) {
        ++c.open_count;
        w->open = 1;
        const int state = c.writer ? c.writer->file_state() : 0;
        if (time > w->pre_time && state != kRecordingPermanent) start = time - w->pre_time;
        // Every channel's state at the window start: its last value, or an
        // empty record that ends the channel when it has nothing to show.
        RecordingCacheEntry* at = w->cursor;
        for (int ch : active_channels()) {
            const RecordingCacheEntry* last = w->last[size_t(ch)];
            RecordingCacheEntry* e = cache_entry_alloc(last ? last->length : 0);
            if (last) std::memcpy(recording_cache_payload(e), recording_cache_payload(const_cast<RecordingCacheEntry*>(last)), last->length);
            e->type = kEntryFullState;
            e->channel = uint8_t(ch);
            e->time = start;
            insert_after(at, e);
            at = e;
        }
    }
    w->start = start;
    w->length = duration == kWindowOpenEnded ? INT64_MAX - start : saturate(__int128(time) + duration - start);
    if (c.hooks.timer_wakeup) c.hooks.timer_wakeup(kWindowTimerSlotBase + index, window_end(*w));
}

int recording_window_is_open(int index) {
    std::lock_guard g(g_cache.lock);
    const RecordingWindow* w = window_at(index);
    return w && w->open ? 1 : 0;
}

void recording_shift_windows(SdrvTimestamp extra, int keep) {
    auto& c = g_cache;
    std::lock_guard g(c.lock);
    SdrvTimestamp now = c.tail ? c.tail->time : 0;
    if (c.hooks.current_time) now = c.hooks.current_time();
    for (int i = 0; i < c.window_count; ++i) {
        RecordingWindow& w = c.windows[size_t(i)];
        if (!w.open) continue;
        const __int128 end = (keep < 0 || i == keep) ? __int128(now) + extra : __int128(now);
        w.length = saturate(end - w.start);
    }
}

int recording_main_window_get() {
    std::lock_guard g(g_cache.lock);
    return g_cache.main_window;
}

void recording_reset_window_cursors() {
    auto& c = g_cache;
    std::lock_guard g(c.lock);
    for (int i = 0; i < c.window_count; ++i) c.windows[size_t(i)].cursor = c.tail;
}

void recording_free_windows() {
    auto& c = g_cache;
    std::lock_guard g(c.lock);
    for (auto& w : c.windows) {
        for (auto& e : w.last) entry_release(e);
        w = RecordingWindow{};
    }
    c.window_count = 0;
    c.lagging = 0;
    c.open_count = 0;
    c.closed_end = INT64_MIN;
    c.main_window = -1;
    c.keep = false;
}

void recording_renew_windows() {
    auto& c = g_cache;
    std::lock_guard g(c.lock);
    for (int i = 0; i < c.window_count; ++i) {
        RecordingWindow& w = c.windows[size_t(i)];
        for (auto& e : w.last) entry_release(e);
        w.open = 0;
        w.start = 0;
        w.length = 0;
        w.cursor = c.tail;
    }
    c.open_count = 0;
    c.closed_end = INT64_MIN;
}

int recording_window_count() {
    std::lock_guard g(g_cache.lock);
    return g_cache.window_count;
}

void recording_advance(SdrvTimestamp now) {
    auto& c = g_cache;
    if (!c.head) return;
    // One lock for the whole step: the consumer comes here for every packet.
    std::unique_lock g(c.lock);
    if (c.window_count == 0) {
        // Nothing waits for a window: entries that came without an advance
        // of their own (tables, trigger events, read errors) go out too,
        // instead of piling up in memory for the whole recording.
        drain_locked(g);
        return;
    }
    int new_file_window = -1;
    for (int i = 0; i < c.window_count; ++i)
        if (walk_window(c.windows[size_t(i)], now)) new_file_window = i;
    // A permanent recording writes every entry whatever the windows say, so
    // nothing waits for a pre-trigger time there: the file keeps up with the
    // live values. The windows' cursors move along with the head.
    const bool hold = !(c.writer && c.writer->file_state() == kRecordingPermanent);
    SdrvTimestamp head_time = 0;
    while ((!hold || c.head != c.windows[size_t(c.lagging)].cursor) && process_top_locked(head_time))
        if (recording_finish_due()) finish_in_reserve();
    if (new_file_window >= 0 && c.open_count == 0) {
        drain();
        if (c.hooks.new_file_after_window) c.hooks.new_file_after_window(window_end(c.windows[size_t(new_file_window)]));
    }
}

namespace cache_detail {

// Every window passes the rest of the cache and closes by `stop_time` at the
// latest, as at a stop. The caller holds the cache lock.
void close_windows_locked(SdrvTimestamp stop_time) {
    auto& c = g_cache;
    for (int i = 0; i < c.window_count; ++i) {
        RecordingWindow& w = c.windows[size_t(i)];
        for (RecordingCacheEntry* e = w.cursor ? w.cursor->next : nullptr; w.open && e; e = e->next) {
            if (past_end(w, e->time)) {
                close_window(w, w.cursor, window_end(w));
                break;
            }
            if (e->window_count < 255) ++e->window_count;
            w.cursor = e;
        }
        if (w.open) close_window(w, c.tail, std::min(stop_time, window_end(w)));
    }
    for (int i = 0; i < c.window_count; ++i) c.windows[size_t(i)].cursor = c.tail;
    c.open_count = 0;
    c.closed_end = INT64_MIN;
}

// What the cache holds when the writer moves to its reserve file was
// recorded before the disk filled: it goes into the reserve too, as far as
// the reserve holds it beside the closing records, so that the file still
// ends in order; then the recording ends after the last of it.
void finish_in_reserve() {
    auto& c = g_cache;
    SdrvTimestamp end = 0;
    {
        std::lock_guard g(c.lock);
        if (!c.head) return;
        close_windows_locked(c.tail->time);
        end = c.head->time;
        while (c.head->next &&
               c.writer->reserve_room_for_records() >= int64_t(kMaxEncodedHeaderSize) + c.head->next->length &&
               process_top_locked(end)) {
        }
    }
    c.writer->recording_finish_and_stop(end);
}

}  // namespace cache_detail

void recording_close_windows(SdrvTimestamp stop_time) {
    auto& c = g_cache;
    std::lock_guard g(c.lock);
    if (!c.head) return;
    close_windows_locked(stop_time);
    if (c.writer && c.writer->file_state() == kRecordingPermanent)
        for (int ch : active_channels()) cache_add_event(ch, stop_time, kEntryReadError);
    drain();
}

}  // namespace korvex::core
