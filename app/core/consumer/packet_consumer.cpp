#include "core/consumer/packet_consumer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <random>
#include <type_traits>
#include <vector>

#include "core/acquisition/runtime_api.h"
#include "core/consumer/running_range.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace korvex::core {

namespace {

constexpr int kCycleStatusNormal = 255;
constexpr int kCycleStatusInPlc1 = 240;
constexpr int kCycleStatusInPlc2 = 224;
constexpr uint8_t kWindowOpenWhenAllowed = 1;
constexpr int kFiringBytes = 3;  // uint8 trigger, int16 scan

// The running ranges of one data type followed beside their records: a
// record's own minimum and maximum are 4 KB apart from the next record's, so
// following 36 of them per record through the records costs a cache miss
// each. Side by side, one type to a run, each comparison is one instruction.
struct PendingRun {
    // A run whose values lie one behind the other from offset 0 on is
    // followed by one call, chosen when the run is made.
    using Whole = void (*)(const uint8_t* p, size_t n, uint32_t* minimum, uint32_t* maximum);
    uint8_t data_type;
    bool all_in_front;  // every value lies at offset 0 or later
    bool contiguous;    // each value lies right behind the one before
    int32_t end;        // one past the last byte the run reads
    std::vector<AddressRecord*> records;
    std::vector<int32_t> at;  // byte offset in the scan data
    std::vector<uint32_t> minimum, maximum;
    Whole whole = nullptr;
};

struct AcqRuntime {
    AcqSetup setup;
    std::unique_ptr<platform::Thread> thread;
    uint64_t end_token = 0;

    std::atomic<int64_t> current_time{0};
    std::atomic<int> current_channel{-1};
    int64_t last_table_time = 0;
    int64_t last_read_error_time = 0;

    ChannelTableRow rows[kChannelCount]{};
    // Whether the channel's first bound address lets its bit entries pack.
    bool packs_bits[kChannelCount]{};
    ChannelGroup groups[kChannelGroupCount]{};
    int32_t active_count = 0;
    int32_t active[kChannelCount]{};
    // The consumer changes the active list; a recording start on another
    // thread copies it. A leaf lock: nothing is taken while it is held.
    std::mutex active_lock;

    std::atomic<int> not_recording{1};
    std::atomic<int> window_open{0};
    std::atomic<int> section_copy{0};
    // The copied section and the events already taken into it: the replay
    // also brings the events that lead up to the section's start, and an
    // event both from the event index and from its own record.
    int64_t section_start = INT64_MIN, section_end = INT64_MIN;
    std::set<std::pair<int64_t, int32_t>> section_events;
    std::atomic<int> time_clamp{0};
    int time_clamp_copy = 0;
    std::atomic<int> transfer_all{0};
    std::atomic<int64_t> dropped{0};

    std::vector<uint8_t> record_buffer;  // one packed recorder record

    // One decoder: the consumer thread holds this lock for each packet it
    // takes, and a thread replaying stored data decodes under it when it
    // finds nothing waiting or in process (acq_decode_replayed); that thread
    // only tries it, so it never waits behind the consumer.
    std::mutex decoder;
    // Set while the thread runs and takes packets; read under `decoder`.
    std::atomic<bool> decoder_open{false};

