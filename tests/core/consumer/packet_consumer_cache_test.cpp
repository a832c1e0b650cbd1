#include "core/consumer/packet_consumer_cache.h"

#include <cstring>
#include <memory>
#include <vector>

#include "consumer_test_support.h"
#include "core/recording/recording_cache.h"
#include "signal_file_test_util.h"

using namespace korvex::core;

namespace {

void send_ip_bytes(int ip_num, int channel, const std::vector<uint8_t>& payload) {
    g_quellix_api.send_ip_packet(ip_num, channel, unsigned(payload.size()), payload.data());
}

std::vector<uint8_t> le64(int64_t v) {
    std::vector<uint8_t> out(8);
    std::memcpy(out.data(), &v, 8);
    return out;
}

// Packets of an S7 driver through the consumer, the recording cache and the
// writer into a signal file: the file holds the address table as record
// indexes and each scan packed by the transfer list, the bit carried in the
// byte that holds it.
using ConsumerCacheTest = RuntimeQueueTest;

TEST_F(ConsumerCacheTest, PermanentRecordingReachesTheSignalFile) {
    constexpr int kChannel = 44;
    auto cfg = std::make_unique<ProjectConfigRecord>();
    AddressRecord* records[3];
    const uint16_t types[3] = {kAddrTypeByte, kAddrTypeBit, kAddrTypeWord};
    for (int i = 0; i < 3; ++i) {
        records[i] = &cfg->address_records[size_t(i)];
        records[i]->type = types[i];
        records[i]->reference_count = 1;
        records[i]->use_counter = 1;
        ++cfg->signal_count;
    }
    SoftDriverSlot s7{};
    s7.type_id = 592;
    ASSERT_EQ(g_quellix_api.softdrv_use_ch_num(&s7, kChannel), 1);

    const std::string path = sftest::scratch_dir("consumer") + "/rec.sps";
    SignalFileWriterHooks wh;
    wh.signal_file_path = [&] { return path; };
    wh.reserve_size = [] { return int64_t(64 * 1024); };
    wh.active_channels = [] { return std::vector<int>{kChannel}; };
    wh.local_date = [] { return SignalFileDate{0, 1, 2, 3, 4, 5, 2025}; };
    SignalFileWriter writer(wh);
    RecordingCacheHooks ch;
    ch.active_channels = [] { return std::vector<int>{kChannel}; };
    ch.current_time = [] { return get_current_sample_time(); };
    cache_init(&writer, ch);
    cache_attach_to_writer(writer);

    CacheRecorder recorder(*cfg);
    AcqSetup setup;
    setup.config = cfg.get();
    setup.recorder = &recorder;
    ASSERT_EQ(acq_runtime_start(setup), 0);
    ASSERT_EQ(writer.recording_open(kRecordingPermanent), 1);
    acq_runtime_reset(kRecordingPermanent);

    std::vector<uint8_t> table = {3, 0, 0, 0};  // scan data size, time, entries
    const auto t100 = le64(100);
    table.insert(table.end(), t100.begin(), t100.end());
    const int32_t offsets[3] = {0, 3, 8};
    for (int i = 0; i < 3; ++i) {
        ScanStrucEntry e{records[i], offsets[i], 0};
        const auto* b = reinterpret_cast<const uint8_t*>(&e);
        table.insert(table.end(), b, b + sizeof e);
    }
    send_ip_bytes(IP_CHANNEL_ALLOCATED, kChannel, {});
    send_ip_bytes(IP_SCAN_STRUC, kChannel, table);
    const std::vector<std::vector<uint8_t>> scans = {{0x08, 0x34, 0x12}, {0xF7, 0x35, 0x12}};
    for (size_t i = 0; i < scans.size(); ++i) {
        SbNode* node = g_quellix_api.sb_make_new_intern(nullptr, SB_PACKET_HEADER_SIZE + 3);
        ASSERT_NE(node, nullptr);
        auto* p = static_cast<uint8_t*>(node->packet);
        p[0] = kChannel;
        const int64_t t = 110 + 10 * int64_t(i);
        std::memcpy(p + 1, &t, 8);
        std::memcpy(p + SB_PACKET_HEADER_SIZE, scans[i].data(), 3);
        g_quellix_api.sb_append(node);
        g_quellix_api.sb_unused(node, SB_HOLD_PRODUCER);
    }
    send_ip_bytes(IP_SAME_DATA, kChannel, le64(130));
    g_quellix_api.sb_wait_until_empty();
    acq_stop_forwarding();
    ASSERT_EQ(acq_runtime_shutdown(), 0);
    writer.recording_close(200);
    cache_free();
    g_quellix_api.softdriver_free_ch_num(kChannel);

    SignalFileReader reader;
    ASSERT_EQ(reader.open(path), SfResult::kOk);
    std::vector<sftest::Rec> got;
    ASSERT_EQ(sftest::read_data_records(reader, got), SfResult::kOk);
    ASSERT_GE(got.size(), 4u);
    struct Want {
        int type;
        int64_t time;
        std::vector<uint8_t> payload;
    };
    std::vector<uint8_t> stored_table = {3, 0, 0, 0};
    stored_table.insert(stored_table.end(), t100.begin(), t100.end());
    stored_table.insert(stored_table.end(), {0, 0, 0, 0, 1, 0, 3, 0, 2, 0, 8, 0});
    const Want want[] = {
        {kEntryAddressTable, 100, stored_table},
        {kEntryData, 110, {0x08, 0x34, 0x12}},
        {kEntryData, 120, {0xF7, 0x35, 0x12}},
        {kEntryTimeMark, 130, {}},
    };
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].h.type, want[i].type);
        EXPECT_EQ(got[i].h.channel, kChannel);
        EXPECT_EQ(got[i].h.time, want[i].time);
        EXPECT_EQ(got[i].payload, want[i].payload);
    }
    EXPECT_EQ(records[1]->current_raw, 0u);  // bit 3 of 0xF7
}

}  // namespace
