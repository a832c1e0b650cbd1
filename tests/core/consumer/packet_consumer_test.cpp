#include "core/consumer/packet_consumer.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

#include "consumer_test_support.h"
#include "platform/clock.h"
#include "platform/sync.h"

using namespace korvex::core;

namespace {

constexpr int kS7TypeId = 592;
constexpr int kPackingTypeId = 0x900;

struct Entry {
    int type;
    int channel;
    int64_t time;
    std::vector<uint8_t> payload;
    int window_count;
};

// Collects what the consumer hands to the recording cache. Runs on the
// consumer thread; the test reads it after the queue has drained.
class FakeRecorder : public AcqRecorder {
public:
    std::vector<Entry> entries;
    std::vector<int64_t> advances;
    std::vector<std::pair<int64_t, int64_t>> windows;
    int tables = 0;
    std::vector<int64_t> table_times;

    void add_entry(int type, int channel, SdrvTimestamp time, const uint8_t* a, int la, const uint8_t* b, int lb,
                   int window_count) override {
        Entry e{type, channel, time, std::vector<uint8_t>(a, a + la), window_count};
        if (lb) e.payload.insert(e.payload.end(), b, b + lb);
        entries.push_back(std::move(e));
    }
    void add_address_table(int, int32_t, SdrvTimestamp time, const AddressTableEntry*, int) override {
        ++tables;
        table_times.push_back(time);
    }
    void add_event(int channel, SdrvTimestamp time, int type) override {
        entries.push_back(Entry{type, channel, time, {}, 0});
    }
    void advance(SdrvTimestamp now) override { advances.push_back(now); }
    void open_main_window(SdrvTimestamp start, SdrvTimestamp duration) override { windows.emplace_back(start, duration); }

    std::vector<Entry> of_type(int type) const {
        std::vector<Entry> out;
        for (const auto& e : entries)
            if (e.type == type) out.push_back(e);
        return out;
    }
};

class FakeTriggers : public AcqTriggers {
public:
    std::vector<std::string> calls;
    std::vector<uint32_t> values_seen;  // current raw of `watched` at each evaluation
    const AddressRecord* watched = nullptr;
    std::vector<AcqBlockFiring> block_fired;

    void evaluate_all() override {
        calls.push_back("evaluate");
        if (watched) values_seen.push_back(watched->current_raw);
    }
    void record_event(int index) override { calls.push_back("record" + std::to_string(index)); }
    void mark_fired(int index, SdrvTimestamp time) override {
        calls.push_back("fired" + std::to_string(index) + "@" + std::to_string(time));
    }
    void set_block_mode(int on) override { calls.push_back("block" + std::to_string(on)); }
    void set_block_scan(int scan) override { calls.push_back("scan" + std::to_string(scan)); }
    void set_availability_mask(int on) override { calls.push_back("mask" + std::to_string(on)); }
    int take_block_fired(AcqBlockFiring* out, int capacity) override {
        int n = 0;
        for (const auto& f : block_fired)
            if (n < capacity) out[n++] = f;
        return n;
    }
};

// A driver slot the runtime knows as a channel's owner; the consumer reads
// its type id and calls nothing but its mem_pool_freed.
struct FakeDriver {
    SoftDriverSlot slot{};
    int channel = -1;
    bool registered = false;

    FakeDriver(int type_id, int ch) : channel(ch) {
        slot.type_id = type_id;
        registered = g_quellix_api.softdrv_use_ch_num(&slot, ch) == 1;
    }
    ~FakeDriver() {
        if (registered) g_quellix_api.softdriver_free_ch_num(channel);
    }
};

using Layout = std::vector<std::pair<AddressRecord*, int32_t>>;  // record, bit offset

void send_scan_struc(int channel, int32_t scan_size, int64_t time, const Layout& layout) {
    std::vector<uint8_t> payload(SCAN_STRUC_PAYLOAD_HEAD + layout.size() * sizeof(ScanStrucEntry));
    std::memcpy(&payload[0], &scan_size, 4);
    std::memcpy(&payload[4], &time, 8);
    for (size_t i = 0; i < layout.size(); ++i) {
        ScanStrucEntry e{layout[i].first, layout[i].second, 0};
        std::memcpy(&payload[SCAN_STRUC_PAYLOAD_HEAD + i * sizeof e], &e, sizeof e);
    }
    g_quellix_api.send_ip_packet(IP_SCAN_STRUC, channel, unsigned(payload.size()), payload.data());
}

// Fills a queue node's packet as a driver does and queues it.
void append_data(SbNode* node, int channel, int64_t time, const uint8_t* data, size_t n) {
    auto* p = static_cast<uint8_t*>(node->packet);
    p[0] = uint8_t(channel);
    std::memcpy(p + 1, &time, 8);
    if (n) std::memcpy(p + SB_PACKET_HEADER_SIZE, data, n);  // an empty packet may have no data pointer
    g_quellix_api.sb_append(node);
    g_quellix_api.sb_unused(node, SB_HOLD_PRODUCER);
}

void send_data(int channel, int64_t time, const std::vector<uint8_t>& data) {
    SbNode* node = g_quellix_api.sb_make_new_intern(nullptr, int(SB_PACKET_HEADER_SIZE + data.size()));
    ASSERT_NE(node, nullptr);
    append_data(node, channel, time, data.data(), data.size());
}

template <class... T>
void send_ip(int ip_num, int channel, const T&... fields) {
    std::vector<uint8_t> payload;
    (payload.insert(payload.end(), reinterpret_cast<const uint8_t*>(&fields),
                    reinterpret_cast<const uint8_t*>(&fields) + sizeof fields),
     ...);
    g_quellix_api.send_ip_packet(ip_num, channel, unsigned(payload.size()), payload.data());
}

// An internal packet whose header names a payload that its block lacks.
void send_header_only(int ip_num, int channel, int named_size) {
    SbNode* node = g_quellix_api.sb_make_new_intern(nullptr, SB_PACKET_HEADER_SIZE);
    ASSERT_NE(node, nullptr);
    auto* p = static_cast<uint8_t*>(node->packet);
    const int64_t header = int32_t((uint32_t(channel) << 24) | (uint32_t(ip_num) << 16) | uint32_t(named_size));
    p[0] = SB_INTERNAL_MARKER;
    std::memcpy(p + 1, &header, 8);
    g_quellix_api.sb_append(node);
    g_quellix_api.sb_unused(node, SB_HOLD_PRODUCER);
}

// IP_DATA_WITH_TIME carries its time behind the payload the header counts,
// so it is built as the replay builds it, not through send_ip_packet.
void send_values_with_time(int channel, const std::vector<uint8_t>& data, int64_t time) {
    SbNode* node = g_quellix_api.sb_make_new_intern(nullptr, int(SB_PACKET_HEADER_SIZE + data.size() + 8));
    ASSERT_NE(node, nullptr);
    auto* p = static_cast<uint8_t*>(node->packet);
    const int64_t header = int32_t((uint32_t(channel) << 24) | (IP_DATA_WITH_TIME << 16) | uint32_t(data.size()));
    p[0] = SB_INTERNAL_MARKER;
    std::memcpy(p + 1, &header, 8);
    std::memcpy(p + SB_PACKET_HEADER_SIZE, data.data(), data.size());
    std::memcpy(p + SB_PACKET_HEADER_SIZE + data.size(), &time, 8);
    g_quellix_api.sb_append(node);
    g_quellix_api.sb_unused(node, SB_HOLD_PRODUCER);
}

// A data packet as it lies in a queue node, header and data.
std::vector<uint8_t> data_packet_image(int channel, int64_t time, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> image(SB_PACKET_HEADER_SIZE + data.size());
    image[0] = uint8_t(channel);
    std::memcpy(&image[1], &time, 8);
    std::copy(data.begin(), data.end(), image.begin() + SB_PACKET_HEADER_SIZE);
    return image;
}

// Appends an image to a batch's payload behind its length.
void add_to_batch(std::vector<uint8_t>& payload, const std::vector<uint8_t>& image, uint16_t length) {
    payload.push_back(uint8_t(length));
    payload.push_back(uint8_t(length >> 8));
    payload.insert(payload.end(), image.begin(), image.end());
}

void send_batch(const std::vector<uint8_t>& payload) {
    g_quellix_api.send_ip_packet(kIpPacketBatch, SB_MAIN_PROGRAM_CHANNEL, unsigned(payload.size()), payload.data());
}

void drain() { g_quellix_api.sb_wait_until_empty(); }

// Records of every decoded type in a 26-byte scan: fixed and running
// ranges, bits, and values beyond a 24-byte packet.
struct TwinSlot {
    uint16_t type;
    int32_t bit_offset;
    bool fixed;
};
constexpr TwinSlot kTwinSlots[] = {
    {kAddrTypeByte, 0, false},
    {kAddrTypeByte | kAddrTypeSigned, 8, false},
    {kAddrTypeWord, 16, false},
    {kAddrTypeWord | kAddrTypeSigned, 32, false},
    {kAddrTypeDword, 48, false},
    {kAddrTypeDword | kAddrTypeSigned, 80, false},
    {kAddrTypeFloat, 112, false},
    {kAddrTypeByte, 144, true},
    {kAddrTypeBit, 155, false},
    {kAddrTypeWord, 160, false},
    {kAddrTypeDword, 176, false},  // beyond the short packets
    {kAddrTypeFloat, 176, false},  // the same bytes as a float
    {kAddrTypeBit | kAddrTypeSigned, 15, false},
};
constexpr int kTwinScan = 26, kTwinShort = 24;

class ConsumerTest : public RuntimeQueueTest {
protected:
    std::unique_ptr<ProjectConfigRecord> cfg = std::make_unique<ProjectConfigRecord>();
    FakeRecorder recorder;
    FakeTriggers trg;
    int stable_calls = 0;

