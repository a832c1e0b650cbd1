#include "core/recording/recording_cache.h"

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cstring>
#include <mutex>

#include "core/consumer/channel_table.h"
#include "core/config/project_config_record.h"
#include "core/recording/recording_cache_state.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_files/signal_file_writer.h"

namespace korvex::core {

namespace cache_detail {

CacheState g_cache;

namespace {

// The last entry let go, kept for the next one of about its size: a
// recording without windows lets go of one entry for every one it adds, so
// most entries come without a trip through the heap.
std::atomic<void*> g_spare_entry{nullptr};
constexpr uint32_t kSpareEntrySlack = 128;  // bytes a reused entry may have beyond its need

XmemBlockHeader* entry_header(void* block) {
    return reinterpret_cast<XmemBlockHeader*>(static_cast<uint8_t*>(block) - XMEM_HEADER_SIZE);
}

// A heap block whose one reference is the caller's: no one else can link it.
bool last_reference(void* block) {
    XmemBlockHeader* h = entry_header(block);
    return h->owner == nullptr && std::atomic_ref<int32_t>(h->refcount).load(std::memory_order_acquire) == 1;
}

void free_block(void* block) {
    if (block) g_quellix_api.xfree_intern(&block);
}

// A block of at least `size` bytes: the spare one when it fits.
void* take_block(uint32_t size) {
    void* p = g_spare_entry.exchange(nullptr, std::memory_order_acquire);
    if (p) {
        const uint32_t has = entry_header(p)->size;
        if (has >= size && has - size <= kSpareEntrySlack) return p;
        free_block(p);
    }
    return g_quellix_api.xmalloc_intern(int(size));
}

void free_spare_entry() { free_block(g_spare_entry.exchange(nullptr, std::memory_order_acquire)); }

}  // namespace

void entry_link(RecordingCacheEntry* e) {
    if (e) g_quellix_api.xlink_intern(e);
}

void entry_release(RecordingCacheEntry*& e) {
    if (!e) return;
    void* p = e;
    e = nullptr;
    if (last_reference(p)) p = g_spare_entry.exchange(p, std::memory_order_acq_rel);
    free_block(p);
}

void hold(RecordingCacheEntry*& slot, RecordingCacheEntry* e) {
    if (slot == e) return;
    entry_link(e);
    entry_release(slot);
    slot = e;
}

void insert_after(RecordingCacheEntry* after, RecordingCacheEntry* e) {
    e->next = after->next;
    after->next = e;
    if (g_cache.tail == after) g_cache.tail = e;
}

std::vector<int> active_channels() {
    std::vector<int> out;
    if (!g_cache.hooks.active_channels) return out;
    for (int c : g_cache.hooks.active_channels())
        if (c >= 0 && c < kFileLevelChannel) out.push_back(c);
    return out;
}

void drain() {
    std::unique_lock g(g_cache.lock);
    drain_locked(g);
}

}  // namespace cache_detail

using namespace cache_detail;

namespace {

int file_state() { return g_cache.writer ? g_cache.writer->file_state() : 0; }

int storage_mode() { return g_cache.hooks.storage_mode ? g_cache.hooks.storage_mode() : 1; }

RecordingCacheEntry* new_entry(int type, int channel, SdrvTimestamp time, int length) {
    RecordingCacheEntry* e = cache_entry_alloc(length);
    e->time = time;
    e->channel = uint8_t(channel);
    e->type = uint8_t(type);
    return e;
}

// ---- pending address tables ------------------------------------------------------------

// Slot 0 heads the list: the first slot's prev is 0, the last slot's next
// the end marker; slot 0's prev names the last slot (0 when empty).
void pending_unlink(int s) {
    auto& c = g_cache;
    PendingSlot& x = c.slots[size_t(s)];
    c.slots[size_t(x.prev)].next = x.next;
    if (x.next == kPendingEnd)
        c.slots[0].prev = x.prev;
    else
        c.slots[size_t(x.next)].prev = x.prev;
    if (x.entry) c.channel_slot[x.entry->channel & 127] = -1;
    entry_release(x.entry);
    x = {nullptr, kPendingEnd, c.free_slot};
    c.free_slot = s;
}

void pending_reset() {
    auto& c = g_cache;
    for (int s = 1; s <= kChannels; ++s) entry_release(c.slots[size_t(s)].entry);
    c.channel_slot.fill(-1);
    c.slots[0] = {nullptr, 0, kPendingEnd};
    for (int s = 1; s <= kChannels; ++s) c.slots[size_t(s)] = {nullptr, kPendingEnd, s < kChannels ? s + 1 : kPendingEnd};
    c.free_slot = 1;
    c.restamp_time = 0;
    c.write_now = true;
}

void pending_add(RecordingCacheEntry* e) {
    auto& c = g_cache;
    if (c.channel_slot[e->channel] >= 0) pending_unlink(c.channel_slot[e->channel]);
    const int s = c.free_slot;  // at most one slot per channel, so never exhausted
    c.free_slot = c.slots[size_t(s)].next;
    const int last = c.slots[0].prev;
    entry_link(e);
    c.slots[size_t(s)] = {e, last, kPendingEnd};
    c.slots[size_t(last)].next = s;
    c.slots[0].prev = s;
    c.channel_slot[e->channel] = s;
    c.write_now = true;
}

bool write_as(const RecordingCacheEntry* e, int type, SdrvTimestamp time) {
    if (!g_cache.writer) return false;
    RecordHeader h;
    h.time = time;
    h.length = e->length;
    h.channel = e->channel;
    h.type = uint8_t(type);
    return g_cache.writer->write_data_record(h, recording_cache_payload(const_cast<RecordingCacheEntry*>(e))) == 1;
}

void pending_flush() {
    auto& c = g_cache;
    const bool kept = c.keep || storage_mode() != 1;
    if (kept && !c.write_now) return;
    for (int s = c.slots[0].next; s != kPendingEnd;) {
        const int next = c.slots[size_t(s)].next;
        RecordingCacheEntry* e = c.slots[size_t(s)].entry;
        write_as(e, kEntryAddressTable, c.write_now && kept ? c.restamp_time : e->time);
        if (!kept) pending_unlink(s);
        s = next;
    }
    c.write_now = false;
}

// ---- processing -------------------------------------------------------------------------

void note_start(SdrvTimestamp time) {
    if (g_cache.writer) g_cache.writer->recording_note_first_time(time);
}

// Writes with the tables in front; notes the start time when it reached the file.
void flush_write(const RecordingCacheEntry* e, int type, bool notes) {
    pending_flush();
    if (write_as(e, type, e->time) && notes) note_start(e->time);
}

bool channel_has_ended(int channel) { return g_cache.writer && g_cache.writer->channel_ended(channel); }

// After a rotation the new file opens with the tables and, for every other
// channel, its last value stamped with the rotation time.
void open_continuation_file(const RecordingCacheEntry* e) {
    pending_address_tables_restamp(e->time);
    for (int ch : active_channels()) {
        const RecordingCacheEntry* last = g_cache.last_data[size_t(ch)];
        if (ch != e->channel && last) write_as(last, kEntryData, e->time);
    }
}

int split_file(const RecordingCacheEntry* e) {
    return g_cache.hooks.split_file ? g_cache.hooks.split_file(e) : 0;
}

void periodic_checks(const RecordingCacheEntry* e) {
    if (g_cache.hooks.periodic_checks) g_cache.hooks.periodic_checks(e);
}

void process_entry(RecordingCacheEntry* e) {
    auto& c = g_cache;
    const int s = file_state();
    const bool s23 = s == 2 || s == 3;
    const bool in_window = e->window_count > 0;
    const int ch = e->channel;
    switch (e->type) {
        case kEntryData:
            periodic_checks(e);
            if (s == 1) {
                if (storage_mode() != 1 && ch < kChannels) hold(c.last_data[size_t(ch)], e);
                if (split_file(e)) open_continuation_file(e);
            }
            if ((s23 && !in_window) || s < 1 || s > 3) return;
            flush_write(e, kEntryData, true);
            return;
        case kEntryFullState:
            if (!s23) return;
            if (c.nesting == 0) {
                if (c.writer) c.writer->set_channel_ended(ch, false);
                if (e->length > 0)
                    flush_write(e, kEntryFullState, true);
                else if (c.writer && c.writer->channel_records(ch) > 0)
                    flush_write(e, kEntryEnd, false);
                // Only written starts count, so overlapping windows give one
                // start group and one end group.
                c.nesting = 1;
            }
            return;
        case kEntryTriggerEvent:
            if (s == 1 || (s23 && in_window)) flush_write(e, kEntryTriggerEvent, true);
            return;
        case kEntryTimeMark:
            periodic_checks(e);
            if (s == 1) {
                const RecordingCacheEntry* last = ch < kChannels ? c.last_data[size_t(ch)] : nullptr;
                if (split_file(e) && last) {
                    pending_address_tables_restamp(e->time);
                    if (write_as(last, kEntryData, e->time)) note_start(e->time);
                    return;
                }
                flush_write(e, kEntryTimeMark, true);
            } else if (s23 && in_window) {
                flush_write(e, kEntryTimeMark, true);
            }
            return;
        case kEntryEnd:
            if (s != 1 && c.nesting == 1) {
                flush_write(e, kEntryEnd, false);
                c.nesting = 0;
            }
            if (ch < kChannels) entry_release(c.last_data[size_t(ch)]);
            return;
        case kEntryAddressTable:
            if (ch < kChannels) pending_add(e);
            return;
        case kEntryScanBlock:
            if (s == 1 || (s23 && in_window)) flush_write(e, kEntryScanBlock, true);
            return;
        case kEntryTimeSync:
            if (!channel_has_ended(ch)) write_as(e, kEntryTimeSync, e->time);
            return;
        case kEntryReadError:
            flush_write(e, kEntryEnd, false);
            return;
        case kEntryDataWithTime:
            if (c.writer) c.writer->set_channel_ended(ch, false);
            flush_write(e, kEntryFullState, true);
            return;
        case kEntryTimer:
            return;
        default:
            g_quellix_api.xexit("process_top_of_cache: unknown data type %i\n", int(e->type));
    }
}

// The processed entry becomes the sentinel. A window still parked on the
// old one moves along, so no cursor is ever left on a freed entry.
void advance_head(RecordingCacheEntry* e) {
    auto& c = g_cache;
    RecordingCacheEntry* old = c.head;
    c.head = e;
    for (int i = 0; i < c.window_count; ++i)
        if (c.windows[size_t(i)].cursor == old) c.windows[size_t(i)].cursor = e;
    entry_release(old);
}

void release_list(RecordingCacheEntry* from) {
    while (from) {
        RecordingCacheEntry* next = from->next;
        entry_release(from);
        from = next;
    }
}

}  // namespace

// ---- interface ------------------------------------------------------------------------------

bool cache_init(SignalFileWriter* writer, RecordingCacheHooks hooks) {
    cache_free();
    if (!runtime_bound()) return false;
    std::lock_guard g(g_cache.lock);
    g_cache.writer = writer;
    g_cache.hooks = std::move(hooks);
    g_cache.head = g_cache.tail = cache_entry_alloc(0);
    g_cache.nesting = 0;
    pending_reset();
    return true;
}

void cache_free() {
    std::lock_guard g(g_cache.lock);
    recording_free_windows();
    if (g_cache.head) {
        release_list(g_cache.head);
        g_cache.head = g_cache.tail = nullptr;
        for (auto& e : g_cache.last_data) entry_release(e);
        pending_reset();
        g_cache.writer = nullptr;
        g_cache.hooks = {};
    }
    free_spare_entry();
}

void cache_attach_to_writer(SignalFileWriter& writer) {
    auto& h = writer.hooks();
    h.recording_opened = [](int kind) {
        std::lock_guard g(g_cache.lock);
        if (kind == kRecordingTimed) g_cache.main_window = recording_add_window(0, 0);
        cache_reset();
    };
    h.close_windows_and_drain = [](int64_t time) { recording_close_windows(time); };
    h.recording_closed = [] { recording_free_windows(); };
}

RecordingCacheEntry* cache_entry_alloc(int payload_length) {
    const int length = std::clamp(payload_length, 0, 0xFFFF);
    const int size = std::max(RECORDING_CACHE_ENTRY_HEAD + length, int(sizeof(RecordingCacheEntry)));
    auto* e = static_cast<RecordingCacheEntry*>(take_block(uint32_t(size)));
    std::memset(e, 0, RECORDING_CACHE_ENTRY_HEAD);
    e->length = uint16_t(length);
    return e;
}

void cache_append(RecordingCacheEntry* entry) {
    std::lock_guard g(g_cache.lock);
    if (!g_cache.tail) {  // no cache: nothing is recorded
        entry_release(entry);
        return;
    }
    entry->next = nullptr;
    g_cache.tail->next = entry;
    g_cache.tail = entry;
}

RecordingCacheEntry* cache_add_entry(int type, int channel, SdrvTimestamp time, int length, const void* data,
                                     int window_count) {
    return cache_add_entry2(type, channel, time, length, data, 0, nullptr, window_count);
}

RecordingCacheEntry* cache_add_entry2(int type, int channel, SdrvTimestamp time, int length, const void* data,
                                      int length2, const void* data2, int window_count) {
    length = std::max(length, 0);
    length2 = std::max(length2, 0);
    if (length + length2 > 0xFFFF || !g_cache.head) return nullptr;  // too long for one record, or no cache
    RecordingCacheEntry* e = new_entry(type, channel, time, length + length2);
    e->window_count = uint8_t(window_count);
    uint8_t* p = recording_cache_payload(e);
    if (length && data) std::memcpy(p, data, size_t(length));
    if (length2 && data2) std::memcpy(p + length, data2, size_t(length2));
    cache_append(e);
    return e;
}

RecordingCacheEntry* cache_add_time_mark(int channel, SdrvTimestamp time) {
    return cache_add_entry(kEntryTimeMark, channel, time, 0, nullptr);
}

RecordingCacheEntry* cache_add_address_table(int channel, int32_t scan_data_size, SdrvTimestamp time,
                                             const AddressTableEntry* entries, int count,
                                             const ProjectConfigRecord& config) {
    if (!g_cache.head) return nullptr;
    count = std::clamp(count, 0, (0xFFFF - 12) / 4);
    RecordingCacheEntry* e = new_entry(kEntryAddressTable, channel, time, 12 + 4 * count);
    uint8_t* p = recording_cache_payload(e);
    sf_put_i32(p, scan_data_size);
    sf_put_i64(p + 4, time);
    for (int i = 0; i < count; ++i) {
        const int index = entries ? config.index_of(entries[i].record) : -1;
        sf_put_u16(p + 12 + 4 * i, index < 0 ? 0xFFFF : uint16_t(index));
        sf_put_u16(p + 14 + 4 * i, entries ? uint16_t(entries[i].bit_offset) : 0);
    }
    cache_append(e);
    return e;
}

RecordingCacheEntry* cache_add_event(int channel, SdrvTimestamp time, int type) {
    std::lock_guard g(g_cache.lock);
    if (!g_cache.head) return nullptr;
    RecordingCacheEntry* e = new_entry(type, channel, time, 0);
    insert_after(g_cache.tail, e);
    return e;
}

RecordingCacheEntry* cache_insert_after(int channel, RecordingCacheEntry* after, SdrvTimestamp time, int type) {
    std::lock_guard g(g_cache.lock);
    if (!g_cache.head) return nullptr;
    RecordingCacheEntry* e = new_entry(type, channel, time, 0);
    insert_after(after ? after : g_cache.tail, e);
    return e;
}

RecordingCacheEntry* cache_add_end_records(RecordingCacheEntry* after, SdrvTimestamp time, int type) {
    std::lock_guard g(g_cache.lock);
    if (!g_cache.head) return nullptr;
    if (!after) after = g_cache.tail;
    for (int ch : active_channels()) {
        RecordingCacheEntry* e = new_entry(type, ch, time, 0);
        e->window_count = 1;
        insert_after(after, e);
        after = e;
    }
    return after;
}

void cache_reset() {
    auto& c = g_cache;
    std::lock_guard g(c.lock);
    if (!c.head) return;
    // Whatever a finished recording left behind cannot go into the new file.
    release_list(c.head->next);
    c.head->next = nullptr;
    c.tail = c.head;
    for (int i = 0; i < c.window_count; ++i) c.windows[size_t(i)].cursor = c.head;
    for (auto& e : c.last_data) entry_release(e);
    c.nesting = 0;
    c.head->time = 0;
    c.head->length = 0;
    c.head->channel = c.head->type = c.head->window_count = 0;
    pending_reset();
}

int process_top_of_cache() {
    SdrvTimestamp head_time = 0;
    {
        std::lock_guard g(g_cache.lock);
        if (!process_top_locked(head_time)) return 0;
    }
    if (recording_finish_due()) finish_in_reserve();
    return 1;
}

namespace cache_detail {

bool process_top_locked(SdrvTimestamp& head_time) {
    auto& c = g_cache;
    if (!c.head || !c.head->next) return false;
    RecordingCacheEntry* e = c.head->next;
    // A start or end group of all channels counts as one. Two windows
    // opening at the same time put two groups side by side; a channel
    // seen again begins the next group, so it is not written twice.
    std::bitset<256> in_group;
    for (;;) {
        const int nesting_before = c.nesting;
        in_group.set(e->channel);
        process_entry(e);
        RecordingCacheEntry* next = e->next;
        advance_head(e);
        const bool group = (e->type == kEntryFullState || e->type == kEntryEnd) && next &&
                           next->type == e->type && next->time == e->time && !in_group.test(next->channel);
        if (!group) break;
        c.nesting = nesting_before;
        e = next;
    }
    head_time = c.head->time;
    return true;
}

bool recording_finish_due() {
    const SignalFileWriter* w = g_cache.writer;
    return w && w->recording_reserve_in_use() && w->is_recording();
}

// One pass under the lock the caller already holds; the lock is let go only
// to finish a recording that moved to its reserve, as a single step would.
void drain_locked(std::unique_lock<RankedLock>& g) {
    SdrvTimestamp head_time = 0;
    while (process_top_locked(head_time))
        if (recording_finish_due()) {
            g.unlock();
            finish_in_reserve();
            g.lock();
        }
}

}  // namespace cache_detail

void pending_address_tables_restamp(SdrvTimestamp time) {
    std::lock_guard g(g_cache.lock);
    g_cache.write_now = true;
    g_cache.restamp_time = time;
    pending_flush();
}

bool cache_empty() {
    std::lock_guard g(g_cache.lock);
    return !g_cache.head || !g_cache.head->next;
}

}  // namespace korvex::core