    // Channels whose held packet a replay decoded only in part (a walk's
    // acq_replay_decode_only, or none of it), with that packet's data length
    // and the serial of the plan that decoded it, and how many there are;
    // under the values lock. A table's generation changes with every table
    // installed or freed, so that a plan never outlives the table it was
    // made of.
    bool partial[kChannelCount]{};
    int32_t partial_length[kChannelCount]{};
    uint64_t partial_serial[kChannelCount]{};
    int32_t partial_count = 0;
    // partial_count > 0, for a reader's look without the lock.
    std::atomic<bool> any_partial{false};
    uint32_t table_generation[kChannelCount]{};
    // Changes with every taking of the values lock save a replay's: whoever
    // takes it may change a record's type or options, which a plan read.
    uint64_t values_epoch = 0;
    // values_epoch as the channel's last replay left it: another value
    // means someone read the values since.
    uint64_t replay_epoch[kChannelCount]{};
    // While a walk decodes a channel in part, the running ranges of the
    // records it does not read are followed here, side by side, and written
    // back to the records before anything else decodes the channel or reads
    // its held packet whole; under the values lock.
    std::vector<PendingRun> pending_runs[kChannelCount];
    uint64_t pending_plan[kChannelCount]{};  // serial of the plan that filled them, 0 none
    // Entries of a table not yet replaced whose record moved to another
    // channel's table: decoded into the record itself, as that channel may
    // follow its range beside it too; taken with the pending ranges.
    std::vector<int32_t> moved_entries[kChannelCount];
    // Channels whose table still names a record that moved to another
    // channel's table since: their whole decodes write into that record.
    bool names_moved[kChannelCount]{};
    uint64_t plans_made = 0;
};

// Never destroyed: a consumer that did not end in time may still use it.
AcqRuntime* make_acq() { return new AcqRuntime; }

// Inline: a replayed record asks for it a dozen times.
[[gnu::always_inline]] inline AcqRuntime& acq() {
    static AcqRuntime* const a = make_acq();
    return *a;
}

const QuellixApi& api() { return g_quellix_api; }

AcqTriggers& triggers() {
    static AcqTriggers none;
    AcqTriggers* t = acq().setup.triggers;
    return t ? *t : none;
}

AcqRecorder* recorder() { return acq().setup.recorder; }
[[gnu::always_inline]] inline bool recording() { return acq().not_recording.load(std::memory_order_relaxed) == 0; }

// Bad input is counted; the first lines and then every 4096th are logged,
// so a flood of them cannot flood the log too.
void drop(const char* what, int a, int b) {
    const int64_t n = acq().dropped.fetch_add(1) + 1;
    if (n <= 16 || n % 4096 == 0)
        std::fprintf(stderr, "packet consumer: dropped %s (%d, %d); %lld dropped so far\n", what, a, b,
                     static_cast<long long>(n));
}

template <class T>
T load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

int64_t packet_size_of(const void* p) { return int64_t(api().x_msize_intern(const_cast<void*>(p))); }

template <class T>
T* runtime_array(int count) {
    return count > 0 ? static_cast<T*>(api().xmalloc_intern(int(sizeof(T)) * count)) : nullptr;
}

template <class T>
void runtime_release(T*& block) {
    void* b = block;
    block = nullptr;
    if (b) api().xfree_intern(&b);
}

// Inline: a walk's step asks it of each record it reads, and the program's
// -O2 build calls it otherwise.
[[gnu::always_inline]] inline bool valid_record(const AddressRecord* r) {
    const ProjectConfigRecord* cfg = acq().setup.config;
    return r && cfg && cfg->index_of(r) >= 0;
}

SoftDriverSlot* channel_owner(int channel) {
    return static_cast<SoftDriverSlot*>(api().find_channel_owner(channel));
}

int32_t owner_type_id(int channel) {
    const SoftDriverSlot* owner = channel_owner(channel);
    return owner ? owner->type_id : 0;
}

void bind_record(AddressRecord& r, ChannelTableRow& row, int channel, int index, int32_t bit_offset) {
    r.channel = uint8_t(channel);
    r.table_index = index;
    r.data_type = uint8_t(r.type & 0xFF);
    r.byte_offset = bit_offset / 8;
    r.bit_mask = uint8_t(1u << (bit_offset % 8));
    r.held_packet_ref = &row.held_packet;
    r.counter_ref = &row.packet_counter;
}

void unbind_record(AddressRecord& r) {
    r.table_index = -1;
    r.data_type = kAcqUnbound;
}

// ---- decoding only what a walk reads ----------------------------------------

// The entries of a channel's table that a walk's replays decode: the
// records it asked for and every record whose running range follows its
// values (a range must see every value; a bit or a fixed range need only
// the last one).
struct DecodeOnlyPlan {
    uint32_t generation = 0;
    uint64_t epoch = 0;
    bool made = false;
    std::vector<int32_t> entries;  // decoded into their records: the records asked for
    std::vector<int32_t> ranges;   // only their ranges followed, beside the records
    uint64_t serial = 0;           // unique to each plan made
};

struct DecodeOnly {
    int depth = 0;
    std::vector<const AddressRecord*> wanted;  // sorted
    DecodeOnlyPlan plans[kChannelCount];
};

// Per thread: only the walking thread's own replays are narrowed.
thread_local DecodeOnly t_decode_only;
// Outside a walk a replayed packet decodes nothing at once: the records get
// its values when something reads them (catch_up_all, catch_up_record). Its
// plan asks for no record, so only the running ranges are followed.
thread_local DecodeOnly t_deferred;
// The consumer thread takes the values lock, and so catches up, before any
// packet it processes reads values.
thread_local bool t_consumer_thread = false;

bool follows_range(const AddressRecord& r) {
    const int type = r.data_type;
    return acq_value_width(type) > 0 && type != kAcqBit && type != kAcqSignedBit &&
           (r.option_word & kAddrOptionFixedRange) == 0;
}

[[gnu::noinline]] const DecodeOnlyPlan& make_decode_only_plan(DecodeOnly& d, int channel, const ChannelTableRow& row) {
    DecodeOnlyPlan& plan = d.plans[channel];
    const uint32_t generation = acq().table_generation[channel];
    const uint64_t epoch = acq().values_epoch;
    plan.entries.clear();
    plan.ranges.clear();
    for (int i = 0; i < row.bound_count; ++i) {
        const AddressRecord* r = row.address_table[i].record;
        if (std::binary_search(d.wanted.begin(), d.wanted.end(), r))
            plan.entries.push_back(i);
        else if (follows_range(*r))
            plan.ranges.push_back(i);
    }
    plan.generation = generation;
    plan.epoch = epoch;
    plan.made = true;
    plan.serial = ++acq().plans_made;
    return plan;
}

// Whether a plan was made of the channel's table as it stands, with no
// holder of the values lock since.
[[gnu::always_inline]] inline bool plan_current(const DecodeOnlyPlan& plan, int channel) {
    return plan.made && plan.generation == acq().table_generation[channel] && plan.epoch == acq().values_epoch;
}

// Inline: a plan is made once and then asked for by every replayed record.
[[gnu::always_inline]] inline const DecodeOnlyPlan& decode_only_plan(DecodeOnly& d, int channel, const ChannelTableRow& row) {
    const DecodeOnlyPlan& plan = d.plans[channel];
    return plan_current(plan, channel) ? plan : make_decode_only_plan(d, channel, row);
}

// Caller holds the values lock.
[[gnu::always_inline]] inline void set_partial(int channel, bool on) {
    AcqRuntime& a = acq();
    if (a.partial[channel] == on) return;
    a.partial[channel] = on;
    a.partial_count += on ? 1 : -1;
    a.any_partial.store(a.partial_count > 0, std::memory_order_release);
}

// Writes the ranges followed beside the records back into them. Caller
// holds the values lock.
void write_back_ranges(int channel) {
    AcqRuntime& a = acq();
    for (const PendingRun& run : a.pending_runs[channel])
        for (size_t i = 0; i < run.records.size(); ++i)
            acq_set_running_range(*run.records[i], {run.minimum[i], run.maximum[i]});
    a.pending_runs[channel].clear();
    a.moved_entries[channel].clear();
    a.pending_plan[channel] = 0;
}

// The program is built at -O2, whose cost model leaves a loop of unknown
// count scalar: the ranges followed beside every replayed record took three
// times as long in the program as in an -O3 build. They are vectorised
// whatever the build.
#pragma GCC push_options
#pragma GCC optimize("tree-loop-vectorize", "vect-cost-model=dynamic")

// The same comparisons as a whole decode makes (acq_follow_range), as
// selects rather than branches: a NaN moves neither end.
template <int kType>
inline void follow_one(uint32_t raw, uint32_t& minimum, uint32_t& maximum) {
    if constexpr (kType == kAcqFloat) {
        const float v = std::bit_cast<float>(raw);
        minimum = v < std::bit_cast<float>(minimum) ? raw : minimum;
        maximum = v > std::bit_cast<float>(maximum) ? raw : maximum;
    } else if constexpr (kType == kAcqSignedByte || kType == kAcqSignedWord || kType == kAcqSignedDword) {
        minimum = uint32_t(std::min(int32_t(raw), int32_t(minimum)));
        maximum = uint32_t(std::max(int32_t(raw), int32_t(maximum)));
    } else {
        minimum = std::min(raw, minimum);
        maximum = std::max(raw, maximum);
    }
}

// A run whose values lie one behind the other, read as one array: the
// compiler takes several values per instruction (a table lists its
// registers of one type mostly in a row).
template <int kType>
[[gnu::always_inline]] inline void follow_contiguous(const uint8_t* __restrict p, size_t n, uint32_t* __restrict minimum,
                                                     uint32_t* __restrict maximum) {
    constexpr int kWidth = acq_value_width(kType);
    using Lane = std::conditional_t<kWidth == 1, uint8_t, std::conditional_t<kWidth == 2, uint16_t, uint32_t>>;
    using Signed = std::make_signed_t<Lane>;
    constexpr bool kSigned = kType == kAcqSignedByte || kType == kAcqSignedWord || kType == kAcqSignedDword;
    for (size_t i = 0; i < n; ++i) {
        Lane v;
        std::memcpy(&v, p + i * kWidth, kWidth);  // little-endian host: the scan's own order
        const uint32_t raw = kSigned ? uint32_t(int32_t(Signed(v))) : uint32_t(v);
        follow_one<kType>(raw, minimum[i], maximum[i]);
    }
}

// The loop in the baseline instruction set.
template <int kType>
[[gnu::noinline]] void follow_contiguous_narrow(const uint8_t* __restrict p, size_t n, uint32_t* __restrict minimum,
                                                uint32_t* __restrict maximum) {
    follow_contiguous<kType>(p, n, minimum, maximum);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same loop in 256-bit registers where the processor has them: eight
// values at a time, and unsigned or signed 32-bit comparisons that the
// baseline instruction set can only emulate. Same results, as the
// comparisons are the same.
template <int kType>
[[gnu::target("avx2"), gnu::noinline]] void follow_contiguous_wide(const uint8_t* __restrict p, size_t n,
                                                                    uint32_t* __restrict minimum,
                                                                    uint32_t* __restrict maximum) {
    follow_contiguous<kType>(p, n, minimum, maximum);
}

#endif

#pragma GCC pop_options

#if defined(__x86_64__) && defined(__GNUC__)
const bool g_follow_wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

template <int kType>
PendingRun::Whole follow_whole() {
#if defined(__x86_64__) && defined(__GNUC__)
    if (g_follow_wide) return follow_contiguous_wide<kType>;
#endif
    return follow_contiguous_narrow<kType>;
}

PendingRun::Whole follow_whole(int data_type) {
    switch (data_type) {
        case kAcqByte: return follow_whole<kAcqByte>();
        case kAcqSignedByte: return follow_whole<kAcqSignedByte>();
        case kAcqWord: return follow_whole<kAcqWord>();
        case kAcqSignedWord: return follow_whole<kAcqSignedWord>();
        case kAcqDword: return follow_whole<kAcqDword>();
        case kAcqSignedDword: return follow_whole<kAcqSignedDword>();
        case kAcqFloat: return follow_whole<kAcqFloat>();
        default: return nullptr;  // no range follows
    }
}

// The plan's ranges beside their records, taken from them as they stand.
[[gnu::noinline]] void take_ranges_anew(int channel, const ChannelTableRow& row, const DecodeOnlyPlan& plan) {
    AcqRuntime& a = acq();
    write_back_ranges(channel);
    std::vector<PendingRun>& runs = a.pending_runs[channel];
    for (int32_t i : plan.ranges) {
        AddressRecord* r = row.address_table[i].record;
        if (r->channel != channel) {
            a.moved_entries[channel].push_back(i);
            continue;
        }
        auto run = std::find_if(runs.begin(), runs.end(), [&](const PendingRun& x) { return x.data_type == r->data_type; });
        if (run == runs.end()) run = runs.insert(runs.end(), PendingRun{r->data_type, true, true, 0, {}, {}, {}, {}, nullptr});
        run->all_in_front = run->all_in_front && r->byte_offset >= 0;
        run->contiguous = run->contiguous &&
                          (run->at.empty() || r->byte_offset == run->at.back() + acq_value_width(r->data_type));
        run->end = std::max(run->end, r->byte_offset + acq_value_width(r->data_type));
        run->records.push_back(r);
        run->at.push_back(r->byte_offset);
        const RunningRange range = acq_running_range(*r);
        run->minimum.push_back(range.minimum);
        run->maximum.push_back(range.maximum);
    }
    for (PendingRun& run : runs)
        if (run.all_in_front && run.contiguous) run.whole = follow_whole(run.data_type);
    a.pending_plan[channel] = plan.serial;
}

// Inline: every replayed record asks, and the plan's ranges are taken once.
[[gnu::always_inline]] inline void take_ranges(int channel, const ChannelTableRow& row, const DecodeOnlyPlan& plan) {
    if (acq().pending_plan[channel] != plan.serial) take_ranges_anew(channel, row, plan);
}

// A run of one type; a value beyond short data is passed over.
template <int kType>
void follow_range_run(PendingRun& run, const uint8_t* data, int32_t length) {
    constexpr int kWidth = acq_value_width(kType);
    const size_t n = run.at.size();
    const int32_t* at = run.at.data();
    uint32_t* minimum = run.minimum.data();
    uint32_t* maximum = run.maximum.data();
    if (run.all_in_front && run.end <= length) {
        for (size_t i = 0; i < n; ++i) follow_one<kType>(acq_load_raw(kType, data + at[i]), minimum[i], maximum[i]);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        if (at[i] >= 0 && at[i] <= length - kWidth)
            follow_one<kType>(acq_load_raw(kType, data + at[i]), minimum[i], maximum[i]);
}

void follow_ranges(int channel, const uint8_t* data, int32_t length) {
    for (PendingRun& r : acq().pending_runs[channel]) {
        if (r.whole && r.end <= length) {
            r.whole(data + r.at[0], r.at.size(), r.minimum.data(), r.maximum.data());
            continue;
        }
        switch (r.data_type) {
            case kAcqByte: follow_range_run<kAcqByte>(r, data, length); break;
            case kAcqSignedByte: follow_range_run<kAcqSignedByte>(r, data, length); break;
            case kAcqWord: follow_range_run<kAcqWord>(r, data, length); break;
            case kAcqSignedWord: follow_range_run<kAcqSignedWord>(r, data, length); break;
            case kAcqDword: follow_range_run<kAcqDword>(r, data, length); break;
            case kAcqSignedDword: follow_range_run<kAcqSignedDword>(r, data, length); break;
            case kAcqFloat: follow_range_run<kAcqFloat>(r, data, length); break;
            default: break;  // no range follows
        }
    }
}

// Before a whole decode of a channel whose table names a record that moved
// away: the ranges followed beside that record go back into it first.
void write_back_before_whole(int channel) {
    AcqRuntime& a = acq();
    if (!a.names_moved[channel]) return;
    for (int c = 0; c < kChannelCount; ++c)
        if (a.pending_plan[c] != 0) write_back_ranges(c);
}

// Decodes the rest of a channel's held packet that a walk left undecoded,
// so that every record holds what a whole decode would have given it.
// Caller holds the values lock.
void decode_held_whole(int channel) {
    AcqRuntime& a = acq();
    if (!a.partial[channel]) return;
    set_partial(channel, false);
    write_back_ranges(channel);
    write_back_before_whole(channel);
    const ChannelTableRow& row = a.rows[channel];
    if (row.held_packet)
        channel_decode_raw(row, static_cast<const uint8_t*>(row.held_packet) + SB_PACKET_HEADER_SIZE,
                           a.partial_length[channel]);
}

// Before a channel's held packet is replaced or refilled by one of
// `length` data bytes: a shorter packet leaves the values beyond its end as
// the held one gave them, so that one is decoded whole first. Caller holds
// the values lock.
void before_new_held(int channel, int32_t length) {
    AcqRuntime& a = acq();
    if (a.partial[channel] && length < a.partial_length[channel]) decode_held_whole(channel);
}

// Every channel's held packet decoded whole. Caller holds the values lock.
void catch_up_all() {
    AcqRuntime& a = acq();
    for (int c = 0; a.partial_count > 0 && c < kChannelCount; ++c) decode_held_whole(c);
}

// Run whenever the values lock is taken, save by a replay: its holder finds
// every record as a whole decode of each replayed packet would have left it,
// and no plan made before is used after (the holder may change a record's
// type or options).
void values_lock_taken() {
    AcqRuntime& a = acq();
    ++a.values_epoch;
    catch_up_all();
}

// A record read on its own: its channel's held packet is decoded whole when
// a replay left the record undecoded, i.e. unless this thread's walk asked
// for the record and decoded that packet. Caller holds the values lock.
void catch_up_record(const AddressRecord* r) {
    AcqRuntime& a = acq();
    const int c = r->channel;
    if (a.partial_count == 0 || c >= kChannelCount || !a.partial[c]) return;
    const DecodeOnly& d = t_decode_only;
    if (d.depth > 0 && d.plans[c].made && d.plans[c].serial == a.partial_serial[c] &&
        std::binary_search(d.wanted.begin(), d.wanted.end(), r))
        return;
    decode_held_whole(c);
}

// The values lock as a replay takes it: without the catch-up.
class ReplayValuesLock {
public:
    ReplayValuesLock() { g_acq_values_lock.lock_unhooked(); }
    ~ReplayValuesLock() { g_acq_values_lock.unlock(); }
    ReplayValuesLock(const ReplayValuesLock&) = delete;
    ReplayValuesLock& operator=(const ReplayValuesLock&) = delete;
};

// ---- channel rows ---------------------------------------------------------

void release_held(ChannelTableRow& row) {
    runtime_release(row.held_packet);
    row.held_size = 0;
}

void hold_packet(ChannelTableRow& row, void* p) {
    release_held(row);
    row.held_packet = api().xlink_intern(p);
    row.held_size = int32_t(packet_size_of(p));
}

void free_row(ChannelTableRow& row) {
    const int channel = int(&row - acq().rows);
    decode_held_whole(channel);
    acq().table_generation[channel]++;
    acq().names_moved[channel] = false;
    runtime_release(row.address_table);
    row.bound_count = 0;
    release_held(row);
    std::lock_guard lock(g_acq_transfer_lock);
    runtime_release(row.transfer_list);
    row.transfer_count = 0;
    row.record_size = 0;
}

// What every values packet leaves, decoded or not: the channel's count, the
// sample time and channel. Caller holds the values lock.
[[gnu::always_inline]] inline void note_values_packet(int channel, SdrvTimestamp time) {
    AcqRuntime& a = acq();
    a.time_clamp_copy = a.time_clamp.load(std::memory_order_relaxed);
    a.rows[channel].packet_counter++;
    a.current_time.store(time, std::memory_order_relaxed);
    a.current_channel.store(channel, std::memory_order_relaxed);
}

// Whether a replayed packet of `length` data bytes, outside a walk, finds
// the channel as this thread's last replay of it left it: no reader since,
// the same plan with its ranges beside the records, no record moved away,
// the held packet decoded in part at this length. Then store_and_decode
// would only follow the ranges; a record of a sequential replay needs no
// more. Caller holds the values lock.
[[gnu::always_inline]] inline bool replay_as_before(int channel, int32_t length) {
    const AcqRuntime& a = acq();
    const DecodeOnlyPlan& plan = t_deferred.plans[channel];
    return t_decode_only.depth == 0 && a.partial[channel] && a.partial_length[channel] == length &&
           a.replay_epoch[channel] == a.values_epoch && plan_current(plan, channel) &&
           plan.serial == a.partial_serial[channel] && plan.serial == a.pending_plan[channel] &&
           plan.entries.empty() && a.moved_entries[channel].empty();
}

// Caller holds the values lock. A replayed packet (decoded on the replaying
// thread) decodes only what that thread's walk reads, when it walks.
// A packet the row holds already (`held`) was refilled in place.
void store_and_decode(int channel, void* p, SdrvTimestamp time, int64_t data_length, bool replayed,
                      bool held = false, const uint8_t* source = nullptr) {
    AcqRuntime& a = acq();
    ChannelTableRow& row = a.rows[channel];
    note_values_packet(channel, time);
    const auto length = int32_t(std::min<int64_t>(row.packet_size, data_length));
    if (!held) {
        before_new_held(channel, length);
        hold_packet(row, p);
    }
    // The caller's copy of the values, when it has one: reading them back
    // from the block just written would wait for those stores.
    const auto* data = source ? source : static_cast<const uint8_t*>(p) + SB_PACKET_HEADER_SIZE;
    // A replay outside a walk leaves its values to the next reader, unless
    // readers came since the last one (an export or a statistic reading
    // every record): that reader would decode the whole packet anyway, and a
    // plan remade for each record would only add to it.
    const bool deferred = replayed && t_decode_only.depth == 0 && a.replay_epoch[channel] == a.values_epoch;
    if (replayed) a.replay_epoch[channel] = a.values_epoch;
    if (deferred || (replayed && t_decode_only.depth > 0)) {
        const DecodeOnlyPlan& plan =
            decode_only_plan(t_decode_only.depth > 0 ? t_decode_only : t_deferred, channel, row);
        if (!plan.entries.empty()) channel_decode_entries(row, plan.entries.data(), int(plan.entries.size()), data, length);
        take_ranges(channel, row, plan);
        follow_ranges(channel, data, length);
        // A record's range is followed in one place at a time: the channel
        // that holds it now gives back what it followed beside it first.
        for (int32_t i : a.moved_entries[channel]) {
            AddressRecord& r = *row.address_table[i].record;
            if (r.channel < kChannelCount && a.pending_plan[r.channel] != 0) write_back_ranges(r.channel);
            acq_decode_value(r, data, length);
        }
        set_partial(channel, true);
        a.partial_length[channel] = length;
        a.partial_serial[channel] = plan.serial;
        return;
    }
    if (a.partial[channel]) {
        write_back_ranges(channel);
        set_partial(channel, false);
    }
    write_back_before_whole(channel);
    channel_decode_raw(row, data, length);
}

// store_and_decode under the values lock; a replay takes it without the
// catch-up, which would decode at once what it leaves for later.
void store_and_decode_locked(int channel, void* p, SdrvTimestamp time, int64_t data_length, bool replayed) {
    if (replayed) {
        const ReplayValuesLock lock;
        store_and_decode(channel, p, time, data_length, true);
    } else {
        std::lock_guard lock(g_acq_values_lock);
        store_and_decode(channel, p, time, data_length, false);
    }
}

void copy_value(uint8_t* to, const uint8_t* from, int width) {
    // Fixed sizes, so that each copy is one move and not a library call.
    switch (width) {
        case 1: *to = *from; break;
        case 2: std::memcpy(to, from, 2); break;
        default: std::memcpy(to, from, 4); break;
    }
}

// Builds the record a recording stores: the values the transfer list names,
// packed in list order.
void forward_packet_to_recorder(int channel, SdrvTimestamp time, const uint8_t* data, int64_t length) {
    AcqRuntime& a = acq();
    const ChannelTableRow& row = a.rows[channel];
    if (row.record_size == 0 || !recorder()) return;
    if (a.record_buffer.size() < size_t(row.record_size)) a.record_buffer.resize(size_t(row.record_size));
    uint8_t* out = a.record_buffer.data();
    int at = 0;
    // No transfer lock: only this thread builds and frees the transfer
    // lists (and the stop after it has ended), so nothing changes them here.
    for (int i = 0; i < row.transfer_count; ++i) {
        const TransferEntry& e = row.transfer_list[i];
        const int width = e.width;
        // A packet shorter than its table leaves the value zero rather
        // than reading past its end.
        if (e.byte_offset + width <= length) copy_value(out + at, data + e.byte_offset, width);
        else std::memset(out + at, 0, size_t(width));
        at += width;
    }
    // Bit entries left out of the list leave the record short of its size:
    // no stale bytes of an earlier record go with it.
    if (at < row.record_size) std::memset(out + at, 0, size_t(row.record_size - at));
    recorder()->add_entry(kCacheData, channel, time, out, row.record_size, nullptr, 0, 0);
}

void build_transfer_list(int channel) {
    AcqRuntime& a = acq();
    ChannelTableRow& row = a.rows[channel];
    const int32_t type_id = owner_type_id(channel);
    const bool all = a.transfer_all.load(std::memory_order_relaxed) != 0;
    std::lock_guard lock(g_acq_transfer_lock);
    runtime_release(row.transfer_list);
    row.transfer_count = 0;
    row.record_size = 0;
    row.transfer_list = runtime_array<TransferEntry>(row.bound_count);
    a.packs_bits[channel] = row.bound_count > 0 && acq_driver_packs_bits(type_id, row.address_table[0].record->type);
    int bits_seen = 0;
    for (int i = 0; i < row.bound_count; ++i) {
        const AddressRecord& r = *row.address_table[i].record;
        if (r.use_counter == 0 && !all) continue;
        int width = acq_transfer_width(r.data_type);
        const bool bit = r.data_type == kAcqBit || r.data_type == kAcqSignedBit;
        if (bit) {
            // Drivers that do not pack bits carry them in the byte that holds
            // them, which has an entry of its own.
            if (!acq_driver_packs_bits(type_id, r.type)) continue;
            width = (bits_seen++ % 8 == 0) ? 1 : 0;
        }
        if (width == 0) continue;
        row.record_size += width;
        // A bit byte of a channel whose first address does not pack bits
        // keeps its room in the record but packs nothing: it stays zero.
        if (bit && !a.packs_bits[channel]) continue;
        row.transfer_list[row.transfer_count++] = TransferEntry{r.data_type, uint8_t(width), r.byte_offset};
    }
}

void channel_renew_pool(int channel) {
    ChannelTableRow& row = acq().rows[channel];
    {
        std::lock_guard lock(g_acq_values_lock);
        if (row.held_packet) {
            // The held packet may be an element of the pool the driver is
            // about to destroy: keep a heap copy of all of it instead.
            void* copy = api().xmalloc_intern(row.held_size);
            std::memcpy(copy, row.held_packet, size_t(row.held_size));
            const int32_t size = row.held_size;
            release_held(row);
            row.held_packet = copy;
            row.held_size = size;
        }
    }
    SoftDriverSlot* owner = channel_owner(channel);
    if (owner && owner->mem_pool_freed) owner->mem_pool_freed();
}

int cycle_status(int channel) {
    const AcqSetup& s = acq().setup;
    SoftDriverSlot* owner = channel_owner(channel);
    return (s.cycle_status && owner) ? s.cycle_status(owner) : kCycleStatusNormal;
}

// Installs the channel's new address table. Entries that name no record of
// the live configuration, or a value outside the scan data, are dropped.
void set_channel_address_table(int channel, int32_t scan_size, const uint8_t* entries, int n) {
    AcqRuntime& a = acq();
    ChannelTableRow& row = a.rows[channel];
    std::lock_guard lock(g_acq_values_lock);
    // The old table's records get the held packet's values first, as a
    // whole decode would have given them. A record may move here from
    // another channel's table: ranges followed beside any record go back
    // into the records before this channel decodes them.
    decode_held_whole(channel);
    for (int c = 0; c < kChannelCount; ++c)
        if (a.pending_plan[c] != 0) write_back_ranges(c);
    a.table_generation[channel]++;
    a.names_moved[channel] = false;
    AddressTableEntry* table = runtime_array<AddressTableEntry>(n);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const auto e = load<ScanStrucEntry>(entries + size_t(i) * sizeof(ScanStrucEntry));
        const int width = valid_record(e.record) ? acq_value_width(e.record->type & 0xFF) : -1;
        if (width < 0 || e.bit_offset < 0 || e.bit_offset / 8 + width > scan_size) {
            drop("scan-structure entry", channel, i);
            continue;
        }
        table[count++] = AddressTableEntry{e.record, e.bit_offset};
    }
    const int status = cycle_status(channel);
    const uint8_t uncertain = (a.not_recording.load() != 0 || status == kCycleStatusNormal ||
                               status == kCycleStatusInPlc1 || status == kCycleStatusInPlc2)
                                  ? 0
                                  : kAddrFlagUncertainCycle;
    for (int i = 0; i < count; ++i) {
        AddressRecord& r = *table[i].record;
        if (r.data_type != kAcqUnbound && r.channel != channel && r.channel < kChannelCount) a.names_moved[r.channel] = true;
        r.flags = uint8_t((r.flags & ~kAddrFlagUncertainCycle) | uncertain | kAddrFlagInstalling);
        r.table_index = i;
        r.channel = uint8_t(channel);
        r.last_count = row.packet_counter;
    }
    for (int i = 0; i < row.bound_count; ++i) {
        AddressRecord& r = *row.address_table[i].record;
        // A record that moved to another channel's table meanwhile is that
        // channel's now.
        if ((r.flags & kAddrFlagInstalling) || r.channel != channel) continue;
        r.flags &= uint8_t(~(kAddrFlagHandedToDriver | kAddrFlagUncertainCycle));
        unbind_record(r);
    }
    runtime_release(row.address_table);
    row.address_table = table;
    row.bound_count = count;
    row.packet_size = scan_size;
    for (int i = 0; i < count; ++i) {
        AddressRecord& r = *table[i].record;
        bind_record(r, row, channel, i, table[i].bit_offset);
        r.flags &= uint8_t(~kAddrFlagInstalling);
    }
}

int channel_list_index(int channel) {
    const AcqRuntime& a = acq();
    for (int i = 0; i < a.active_count; ++i)
        if (a.active[i] == channel) return i;
    return -1;
}

// ---- internal packets -----------------------------------------------------

struct Internal {
    void* packet;
    int ip_num;
    int channel;
    int size;               // payload bytes the header names
    const uint8_t* payload;
    int64_t block_size;     // bytes really allocated behind the packet
};

bool payload_at_least(const Internal& ip, int64_t need) {
    if (ip.size >= need) return true;
    drop("short internal packet", ip.ip_num, ip.size);
    return false;
}

void advance_and_evaluate(SdrvTimestamp time) {
    if (AcqRecorder* rec = recorder()) rec->advance(time);
    triggers().evaluate_all();
}

void on_trigger_event(const Internal& ip) {
    if (!payload_at_least(ip, 12)) return;
    const auto time = load<int64_t>(ip.payload);
    const auto index = load<int32_t>(ip.payload + 8);
    AcqRuntime& a = acq();
    if (a.section_copy.load()) {
        if (time < a.section_start || time > a.section_end || !a.section_events.emplace(time, index).second) return;
        {
            std::lock_guard lock(g_acq_values_lock);
            if (time > a.current_time.load()) a.current_time.store(time);
            // The copied event stays on the channel whose sample fired it,
            // not on whichever channel was replayed last.
            if (ip.channel < SB_MAIN_PROGRAM_CHANNEL) a.current_channel.store(ip.channel, std::memory_order_relaxed);
        }
        triggers().record_event(index);
    } else {
        triggers().mark_fired(index, time);
    }
}

void on_same_data(const Internal& ip) {
    if (!payload_at_least(ip, 8)) return;
    const auto time = load<int64_t>(ip.payload);
    AcqRuntime& a = acq();
    {
        std::lock_guard lock(g_acq_values_lock);
        a.rows[ip.channel].packet_counter++;
        a.current_time.store(time);
    }
    if (!recording()) return;
    if (AcqRecorder* rec = recorder()) rec->add_entry(kCacheTimeMark, ip.channel, time, nullptr, 0, nullptr, 0, 0);
    advance_and_evaluate(a.current_time.load());
}

void on_channel_reset(const Internal& ip) {
    AcqRuntime& a = acq();
    // A copied range keeps the breaks of its recording: the replay brings
    // each end of a channel inside the range with its time. An end at the
    // range's end is the copy's own closing.
    if (a.section_copy.load() && recording() && ip.size >= 8) {
        const auto time = load<int64_t>(ip.payload);
        if (time > a.section_start && time < a.section_end)
            if (AcqRecorder* rec = recorder()) rec->add_event(ip.channel, time, kCacheReadError);
    }
    std::lock_guard lock(g_acq_values_lock);
    channel_reset(a.rows[ip.channel]);
}

void on_scan_struc(const Internal& ip) {
    if (!payload_at_least(ip, SCAN_STRUC_PAYLOAD_HEAD)) return;
    if ((ip.size - SCAN_STRUC_PAYLOAD_HEAD) % int(sizeof(ScanStrucEntry)) != 0) {
        drop("scan structure of odd size", ip.channel, ip.size);
        return;
    }
    AcqRuntime& a = acq();
    const auto scan_size = load<int32_t>(ip.payload);
    auto time = load<int64_t>(ip.payload + 4);
    if (scan_size < 0 || scan_size > SB_MAX_IP_PAYLOAD) {
        drop("scan structure with a bad data size", ip.channel, scan_size);
        return;
    }
    if (a.time_clamp_copy && time < a.current_time.load()) time = a.current_time.load();
    const int n = (ip.size - SCAN_STRUC_PAYLOAD_HEAD) / int(sizeof(ScanStrucEntry));
    set_channel_address_table(ip.channel, scan_size, ip.payload + SCAN_STRUC_PAYLOAD_HEAD, n);
    const ChannelTableRow& row = a.rows[ip.channel];
    if (recording())
        if (AcqRecorder* rec = recorder()) rec->add_address_table(ip.channel, scan_size, time, row.address_table, row.bound_count);
    build_transfer_list(ip.channel);
    channel_renew_pool(ip.channel);
    std::lock_guard lock(g_acq_values_lock);
    a.last_table_time = time;
}

void on_scan_block(const Internal& ip) {
    if (!payload_at_least(ip, 12)) return;
    AcqRuntime& a = acq();
    const auto time = load<int64_t>(ip.payload);
    const auto scans = load<uint16_t>(ip.payload + 8);
    const ChannelTableRow& row = a.rows[ip.channel];
    const int64_t scan_bytes = int64_t(row.packet_size) * scans;
    if (12 + scan_bytes > ip.size) {
        drop("scan block longer than its packet", ip.channel, scans);
        return;
    }
    a.current_time.store(time);
    if (!recording()) return;
    AcqTriggers& trg = triggers();
    AcqBlockFiring fired[kMaxRuntimeTriggers];
    int n_fired;
    {
        std::lock_guard lock(g_acq_values_lock);
        decode_held_whole(ip.channel);
        write_back_before_whole(ip.channel);
        trg.set_block_mode(1);
        trg.set_availability_mask(0);
        const uint8_t* scan = ip.payload + 12;
        for (int i = 0; i < scans; ++i, scan += row.packet_size) {
            channel_decode_raw(row, scan, row.packet_size);
            trg.set_block_scan(i);
            trg.evaluate_all();
        }
        trg.set_availability_mask(1);
        trg.set_block_mode(0);
        n_fired = std::clamp(trg.take_block_fired(fired, kMaxRuntimeTriggers), 0, kMaxRuntimeTriggers);
        // The block's last scan is the channel's newest sample: the windows
        // that draw the recording take it as they take a data packet's.
        if (scans > 0) note_values_packet(ip.channel, time);
    }
    const auto fired_count = uint16_t(n_fired);
    std::memcpy(const_cast<uint8_t*>(ip.payload) + 10, &fired_count, 2);
    if (AcqRecorder* rec = recorder()) {
        uint8_t list[kMaxRuntimeTriggers * kFiringBytes];
        for (int i = 0; i < n_fired; ++i) {
            list[i * kFiringBytes] = fired[i].trigger;
            std::memcpy(&list[i * kFiringBytes + 1], &fired[i].scan, 2);
        }
        rec->add_entry(kCacheScanBlock, ip.channel, time, ip.payload + 8, int(scan_bytes + 4), list,
                       n_fired * kFiringBytes, a.window_open.load() ? kWindowOpenWhenAllowed : 0);
    }
    // A firing inside the block runs no action, but the frame counts it and
    // the live windows mark it, as they do every firing of the recording.
    for (int i = 0; i < n_fired; ++i) trg.mark_fired(fired[i].trigger, time);
    advance_and_evaluate(a.current_time.load());
}

void on_time_sync(const Internal& ip) {
    if (!payload_at_least(ip, 16) || !recording()) return;
    const auto simulated = load<int64_t>(ip.payload);
    if (AcqRecorder* rec = recorder()) {
        rec->add_entry(kCacheTimeSync, ip.channel, simulated, ip.payload + 8, 8, nullptr, 0, 0);
        rec->advance(acq().current_time.load());
    }
}

void on_channel_freed(const Internal& ip) {
    {
        std::lock_guard lock(g_acq_values_lock);
        ChannelTableRow& row = acq().rows[ip.channel];
        channel_reset(row);
        free_row(row);
    }
    channel_list_remove(ip.channel);
}

// A settings command waits for the stable event after every address-active
// list it sends, so the event is set however the list ends: applied, or
// dropped as damaged.
void set_config_stable() {
    if (acq().setup.config_stable) acq().setup.config_stable();
}

void on_address_active(const Internal& ip) {
    if (ip.size % int(sizeof(AddressActiveEntry)) != 0) {
        drop("address-active list of odd size", ip.channel, ip.size);
        set_config_stable();
        return;
    }
    {
        std::lock_guard lock(g_acq_transfer_lock);
        for (int i = 0; i < ip.size / int(sizeof(AddressActiveEntry)); ++i) {
            const auto e = load<AddressActiveEntry>(ip.payload + size_t(i) * sizeof(AddressActiveEntry));
            if (!valid_record(e.record)) {
                drop("address-active entry", ip.channel, i);
                continue;
            }
            e.record->use_counter = int16_t(e.use_counter & 0xFFFF);
        }
    }
    const AcqRuntime& a = acq();
    for (int i = 0; i < a.active_count; ++i) build_transfer_list(a.active[i]);
    set_config_stable();
}

// A section copy begins with the state its start finds: the values the
// replay brings from before the start are recorded at the start.
SdrvTimestamp recorded_time(SdrvTimestamp time) {
    const AcqRuntime& a = acq();
    return a.section_copy.load(std::memory_order_relaxed) && time < a.section_start ? a.section_start : time;
}

// `may_record` is false for a packet decoded outside the consumer thread,
// which hands nothing to the recorder or the triggers.
void on_data_with_time(const Internal& ip, bool may_record = true) {
    if (ip.block_size < SB_PACKET_HEADER_SIZE + int64_t(ip.size) + 8) {
        drop("values packet without its time", ip.channel, ip.size);
        return;
    }
    const auto time = load<int64_t>(ip.payload + ip.size);
    store_and_decode_locked(ip.channel, ip.packet, time, ip.size, !may_record);
    if (!may_record || !recording()) return;
    const SdrvTimestamp at = recorded_time(time);
    if (AcqRecorder* rec = recorder())
        rec->add_entry(kCacheDataWithTime, ip.channel, at, ip.payload, ip.size, nullptr, 0, 1);
    advance_and_evaluate(at);
}

void on_window_start(const Internal& ip) {
    if (!payload_at_least(ip, 16)) return;
    const auto start = load<int64_t>(ip.payload);
    const auto duration = load<int64_t>(ip.payload + 8);
    AcqRuntime& a = acq();
    if (a.section_copy.load()) {
        a.section_start = start;
        a.section_end = start + duration;
        a.section_events.clear();
    }
    if (AcqRecorder* rec = recorder()) {
        rec->advance(start);
        rec->open_main_window(start, duration);
    }
    a.window_open.store(1);
}

void on_trigger_index(const Internal& ip) {
    if (payload_at_least(ip, 1)) triggers().record_event(ip.payload[0]);
}

void on_read_error(const Internal& ip) {
    if (!payload_at_least(ip, 8)) return;
    const auto time = load<int64_t>(ip.payload);
    AcqRuntime& a = acq();
    // Only a running recording drains the cache; an entry made outside one
    // would wait there and land in the next recording.
    if (recording())
        if (AcqRecorder* rec = recorder()) rec->add_event(ip.channel, time, kCacheReadError);
    std::lock_guard lock(g_acq_values_lock);
    channel_reset(a.rows[ip.channel]);
    a.last_read_error_time = time;
}

void on_timer_expired(const Internal& ip) {
    if (!payload_at_least(ip, 8)) return;
    const auto deadline = load<int64_t>(ip.payload);
    AcqRuntime& a = acq();
    {
        std::lock_guard lock(g_acq_values_lock);
        // An expiry that data have overtaken has nothing left to do.
        if (deadline <= a.current_time.load() || deadline <= a.last_table_time || deadline <= a.last_read_error_time)
            return;
        a.current_time.store(deadline);
    }
    if (!recording()) return;
    if (AcqRecorder* rec = recorder())
        rec->add_entry(kCacheTimer, SB_MAIN_PROGRAM_CHANNEL, deadline, nullptr, 0, nullptr, 0, 0);
    advance_and_evaluate(deadline);
}

// Result -1 for an ip_num the consumer does not know, 0 otherwise.
int dispatch_internal_packet(const Internal& ip) {
    switch (ip.ip_num) {
        case IP_TRIGGER_EVENT: on_trigger_event(ip); break;
        case IP_SAME_DATA: on_same_data(ip); break;
        case IP_CHANNEL_RESET: on_channel_reset(ip); break;
        case IP_SCAN_STRUC: on_scan_struc(ip); break;
        case IP_SCAN_BLOCK: on_scan_block(ip); break;
        case IP_TIME_SYNC: on_time_sync(ip); break;
        case IP_CHANNEL_ALLOCATED: channel_list_add(ip.channel); break;
        case IP_CHANNEL_FREED: on_channel_freed(ip); break;
        case IP_ADDRESS_ACTIVE: on_address_active(ip); break;
        case kIpConsumerEnd: break;
        case IP_DATA_WITH_TIME: on_data_with_time(ip); break;
        case IP_WINDOW_START:
        case IP_SECTION_START: on_window_start(ip); break;
        case IP_RENEW_POOL: channel_renew_pool(ip.channel); break;
        case IP_TRIGGER_INDEX: on_trigger_index(ip); break;
        case IP_READ_ERROR: on_read_error(ip); break;
        case IP_TIMER_EXPIRED: on_timer_expired(ip); break;
        default: drop("internal packet of unknown ip_num", ip.ip_num, ip.channel); return -1;
    }
    return 0;
}

// An internal packet dropped before its handler runs; a dropped
// address-active list still ends its command's wait.
void drop_internal(const Internal& ip, const char* what, int detail) {
    drop(what, ip.ip_num, detail);
    if (ip.ip_num == IP_ADDRESS_ACTIVE) set_config_stable();
}

void on_data_packet(void* p, int channel, int64_t block_size, bool may_record) {
    const auto* b = static_cast<const uint8_t*>(p);
    const auto time = load<int64_t>(b + 1);
    const int64_t length = block_size - SB_PACKET_HEADER_SIZE;
    store_and_decode_locked(channel, p, time, length, !may_record);
    if (!may_record || !recording()) return;
    const SdrvTimestamp at = recorded_time(time);
    forward_packet_to_recorder(channel, at, b + SB_PACKET_HEADER_SIZE, length);
    advance_and_evaluate(at);
}

// True for the end packet of this consumer's own shutdown. A replayed
// values packet (replayed_values) is decoded without recording.
bool process_packet(void* p, bool replayed_values = false) {
    const auto* b = static_cast<const uint8_t*>(p);
    const int64_t block_size = packet_size_of(p);
    if (block_size < SB_PACKET_HEADER_SIZE) {
        drop("packet shorter than its header", int(block_size), 0);
        return false;
    }
    if (b[0] != SB_INTERNAL_MARKER) {
        if (b[0] >= kChannelCount) drop("data packet of a channel outside the table", b[0], 0);
        else on_data_packet(p, b[0], block_size, !replayed_values);
        return false;
    }
    Internal ip{p, b[3], b[4], b[1] | (b[2] << 8), b + SB_PACKET_HEADER_SIZE, block_size};
    if (SB_PACKET_HEADER_SIZE + int64_t(ip.size) > block_size) {
        drop_internal(ip, "internal packet longer than its block", ip.size);
        return false;
    }
    if (ip.ip_num == kIpConsumerEnd && ip.size == 8) return load<uint64_t>(ip.payload) == acq().end_token;
    if (ip.channel >= kChannelCount) {
        drop_internal(ip, "internal packet of a channel outside the table", ip.channel);
        return false;
    }
    if (replayed_values)
        on_data_with_time(ip, false);
    else
        dispatch_internal_packet(ip);
    return false;
}

// Data packets and values with their time: what a replay sends per record.
bool values_packet(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    if (packet_size_of(p) < SB_PACKET_HEADER_SIZE) return false;
    return b[0] != SB_INTERNAL_MARKER || b[3] == IP_DATA_WITH_TIME;
}

bool packet_batch(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return packet_size_of(p) >= SB_PACKET_HEADER_SIZE && b[0] == SB_INTERNAL_MARKER && b[3] == kIpPacketBatch;
}

// Each data packet of a batch goes through process_packet in a block of its
// own, as a channel may keep its last packet.
void process_packet_batch(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    const int64_t size = std::min<int64_t>(b[1] | (b[2] << 8), packet_size_of(p) - SB_PACKET_HEADER_SIZE);
    const uint8_t* at = b + SB_PACKET_HEADER_SIZE;
    const uint8_t* const end = at + size;
    while (end - at >= 2) {
        const uint16_t length = load<uint16_t>(at);
        at += 2;
        if (length > end - at || length < SB_PACKET_HEADER_SIZE || at[0] == SB_INTERNAL_MARKER) {
            drop("batch with a packet that is no data packet", length, int(end - at));
            return;
        }
        void* packet = api().xmalloc_intern(length);
        std::memcpy(packet, at, length);
        process_packet(packet);
        api().xfree_intern(&packet);
        at += length;
    }
}

void packet_consumer_thread(const platform::StopFlag& stop) {
    t_consumer_thread = true;
    for (;;) {
        void* p = api().sb_get_next_top();
        if (!p) {
            // Only a torn-down queue answers null; without a stop request
            // the queue may come back.
            if (stop.requested()) return;
            continue;
        }
        bool end;
        {
            std::lock_guard hold(acq().decoder);
            if (packet_batch(p)) {
                process_packet_batch(p);
                end = false;
            } else {
                end = process_packet(p);
            }
            api().xfree_intern(&p);
        }
        // Told once the decoder is free: a replay woken by the emptied queue
        // then decodes at once instead of queueing behind nothing.
        api().sb_packet_processed();
        if (end) return;
    }
}

// Queues the end packet by hand: send_ip_packet would wait without limit
// for a node of a full queue. False when no node came in time; true also
// when the thread ended meanwhile (a torn-down queue ends it through the
// stop request).
bool queue_end_packet(const platform::Thread& thread, uint64_t token, int64_t until) {
    constexpr int kSize = 8;
    SbNode* node;
    while (!(node = api().sb_make_new_intern(nullptr, SB_PACKET_HEADER_SIZE + kSize))) {
        if (!thread.running()) return true;
        if (platform::perf_counter() > until) return false;
        platform::sleep_ms(1);
    }
    auto* b = static_cast<uint8_t*>(node->packet);
    const int64_t header = int32_t((uint32_t(SB_MAIN_PROGRAM_CHANNEL) << 24) | (uint32_t(kIpConsumerEnd) << 16) | kSize);
    b[0] = SB_INTERNAL_MARKER;
    std::memcpy(b + 1, &header, 8);
    std::memcpy(b + SB_PACKET_HEADER_SIZE, &token, kSize);
    api().sb_append(node);
    api().sb_unused(node, SB_HOLD_PRODUCER);
    return true;
}

void reset_state(AcqRuntime& a) {
    for (auto& row : a.rows) row = ChannelTableRow{};
    for (auto& g : a.groups) g = ChannelGroup{};
    std::fill(std::begin(a.packs_bits), std::end(a.packs_bits), false);
    std::fill(std::begin(a.partial), std::end(a.partial), false);
    a.partial_count = 0;
    a.any_partial = false;
    for (auto& list : a.pending_runs) list.clear();
    for (auto& list : a.moved_entries) list.clear();
    std::fill(std::begin(a.names_moved), std::end(a.names_moved), false);
    std::fill(std::begin(a.pending_plan), std::end(a.pending_plan), 0);
    {
        std::lock_guard<std::mutex> hold(a.active_lock);
        a.active_count = 0;
    }
    a.current_channel = -1;
    a.current_time = 0;
    a.last_table_time = 0;
    a.last_read_error_time = 0;
    a.not_recording = 1;
    a.window_open = 0;
    a.section_copy = 0;
    a.time_clamp = 0;
    a.time_clamp_copy = 0;
    a.transfer_all = 0;
    a.dropped = 0;
}

}  // namespace

// ---- life cycle -------------------------------------------------------------

int acq_runtime_start(const AcqSetup& setup) {
    AcqRuntime& a = acq();
    if (!setup.config || !runtime_bound() || a.thread) return -1;
    {
        std::lock_guard lock(g_acq_values_lock);
        reset_state(a);
        a.setup = setup;
        a.end_token = std::random_device{}() | (uint64_t(std::random_device{}()) << 32);
    }
    g_acq_values_lock.set_taken_hook(values_lock_taken);
    triggers().init();
    auto thread = std::make_unique<platform::Thread>();
    if (!thread->start(packet_consumer_thread, platform::ThreadPriority::above_normal)) return -1;
    a.thread = std::move(thread);
    a.decoder_open = true;
    return 0;
}

bool acq_runtime_running() { return acq().thread != nullptr; }

int acq_runtime_shutdown(uint32_t timeout_ms) {
    AcqRuntime& a = acq();
    if (!a.thread) return 1;
    // Nothing is decoded beside the queue any more (a stuck thread may hold
    // the decoder, so this does not wait for it).
    a.decoder_open = false;
    a.thread->request_stop();
    // The thread ends on its end packet, after every packet queued before it.
    const int64_t freq = platform::perf_frequency();
    const int64_t until = platform::perf_counter() + platform::mul_div(timeout_ms, freq, 1000);
    const bool queued = !a.thread->running() || queue_end_packet(*a.thread, a.end_token, until);
    const int64_t left_ms = platform::mul_div(until - platform::perf_counter(), 1000, freq);
    if (!queued || !a.thread->join(uint32_t(std::max<int64_t>(0, left_ms)))) {
        std::fprintf(stderr, "packet consumer: thread did not end within %u ms; its state is kept\n", timeout_ms);
        return -1;
    }
    a.thread.reset();
    triggers().free();
    // A replaying thread that found the decoder open before it closed
    // finishes its packet before the rows go.
    { std::lock_guard hold(a.decoder); }
    std::lock_guard lock(g_acq_values_lock);
    for (auto& row : a.rows) free_row(row);
    for (auto& g : a.groups) {
        runtime_release(g.records);
        g.count = 0;
    }
    return 0;
}

void acq_runtime_reset(int kind) {
    AcqRuntime& a = acq();
    a.not_recording = 0;
    triggers().reset_fired();
    a.window_open = kind != 3;
    if (ProjectConfigRecord* cfg = a.setup.config) {
        std::lock_guard lock(g_acq_values_lock);
        cfg->for_each_used([](int, AddressRecord& r) {
            if (r.driver) address_reset_runtime(&r);
        });
    }
    std::lock_guard lock(g_acq_values_lock);
    a.current_time = 0;
    a.last_table_time = 0;
    a.last_read_error_time = 0;
}

void acq_stop_forwarding() { acq().not_recording = 1; }

void acq_replay_decode_only(const AddressRecord* const* records, int count) {
    DecodeOnly& d = t_decode_only;
    if (d.depth++ > 0) return;
    // What earlier replays left undecoded is decoded before the walk's
    // plans take over (taking the lock does it).
    { std::lock_guard lock(g_acq_values_lock); }
    d.wanted.assign(records, records + std::max(count, 0));
    std::sort(d.wanted.begin(), d.wanted.end());
    for (DecodeOnlyPlan& plan : d.plans) plan.made = false;
}

void acq_replay_decode_all() {
    DecodeOnly& d = t_decode_only;
    if (d.depth == 0 || --d.depth > 0) return;
    std::lock_guard lock(g_acq_values_lock);
    for (int c = 0; c < kChannelCount; ++c) decode_held_whole(c);
}

namespace {

// A walk's hold (acq_replay_hold_begin) on this thread: while `held`, this
// thread owns the decoder and the values lock from one replayed record to
// the next.
struct ReplayHold {
    int depth = 0;
    bool held = false;
    int records = 0;  // decoded since the hold was taken
};
thread_local ReplayHold t_replay_hold;

// Records decoded under one taking of a walk's hold: then it is let go, so
// that a thread waiting for the values lock is held up for a few records at
// most.
constexpr int kReplayHoldRecords = 64;

// Whether a replayed packet may be decoded now on this thread: the decoder
// is free (or this thread's walk holds it), the consumer runs, no recording
// runs (a recording hands every packet to the recorder and the triggers,
// which the consumer thread alone calls) and nothing queued before is still
// waiting or in process. Outside a walk's hold `own` takes the decoder;
// under one the decoder and the values lock stay with the hold, and a
// refusal lets them go, as the packet then goes through the queue.
[[gnu::always_inline]] inline bool may_decode_replayed(std::unique_lock<std::mutex>& own) {
    AcqRuntime& a = acq();
    const SbQueueDrainedFn drained = api().sb_queue_drained;
    ReplayHold& h = t_replay_hold;
    if (h.depth == 0) {
        own = std::unique_lock(a.decoder, std::try_to_lock);
        return own.owns_lock() && a.decoder_open && !recording() && !a.section_copy.load() && drained();
    }
    if (!h.held) {
        if (!a.decoder.try_lock()) return false;
        g_acq_values_lock.lock_unhooked();
        h.held = true;
        h.records = 0;
    }
    if (a.decoder_open && !recording() && !a.section_copy.load() && drained()) return true;
    acq_replay_hold_release();
    return false;
}

// After a record decoded under a walk's hold.
void count_held_record() {
    ReplayHold& h = t_replay_hold;
    if (h.held && ++h.records >= kReplayHoldRecords) acq_replay_hold_release();
}

// The values lock, unless this thread's walk holds it already.
class ValuesLockUnlessHeld {
public:
    ValuesLockUnlessHeld() : take_(!t_replay_hold.held) {
        if (take_) g_acq_values_lock.lock_unhooked();
    }
    ~ValuesLockUnlessHeld() {
        if (take_) g_acq_values_lock.unlock();
    }
    ValuesLockUnlessHeld(const ValuesLockUnlessHeld&) = delete;
    ValuesLockUnlessHeld& operator=(const ValuesLockUnlessHeld&) = delete;

private:
    bool take_;
};

}  // namespace

void acq_replay_hold_begin() { ++t_replay_hold.depth; }

void acq_replay_hold_end() {
    ReplayHold& h = t_replay_hold;
    if (h.depth == 0) return;
    if (--h.depth == 0) acq_replay_hold_release();
}

void acq_replay_hold_release() {
    ReplayHold& h = t_replay_hold;
    if (!h.held) return;
    h.held = false;
    g_acq_values_lock.unlock();
    acq().decoder.unlock();
}

int acq_decode_replayed(void* packet) {
    if (!api().sb_queue_drained || !packet || !values_packet(packet)) return 0;
    std::unique_lock<std::mutex> own;
    if (!may_decode_replayed(own)) return 0;
    process_packet(packet, true);
    count_held_record();
    return 1;
}

int acq_replay_values(int channel, SdrvTimestamp time, const uint8_t* values, int32_t length) {
    AcqRuntime& a = acq();
    if (!api().sb_queue_drained || channel < 0 || channel >= kChannelCount || length < 0 || (length > 0 && !values))
        return 0;
    std::unique_lock<std::mutex> own;
    if (!may_decode_replayed(own)) return 0;
    const int64_t size = SB_PACKET_HEADER_SIZE + int64_t(length);
    const ValuesLockUnlessHeld lock;
    ChannelTableRow& row = a.rows[channel];
    // Refilling a heap block that nothing but the row holds is holding a
    // new packet of the same bytes, without an allocation per record.
    void* block = row.held_packet;
    bool held = false;
    if (block && row.held_size == size) {
        auto* h = reinterpret_cast<XmemBlockHeader*>(static_cast<uint8_t*>(block) - XMEM_HEADER_SIZE);
        held = h->owner == nullptr && std::atomic_ref<int32_t>(h->refcount).load(std::memory_order_acquire) == 1;
    }
    if (!held && !(block = api().xmalloc_intern(int(size)))) return 0;
    const auto kept = int32_t(std::min<int64_t>(row.packet_size, length));
    const bool as_before = held && replay_as_before(channel, kept);
    if (held && !as_before) before_new_held(channel, kept);
    auto* b = static_cast<uint8_t*>(block);
    b[0] = uint8_t(channel);
    std::memcpy(b + 1, &time, 8);
    if (length) std::memcpy(b + SB_PACKET_HEADER_SIZE, values, size_t(length));
    if (as_before) {
        note_values_packet(channel, time);
        follow_ranges(channel, values, kept);
    } else {
        store_and_decode(channel, block, time, length, true, held, values);
    }
    if (!held) api().xfree_intern(&block);  // the row holds its own reference
    count_held_record();
    return 1;
}

void acq_replay_catch_up() {
    if (t_consumer_thread || !acq().any_partial.load(std::memory_order_acquire)) return;
    std::lock_guard lock(g_acq_values_lock);  // taking it catches up
}

void acq_lock_values() { g_acq_values_lock.enter(); }
void acq_unlock_values() { g_acq_values_lock.leave(); }

// Called with the queue drained. Until the copy's range arrives behind the
// state its start finds, no event is taken and no time is moved: a range
// left by an earlier copy would move that state to its own start.
void acq_set_section_copy(int on) {
    AcqRuntime& a = acq();
    a.section_start = a.section_end = INT64_MIN;
    a.section_events.clear();
    a.section_copy = on != 0;
}
void acq_set_time_clamp(int on) { acq().time_clamp = on != 0; }
void acq_set_transfer_all(int on) { acq().transfer_all = on != 0; }

SdrvTimestamp get_current_sample_time() { return acq().current_time.load(std::memory_order_relaxed); }
int get_current_channel() { return acq().current_channel.load(std::memory_order_relaxed); }

int channel_list_add(int channel) {
    AcqRuntime& a = acq();
    if (channel < 0 || channel >= kChannelCount || channel_list_index(channel) >= 0) return 0;
    std::lock_guard<std::mutex> hold(a.active_lock);
    a.active[a.active_count++] = channel;
    return 1;
}

int channel_list_remove(int channel) {
    AcqRuntime& a = acq();
    const int i = channel_list_index(channel);
    if (i < 0) return 0;
    std::lock_guard<std::mutex> hold(a.active_lock);
    a.active[i] = a.active[--a.active_count];
    return 1;
}

std::vector<int> get_active_channels() {
    AcqRuntime& a = acq();
    std::lock_guard<std::mutex> hold(a.active_lock);
    return std::vector<int>(a.active, a.active + a.active_count);
}

int get_max_active_channel() {
    AcqRuntime& a = acq();
    std::lock_guard<std::mutex> hold(a.active_lock);
    int highest = 0;
    for (int i = 0; i < a.active_count; ++i) highest = std::max(highest, int(a.active[i]));
    return highest;
}

// ---- values for the GUI -----------------------------------------------------

namespace {

// The scaling of one record at sample time `now`. Caller holds the values
// lock, so that a batch takes it once and not once per record.
[[gnu::always_inline]] inline void scale_record_locked(AddressRecord* r, int64_t now) {
    catch_up_record(r);
    if (r->data_type == kAcqUnbound || !r->counter_ref) {
        r->new_value = 0;
        return;
    }
    // Without a new packet the flag stays: readers take it as "holds a value".
    if (*r->counter_ref == r->last_count) return;
    r->last_count = *r->counter_ref;
    r->value_time = now;
    r->scaled_raw = int32_t(r->current_raw);
    r->new_value = 1;
    r->scaled_value = double(r->offset) + r->factor * acq_raw_as_double(r->data_type, r->current_raw);
}

}  // namespace

void address_update_scaled_value(AddressRecord* r) {
    if (!r) return;
    std::lock_guard lock(g_acq_values_lock);
    scale_record_locked(r, acq().current_time.load());
}

int set_channel_group(int group, int count, AddressRecord** records) {
    if (group < 0 || group >= kChannelGroupCount || count < 0 || (count > 0 && !records)) return -1;
    AcqRuntime& a = acq();
    std::lock_guard lock(g_acq_values_lock);
    ChannelGroup& g = a.groups[group];
    runtime_release(g.records);
    g.count = 0;
    if (count == 0) return 0;
    g.records = static_cast<AddressRecord**>(api().xlink_intern(records));
    g.count = count;
    for (int i = 0; i < count; ++i) {
        AddressRecord* r = records[i];
        if (!valid_record(r)) continue;
        ChannelTableRow& row = a.rows[r->channel < kChannelCount ? r->channel : 0];
        const int t = r->table_index;
        if (t < 0 || t >= row.bound_count || row.address_table[t].record != r) {
            unbind_record(*r);
            continue;
        }
        bind_record(*r, row, r->channel, t, row.address_table[t].bit_offset);
    }
    return 0;
}

int channel_group_update_values(int group) {
    if (group < 0 || group >= kChannelGroupCount) return group;
    const ValuesLockUnlessHeld lock;
    AcqRuntime& a = acq();
    const ChannelGroup& g = a.groups[group];
    // The current time only changes under the values lock, held here.
    const int64_t now = a.current_time.load();
    for (int i = 0; i < g.count; ++i)
        if (valid_record(g.records[i])) scale_record_locked(g.records[i], now);
    return group;
}

int channel_group_update_entries(int group, const int* entries, int count) {
    if (group < 0 || group >= kChannelGroupCount) return group;
    const ValuesLockUnlessHeld lock;
    AcqRuntime& a = acq();
    const ChannelGroup& g = a.groups[group];
    const int64_t now = a.current_time.load();
    for (int k = 0; k < count; ++k) {
        const int i = entries[k];
        if (i >= 0 && i < g.count && valid_record(g.records[i])) scale_record_locked(g.records[i], now);
    }
    return group;
}

const ChannelTableRow* acq_channel_row(int channel) {
    return channel >= 0 && channel < kChannelCount ? &acq().rows[channel] : nullptr;
}

const ChannelGroup* acq_channel_group(int group) {
    return group >= 0 && group < kChannelGroupCount ? &acq().groups[group] : nullptr;
}

int64_t acq_dropped_count() { return acq().dropped.load(); }

}  // namespace korvex::core