    void SetUp() override {
        RuntimeQueueTest::SetUp();
        cfg->signal_count = 0;
    }
    AcqSetup setup(AcqRecorder* rec = nullptr) {
        AcqSetup s;
        s.config = cfg.get();
        s.recorder = rec ? rec : &recorder;
        s.triggers = &trg;
        s.config_stable = [this] { ++stable_calls; };
        return s;
    }
    void start(AcqRecorder* rec = nullptr) { ASSERT_EQ(acq_runtime_start(setup(rec)), 0); }
    void TearDown() override {
        EXPECT_GE(acq_runtime_shutdown(), 0);
        RuntimeQueueTest::TearDown();
    }

    // A used record of the live configuration.
    AddressRecord* add(int index, uint16_t type, int16_t use_counter = 1) {
        AddressRecord& r = cfg->address_records[size_t(index)];
        r.type = type;
        r.reference_count = 1;
        r.use_counter = use_counter;
        r.factor = 1.0;
        r.table_index = -1;
        ++cfg->signal_count;
        address_reset_runtime(&r);
        return &r;
    }

    // A record of each kTwinSlots entry for the channel under test and its
    // twin for a channel whose packets the consumer thread decodes whole.
    struct Twins {
        std::vector<AddressRecord*> tested, whole;
        Layout tested_layout, whole_layout;
    };
    Twins add_twins() {
        Twins t;
        for (size_t i = 0; i < std::size(kTwinSlots); ++i) {
            for (int twin = 0; twin < 2; ++twin) {
                AddressRecord* r = add(int(i) + 20 * twin, kTwinSlots[i].type);
                if (kTwinSlots[i].fixed) r->option_word = kAddrOptionFixedRange;
                (twin ? t.whole : t.tested).push_back(r);
                (twin ? t.whole_layout : t.tested_layout).push_back({r, kTwinSlots[i].bit_offset});
            }
        }
        return t;
    }
};

// S7 addresses «EB 0», «E 0.3», «MW 10»: the bit has no scan-list entry; it
// is carried in byte 0 and decoded from it. Drivers that pack bits record
// every eighth bit address as a byte entry of its own.
TEST_F(ConsumerTest, BitsAreDecodedFromTheByteThatCarriesThem) {
    struct Case {
        int type_id;
        std::vector<uint8_t> record;  // expected recorder record of the second scan
    };
    const Case cases[] = {
        {kS7TypeId, {0xF7, 0x34, 0x12}},         // byte, word; the bit travels in the byte
        {kPackingTypeId, {0xF7, 0xF7, 0x34, 0x12}},  // byte, the bit's byte entry, word
    };
    start();
    AddressRecord* eb0 = add(0, kAddrTypeByte);
    AddressRecord* e03 = add(1, kAddrTypeBit);
    AddressRecord* mw10 = add(2, kAddrTypeWord);
    int channel = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type_id);
        recorder.entries.clear();
        FakeDriver drv(c.type_id, ++channel);
        ASSERT_TRUE(drv.registered);
        acq_runtime_reset(1);
        send_scan_struc(channel, 3, 100, {{eb0, 0}, {e03, 3}, {mw10, 8}});
        send_data(channel, 110, {0x08, 0x34, 0x12});
        drain();
        EXPECT_EQ(e03->current_raw, 1u);
        EXPECT_EQ(eb0->current_raw, 0x08u);
        EXPECT_EQ(mw10->current_raw, 0x1234u);
        EXPECT_EQ(e03->byte_offset, 0);
        EXPECT_EQ(e03->bit_mask, 0x08);

        send_data(channel, 120, {0xF7, 0x34, 0x12});
        drain();
        EXPECT_EQ(e03->current_raw, 0u);
        EXPECT_EQ(e03->running_minimum, 0u);  // a bit keeps its fixed range
        EXPECT_EQ(e03->running_maximum, 1u);
        const auto data = recorder.of_type(kCacheData);
        ASSERT_EQ(data.size(), 2u);
        EXPECT_EQ(data[1].payload, c.record);
        EXPECT_EQ(data[1].channel, channel);
        EXPECT_EQ(data[1].time, 120);
        EXPECT_EQ(acq_channel_row(channel)->record_size, int(c.record.size()));
    }

    // Only the bit of an S7 driver bound: nothing of it is recorded.
    FakeDriver s7(kS7TypeId, 50);
    recorder.entries.clear();
    send_scan_struc(50, 1, 200, {{e03, 5}});
    send_data(50, 210, {0x20});
    drain();
    EXPECT_EQ(e03->current_raw, 1u);
    EXPECT_EQ(acq_channel_row(50)->record_size, 0);
    EXPECT_TRUE(recorder.of_type(kCacheData).empty());

    // A driver that packs the bits of one address class only: a channel
    // whose first address is of another class keeps the bit byte's room in
    // the record, and it stays zero.
    FakeDriver mixed(0xC00, 51);
    AddressRecord* plain = add(3, kAddrTypeByte);
    AddressRecord* packing_bit = add(4, kAddrTypeBit | 0x300);
    send_scan_struc(51, 2, 300, {{plain, 0}, {packing_bit, 11}});
    send_data(51, 310, {0x5A, 0x08});
    drain();
    EXPECT_EQ(packing_bit->current_raw, 1u);
    ASSERT_EQ(recorder.of_type(kCacheData).size(), 1u);
    EXPECT_EQ(recorder.of_type(kCacheData)[0].payload, (std::vector<uint8_t>{0x5A, 0x00}));
    EXPECT_EQ(acq_dropped_count(), 0);
}

// What a whole decode of one table entry leaves in its record, worked out
// the plain way from the entry's bit offset: the value's bytes, or the bit
// shifted out of its byte; a running range that follows every value unless
// the range is fixed. A value that does not fit the data leaves all as it is.
struct DecodeModel {
    uint32_t raw, minimum, maximum;
};

void decode_model_entry(const AddressRecord& r, int32_t bit_offset, const std::vector<uint8_t>& data,
                        DecodeModel& m) {
    const int type = r.type & 0xFF;
    const size_t at = size_t(bit_offset / 8);
    const bool bit = type == 2 || type == 3;
    const size_t width = bit || type == 4 || type == 5 ? 1 : type == 8 || type == 9 ? 2 : 4;
    if (at + width > data.size()) return;
    if (bit) {
        m.raw = (data[at] >> (bit_offset % 8)) & 1u;
        return;
    }
    uint32_t v = 0;
    for (size_t k = 0; k < width; ++k) v |= uint32_t(data[at + k]) << (8 * k);
    if (type == 5) v = uint32_t(int32_t(int8_t(v)));
    if (type == 9) v = uint32_t(int32_t(int16_t(v)));
    m.raw = v;
    if (r.option_word & kAddrOptionFixedRange) return;
    if (type == 5 || type == 9 || type == 17) {
        m.minimum = int32_t(v) < int32_t(m.minimum) ? v : m.minimum;
        m.maximum = int32_t(v) > int32_t(m.maximum) ? v : m.maximum;
    } else if (type == 32) {
        float f, lo, hi;
        std::memcpy(&f, &v, 4);
        std::memcpy(&lo, &m.minimum, 4);
        std::memcpy(&hi, &m.maximum, 4);
        if (f < lo) m.minimum = v;
        if (f > hi) m.maximum = v;
    } else {
        m.minimum = std::min(v, m.minimum);
        m.maximum = std::max(v, m.maximum);
    }
}

// Bit addresses of every position of their bytes (a byte split into its
// bits, signed and unsigned, and a byte of bits alone) mixed with values of
// every width, a fixed range and a record bound twice: after every packet,
// full or cut short, each record holds what the plain decode of every
// entry in table order gives, and again after the table changes (bits
// moved to other bytes and positions, records dropped, a range fixed).
TEST_F(ConsumerTest, EveryRecordHoldsWhatThePlainDecodeOfItsEntriesGives) {
    start();
    constexpr int kChannel = 44;
    FakeDriver drv(kS7TypeId, kChannel);
    ASSERT_TRUE(drv.registered);
    std::vector<AddressRecord*> records;
    auto rec = [&](uint16_t type) {
        records.push_back(add(int(records.size()), type));
        return records.back();
    };
    Layout first;
    first.push_back({rec(kAddrTypeByte), 0});
    for (int b = 0; b < 8; ++b) first.push_back({rec(kAddrTypeBit), b});
    first.push_back({rec(kAddrTypeByte | kAddrTypeSigned), 8});
    for (int b = 0; b < 8; ++b) first.push_back({rec(b % 2 ? kAddrTypeBit | kAddrTypeSigned : kAddrTypeBit), 8 + b});
    for (int b = 7; b >= 0; --b) first.push_back({rec(kAddrTypeBit), 16 + b});
    AddressRecord* word = rec(kAddrTypeWord);
    first.push_back({word, 24});
    first.push_back({rec(kAddrTypeWord | kAddrTypeSigned), 40});
    first.push_back({rec(kAddrTypeDword), 56});
    first.push_back({rec(kAddrTypeDword | kAddrTypeSigned), 88});
    AddressRecord* real = rec(kAddrTypeFloat);
    first.push_back({real, 120});
    AddressRecord* fixed = rec(kAddrTypeByte);
    fixed->option_word = kAddrOptionFixedRange;
    first.push_back({fixed, 152});
    first.push_back({word, 64});  // the same record twice
    constexpr int32_t kScanSize = 20;

    // Later: bits one byte on and turned about, the split byte and the
    // signed word dropped, the float's range fixed while it is bound.
    Layout second;
    std::vector<AddressRecord*> dropped;
    for (size_t i = 0; i < first.size(); ++i) {
        AddressRecord* r = first[i].first;
        const int32_t at = first[i].second;
        if (i == 0 || (r->type & 0xFF) == 9) {
            dropped.push_back(r);
            continue;
        }
        second.push_back({r, r->type & kAddrTypeBit ? (at / 8 + 1) * 8 + 7 - at % 8 : at});
    }

    std::mt19937 random(87);
    std::vector<DecodeModel> model(records.size());
    auto index_of = [&](const AddressRecord* r) {
        return size_t(std::find(records.begin(), records.end(), r) - records.begin());
    };
    int64_t time = 100;
    auto run = [&](const Layout& layout, bool install) {
        if (install) send_scan_struc(kChannel, kScanSize, time++, layout);
        drain();
        for (size_t i = 0; i < records.size(); ++i)
            model[i] = {records[i]->current_raw, records[i]->running_minimum, records[i]->running_maximum};
        for (size_t length : {size_t(kScanSize), size_t(kScanSize), size_t(9), size_t(kScanSize), size_t(2),
                              size_t(0), size_t(kScanSize)}) {
            SCOPED_TRACE(length);
            std::vector<uint8_t> data(length);
            for (uint8_t& b : data) b = uint8_t(random());
            send_data(kChannel, time++, data);
            drain();
            // A record holds one place in the data, the one its last entry
            // gives; an entry of a record bound twice reads from there too.
            for (const auto& [r, at] : layout) {
                const auto last =
                    std::find_if(layout.rbegin(), layout.rend(), [r = r](const auto& e) { return e.first == r; });
                decode_model_entry(*r, last->second, data, model[index_of(r)]);
            }
            for (size_t i = 0; i < records.size(); ++i) {
                SCOPED_TRACE(i);
                ASSERT_EQ(records[i]->current_raw, model[i].raw);
                ASSERT_EQ(records[i]->running_minimum, model[i].minimum);
                ASSERT_EQ(records[i]->running_maximum, model[i].maximum);
            }
        }
    };
    run(first, true);
    {
        SCOPED_TRACE("after the table changed");
        run(second, true);
    }
    {
        SCOPED_TRACE("after a bound range was fixed");
        acq_lock_values();
        real->option_word = kAddrOptionFixedRange;
        acq_unlock_values();
        run(second, false);
    }
    for (const AddressRecord* r : dropped) EXPECT_EQ(r->data_type, kAcqUnbound);
    EXPECT_EQ(acq_dropped_count(), 0);
}

