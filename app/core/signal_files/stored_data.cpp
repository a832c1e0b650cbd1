#include "core/signal_files/stored_data.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

#include <strings.h>
#include <unistd.h>
#include <stdlib.h>

#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_files/signal_file_reader.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/signal_files/signal_slots.h"
#include "core/recording/signal_store.h"
#include "core/acquisition/timer_queue.h"

namespace korvex::core {

platform::CriticalSection* g_slot_read_lock = nullptr;

namespace {

ReplaySinks g_sinks;

// ---- collecting mode ---------------------------------------------------------------

struct CollectedItem {
    int ip_num;  // 0 for a data packet
    int channel;
    int64_t time;
    std::vector<uint8_t> bytes;  // a data packet whole, else the payload
};
std::vector<CollectedItem> g_collected;
bool g_collecting = false;

int64_t internal_packet_time(int ip_num, const uint8_t* p, size_t n) {
    if ((ip_num == IP_TRIGGER_EVENT || ip_num == IP_CHANNEL_RESET || ip_num == IP_SAME_DATA) && n >= 8)
        return sf_get_i64(p);
    if (ip_num == IP_SCAN_STRUC && n >= 12) return sf_get_i64(p + 4);
    return 0;
}

// Without a bound runtime (a window shown before it starts, headless
// tests) a replay goes nowhere instead of calling through null.
void runtime_sinks() {
    // A record is decoded at once when nothing is queued before it, so that
    // a walk record by record is not a round trip through the consumer
    // thread each; otherwise it takes its place in the queue.
    g_sinks.append = [](SbNode* node) {
        if (runtime_bound() && !acq_decode_replayed(node->packet)) g_quellix_api.sb_append(node);
    };
    g_sinks.send = [](int ip_num, int channel, const uint8_t* payload, size_t length) {
        acq_replay_hold_release();  // the consumer may have to make room
        if (runtime_bound()) g_quellix_api.send_ip_packet(ip_num, channel, unsigned(length), payload);
    };
    g_sinks.flush = [] {
        if (!runtime_bound()) return;
        // Everything decoded at once and nothing queued since: no wait, and
        // a walk's hold of the decoder stays.
        if (g_quellix_api.sb_queue_drained && g_quellix_api.sb_queue_drained()) return;
        acq_replay_hold_release();
        g_quellix_api.sb_wait_until_empty();
    };
    g_sinks.values = [](int channel, int64_t time, const uint8_t* values, size_t length) {
        return runtime_bound() && acq_replay_values(channel, time, values, int32_t(length)) == 1;
    };
}

// A queue node; while every node is taken the consumer frees one with each
// packet it takes.
SbNode* make_node(size_t size) {
    if (!runtime_bound()) return nullptr;
    acq_replay_hold_release();
    for (int i = 0; i < 10000; ++i) {
        if (SbNode* node = g_quellix_api.sb_make_new_intern(nullptr, int(size))) return node;
        ::usleep(1000);
    }
    return nullptr;
}

void send_data_packet(const uint8_t* bytes, size_t size) {
    SbNode* node = make_node(size);
    if (!node) return;
    std::memcpy(node->packet, bytes, size);
    g_quellix_api.sb_append(node);
    g_quellix_api.sb_unused(node, SB_HOLD_PRODUCER);
}

void collecting_sinks() {
    g_sinks.append = [](SbNode* node) {
        const auto* p = static_cast<const uint8_t*>(node->packet);
        const uint32_t size = reinterpret_cast<const XmemBlockHeader*>(p - XMEM_HEADER_SIZE)->size;
        // A full state is an internal packet whose time follows its values.
        const bool internal = p[0] == SB_INTERNAL_MARKER && size >= SB_PACKET_HEADER_SIZE + 8;
        const int64_t time = internal ? sf_get_i64(p + size - 8) : sf_get_i64(p + 1);
        g_collected.push_back({0, p[0], time, std::vector<uint8_t>(p, p + size)});
    };
    g_sinks.send = [](int ip_num, int channel, const uint8_t* payload, size_t length) {
        acq_replay_hold_release();
        g_collected.push_back({ip_num, channel, internal_packet_time(ip_num, payload, length),
                               std::vector<uint8_t>(payload, payload + length)});
    };
    g_sinks.values = nullptr;
    g_sinks.flush = [] {
        acq_replay_hold_release();
        std::stable_sort(g_collected.begin(), g_collected.end(),
                         [](const CollectedItem& a, const CollectedItem& b) { return a.time < b.time; });
        for (const CollectedItem& item : g_collected) {
            if (item.ip_num == 0)
                send_data_packet(item.bytes.data(), item.bytes.size());
            else
                g_quellix_api.send_ip_packet(item.ip_num, item.channel, unsigned(item.bytes.size()), item.bytes.data());
        }
        g_collected.clear();
        g_quellix_api.sb_wait_until_empty();
    };
}

// ---- slot access -------------------------------------------------------------------

// Positionings under one entering of a walk's hold: then it is let go, so
// that another thread's reader gets its turn.
constexpr int kSlotWalkSteps = 64;

// This thread's walk holds (SlotWalkHold) and the positionings left before
// the slot read lock they entered is let go; 0 while it is not entered.
thread_local int t_walk_holds = 0;
thread_local int t_walk_steps_left = 0;

void slot_walk_let_go() {
    if (t_walk_steps_left == 0) return;
    // The decoder is taken under the slot read lock: it goes first.
    acq_replay_hold_release();
    t_walk_steps_left = 0;
    if (g_slot_read_lock) g_slot_read_lock->leave();
}

class SlotLock {
public:
    SlotLock() : take_(t_walk_holds == 0) {
        if (!g_slot_read_lock) return;
        if (take_) {
            g_slot_read_lock->enter();
        } else if (t_walk_steps_left == 0) {
            g_slot_read_lock->enter();
            t_walk_steps_left = kSlotWalkSteps;
        }
    }
    ~SlotLock() {
        if (take_ && g_slot_read_lock) g_slot_read_lock->leave();
    }
    SlotLock(const SlotLock&) = delete;
    SlotLock& operator=(const SlotLock&) = delete;

private:
    bool take_;
};

// After a positioning under a walk's hold.
void count_walk_step() {
    if (t_walk_steps_left == 1)
        slot_walk_let_go();
    else if (t_walk_steps_left > 1)
        --t_walk_steps_left;
}

struct PageRecord {
    RecordHeader header;
    size_t header_size = 0;
    const uint8_t* payload = nullptr;
    std::vector<uint8_t> own;
    int64_t next = 0;
};

// A walk that goes on from the page it holds reads on in reads twice as
// large each time, up to 1 MiB; a position elsewhere (a seek) reads one page,
// so that a seek does not pay for a large read it may not use.
constexpr size_t kSlotOnwardRead = size_t(1) << 20;

// A header copied field by field: a copy of the whole struct moves its 13
// bytes as two overlapping words, and the read of a word that spans fields
// just written one by one waits until they are written.
inline void copy_header(RecordHeader& to, const RecordHeader& from) {
    to.time = from.time;
    to.length = from.length;
    to.channel = from.channel;
    to.type = from.type;
    to.flag = from.flag;
}

// `most`: what a seek elsewhere needs at most.
bool load_page(SignalFileSlot& s, int64_t pos, size_t most = kSlotPageSize) {
    const int64_t limit = s.reader.records_end();
    const bool onward = s.page.valid > 0 && pos > s.page.position && pos <= s.page.position + int64_t(s.page.valid);
    const size_t size =
        onward ? std::clamp(2 * s.page.valid, kSlotPageSize, kSlotOnwardRead) : std::min(most, kSlotPageSize);
    if (s.page.buffer.size() < size) s.page.buffer.resize(size);
    const size_t n = size_t(std::min<int64_t>(int64_t(size), limit - pos));
    s.page.position = pos;
    s.page.valid = s.reader.file().pread(s.page.buffer.data(), n, pos);
    return s.page.valid > 0;
}

// The record at pos through the page: reloaded when fewer than a raw
// header's bytes remain in it; a payload beyond the page is read directly.
bool page_record_slow(SignalFileSlot& s, int64_t pos, PageRecord& out) {
    const int64_t limit = s.reader.records_end();
    if (pos < kSignalFileDataStart || pos >= limit) return false;
    const int64_t page_end = s.page.position + int64_t(s.page.valid);
    if (pos < s.page.position || page_end - pos < int64_t(kRawHeaderSize)) {
        if (page_end < limit || pos < s.page.position || pos >= page_end) {
            if (!load_page(s, pos)) return false;
        }
    }
    const size_t off = size_t(pos - s.page.position);
    DecodedHeader d;
    if (decode_record_header(s.page.buffer.data() + off, s.page.valid - off, d) != HeaderDecode::kOk) return false;
    copy_header(out.header, d.header);
    out.header_size = d.header_size;
    out.next = pos + int64_t(d.header_size) + d.header.length;
    if (out.next > limit) return false;
    if (off + d.header_size + d.header.length <= s.page.valid) {
        out.payload = s.page.buffer.data() + off + d.header_size;
    } else {
        out.own.resize(d.header.length);
        if (s.reader.file().pread(out.own.data(), out.own.size(), pos + int64_t(d.header_size)) != out.own.size())
            return false;
        out.payload = out.own.data();
    }
    return true;
}

// The same, inline for a record that lies whole in the page with room for
// the longest header behind it: a walk's step reads each record up to three
// times (as the one after the last step's, as its own, and to replay it).
[[gnu::always_inline]] inline bool page_record(SignalFileSlot& s, int64_t pos, PageRecord& out) {
    const int64_t off = pos - s.page.position;
    if (pos >= kSignalFileDataStart && off >= 0 && uint64_t(off) + kMaxEncodedHeaderSize <= s.page.valid) {
        const uint8_t* p = s.page.buffer.data() + off;
        DecodedHeader d;
        if (decode_record_header(p, kMaxEncodedHeaderSize, d) != HeaderDecode::kOk) return false;
        const int64_t end = off + int64_t(d.header_size) + d.header.length;
        if (end <= int64_t(s.page.valid)) {
            copy_header(out.header, d.header);
            out.header_size = d.header_size;
            out.payload = p + d.header_size;
            out.next = pos + (end - off);
            return true;
        }
    }
    return page_record_slow(s, pos, out);
}

// A record for replaying: through the page when it lies there (the record
// was mostly just walked over), else read on its own, so that a channel whose
// record lies far behind does not move the page away from the read pointer.
bool replay_record(SignalFileSlot& s, int64_t pos, PageRecord& out) {
    if (pos >= s.page.position && s.page.position + int64_t(s.page.valid) - pos >= int64_t(kRawHeaderSize))
        return page_record(s, pos, out);
    SignalRecord rec;
    if (s.reader.read_record(pos, rec) != SfResult::kOk) return false;
    out.header = rec.header;
    out.header_size = rec.header_size;
    out.own = std::move(rec.payload);
    out.payload = out.own.data();
    out.next = pos + int64_t(rec.header_size) + rec.header.length;
    return true;
}

// ---- replay ------------------------------------------------------------------------

void send_channel_reset_now(int channel) {
    acq_replay_hold_release();
    if (runtime_bound()) g_quellix_api.send_ip_packet(IP_CHANNEL_RESET, channel, 0, nullptr);
}

void replay_table(SignalFileSlot& s, int channel, int64_t position) {
    SignalRecord rec;
    if (s.reader.read_record(position, rec) != SfResult::kOk || rec.header.type != kRecAddressTable ||
        rec.payload.size() < 12 || (rec.payload.size() - 12) % 4 != 0)
        return;
    ProjectConfigRecord* live = g_project_config && g_project_config->valid() ? g_project_config->live() : nullptr;
    if (!live) return;
    const size_t entries = (rec.payload.size() - 12) / 4;
    std::vector<uint8_t> out(SCAN_STRUC_PAYLOAD_HEAD);
    std::memcpy(out.data(), rec.payload.data(), SCAN_STRUC_PAYLOAD_HEAD);
    for (size_t i = 0; i < entries; ++i) {
        const uint16_t index = sf_get_u16(rec.payload.data() + 12 + 4 * i);
        if (index >= kMaxSignals) continue;
        ScanStrucEntry e{&live->address_records[index], sf_get_u16(rec.payload.data() + 14 + 4 * i), 0};
        const auto* b = reinterpret_cast<const uint8_t*>(&e);
        out.insert(out.end(), b, b + sizeof e);
    }
    g_sinks.send(IP_SCAN_STRUC, channel, out.data(), out.size());
    s.states[size_t(channel)].sent_table = position;
}

void replay_data(SignalFileSlot& s, int channel) {
    SlotChannelState& st = s.states[size_t(channel)];
    if (st.table_in_force && st.table_in_force != st.sent_table) replay_table(s, channel, st.table_in_force);
    PageRecord rec;
    if (replay_record(s, st.current_record, rec)) {
        const size_t n = rec.header.length;
        if (rec.header.type == kRecData && g_sinks.values && g_sinks.values(channel, rec.header.time, rec.payload, n)) {
            // taken at once
        } else if (rec.header.type == kRecData) {
            SbNode* node = make_node(SB_PACKET_HEADER_SIZE + n);
            if (node) {
                auto* p = static_cast<uint8_t*>(node->packet);
                p[0] = uint8_t(channel);
                sf_put_i64(p + 1, rec.header.time);
                if (n) std::memcpy(p + SB_PACKET_HEADER_SIZE, rec.payload, n);
                g_sinks.append(node);
                g_quellix_api.sb_unused(node, SB_HOLD_PRODUCER);
            }
        } else if (rec.header.type == kRecFullState) {
            // The time follows the values and is not counted in the size.
            SbNode* node = make_node(SB_PACKET_HEADER_SIZE + n + 8);
            if (node) {
                auto* p = static_cast<uint8_t*>(node->packet);
                const uint32_t word = (uint32_t(channel) << 24) | (uint32_t(IP_DATA_WITH_TIME) << 16) | uint32_t(n & 0xFFFF);
                p[0] = SB_INTERNAL_MARKER;
                sf_put_i64(p + 1, int64_t(int32_t(word)));
                if (n) std::memcpy(p + SB_PACKET_HEADER_SIZE, rec.payload, n);
                sf_put_i64(p + SB_PACKET_HEADER_SIZE + n, rec.header.time);
                g_sinks.append(node);
                g_quellix_api.sb_unused(node, SB_HOLD_PRODUCER);
            }
        }
    }
    st.replayed_record = st.current_record;
    st.replayed_table = st.table_in_force;
}

// On the channel of the event's record, so that a copy keeps it there.
void send_trigger_event(int64_t time, int32_t trigger, int channel) {
    uint8_t p[12];
    sf_put_i64(p, time);
    sf_put_i32(p + 8, trigger);
    g_sinks.send(IP_TRIGGER_EVENT, channel, p, sizeof p);
}

// ---- time index --------------------------------------------------------------------

constexpr int64_t kTimeUnknown = INT64_MIN;

int64_t& noted_first_time(SignalFileSlot& s, int k) {
    if (s.ti_first.size() != s.ti_list.size()) s.ti_first.assign(s.ti_list.size(), kTimeUnknown);
    return s.ti_first[size_t(k)];
}

// Block k as stored: from the blocks the open file keeps, else read and
// kept; null when it cannot be read.
const uint8_t* stored_ti_block(SignalFileSlot& s, int k, size_t& size) {
    if (s.ti_kept.size() != s.ti_list.size()) {
        s.ti_kept.assign(s.ti_list.size(), {0, 0});
        s.ti_area.used = 0;
    }
    auto& [offset, bytes] = s.ti_kept[size_t(k)];
    if (bytes) {
        size = bytes;
        return s.ti_area.start + offset;
    }
    thread_local std::vector<uint8_t> payload;
    if (s.reader.read_time_index_payload(s.ti_list[size_t(k)], s.channels.size(), payload) != SfResult::kOk)
        return nullptr;
    size = payload.size();
    // Larger than the whole area: not kept, and decoded by the caller
    // before this thread reads another block.
    if (size > s.ti_area.capacity || !s.ti_area.reserve()) return payload.data();
    if (s.ti_area.used + size > s.ti_area.capacity) {
        // Full: the blocks kept so far make room all at once.
        std::fill(s.ti_kept.begin(), s.ti_kept.end(), std::pair<uint32_t, uint32_t>{0, 0});
        s.ti_area.used = 0;
    }
    std::memcpy(s.ti_area.start + s.ti_area.used, payload.data(), size);
    offset = uint32_t(s.ti_area.used);
    bytes = uint32_t(size);
    s.ti_area.used += size;
    return s.ti_area.start + offset;
}

bool load_ti_block(SignalFileSlot& s, int k) {
    if (k == s.ti_block) return true;
    if (k < 0 || size_t(k) >= s.ti_list.size()) return false;
    size_t size = 0;
    const uint8_t* stored = stored_ti_block(s, k, size);
    if (!stored) return false;
    // Into the storage of the block held before.
    if (!decode_time_index_payload(stored, size, s.channels.size(), s.ti)) {
        s.ti_block = -1;
        return false;
    }
    s.ti_block = k;
    noted_first_time(s, k) = s.ti.entries.front().time;
    return true;
}

// The first time of block k, read once per open file.
bool ti_first_time(SignalFileSlot& s, int k, int64_t& time) {
    int64_t& noted = noted_first_time(s, k);
    if (noted == kTimeUnknown) {
        int64_t read = 0;
        if (s.reader.read_time_index_first_time(s.ti_list[size_t(k)], s.channels.size(), read) != SfResult::kOk)
            return false;
        noted = read;
    }
    time = noted;
    return true;
}

// The last entry at or before t (the first of a run of equal times).
int find_ti_entry(SignalFileSlot& s, int64_t t) {
    if (s.ti_block < 0 && !load_ti_block(s, 0)) return -1;
    // Another block: found by steps doubling from the loaded one, then
    // halving, so that a drawing pass, whose columns move on by a block or
    // a few, reads little more than the blocks it lands on instead of
    // searching the whole list again per column.
    const int blocks = int(s.ti_list.size());
    const int at = s.ti_block;
    const bool beyond = s.ti.follow_up >= 0 && t >= s.ti.follow_up;
    if ((beyond && at + 1 < blocks) || (t < s.ti.entries.front().time && at > 0)) {
        int lo = 0, hi = 0;  // the block lies in [lo, hi]
        int64_t first = 0;
        if (beyond) {
            lo = at + 1;
            hi = blocks - 1;
            for (int step = 1; lo < hi; step *= 2) {
                const int k = std::min(lo + step, hi);
                if (!ti_first_time(s, k, first)) return -1;
                if (first > t) {
                    hi = k - 1;
                    break;
                }
                lo = k;
            }
        } else {
            hi = at - 1;
            for (int step = 1; lo < hi; step *= 2) {
                const int k = std::max(at - step, 0);
                if (!ti_first_time(s, k, first)) return -1;
                if (first <= t) {
                    lo = k;
                    break;
                }
                hi = k - 1;
            }
        }
        while (lo < hi) {
            const int mid = lo + (hi - lo + 1) / 2;
            if (!ti_first_time(s, mid, first)) return -1;
            if (first <= t)
                lo = mid;
            else
                hi = mid - 1;
        }
        if (!load_ti_block(s, lo)) return -1;
    }
    while (s.ti.follow_up >= 0 && t >= s.ti.follow_up && load_ti_block(s, s.ti_block + 1)) {}
    while (!s.ti.entries.empty() && t < s.ti.entries.front().time && s.ti_block > 0 && load_ti_block(s, s.ti_block - 1)) {}
    const auto& e = s.ti.entries;
    if (s.ti_block < 0 || e.empty()) return -1;  // a block that did not decode
    // Before the first entry of the file: its first entry.
    if (t < e.front().time) return 0;
    auto it = std::upper_bound(e.begin(), e.end(), t, [](int64_t v, const TimeIndexEntry& x) { return v < x.time; });
    int i = int(it - e.begin()) - 1;
    while (i > 0 && e[size_t(i - 1)].time == e[size_t(i)].time) --i;
    return i;
}

// t: the time the walk from the entry goes to.
void position_at_entry(SignalFileSlot& s, int e, int64_t t) {
    const TimeIndexEntry& entry = s.ti.entries[size_t(e)];
    s.read_pos = entry.position;
    // A walk forward meets the entries in the page it already holds; only a
    // position elsewhere loads the page again, and only up to a little past
    // the next entry, where a seek's walk ends at the latest: a drawing pass
    // whose columns lie entries apart reads what it walks, not whole pages.
    const int64_t page_end = s.page.position + int64_t(s.page.valid);
    if (entry.position < s.page.position || page_end - entry.position < int64_t(kRawHeaderSize)) {
        constexpr size_t kPastNextEntry = 1024;
        size_t most = kSlotPageSize;
        if (size_t(e) + 1 < s.ti.entries.size()) {
            const TimeIndexEntry& next = s.ti.entries[size_t(e) + 1];
            const int64_t span = next.position - entry.position;
            if (span > 0) {
                most = size_t(span) + kPastNextEntry;
                // Records lie about evenly in time between two entries: the
                // walk ends about where t lies between their times, and the
                // page a little past that (a walk that goes on reads on).
                if (next.time > entry.time && t >= entry.time && t < next.time) {
                    const double part = double(t - entry.time) / double(next.time - entry.time);
                    most = std::min(most, size_t(part * double(span)) + size_t(span / 8) + kPastNextEntry);
                }
            }
        }
        load_page(s, entry.position, most);
    }
    for (size_t i = 0; i < s.channels.size() && i < entry.channels.size(); ++i) {
        const int c = s.channels[i].channel;
        SlotChannelState& st = s.states[size_t(c)];
        const ChannelState& cs = entry.channels[i];
        st.current_record = cs.last_data;
        st.table_in_force = cs.table_for_data;
        st.latest_table = cs.latest_table;
        st.ended = cs.ended;
        st.clock_seen = st.clock_mark = 0;
        st.changed = 0;
        // A channel without a data record yet (its driver's first scan comes
        // later) holds no value here either, whatever it held before. A
        // channel stored in blocks of scans has no data record in the index
        // at all: its value is the scan loaded last, which stays.
        const bool no_value_yet = cs.last_data == 0 && s.dir.block_index[size_t(c)] == 0;
        if (st.ended || no_value_yet) {
            // An ended channel's last data record is not in force any more:
            // the walk must not replay it after the reset.
            if (st.ended) st.current_record = 0;
            st.replayed_record = st.replayed_table = 0;
            send_channel_reset_now(c);
        }
    }
    s.ti_entry = e;
    if (size_t(e) + 1 < s.ti.entries.size())
        s.ti_next_time = s.ti.entries[size_t(e) + 1].time;
    else
        s.ti_next_time = s.ti.follow_up >= 0 ? s.ti.follow_up : INT64_MAX;
}

// ---- trigger events ----------------------------------------------------------------

std::vector<TriggerEventEntry>& all_events(SignalFileSlot& s, bool& ok) {
    // The event chain is read once per slot and kept in cursor A.
    static thread_local std::vector<TriggerEventEntry> none;
    ok = true;
    if (s.dir.trigger_event_count <= 0) return none;
    if (s.events_a.block.entries.size() != size_t(s.dir.trigger_event_count) || s.events_a.position != -1) {
        std::vector<TriggerEventEntry> ev;
        if (s.reader.read_trigger_events(ev) != SfResult::kOk) {
            ok = false;
            return none;
        }
        s.events_a.block.entries = std::move(ev);
        s.events_a.position = -1;  // holds the whole chain
    }
    return s.events_a.block.entries;
}

void replay_events_between(SignalFileSlot& s, int64_t from, int64_t to) {
    bool ok = true;
    const auto& ev = all_events(s, ok);
    auto it = std::lower_bound(ev.begin(), ev.end(), from, [](const TriggerEventEntry& e, int64_t v) { return e.time < v; });
    for (; it != ev.end() && it->time < to; ++it) {
        PageRecord rec;
        const bool found = page_record(s, it->position, rec) && rec.header.type == kRecTriggerEvent;
        send_trigger_event(it->time, it->trigger, found ? rec.header.channel & 0x7F : SB_MAIN_PROGRAM_CHANNEL);
    }
}

// Steps 2 to 5 of a positioning: the walk from the read pointer up to t and
// the replay of every channel whose state changed. `ends_after`: a
// channel's end at t is left for the next walk, so that the values in
// force up to the end are read at its time.
int walk_and_replay(SignalFileSlot& s, int64_t t, int64_t* next_time, bool ends_after = false) {
    for (const ChannelListEntry& c : s.channels) s.states[c.channel].mark = 0;
    PageRecord rec;
    bool first = true;
    int64_t next = INT64_MAX;
    for (int64_t pos = s.read_pos;; pos = rec.next) {
        if (!page_record(s, pos, rec)) break;
        const RecordHeader& h = rec.header;
        const int type = h.type;
        if (type == kRecChannelList) {
            if (first) {
                s.read_pos = pos;
                if (next_time) *next_time = INT64_MAX;
                return 0;
            }
            s.read_pos = pos;
            break;
        }
        first = false;
        // Index blocks carry a later time of their own; they are not data.
        if (type == kRecTimeIndex || type == kRecTriggerIndex || type == kRecBlockIndex) {
            s.read_pos = rec.next;
            continue;
        }
        if (h.time > t || (ends_after && type == kRecEndOfChannel && h.time == t)) {
            s.read_pos = pos;
            next = h.time;
            break;
        }
        SlotChannelState& st = s.states[h.channel & 0x7F];
        switch (type) {
        case kRecData:
            st.current_record = pos;
            st.table_in_force = st.latest_table;
            st.mark = 1;
            break;
        case kRecFullState:
            st.current_record = pos;
            st.table_in_force = st.latest_table;
            break;
        case kRecTriggerEvent:
            if (h.length >= 4) send_trigger_event(h.time, sf_get_i32(rec.payload), h.channel & 0x7F);
            break;
        case kRecSampleClock:
            st.clock_mark = pos;
            st.mark = 1;
            // A copy takes every sample of its range; a display only needs
            // to know that the channel was sampled.
            if (g_collecting) {
                uint8_t p[8];
                sf_put_i64(p, h.time);
                g_sinks.send(IP_SAME_DATA, h.channel & 0x7F, p, sizeof p);
            }
            break;
        case kRecEndOfChannel: {
            st.clock_seen = st.clock_mark = st.current_record = st.replayed_record = pos;
            uint8_t p[8];
            sf_put_i64(p, h.time);
            g_sinks.send(IP_CHANNEL_RESET, h.channel, p, sizeof p);
            break;
        }
        case kRecAddressTable: st.latest_table = pos; break;
        case kRecTimeSync:
            if (h.length >= 8) {
                st.resync_time = sf_get_i64(rec.payload);
                st.resync_pending = 1;
            }
            break;
        default: break;
        }
        s.read_pos = rec.next;
    }
    if (next_time) *next_time = next;
    for (const ChannelListEntry& c : s.channels) {
        SlotChannelState& st = s.states[c.channel];
        if (st.current_record != st.replayed_record && st.current_record != 0) {
            st.clock_seen = st.clock_mark;
            st.changed = st.mark;
            replay_data(s, c.channel);
        } else if (st.clock_mark != st.clock_seen) {
            st.changed = 1;
            st.clock_seen = st.clock_mark;
        } else {
            st.changed = 0;
        }
        if (st.latest_table != st.sent_table && st.latest_table != 0) replay_table(s, c.channel, st.latest_table);
    }
    g_sinks.flush();
    return 1;
}

}  // namespace

SlotWalkHold::SlotWalkHold() {
    ++t_walk_holds;
    acq_replay_hold_begin();
}

void SlotWalkHold::let_go() { slot_walk_let_go(); }

SlotWalkHold::~SlotWalkHold() {
    acq_replay_hold_end();
    if (--t_walk_holds == 0) slot_walk_let_go();
}

SignalFileSlot* file_slot(int slot) {
    if (!g_signal_slots || slot < 0 || slot >= kSignalSlotCount) return nullptr;
    SignalFileSlot& s = g_signal_slots->slots[size_t(slot)];
    return s.in_use() && s.has_file() ? &s : nullptr;
}

ReplaySinks& replay_sinks() { return g_sinks; }

void replay_init() {
    runtime_sinks();
    g_collected.clear();
    g_collecting = false;
    if (!g_slot_read_lock) g_slot_read_lock = new platform::CriticalSection;
}

void replay_deinit() {
    delete g_slot_read_lock;
    g_slot_read_lock = nullptr;
}

void replay_set_collect_mode(int on) {
    g_collecting = on != 0;
    if (g_collecting)
        collecting_sinks();
    else
        runtime_sinks();
}

void slot_clear_replay_markers(int slot) {
    SignalFileSlot* s = file_slot(slot);
    if (!s) return;
    for (SlotChannelState& st : s->states) st.replayed_record = st.replayed_table = st.sent_table = 0;
}

void slot_replay_address_table(int slot, int channel, int64_t position) {
    SignalFileSlot* s = file_slot(slot);
    if (s && channel >= 0 && channel < kMaxChannels && g_sinks.send) replay_table(*s, channel, position);
}

int signal_slot_seek_time(int slot, int64_t time, int64_t* next_time) {
    SlotLock lock;
    SignalFileSlot* s = file_slot(slot);
    if (!s || !g_sinks.send) return 0;
    // Forward within the current stretch the walk goes on from where it
    // stopped; any other time is found through the time index (an earlier
    // time too, so that a backward seek never shows a later state).
    const bool backwards = s->ti_entry >= 0 && time < s->last_seek_time;
    if (s->ti_entry < 0 || time >= s->ti_next_time || backwards) {
        PageRecord noted;
        const bool have_noted = s->ti_entry >= 0 && page_record(*s, s->read_pos, noted);
        const int e = find_ti_entry(*s, time);
        if (e < 0) return 0;
        position_at_entry(*s, e, time);
        if (have_noted && !backwards && noted.header.type != kRecChannelList)
            replay_events_between(*s, noted.header.time, s->ti.entries[size_t(e)].time);
    }
    s->last_seek_time = time;
    const int r = walk_and_replay(*s, time, next_time);
    count_walk_step();
    return r;
}

namespace {

int seek_time_active(int slot, int64_t time, bool ends_after) {
    SlotLock lock;
    if (!file_slot(slot) || !signal_slot_activate(slot, 0)) return 0;
    SignalFileSlot& s = *file_slot(slot);
    // The index notes a recording's stop at its time with its channels
    // ended: the walk to the ends goes from an entry before them.
    const int e = find_ti_entry(s, ends_after ? time - 1 : time);
    if (e < 0) return 0;
    position_at_entry(s, e, time);
    s.last_seek_time = time;
    // A read-out replays the records at its time, wherever the entry lies.
    if (!ends_after && s.ti.entries[size_t(e)].time >= time) return 1;
    return walk_and_replay(s, time, nullptr, ends_after);
}

}  // namespace

int signal_slot_seek_time_active(int slot, int64_t time) { return seek_time_active(slot, time, false); }

int signal_slot_seek_values_at(int slot, int64_t time) { return seek_time_active(slot, time, true); }

int signal_slot_channel_changed(int slot, const AddressRecord* record) {
    SignalFileSlot* s = file_slot(slot);
    if (!s || !record || record->channel == 0) return 0;
    return s->states[record->channel & 0x7F].changed;
}

int signal_slot_take_time_mark(int slot, int64_t* time) {
    SignalFileSlot* s = file_slot(slot);
    if (!s || s->channels.empty()) return 0;
    SlotChannelState& st = s->states[s->channels.back().channel];
    if (!st.resync_pending) return 0;
    if (time) *time = st.resync_time;
    st.resync_pending = 0;
    return 1;
}

namespace {

// Index of the last event at or before t in the whole list, -1 none.
int find_event(const std::vector<TriggerEventEntry>& ev, int64_t t) {
    auto it = std::upper_bound(ev.begin(), ev.end(), t, [](int64_t v, const TriggerEventEntry& e) { return v < e.time; });
    int i = int(it - ev.begin()) - 1;
    while (i > 0 && ev[size_t(i - 1)].time == ev[size_t(i)].time) --i;
    return i;
}

}  // namespace

int signal_slot_next_event(int slot, int64_t time) {
    SlotLock lock;
    SignalFileSlot* s = file_slot(slot);
    bool ok = true;
    if (!s) return 0;
    const auto& ev = all_events(*s, ok);
    if (ev.empty()) return 0;
    int cur = s->events_b.current;
    if (cur < 0 || size_t(cur) >= ev.size() || ev[size_t(cur)].time != time) cur = find_event(ev, time);
    if (cur < 0) {
        s->events_b.current = 0;
        return 1;  // t lies before the first event
    }
    if (size_t(cur) + 1 >= ev.size()) {
        s->events_b.current = -1;
        return 0;
    }
    s->events_b.current = cur + 1;
    return 1;
}

int signal_slot_prev_event(int slot, int64_t time) {
    SlotLock lock;
    SignalFileSlot* s = file_slot(slot);
    bool ok = true;
    if (!s) return 0;
    const auto& ev = all_events(*s, ok);
    if (ev.empty()) return 0;
    int cur = s->events_b.current;
    if (cur < 0 || size_t(cur) >= ev.size() || ev[size_t(cur)].time != time) cur = find_event(ev, time);
    if (cur < 0) return 0;
    if (ev[size_t(cur)].time != time) {
        s->events_b.current = cur;
        return 1;
    }
    if (cur == 0) {
        s->events_b.current = -1;
        return 0;
    }
    s->events_b.current = cur - 1;
    return 1;
}

int signal_slot_event_time(int slot, int64_t* time) {
    SignalFileSlot* s = file_slot(slot);
    bool ok = true;
    if (!s) return -1;
    const auto& ev = all_events(*s, ok);
    const int cur = s->events_b.current;
    if (cur < 0 || size_t(cur) >= ev.size()) return -1;
    if (time) *time = ev[size_t(cur)].time;
    return ev[size_t(cur)].trigger;
}

namespace {

// The positions of the channel's blocks of recorded scans, read once.
const std::vector<int64_t>* block_positions(SignalFileSlot& s, int channel) {
    if (!s.block_index_loaded[size_t(channel)]) {
        if (s.reader.read_block_index(channel, s.block_index[size_t(channel)]) != SfResult::kOk) return nullptr;
        s.block_index_loaded[size_t(channel)] = true;
    }
    return &s.block_index[size_t(channel)];
}

}  // namespace

// The records a reader of cycles walks are the channel's blocks of scans:
// its address tables, time marks and end are no cycles of it.
int signal_slot_channel_value_size(int slot, int channel) {
    SlotLock lock;
    SignalFileSlot* s = file_slot(slot);
    if (!s || channel < 0 || channel >= kMaxChannels) return 0;
    if (runtime_bound() && !g_quellix_api.find_channel_owner(channel)) return 0;
    const std::vector<int64_t>* blocks = block_positions(*s, channel);
    return blocks ? int(blocks->size()) : 0;
}

int signal_slot_block_firings(int slot) {
    SlotLock lock;
    SignalFileSlot* s = file_slot(slot);
    if (!s) return 0;
    int count = 0;
    for (int channel = 0; channel < kMaxChannels; ++channel) {
        const std::vector<int64_t>* blocks = block_positions(*s, channel);
        if (!blocks) continue;
        for (const int64_t at : *blocks) {
            SignalRecord rec;
            if (s->reader.read_record(at, rec) == SfResult::kOk && rec.header.type == kRecScanBlock &&
                rec.payload.size() >= 4)
                count += sf_get_u16(rec.payload.data() + 2);
        }
    }
    return count;
}

namespace {

// Loads the channel's n-th block of recorded scans; false when there is none.
bool load_scan_block(SignalFileSlot& s, int channel, int n) {
    if (channel < 0 || channel >= kMaxChannels || n < 0) return false;
    LoadedScanBlock& b = s.loaded[size_t(channel)];
    if (b.number == n) return true;
    const std::vector<int64_t>* blocks = block_positions(s, channel);
    if (!blocks) return false;
    const auto& list = *blocks;
    if (size_t(n) >= list.size()) return false;
    SignalRecord rec;
    if (s.reader.read_record(list[size_t(n)], rec) != SfResult::kOk || rec.header.type != kRecScanBlock ||
        rec.payload.size() < 4)
        return false;
    const uint16_t scans = sf_get_u16(rec.payload.data());
    const uint16_t fired = sf_get_u16(rec.payload.data() + 2);
    const size_t data = rec.payload.size() - 4;
    if (scans == 0 || size_t(fired) * 3 > data || (data - size_t(fired) * 3) % scans != 0) return false;
    const size_t scan_bytes = (data - size_t(fired) * 3) / scans;
    LoadedScanBlock nb;
    nb.number = n;
    nb.scans = scans;
    nb.bytes_per_scan = int32_t(scan_bytes);
    nb.data.assign(rec.payload.begin() + 4, rec.payload.begin() + 4 + long(scan_bytes * scans));
    const uint8_t* f = rec.payload.data() + 4 + scan_bytes * scans;
    for (uint16_t i = 0; i < fired; ++i) nb.fired.emplace_back(f[3 * i], sf_get_u16(f + 3 * i + 1));
    nb.position = list[size_t(n)];
    nb.time = rec.header.time;
    b = std::move(nb);
    return true;
}

void send_firings(const LoadedScanBlock& b, int channel, int from, int to) {
    for (const auto& [trigger, at] : b.fired)
        if (at >= from && at < to) send_trigger_event(b.time, trigger, channel);
}

}  // namespace

int signal_slot_channel_record(int slot, int channel, int n) {
    SlotLock lock;
    SignalFileSlot* s = file_slot(slot);
    if (!s || channel < 0 || channel >= kMaxChannels) return 0;
    if (runtime_bound() && !g_quellix_api.find_channel_owner(channel)) return 0;
    return load_scan_block(*s, channel, n) ? s->loaded[size_t(channel)].scans : 0;
}

int signal_slot_load_record(int slot, int channel, int n, int scan, int keep_current) {
    SlotLock lock;
    SignalFileSlot* s = file_slot(slot);
    if (!s || !load_scan_block(*s, channel, n)) return -9;
    LoadedScanBlock& b = s->loaded[size_t(channel)];
    if (scan < 0 || scan >= b.scans) return -9;
    SlotChannelState& st = s->states[size_t(channel)];
    st.table_in_force = st.latest_table;
    if (st.table_in_force && st.table_in_force != st.sent_table) replay_table(*s, channel, st.table_in_force);
    SbNode* node = make_node(SB_PACKET_HEADER_SIZE + size_t(b.bytes_per_scan));
    if (node) {
        auto* p = static_cast<uint8_t*>(node->packet);
        p[0] = uint8_t(channel);
        sf_put_i64(p + 1, b.time);
        std::memcpy(p + SB_PACKET_HEADER_SIZE, b.data.data() + size_t(scan) * size_t(b.bytes_per_scan),
                    size_t(b.bytes_per_scan));
        g_sinks.append(node);
        g_quellix_api.sb_unused(node, SB_HOLD_PRODUCER);
    }
    if (scan != b.current_scan) {
        if (!keep_current) b.current_scan = scan;
        send_firings(b, channel, scan, scan + 1);
    }
    // A scan queued behind what waits (a firing's event sent with the scan
    // before) is decoded before its reader looks: a walk reads without
    // draining the queue itself.
    g_sinks.flush();
    return 0;
}

int signal_slot_send_firings(int slot, int channel, int n, int from, int to) {
    SlotLock lock;
    SignalFileSlot* s = file_slot(slot);
    if (!s || !load_scan_block(*s, channel, n)) return -9;
    send_firings(s->loaded[size_t(channel)], channel, from, to);
    g_sinks.flush();
    return 0;
}

}  // namespace korvex::core