TEST_F(ConsumerTest, ValuesFollowTheirTypeAndTheRunningRange) {
    start();
    AddressRecord* sb = add(0, kAddrTypeByte | kAddrTypeSigned);
    AddressRecord* sw = add(1, kAddrTypeWord | kAddrTypeSigned);
    AddressRecord* ud = add(2, kAddrTypeDword);
    AddressRecord* fl = add(3, kAddrTypeFloat);
    AddressRecord* fixed = add(4, kAddrTypeByte);
    fixed->option_word = kAddrOptionFixedRange;
    const uint32_t fixed_min = fixed->running_minimum, fixed_max = fixed->running_maximum;
    sb->factor = 0.5;
    sb->offset = 10.0f;

    // A packet before the channel's table is counted and held, decodes nothing.
    send_data(33, 5, std::vector<uint8_t>(12, 0xFF));
    drain();
    EXPECT_EQ(acq_channel_row(33)->packet_counter, 1);
    EXPECT_NE(acq_channel_row(33)->held_packet, nullptr);
    EXPECT_EQ(sb->data_type, kAcqUnbound);

    send_scan_struc(33, 12, 10, {{sb, 0}, {sw, 8}, {ud, 24}, {fl, 56}, {fixed, 88}});
    auto scan = [](int8_t b, int16_t w, uint32_t d, float f, uint8_t fx) {
        std::vector<uint8_t> v(12);
        v[0] = uint8_t(b);
        std::memcpy(&v[1], &w, 2);
        std::memcpy(&v[3], &d, 4);
        std::memcpy(&v[7], &f, 4);
        v[11] = fx;
        return v;
    };
    send_data(33, 20, scan(-5, -300, 0xFFFFFFF0u, -1.5f, 7));
    send_data(33, 30, scan(9, 200, 3, 2.25f, 9));
    drain();
    EXPECT_EQ(int32_t(sb->current_raw), 9);
    EXPECT_EQ(int32_t(sb->running_minimum), -5);
    EXPECT_EQ(int32_t(sb->running_maximum), 9);
    EXPECT_EQ(int32_t(sw->running_minimum), -300);
    EXPECT_EQ(ud->running_minimum, 3u);
    EXPECT_EQ(ud->running_maximum, 0xFFFFFFF0u);
    float lo, hi;
    std::memcpy(&lo, &fl->running_minimum, 4);
    std::memcpy(&hi, &fl->running_maximum, 4);
    EXPECT_EQ(lo, -1.5f);
    EXPECT_EQ(hi, 2.25f);
    EXPECT_EQ(fixed->current_raw, 9u);
    EXPECT_EQ(fixed->running_minimum, fixed_min);
    EXPECT_EQ(fixed->running_maximum, fixed_max);

    // Scaling: only a new packet sets the new-value flag (a reader that
    // cleared it sees it set again only after the next packet).
    address_update_scaled_value(sb);
    EXPECT_EQ(sb->new_value, 1);
    EXPECT_DOUBLE_EQ(sb->scaled_value, 10.0 + 0.5 * 9);
    EXPECT_EQ(sb->value_time, 30);
    sb->new_value = 0;
    address_update_scaled_value(sb);
    EXPECT_EQ(sb->new_value, 0);
    send_data(33, 35, scan(1, 200, 3, 2.25f, 9));
    drain();
    address_update_scaled_value(sb);
    EXPECT_EQ(sb->new_value, 1);
    EXPECT_DOUBLE_EQ(sb->scaled_value, 10.5);
    EXPECT_EQ(sb->value_time, 35);
    address_update_scaled_value(sw);
    EXPECT_DOUBLE_EQ(sw->scaled_value, 200.0);

    // A new table without sw leaves it unbound.
    send_scan_struc(33, 12, 40, {{sb, 0}, {ud, 24}});
    drain();
    EXPECT_EQ(sw->data_type, kAcqUnbound);
    EXPECT_EQ(sw->table_index, -1);
    EXPECT_EQ(ud->table_index, 1);
    address_update_scaled_value(sw);
    EXPECT_EQ(sw->new_value, 0);
}

TEST_F(ConsumerTest, ChannelGroupsBindTheirAddresses) {
    start();
    AddressRecord* a = add(0, kAddrTypeByte);
    AddressRecord* b = add(1, kAddrTypeByte);
    send_scan_struc(34, 2, 10, {{a, 8}});
    send_data(34, 20, {1, 42});
    drain();
    auto* list = static_cast<AddressRecord**>(g_quellix_api.xmalloc_intern(2 * sizeof(AddressRecord*)));
    list[0] = a;
    list[1] = b;
    for (int bad : {-1, kChannelGroupCount}) EXPECT_EQ(set_channel_group(bad, 2, list), -1);
    for (int g = 0; g < kChannelGroupCount; ++g) EXPECT_EQ(acq_channel_group(g)->count, 0);
    ASSERT_EQ(set_channel_group(kSearchScratchGroup, 2, list), 0);
    void* mine = list;
    g_quellix_api.xfree_intern(&mine);  // the group keeps its own reference
    EXPECT_EQ(channel_group_update_values(kSearchScratchGroup), kSearchScratchGroup);
    EXPECT_EQ(a->new_value, 1);
    EXPECT_DOUBLE_EQ(a->scaled_value, 42.0);
    EXPECT_EQ(b->data_type, kAcqUnbound);
    EXPECT_EQ(b->new_value, 0);
    EXPECT_EQ(acq_channel_group(kSearchScratchGroup)->records[0], a);
}

TEST_F(ConsumerTest, InternalPacketsOfDriversAndMainProgram) {
    start();
    AddressRecord* a = add(0, kAddrTypeByte, 0);
    AddressRecord* w = add(1, kAddrTypeWord, 0);
    trg.watched = a;
    send_ip(IP_CHANNEL_ALLOCATED, 35);
    send_ip(IP_CHANNEL_ALLOCATED, 36);
    send_scan_struc(35, 3, 10, {{a, 0}, {w, 8}});
    drain();
    EXPECT_EQ(acq_channel_row(35)->record_size, 0);  // nothing in use yet
    acq_runtime_reset(1);
    send_scan_struc(35, 3, 10, {{a, 0}, {w, 8}});

    // The configuration commit switches both on: the transfer list follows.
    AddressActiveEntry active[2] = {{a, 0x10001, 0}, {w, 1, 0}};
    g_quellix_api.send_ip_packet(IP_ADDRESS_ACTIVE, SB_MAIN_PROGRAM_CHANNEL, sizeof active, active);
    send_data(35, 100, {7, 1, 2});
    send_ip(IP_SAME_DATA, 35, int64_t(110));
    send_ip(IP_TIMER_EXPIRED, SB_MAIN_PROGRAM_CHANNEL, int64_t(105));  // overtaken by data: dropped
    send_ip(IP_TIMER_EXPIRED, SB_MAIN_PROGRAM_CHANNEL, int64_t(150));
    send_ip(IP_TRIGGER_EVENT, SB_MAIN_PROGRAM_CHANNEL, int64_t(155), int32_t(3));
    send_ip(IP_TIME_SYNC, 35, int64_t(160), int64_t(99999));
    send_ip(IP_READ_ERROR, 35, int64_t(170));
    send_ip(IP_TIMER_EXPIRED, SB_MAIN_PROGRAM_CHANNEL, int64_t(165));  // before the read error: dropped
    send_ip(IP_WINDOW_START, SB_MAIN_PROGRAM_CHANNEL, int64_t(180), int64_t(500));
    send_ip(IP_TRIGGER_INDEX, 35, uint8_t(4));
    send_values_with_time(35, {9, 3, 4}, 190);
    drain();

    EXPECT_EQ(a->use_counter, 1);  // low 16 bits
    EXPECT_EQ(stable_calls, 1);
    EXPECT_EQ(acq_channel_row(35)->record_size, 3);
    EXPECT_EQ(recorder.tables, 1);
    struct Want {
        int type;
        int channel;
        int64_t time;
        std::vector<uint8_t> payload;
    };
    const Want want[] = {
        {kCacheData, 35, 100, {7, 1, 2}},
        {kCacheTimeMark, 35, 110, {}},
        {kCacheTimer, SB_MAIN_PROGRAM_CHANNEL, 150, {}},
        {kCacheTimeSync, 35, 160, {0x9F, 0x86, 0x01, 0, 0, 0, 0, 0}},
        {kCacheReadError, 35, 170, {}},
        {kCacheDataWithTime, 35, 190, {9, 3, 4}},
    };
    ASSERT_EQ(recorder.entries.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recorder.entries[i].type, want[i].type);
        EXPECT_EQ(recorder.entries[i].channel, want[i].channel);
        EXPECT_EQ(recorder.entries[i].time, want[i].time);
        EXPECT_EQ(recorder.entries[i].payload, want[i].payload);
    }
    EXPECT_EQ(recorder.windows, (std::vector<std::pair<int64_t, int64_t>>{{180, 500}}));
    EXPECT_EQ(a->current_raw, 9u);
    EXPECT_EQ(w->current_raw, 0x0403u);
    EXPECT_EQ(get_current_sample_time(), 190);
    EXPECT_EQ(get_current_channel(), 35);
    EXPECT_EQ(trg.values_seen, (std::vector<uint32_t>{7, 7, 7, 9}));
    EXPECT_EQ(trg.calls, (std::vector<std::string>{"evaluate", "evaluate", "evaluate", "fired3@155", "record4",
                                                   "evaluate"}));
    EXPECT_EQ(acq_channel_row(35)->packet_counter, 3);  // data, same data, values with time

    EXPECT_EQ(get_active_channels(), (std::vector<int>{35, 36}));
    EXPECT_EQ(get_max_active_channel(), 36);
    send_ip(IP_CHANNEL_FREED, 35);
    drain();
    EXPECT_EQ(get_active_channels(), (std::vector<int>{36}));
    EXPECT_EQ(acq_channel_row(35)->bound_count, 0);
    EXPECT_EQ(acq_channel_row(35)->held_packet, nullptr);
    EXPECT_EQ(acq_dropped_count(), 0);
}

// The copy of a marked section replays stored data with three mode flags.
TEST_F(ConsumerTest, SectionCopyFlagsClampTimesAndTransferEverything) {
    start();
    AddressRecord* unused = add(0, kAddrTypeByte, 0);
    acq_runtime_reset(1);
    acq_set_section_copy(1);
    acq_set_time_clamp(1);
    acq_set_transfer_all(1);
    // The section comes first, as the copy sends it before the replay.
    send_ip(IP_SECTION_START, SB_MAIN_PROGRAM_CHANNEL, int64_t(400), int64_t(200));
    send_ip(IP_TRIGGER_EVENT, SB_MAIN_PROGRAM_CHANNEL, int64_t(300), int32_t(2));  // before the section
    send_ip(IP_TRIGGER_EVENT, SB_MAIN_PROGRAM_CHANNEL, int64_t(500), int32_t(3));
    send_ip(IP_TRIGGER_EVENT, SB_MAIN_PROGRAM_CHANNEL, int64_t(400), int32_t(5));  // time never goes back
    send_ip(IP_TRIGGER_EVENT, SB_MAIN_PROGRAM_CHANNEL, int64_t(500), int32_t(3));  // replayed twice: once
    send_ip(IP_TRIGGER_EVENT, SB_MAIN_PROGRAM_CHANNEL, int64_t(601), int32_t(4));  // after the section
    send_data(45, 600, {1});  // takes the clamp into its second copy
    send_scan_struc(45, 1, 550, {{unused, 0}});
    send_data(45, 350, {2});  // state from before the section: recorded at its start
    drain();
    EXPECT_EQ(trg.calls, (std::vector<std::string>{"record3", "record5", "evaluate", "evaluate"}));
    EXPECT_EQ(recorder.table_times, (std::vector<int64_t>{600}));  // raised to the current time
    EXPECT_EQ(acq_channel_row(45)->record_size, 1);                // use counter 0, yet transferred
    EXPECT_EQ(recorder.windows, (std::vector<std::pair<int64_t, int64_t>>{{400, 200}}));
    const auto data = recorder.of_type(kCacheData);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].time, 400);
    acq_set_section_copy(0);
    acq_set_time_clamp(0);
    acq_set_transfer_all(0);
    send_ip(IP_TRIGGER_EVENT, SB_MAIN_PROGRAM_CHANNEL, int64_t(700), int32_t(1));
    drain();
    EXPECT_EQ(trg.calls.back(), "fired1@700");
}

TEST_F(ConsumerTest, ScanBlockIsDecodedScanByScanWithTheTriggers) {
    start();
    AddressRecord* a = add(0, kAddrTypeWord);
    trg.watched = a;
    trg.block_fired = {{2, 1}};
    acq_runtime_reset(3);  // timed: the window is not open yet
    send_scan_struc(37, 2, 10, {{a, 0}});
    std::vector<uint8_t> block(12);
    const int64_t t = 500;
    const uint16_t scans = 3;
    std::memcpy(&block[0], &t, 8);
    std::memcpy(&block[8], &scans, 2);
    for (uint16_t v : {uint16_t(11), uint16_t(22), uint16_t(33)}) {
        block.push_back(uint8_t(v));
        block.push_back(uint8_t(v >> 8));
    }
    g_quellix_api.send_ip_packet(IP_SCAN_BLOCK, 37, unsigned(block.size()), block.data());
    drain();
    EXPECT_EQ(trg.values_seen, (std::vector<uint32_t>{11, 22, 33, 33}));
    // The firing runs no action inside the block; afterwards it is marked
    // at the block's time, so the frame counts it.
    EXPECT_EQ(trg.calls, (std::vector<std::string>{"block1", "mask0", "scan0", "evaluate", "scan1", "evaluate",
                                                   "scan2", "evaluate", "mask1", "block0", "fired2@500",
                                                   "evaluate"}));
    const auto entries = recorder.of_type(kCacheScanBlock);
    ASSERT_EQ(entries.size(), 1u);
    // From the scan count on, with the fired count filled in, then the firings.
    EXPECT_EQ(entries[0].payload, (std::vector<uint8_t>{3, 0, 1, 0, 11, 0, 22, 0, 33, 0, 2, 1, 0}));
    EXPECT_EQ(entries[0].window_count, 0);
    // A window drawing the recording takes the block's last scan as the
    // newest value, as it takes a data packet's.
    auto* list = static_cast<AddressRecord**>(g_quellix_api.xmalloc_intern(sizeof(AddressRecord*)));
    list[0] = a;
    ASSERT_EQ(set_channel_group(kSearchScratchGroup, 1, list), 0);
    void* mine = list;
    g_quellix_api.xfree_intern(&mine);
    channel_group_update_values(kSearchScratchGroup);
    EXPECT_EQ(a->new_value, 1);
    EXPECT_DOUBLE_EQ(a->scaled_value, 33.0);
}

TEST_F(ConsumerTest, BadPacketsAreCountedAndDroppedWithoutTouchingMemory) {
    start();
    AddressRecord* a = add(0, kAddrTypeDword);
    AddressRecord outside{};  // not a record of the live configuration
    outside.type = kAddrTypeByte;
    send_scan_struc(38, 4, 10, {{a, 0}, {&outside, 0}, {a, 8}, {a, -8}});  // foreign, beyond, negative
    send_ip(IP_SCAN_STRUC, 38, int32_t(4), int64_t(0), uint8_t(1));        // odd size
    send_ip(IP_TIMER_EXPIRED, SB_MAIN_PROGRAM_CHANNEL, int32_t(1));        // short
    send_ip(99, SB_MAIN_PROGRAM_CHANNEL);                                   // unknown ip_num
    send_ip(IP_CHANNEL_RESET, 200);                                         // channel outside the table
    AddressActiveEntry foreign{&outside, 5, 0};
    g_quellix_api.send_ip_packet(IP_ADDRESS_ACTIVE, SB_MAIN_PROGRAM_CHANNEL, sizeof foreign, &foreign);
    send_data(0xC8, 20, {1, 2, 3, 4});                                      // data of channel 200
    send_header_only(19, SB_MAIN_PROGRAM_CHANNEL, 8);  // names 8 payload bytes it does not have
    // Too short for the four bytes the table names: the value stays.
    send_data(38, 30, {1, 2});
    send_data(38, 40, {0x78, 0x56, 0x34, 0x12});
    drain();
    EXPECT_EQ(acq_dropped_count(), 10);
    EXPECT_EQ(acq_channel_row(38)->bound_count, 1);
    EXPECT_EQ(outside.data_type, kAcqUnbound);
    EXPECT_EQ(outside.use_counter, 0);
    EXPECT_EQ(a->current_raw, 0x12345678u);
    EXPECT_EQ(acq_channel_row(38)->packet_counter, 2);
}

// A batch of data packets, as the text import sends them, records and
// decodes as its packets sent one by one: the same entries in the same
// order, the same advances, the same values. A batch whose lengths do not
// add up is dropped where they stop, after the packets before that point.
TEST_F(ConsumerTest, ABatchOfPacketsIsProcessedAsItsPacketsAlone) {
    start();
    AddressRecord* mw = add(0, kAddrTypeWord);
    AddressRecord* mb = add(1, kAddrTypeByte);
    FakeDriver a(kS7TypeId, 40), b(kS7TypeId, 41);
    ASSERT_TRUE(a.registered && b.registered);
    acq_runtime_reset(1);
    send_scan_struc(40, 2, 100, {{mw, 0}});
    send_scan_struc(41, 1, 100, {{mb, 0}});
    drain();
    struct Packet {
        int channel;
        int64_t time;
        std::vector<uint8_t> data;
    };
    // Both channels in turn, equal times, one packet short of its table.
    const std::vector<Packet> packets = {{40, 110, {0x34, 0x12}}, {41, 110, {0x7F}}, {40, 120, {0x78, 0x56}},
                                         {41, 130, {0x01}},       {40, 130, {0x09}}, {41, 140, {0x80}}};
    const auto run = [&](bool batched, int64_t shift) {
        recorder.entries.clear();
        recorder.advances.clear();
        std::vector<uint8_t> payload;
        for (const Packet& p : packets) {
            if (!batched) send_data(p.channel, p.time + shift, p.data);
            const auto image = data_packet_image(p.channel, p.time + shift, p.data);
            add_to_batch(payload, image, uint16_t(image.size()));
        }
        if (batched) send_batch(payload);
        drain();
        for (Entry& e : recorder.entries) e.time -= shift;
        for (int64_t& t : recorder.advances) t -= shift;
        return std::make_tuple(recorder.of_type(kCacheData), recorder.advances, mw->current_raw, mb->current_raw);
    };
    const auto alone = run(false, 0);
    const auto batched = run(true, 1000);
    ASSERT_EQ(std::get<0>(alone).size(), packets.size());
    ASSERT_EQ(std::get<0>(batched).size(), packets.size());
    for (size_t i = 0; i < packets.size(); ++i) {
        SCOPED_TRACE(i);
        const Entry &x = std::get<0>(alone)[i], &y = std::get<0>(batched)[i];
        EXPECT_EQ(y.channel, x.channel);
        EXPECT_EQ(y.time, x.time);
        EXPECT_EQ(y.payload, x.payload);
    }
    EXPECT_EQ(std::get<1>(batched), std::get<1>(alone));
    EXPECT_EQ(std::get<2>(batched), std::get<2>(alone));
    EXPECT_EQ(std::get<3>(batched), std::get<3>(alone));
    EXPECT_EQ(acq_dropped_count(), 0);

    const auto good = data_packet_image(40, 2000, {0x11, 0x22});
    struct Damage {
        const char* what;
        std::vector<uint8_t> image;
        uint16_t length;
    };
    const Damage damages[] = {
        {"shorter than a packet header", {40, 1, 2}, 3},
        {"longer than what is left", good, 0xFFFF},
        {"an internal packet", data_packet_image(SB_INTERNAL_MARKER, 2000, {0, 0}), uint16_t(good.size())},
    };
    int dropped = acq_dropped_count();
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        recorder.entries.clear();
        std::vector<uint8_t> payload;
        add_to_batch(payload, good, uint16_t(good.size()));
        add_to_batch(payload, d.image, d.length);
        add_to_batch(payload, data_packet_image(41, 2000, {0x33}), 10);
        send_batch(payload);
        drain();
        EXPECT_EQ(acq_dropped_count(), ++dropped);
        const auto data = recorder.of_type(kCacheData);
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(data[0].payload, (std::vector<uint8_t>{0x11, 0x22}));
        EXPECT_EQ(mb->current_raw, std::get<3>(alone));
    }
}

// A settings command waits for the stable event after its address-active
// list; a damaged list is dropped but must still end that wait.
TEST_F(ConsumerTest, EveryDroppedAddressActiveListStillSetsTheStableEvent) {
    start();
    AddressRecord* a = add(0, kAddrTypeByte, 0);
    AddressActiveEntry entry{a, 7, 0};
    struct Case {
        const char* what;
        std::function<void()> send;
    };
    const Case cases[] = {
        {"odd size", [&] { g_quellix_api.send_ip_packet(IP_ADDRESS_ACTIVE, SB_MAIN_PROGRAM_CHANNEL, sizeof entry - 1, &entry); }},
        {"payload beyond its block", [] { send_header_only(IP_ADDRESS_ACTIVE, SB_MAIN_PROGRAM_CHANNEL, 16); }},
        {"channel outside the table", [&] { g_quellix_api.send_ip_packet(IP_ADDRESS_ACTIVE, 200, sizeof entry, &entry); }},
        {"sound list", [&] { g_quellix_api.send_ip_packet(IP_ADDRESS_ACTIVE, SB_MAIN_PROGRAM_CHANNEL, sizeof entry, &entry); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = stable_calls;
        c.send();
        drain();
        EXPECT_EQ(stable_calls, before + 1);
    }
    EXPECT_EQ(acq_dropped_count(), 3);
    EXPECT_EQ(a->use_counter, 7);  // only the sound list was applied
}

// ---- pool renewal under load ----------------------------------------------

constexpr int kProducers = 4;
constexpr int kPacketsEach = 3000;
constexpr int kRenewEvery = 250;

// A producer that behaves like a driver's cycle thread: pool packets, and a
// pool renewal or a new scan structure every so often, after which it waits
// until the consumer has let go of the old pool (mem_pool_freed).
struct PoolDriver {
    FakeDriver drv;
    AddressRecord* seq_record;
    AddressRecord* id_record;
    XmemPool* pool = nullptr;
    int packet_size = 0;  // scan data bytes
    int layout = 0;
    platform::Event pool_ready{true, false};
    std::atomic<int> freed_calls{0};
    std::vector<XmemPool*> old_pools;

    PoolDriver(int channel, AddressRecord* seq, AddressRecord* id, int (*freed)())
        : drv(kS7TypeId, channel), seq_record(seq), id_record(id) {
        drv.slot.mem_pool_freed = freed;
    }

    // Layout 0: sequence dword at 0, id byte at 4 (5 bytes); layout 1: id
    // byte at 0, sequence at 4 (8 bytes).
    void send_layout() {
        packet_size = layout == 0 ? 5 : 8;
        send_scan_struc(drv.channel, packet_size, 0,
                        layout == 0 ? Layout{{seq_record, 0}, {id_record, 32}} : Layout{{id_record, 0}, {seq_record, 32}});
    }
    int on_freed() {
        old_pools.push_back(pool);
        g_quellix_api.xmem_pool_destroy_intern(&old_pools.back());
        pool = g_quellix_api.xmem_pool_create_intern(8, SB_PACKET_HEADER_SIZE + packet_size);
        freed_calls++;
        pool_ready.set();
        return 0;
    }
    // False when the consumer never gave the pool back (the test then
    // fails on the missing packets instead of hanging).
    bool renew(int round) {
        pool_ready.reset();
        if (round % 2) {
            layout ^= 1;
            send_layout();
        } else {
            g_quellix_api.send_ip_packet(IP_RENEW_POOL, drv.channel, 0, nullptr);
        }
        return pool_ready.wait(10000);
    }
    void run() {
        pool_ready.reset();
        send_layout();  // its end renews the pool for the first packets
        if (!pool_ready.wait(10000)) return;
        for (uint32_t seq = 0; seq < kPacketsEach; ++seq) {
            if (seq > 0 && seq % kRenewEvery == 0 && !renew(int(seq / kRenewEvery))) return;
            SbNode* node;
            while (!(node = g_quellix_api.sb_make_new_intern(pool, 0))) platform::sleep_ms(0);
            uint8_t data[8] = {};
            const int seq_at = layout == 0 ? 0 : 4;
            std::memcpy(&data[seq_at], &seq, 4);
            data[layout == 0 ? 4 : 0] = uint8_t(drv.channel);
            append_data(node, drv.channel, int64_t(seq) + 1000, data, size_t(packet_size));
        }
    }
};

PoolDriver* g_pool_drivers[kProducers];
template <int N>
int pool_freed() {
    return g_pool_drivers[N]->on_freed();
}
int (*const kPoolFreed[kProducers])() = {pool_freed<0>, pool_freed<1>, pool_freed<2>, pool_freed<3>};

// Sequence numbers of every data packet as the consumer decoded them.
class SequenceRecorder : public AcqRecorder {
public:
    std::vector<uint32_t> seen[kChannelCount];
    AddressRecord* seq_of[kChannelCount] = {};
    void add_entry(int type, int channel, SdrvTimestamp, const uint8_t*, int, const uint8_t*, int, int) override {
        if (type == kCacheData && seq_of[channel]) seen[channel].push_back(seq_of[channel]->current_raw);
    }
};

TEST_F(ConsumerTest, PoolRenewalUnderLoadLosesNoPacket) {
    SequenceRecorder seq;
    start(&seq);
    acq_runtime_reset(1);
    std::vector<std::unique_ptr<PoolDriver>> drivers;
    for (int i = 0; i < kProducers; ++i) {
        AddressRecord* sr = add(2 * i, kAddrTypeDword);
        AddressRecord* ir = add(2 * i + 1, kAddrTypeByte);
        drivers.push_back(std::make_unique<PoolDriver>(60 + i, sr, ir, kPoolFreed[i]));
        ASSERT_TRUE(drivers.back()->drv.registered);
        g_pool_drivers[i] = drivers.back().get();
        seq.seq_of[60 + i] = sr;
    }
    std::vector<std::thread> threads;
    for (auto& d : drivers) threads.emplace_back([&d] { d->run(); });
    for (auto& t : threads) t.join();
    drain();

    for (auto& d : drivers) {
        const int ch = d->drv.channel;
        SCOPED_TRACE(ch);
        ASSERT_EQ(seq.seen[ch].size(), size_t(kPacketsEach));
        for (uint32_t i = 0; i < kPacketsEach; ++i) ASSERT_EQ(seq.seen[ch][i], i);
        EXPECT_EQ(d->freed_calls.load(), 1 + (kPacketsEach - 1) / kRenewEvery);
        EXPECT_EQ(d->id_record->current_raw, uint32_t(ch));
        // The held packet is a pool element of the newest pool.
        EXPECT_EQ(acq_channel_row(ch)->packet_counter, kPacketsEach);
    }
    ASSERT_EQ(acq_runtime_shutdown(), 0);
    for (auto& d : drivers) {
        EXPECT_EQ(d->pool->used, 0);  // the consumer gave every element back
        g_quellix_api.xmem_pool_destroy_intern(&d->pool);
    }
    EXPECT_EQ(acq_dropped_count(), 0);
}

// ---- shutdown ---------------------------------------------------------------

TEST_F(ConsumerTest, ShutdownWithAFullQueueProcessesEveryPacketAndEndsCleanly) {
    AddressRecord* a = add(0, kAddrTypeDword);
    send_scan_struc(39, 4, 0, {{a, 0}});
    XmemPool* pool = g_quellix_api.xmem_pool_create_intern(SB_NODE_COUNT, SB_PACKET_HEADER_SIZE + 4);
    uint32_t queued = 0;
    for (;;) {
        SbNode* node = g_quellix_api.sb_make_new_intern(pool, 0);
        if (!node) break;
        append_data(node, 39, queued, reinterpret_cast<const uint8_t*>(&queued), 4);
        ++queued;
    }
    EXPECT_EQ(g_quellix_api.sb_waiting_packets(), SB_NODE_COUNT - 1);  // every node but the head
    start();
    EXPECT_EQ(acq_runtime_shutdown(), 0);
    EXPECT_EQ(g_quellix_api.sb_waiting_packets(), 0);
    EXPECT_EQ(acq_channel_row(39)->packet_counter, int(queued));
    EXPECT_EQ(a->current_raw, queued - 1);
    EXPECT_EQ(acq_channel_row(39)->held_packet, nullptr);
    EXPECT_EQ(acq_runtime_shutdown(), 1);  // not running any more
    g_quellix_api.sb_deinit();             // lets go of the head node's packet
    EXPECT_EQ(pool->used, 0);
    g_quellix_api.xmem_pool_destroy_intern(&pool);
    ASSERT_EQ(g_quellix_api.sb_init(), 1);
}

// A packet as a replay of stored data hands it over: decoded at once on
// this thread when the consumer lets it, else queued. True when at once.
bool replay(int channel, int64_t time, const std::vector<uint8_t>& data) {
    SbNode* node;
    while (!(node = g_quellix_api.sb_make_new_intern(nullptr, int(SB_PACKET_HEADER_SIZE + data.size()))))
        std::this_thread::yield();
    auto* p = static_cast<uint8_t*>(node->packet);
    p[0] = uint8_t(channel);
    std::memcpy(p + 1, &time, 8);
    std::memcpy(p + SB_PACKET_HEADER_SIZE, data.data(), data.size());
    const bool at_once = acq_decode_replayed(node->packet) == 1;
    if (!at_once) g_quellix_api.sb_append(node);
    g_quellix_api.sb_unused(node, SB_HOLD_PRODUCER);
    return at_once;
}

// A record's current value as a reader sees it: replayed values reach the
// records when something reads them.
uint32_t value_of(const AddressRecord* r) {
    acq_replay_catch_up();
    return r->current_raw;
}

// Replayed scan data decoded at once on this thread: a consumer still
// finishing its last packet refuses them without taking anything, so they
// are offered again until it has finished.
void replay_values_at_once(int channel, int64_t time, const std::vector<uint8_t>& data) {
    while (acq_replay_values(channel, time, data.data(), int32_t(data.size())) == 0) std::this_thread::yield();
}

// A replayed packet is decoded on the replaying thread only where the
// consumer thread would have decoded it next and just the same: nothing
// queued before it, no recording that must see it.
TEST_F(ConsumerTest, ReplayedValuesAreDecodedAtOnceOnlyWhereTheOrderAllows) {
    start();
    AddressRecord* b = add(0, kAddrTypeByte);
    send_scan_struc(33, 1, 10, {{b, 0}});
    drain();

    // Nothing before it: decoded when the call returns, held like a live packet.
    EXPECT_TRUE(replay(33, 20, {5}));
    EXPECT_EQ(value_of(b), 5u);
    EXPECT_EQ(acq_channel_row(33)->packet_counter, 1);
    EXPECT_EQ(get_current_sample_time(), 20);

    // Values with their time behind them, as a full state is replayed.
    SbNode* node = g_quellix_api.sb_make_new_intern(nullptr, SB_PACKET_HEADER_SIZE + 1 + 8);
    ASSERT_NE(node, nullptr);
    auto* p = static_cast<uint8_t*>(node->packet);
    const int64_t header = int32_t((33u << 24) | (IP_DATA_WITH_TIME << 16) | 1u);
    const int64_t full_time = 25;
    p[0] = SB_INTERNAL_MARKER;
    std::memcpy(p + 1, &header, 8);
    p[SB_PACKET_HEADER_SIZE] = 6;
    std::memcpy(p + SB_PACKET_HEADER_SIZE + 1, &full_time, 8);
    EXPECT_EQ(acq_decode_replayed(node->packet), 1);
    g_quellix_api.sb_unused(node, SB_HOLD_PRODUCER);
    EXPECT_EQ(value_of(b), 6u);
    EXPECT_EQ(get_current_sample_time(), 25);

    // A live packet still waiting or in process (the values lock held here
    // keeps the consumer from finishing it): the replayed one queues behind
    // it, so the later value stands.
    acq_lock_values();
    send_data(33, 30, {7});
    EXPECT_FALSE(replay(33, 40, {8}));
    acq_unlock_values();
    drain();
    EXPECT_EQ(value_of(b), 8u);
    EXPECT_EQ(acq_channel_row(33)->packet_counter, 4);

    // Other internal packets always take the queue.
    node = g_quellix_api.sb_make_new_intern(nullptr, SB_PACKET_HEADER_SIZE);
    ASSERT_NE(node, nullptr);
    p = static_cast<uint8_t*>(node->packet);
    const int64_t reset = int32_t((33u << 24) | (IP_CHANNEL_RESET << 16));
    p[0] = SB_INTERNAL_MARKER;
    std::memcpy(p + 1, &reset, 8);
    EXPECT_EQ(acq_decode_replayed(node->packet), 0);
    g_quellix_api.sb_unused(node, SB_HOLD_PRODUCER);

    // While recording, the consumer thread takes it and hands it on.
    acq_runtime_reset(1);
    EXPECT_FALSE(replay(33, 50, {9}));
    drain();
    EXPECT_EQ(value_of(b), 9u);
    const auto data = recorder.of_type(kCacheData);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].time, 50);
    acq_stop_forwarding();

    // No consumer: nothing is decoded beside the queue.
    EXPECT_EQ(acq_runtime_shutdown(), 0);
    EXPECT_FALSE(replay(33, 60, {10}));
    EXPECT_EQ(value_of(b), 9u);
}

// Replayed scan data given without a packet are decoded as their packet
// would be, at once only where the order allows; the channel's held packet
// takes them in place only when nothing else holds it and its size fits, so
// whoever still holds the previous packet keeps its bytes.
TEST_F(ConsumerTest, ReplayedValuesWithoutAPacketLeaveOtherHoldersTheirBytes) {
    start();
    AddressRecord* w = add(0, kAddrTypeWord);
    AddressRecord* b = add(1, kAddrTypeByte);
    send_scan_struc(33, 3, 10, {{w, 0}, {b, 16}});
    drain();
    const auto held_bytes = [] {
        const ChannelTableRow* row = acq_channel_row(33);
        const auto* p = static_cast<const uint8_t*>(row->held_packet);
        return std::vector<uint8_t>(p, p + row->held_size);
    };
    const auto packet_of = [](int64_t time, std::vector<uint8_t> data) {
        std::vector<uint8_t> p(SB_PACKET_HEADER_SIZE);
        p[0] = 33;
        std::memcpy(&p[1], &time, 8);
        p.insert(p.end(), data.begin(), data.end());
        return p;
    };

    struct Step {
        const char* what;
        std::vector<uint8_t> data;
        bool keep_previous;  // the test holds the previous packet meanwhile
    };
    const Step steps[] = {
        {"first", {0x34, 0x12, 7}, false},
        {"same size, held by the row alone", {0x78, 0x56, 9}, false},
        {"same size, held here too", {0x01, 0x02, 3}, true},
        {"shorter: the byte lies beyond it", {0xCD, 0xAB}, false},
        {"the full size again", {0x11, 0x22, 4}, false},
    };
    int64_t time = 100;
    int counter = acq_channel_row(33)->packet_counter;
    uint32_t byte_value = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        void* previous = nullptr;
        std::vector<uint8_t> previous_bytes;
        if (s.keep_previous && acq_channel_row(33)->held_packet) {
            previous = g_quellix_api.xlink_intern(acq_channel_row(33)->held_packet);
            previous_bytes = held_bytes();
        }
        ++time;
        replay_values_at_once(33, time, s.data);
        EXPECT_EQ(value_of(w), uint32_t(s.data[0] | (s.data[1] << 8)));
        if (s.data.size() > 2) byte_value = s.data[2];
        EXPECT_EQ(value_of(b), byte_value);  // a value beyond short data stays
        EXPECT_EQ(held_bytes(), packet_of(time, s.data));
        EXPECT_EQ(acq_channel_row(33)->packet_counter, ++counter);
        EXPECT_EQ(get_current_sample_time(), time);
        if (previous) {
            const auto* p = static_cast<const uint8_t*>(previous);
            EXPECT_EQ(std::vector<uint8_t>(p, p + previous_bytes.size()), previous_bytes);
            EXPECT_NE(previous, acq_channel_row(33)->held_packet);
            g_quellix_api.xfree_intern(&previous);
        }
    }

    // Not at once behind a packet in process, nor while recording: the
    // caller queues its packet then.
    const uint8_t later[3] = {5, 0, 6};
    acq_lock_values();
    send_data(33, 200, {1, 0, 2});
    EXPECT_EQ(acq_replay_values(33, 201, later, 3), 0);
    acq_unlock_values();
    drain();
    EXPECT_EQ(value_of(w), 1u);
    acq_runtime_reset(1);
    EXPECT_EQ(acq_replay_values(33, 202, later, 3), 0);
    acq_stop_forwarding();
    replay_values_at_once(33, 203, {5, 0, 6});
    EXPECT_EQ(value_of(w), 5u);
    EXPECT_EQ(acq_replay_values(kChannelCount, 204, later, 3), 0);
}

// A replay that waits for each record's values beside a driver that floods
// the queue: both see their own values in their own order.
TEST_F(ConsumerTest, ReplayBesideALiveProducerKeepsEachInOrder) {
    start();
    AddressRecord* replayed = add(0, kAddrTypeWord);
    AddressRecord* live = add(1, kAddrTypeWord);
    send_scan_struc(33, 2, 10, {{replayed, 0}});
    send_scan_struc(34, 2, 10, {{live, 0}});
    drain();
    constexpr int kPackets = 20000;
    std::thread driver([] {
        for (int i = 1; i <= kPackets; ++i) {
            SbNode* node;
            while (!(node = g_quellix_api.sb_make_new_intern(nullptr, SB_PACKET_HEADER_SIZE + 2))) std::this_thread::yield();
            const uint16_t v = uint16_t(i);
            append_data(node, 34, i, reinterpret_cast<const uint8_t*>(&v), 2);
        }
    });
    int wrong = 0;
    for (int i = 1; i <= kPackets; ++i) {
        const uint16_t v = uint16_t(i);
        replay(33, i, {uint8_t(v), uint8_t(v >> 8)});
        g_quellix_api.sb_wait_until_empty();
        acq_lock_values();
        wrong += replayed->current_raw != v;
        acq_unlock_values();
    }
    driver.join();
    drain();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(live->current_raw, uint32_t(kPackets));
    EXPECT_EQ(acq_channel_row(33)->packet_counter, kPackets);
    EXPECT_EQ(acq_channel_row(34)->packet_counter, kPackets);
}

// Under a walk's hold the decoder and the values lock stay with the walking
// thread from record to record, yet nothing is decoded out of its order and
// no other thread is shut out: a live packet queued meanwhile is decoded
// before the next replayed record, which then goes through the queue behind
// it; a thread waiting for the values lock gets it while the walk goes on;
// once the hold ends nothing is left held.
TEST_F(ConsumerTest, AHeldWalkKeepsTheOrderAndLetsOtherThreadsIn) {
    start();
    AddressRecord* w = add(0, kAddrTypeWord);
    send_scan_struc(33, 2, 10, {{w, 0}});
    drain();
    const auto bytes = [](int v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)}; };
    acq_replay_hold_begin();
    int64_t t = 100;
    for (int k = 1; k <= 200; ++k, ++t) {
        SCOPED_TRACE(k);
        if (k % 50 == 0) {
            // A live packet of the same channel before the replayed record,
            // which is decoded at once only after it, or else queued.
            const int counter = acq_channel_row(33)->packet_counter;
            send_data(33, t, bytes(60000 + k));
            ++t;
            const std::vector<uint8_t> v = bytes(k);
            if (acq_replay_values(33, t, v.data(), 2) == 0) replay(33, t, v);
            drain();
            EXPECT_EQ(acq_channel_row(33)->packet_counter, counter + 2);
        } else {
            replay_values_at_once(33, t, bytes(k));
        }
        ASSERT_EQ(value_of(w), uint32_t(k));
    }
    std::atomic<bool> taken{false};
    std::thread reader([&] {
        acq_lock_values();
        taken = true;
        acq_unlock_values();
    });
    // The reader gets its turn within a bounded number of held records.
    int records = 0;
    for (; !taken && records < 1'000'000; ++records, ++t) replay_values_at_once(33, t, bytes(records & 0x7FFF));
    EXPECT_TRUE(taken.load()) << records;
    reader.join();
    acq_replay_hold_end();
    // Nothing left held: the consumer decodes a live packet and another
    // thread takes the values lock.
    send_data(33, ++t, bytes(4242));
    drain();
    EXPECT_EQ(w->current_raw, 4242u);
    std::thread after([] {
        acq_lock_values();
        acq_unlock_values();
    });
    after.join();
    EXPECT_EQ(acq_dropped_count(), 0);
}

// A walk that reads only some records (acq_replay_decode_only) leaves, once
// it ends, every record with the value and running range that decoding every
// packet whole gives: the same packets go to a second channel of twin records
// through the queue, where the consumer decodes them whole. The walk meets a
// packet the consumer decodes whole meanwhile, a new table, short packets and
// the floats whose comparisons are false (NaN, -0 against +0).
TEST_F(ConsumerTest, AWalkReadingSomeRecordsLeavesEveryRecordAsAWholeDecode) {
    start();
    constexpr int kRead = 9;  // a word
    constexpr int kScan = kTwinScan, kShort = kTwinShort;
    constexpr int kWalked = 60, kWhole = 61;
    auto [walked, whole, walked_layout, whole_layout] = add_twins();
    send_scan_struc(kWalked, kScan, 10, walked_layout);
    send_scan_struc(kWhole, kScan, 10, whole_layout);
    drain();

    const float special[] = {std::numeric_limits<float>::quiet_NaN(), -0.0f, 0.0f, -1e30f, 3.5f,
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    uint32_t x = 2024;
    const auto packet = [&](int k) {
        std::vector<uint8_t> v(k % 7 == 3 ? kShort : kScan);
        for (uint8_t& b : v) {
            x = x * 1103515245u + 12345u;
            b = uint8_t(x >> 16);
        }
        if (k % 3 == 0) std::memcpy(&v[14], &special[size_t(k / 3) % std::size(special)], 4);
        if (k % 5 == 0 && v.size() == size_t(kScan))
            std::memcpy(&v[22], &special[size_t(k / 5) % std::size(special)], 4);
        return v;
    };
    const auto check_all = [&](const char* when) {
        for (size_t i = 0; i < walked.size(); ++i) {
            SCOPED_TRACE(testing::Message() << when << ", record " << i);
            EXPECT_EQ(walked[i]->current_raw, whole[i]->current_raw);
            EXPECT_EQ(walked[i]->running_minimum, whole[i]->running_minimum);
            EXPECT_EQ(walked[i]->running_maximum, whole[i]->running_maximum);
        }
    };

    const AddressRecord* read = walked[kRead];
    for (int walk = 0; walk < 2; ++walk) {
        acq_replay_decode_only(&read, 1);
        for (int k = 1; k <= 120; ++k) {
            std::vector<uint8_t> v = packet(k + 1000 * walk);
            // Unsigned values above any other: only this packet moves their maximum.
            if (k == 40) std::fill(v.begin(), v.end(), uint8_t(0xFF));
            const int64_t t = 100 + k + 1000 * walk;
            if (k == 80) {
                // A new table (the same layout) ends the walk's part decode of the old one.
                send_scan_struc(kWalked, kScan, t, walked_layout);
                send_scan_struc(kWhole, kScan, t, whole_layout);
            }
            send_data(kWhole, t, v);
            drain();
            if (k == 40) {
                // A live packet in process: the replayed one queues behind it and
                // the consumer decodes both whole, after what the walk followed.
                acq_lock_values();
                send_data(kWalked, t, v);
                EXPECT_FALSE(replay(kWalked, t, v));
                acq_unlock_values();
                drain();
            } else {
                replay_values_at_once(kWalked, t, v);
            }
            ASSERT_EQ(read->current_raw, whole[kRead]->current_raw) << "step " << k;
        }
        acq_replay_decode_all();
        check_all(walk == 0 ? "first walk" : "second walk");
    }
    // The ranges did move: the table is not one of still values.
    EXPECT_NE(whole[2]->running_minimum, whole[2]->running_maximum);
    EXPECT_NE(whole[6]->running_minimum, whole[6]->running_maximum);
    EXPECT_EQ(acq_dropped_count(), 0);
}

// Records of one type lying one behind the other have their ranges followed
// as one array, by a walk and by replays that no reader interrupts alike:
// each type's run of nine (more than one vector of lanes, and a rest) gives
// the ranges that decoding every packet whole gives twin records, with the
// type's extremes, floats whose comparisons are false, and short packets
// that end inside the run.
TEST_F(ConsumerTest, RangesOfRecordsInARowFollowEveryValueAsAWholeDecode) {
    start();
    constexpr int kRun = 9, kPackets = 60, kReplayed = 62, kWhole = 63;
    const uint16_t types[] = {kAddrTypeByte, kAddrTypeByte | kAddrTypeSigned, kAddrTypeWord,
                              kAddrTypeWord | kAddrTypeSigned, kAddrTypeDword,
                              kAddrTypeDword | kAddrTypeSigned, kAddrTypeFloat};
    const float special[] = {std::numeric_limits<float>::quiet_NaN(), -0.0f, 0.0f, -1e30f,
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    int index = 0;
    for (const bool walk : {false, true})
        for (const uint16_t type : types) {
            SCOPED_TRACE(testing::Message() << (walk ? "walk" : "replays") << ", type " << type);
            const int kind = type & ~kAddrTypeSigned;
            const int width = kind == kAddrTypeByte ? 1 : kind == kAddrTypeWord ? 2 : 4;
            const int scan = 3 + kRun * width;  // the run starts at byte 3
            std::vector<AddressRecord*> replayed, whole;
            Layout replayed_layout, whole_layout;
            for (int i = 0; i < kRun; ++i)
                for (int twin = 0; twin < 2; ++twin) {
                    AddressRecord* r = add(index++, type);
                    (twin ? whole : replayed).push_back(r);
                    (twin ? whole_layout : replayed_layout).push_back({r, 8 * (3 + i * width)});
                }
            send_scan_struc(kReplayed, scan, 10, replayed_layout);
            send_scan_struc(kWhole, scan, 10, whole_layout);
            drain();
            uint32_t x = 77u + type;
            std::vector<std::vector<uint8_t>> packets;
            for (int k = 1; k <= kPackets; ++k) {
                // Every 7th packet ends inside the run.
                std::vector<uint8_t> v(k % 7 == 0 ? size_t(3 + (k % 5) * width + 1) : size_t(scan));
                for (uint8_t& b : v) {
                    x = x * 1103515245u + 12345u;
                    b = uint8_t(x >> 16);
                }
                if (k == 20) std::fill(v.begin(), v.end(), uint8_t(0xFF));
                if (k == 21) std::fill(v.begin(), v.end(), uint8_t(0x00));
                if (k == 22)
                    for (size_t at = 3; at + size_t(width) <= v.size(); at += size_t(width)) v[at + size_t(width) - 1] = 0x80;
                if (type == kAddrTypeFloat && k % 3 == 0 && v.size() == size_t(scan))
                    std::memcpy(&v[size_t(3 + (k % kRun) * 4)], &special[size_t(k / 3) % std::size(special)], 4);
                packets.push_back(std::move(v));
            }
            // No reader between the replays, and the consumer thread idle.
            if (walk) acq_replay_decode_only(nullptr, 0);
            for (int k = 0; k < kPackets; ++k) replay_values_at_once(kReplayed, 100 + k, packets[size_t(k)]);
            if (walk) acq_replay_decode_all();
            for (int k = 0; k < kPackets; ++k) send_data(kWhole, 100 + k, packets[size_t(k)]);
            drain();
            acq_lock_values();
            for (int i = 0; i < kRun; ++i) {
                SCOPED_TRACE(testing::Message() << "record " << i);
                EXPECT_EQ(replayed[size_t(i)]->running_minimum, whole[size_t(i)]->running_minimum);
                EXPECT_EQ(replayed[size_t(i)]->running_maximum, whole[size_t(i)]->running_maximum);
                EXPECT_EQ(replayed[size_t(i)]->current_raw, whole[size_t(i)]->current_raw);
            }
            // The ranges did move.
            EXPECT_NE(whole[0]->running_minimum, whole[0]->running_maximum);
            acq_unlock_values();
        }
    EXPECT_EQ(acq_dropped_count(), 0);
}

// A record that moves to another channel's table while a walk follows its
// range beside it keeps what that channel's packets add to its range.
TEST_F(ConsumerTest, ARecordMovedDuringAWalkKeepsItsNewChannelsRange) {
    start();
    AddressRecord* read = add(0, kAddrTypeWord);
    AddressRecord* moved = add(1, kAddrTypeWord);
    send_scan_struc(33, 4, 10, {{read, 0}, {moved, 16}});
    drain();
    const AddressRecord* wanted = read;
    acq_replay_decode_only(&wanted, 1);
    replay_values_at_once(33, 20, {1, 0, 5, 0});
    send_scan_struc(34, 2, 30, {{moved, 0}});
    send_data(34, 40, {0xF0, 0xFF});
    drain();
    EXPECT_EQ(moved->running_maximum, 0xFFF0u);
    replay_values_at_once(33, 50, {2, 0, 6, 0});
    acq_replay_decode_all();
    EXPECT_EQ(moved->running_maximum, 0xFFF0u);
    EXPECT_EQ(moved->running_minimum, 2u);  // channel 33's packet read where the record now lies
    EXPECT_EQ(read->current_raw, 2u);
}

// The same when the walk replays the new channel's packets too and a packet
// of the old channel, whose table still names the record, comes after them,
// replayed by the walk or decoded whole by the consumer thread: the range
// holds what both channels' packets gave it, as decoding them whole does.
TEST_F(ConsumerTest, ARecordMovedBetweenTwoWalkedChannelsKeepsBothChannelsRange) {
    start();
    for (const bool old_channel_walked : {true, false}) {
        SCOPED_TRACE(old_channel_walked ? "old channel's packet walked" : "old channel's packet decoded whole");
        AddressRecord* read = add(old_channel_walked ? 0 : 2, kAddrTypeWord);
        AddressRecord* moved = add(old_channel_walked ? 1 : 3, kAddrTypeWord);
        send_scan_struc(34, 4, 10, {{read, 0}, {moved, 16}});
        drain();
        const AddressRecord* wanted = read;
        acq_replay_decode_only(&wanted, 1);
        replay_values_at_once(34, 20, {1, 0, 5, 0});
        send_scan_struc(33, 2, 30, {{moved, 0}});
        drain();
        replay_values_at_once(33, 40, {0xF0, 0xFF});
        if (old_channel_walked) {
            replay_values_at_once(34, 50, {2, 0, 6, 0});  // read where the record now lies
        } else {
            send_data(34, 50, {2, 0, 6, 0});
            drain();
        }
        acq_replay_decode_all();
        EXPECT_EQ(moved->running_maximum, 0xFFF0u);
        EXPECT_EQ(moved->running_minimum, 2u);
        EXPECT_EQ(read->current_raw, 2u);
    }
}

// A replayed packet's values reach the records when something reads them.
// Whichever way a reader reads, it finds what the consumer thread's whole
// decode of the same packets gives twin records of another channel: every
// type, bits, fixed and running ranges, floats whose comparisons are false,
// a short packet after a full one (its values beyond the short one's end
// stay the full one's), and a new table between two replays.
TEST_F(ConsumerTest, EveryReaderOfReplayedValuesFindsWhatTheWholeDecodeGives) {
    start();
    constexpr int kScan = kTwinScan, kShort = kTwinShort;
    constexpr int kReplayed = 60, kWhole = 61;
    constexpr int kReplayedGroup = 3, kWholeGroup = 4;
    auto [replayed, whole, replayed_layout, whole_layout] = add_twins();
    for (auto* list : {&replayed, &whole})
        for (AddressRecord* r : *list) {
            r->factor = 0.5;
            r->offset = 3;
        }
    const auto tables = [&](int64_t t) {
        send_scan_struc(kReplayed, kScan, t, replayed_layout);
        send_scan_struc(kWhole, kScan, t, whole_layout);
        drain();
    };
    tables(10);
    const auto group = [](int g, std::vector<AddressRecord*>& records) {
        auto** list = static_cast<AddressRecord**>(g_quellix_api.xmalloc_intern(int(sizeof(AddressRecord*) * records.size())));
        std::copy(records.begin(), records.end(), list);
        ASSERT_EQ(set_channel_group(g, int(records.size()), list), 0);
        void* block = list;
        g_quellix_api.xfree_intern(&block);
    };
    group(kReplayedGroup, replayed);
    group(kWholeGroup, whole);

    const float special[] = {std::numeric_limits<float>::quiet_NaN(), -0.0f, 0.0f, -1e30f, 3.5f,
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    uint32_t x = 87;
    int k = 0;
    const auto packet = [&](size_t size) {
        std::vector<uint8_t> v(size);
        for (uint8_t& b : v) {
            x = x * 1103515245u + 12345u;
            b = uint8_t(x >> 16);
        }
        ++k;
        std::memcpy(&v[14], &special[size_t(k) % std::size(special)], 4);
        if (size == size_t(kScan)) std::memcpy(&v[22], &special[size_t(k / 2) % std::size(special)], 4);
        return v;
    };
    struct Held {
        uint32_t raw, minimum, maximum;
        double scaled;
        bool operator==(const Held&) const = default;
    };
    // Read without any catch-up: only what the reader under test did counts.
    const auto held = [](const std::vector<AddressRecord*>& records, bool scaled) {
        std::vector<Held> v;
        for (const AddressRecord* r : records)
            v.push_back({r->current_raw, r->running_minimum, r->running_maximum, scaled ? r->scaled_value : 0.0});
        return v;
    };
    int64_t t = 100;
    // Packets go whole through the queue to the twins first, so that the
    // consumer thread takes the values lock before the replays, not after.
    const auto replay_both = [&](const std::vector<std::vector<uint8_t>>& packets) {
        for (const auto& v : packets) send_data(kWhole, ++t, v);
        drain();
        t -= int64_t(packets.size());
        for (const auto& v : packets) replay_values_at_once(kReplayed, ++t, v);
    };

    struct Reader {
        const char* what;
        bool scaled;  // compares the scaled values too
        std::function<void()> between;  // after the first two replays
        std::function<std::vector<Held>()> read;
    };
    const Reader readers[] = {
        {"the values lock", false, nullptr,
         [&] {
             acq_lock_values();
             auto v = held(replayed, false);
             acq_unlock_values();
             return v;
         }},
        {"another thread under the values lock", false, nullptr,
         [&] {
             std::vector<Held> v;
             std::thread reader([&] {
                 acq_lock_values();
                 v = held(replayed, false);
                 acq_unlock_values();
             });
             reader.join();
             return v;
         }},
        {"a reader that takes no lock", false, nullptr,
         [&] {
             acq_replay_catch_up();
             return held(replayed, false);
         }},
        {"the group's scaling", true, nullptr,
         [&] {
             channel_group_update_values(kReplayedGroup);
             return held(replayed, true);
         }},
        {"the scaling of the group's listed entries", true, nullptr,
         [&] {
             std::vector<int> all(replayed.size());
             for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
             channel_group_update_entries(kReplayedGroup, all.data(), int(all.size()));
             return held(replayed, true);
         }},
        {"one record's scaling", true, nullptr,
         [&] {
             for (AddressRecord* r : replayed) address_update_scaled_value(r);
             return held(replayed, true);
         }},
        {"a recording start", false, nullptr,
         [&] {
             acq_runtime_reset(1);
             auto v = held(replayed, false);
             acq_stop_forwarding();
             return v;
         }},
        {"the consumer thread's next packet of the channel, a short one", false, nullptr,
         [&] {
             const std::vector<uint8_t> v = packet(kShort);
             send_data(kWhole, ++t, v);
             send_data(kReplayed, t, v);
             drain();
             return held(replayed, false);
         }},
        {"a new table between two replays", false, [&] { tables(t); },
         [&] {
             acq_replay_catch_up();
             return held(replayed, false);
         }},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.what);
        replay_both({packet(kScan), packet(kShort)});
        if (r.between) r.between();
        replay_both({packet(kScan), packet(kScan), packet(kShort)});
        const std::vector<Held> got = r.read();
        if (r.scaled) channel_group_update_values(kWholeGroup);
        const std::vector<Held> want = held(whole, r.scaled);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "record " << i);
            EXPECT_EQ(got[i].raw, want[i].raw);
            EXPECT_EQ(got[i].minimum, want[i].minimum);
            EXPECT_EQ(got[i].maximum, want[i].maximum);
            if (r.scaled && !std::isnan(want[i].scaled)) {
                EXPECT_EQ(got[i].scaled, want[i].scaled);
            }
        }
    }
    // The ranges did move.
    EXPECT_NE(whole[2]->running_minimum, whole[2]->running_maximum);
    EXPECT_NE(whole[6]->running_minimum, whole[6]->running_maximum);
    EXPECT_EQ(acq_dropped_count(), 0);
}

// A consumer held up in the recorder is reported, not abandoned on freed
// state; once it moves on, the next shutdown ends it.
class BlockingRecorder : public AcqRecorder {
public:
    platform::Event entered{true, false};
    platform::Event release{true, false};
    void advance(SdrvTimestamp) override {
        entered.set();
        release.wait();
    }
};

TEST_F(ConsumerTest, ShutdownOfAStuckConsumerIsBoundedAndRepeatable) {
    BlockingRecorder blocking;
    start(&blocking);
    send_ip(IP_WINDOW_START, SB_MAIN_PROGRAM_CHANNEL, int64_t(1), int64_t(2));
    ASSERT_TRUE(blocking.entered.wait(10000));
    EXPECT_EQ(acq_runtime_shutdown(50), -1);
    EXPECT_EQ(acq_runtime_start(setup(&blocking)), -1);  // still running
    blocking.release.set();
    EXPECT_EQ(acq_runtime_shutdown(10000), 0);
}

}  // namespace
