// Throughput of the packet consumer: producer threads that behave like
// drivers' cycle threads (pool packets, one per scan, dword addresses) feed
// the real runtime queue; the figure is decoded packets per second from the
// first packet until the queue has drained. The bare queue (take, release,
// nothing decoded) runs with the same producers in the same run, as the
// ceiling the consumer is measured against.
//
// The live configuration holds 1000 address records, so several channels of
// 1000 addresses each list the same 1000 records: the decoding work per
// packet is that of 1000 distinct addresses, the records' memory is shared.
// The channel table has 128 rows, but 127 (0x7F) marks internal packets, so
// data packets can use rows 0..126: 127 channels is the widest case. Drivers
// only claim 32 and up; the consumer does not care who owns a channel, so the
// widest case takes every row that can carry data.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "core/consumer/packet_consumer.h"
#include "core/acquisition/runtime_api.h"
#include "platform/clock.h"
#include "platform/thread.h"

using namespace korvex::core;

namespace {

const QuellixApi& api() { return g_quellix_api; }

struct Scenario {
    int channels;
    int addresses;  // per channel, dword each
    int packets;    // per channel
};

constexpr int kFirstChannel = 0;
bool g_wrong = false;

void produce(int channel, int data_size, int packets) {
    const int pool_count = std::max(65536 / (data_size + SB_PACKET_HEADER_SIZE), 5);
    XmemPool* pool = api().xmem_pool_create_intern(pool_count, data_size + SB_PACKET_HEADER_SIZE);
    for (int i = 0; i < packets; ++i) {
        SbNode* node;
        while (!(node = api().sb_make_new_intern(pool, 0))) std::this_thread::yield();
        auto* p = static_cast<uint8_t*>(node->packet);
        p[0] = uint8_t(channel);
        const int64_t t = i;
        std::memcpy(p + 1, &t, 8);
        // Values change every scan, as a running process would.
        std::memset(p + SB_PACKET_HEADER_SIZE, i & 0xFF, size_t(data_size));
        api().sb_append(node);
        api().sb_unused(node, SB_HOLD_PRODUCER);
    }
    // Elements still held by the queue or the consumer keep the pool until
    // they come back.
    api().xmem_pool_destroy_intern(&pool);
}

// Seconds from the start of the producers until everything was processed.
double run_producers(const Scenario& s) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> producers;
    for (int c = 0; c < s.channels; ++c)
        producers.emplace_back(produce, kFirstChannel + c, s.addresses * 4, s.packets);
    for (auto& t : producers) t.join();
    api().sb_wait_until_empty();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double bare_queue(const Scenario& s) {
    api().sb_init();
    std::atomic<bool> stop{false};
    std::atomic<int64_t> taken{0};
    std::thread consumer([&] {
        while (!stop.load()) {
            void* p = api().sb_get_next_top();
            if (!p) continue;
            taken.fetch_add(1, std::memory_order_relaxed);
            api().xfree_intern(&p);
            api().sb_packet_processed();
        }
    });
    const double seconds = run_producers(s);
    // The queue is empty: every packet sent was taken, the stop below not yet.
    const int64_t sent_and_taken = taken.load();
    stop = true;
    api().send_ip_packet(19, SB_MAIN_PROGRAM_CHANNEL, 0, nullptr);
    consumer.join();
    api().sb_deinit();
    if (sent_and_taken != int64_t(s.channels) * s.packets) {
        std::printf("bare queue: WRONG, %lld packets taken of %lld\n", static_cast<long long>(sent_and_taken),
                    static_cast<long long>(int64_t(s.channels) * s.packets));
        g_wrong = true;
    }
    return seconds;
}

void send_table(int channel, const std::vector<AddressRecord*>& records) {
    std::vector<uint8_t> payload(SCAN_STRUC_PAYLOAD_HEAD + records.size() * sizeof(ScanStrucEntry));
    const auto size = int32_t(records.size() * 4);
    const int64_t time = 0;
    std::memcpy(&payload[0], &size, 4);
    std::memcpy(&payload[4], &time, 8);
    for (size_t i = 0; i < records.size(); ++i) {
        ScanStrucEntry e{records[i], int32_t(i * 32), 0};
        std::memcpy(&payload[SCAN_STRUC_PAYLOAD_HEAD + i * sizeof e], &e, sizeof e);
    }
    api().send_ip_packet(IP_SCAN_STRUC, channel, unsigned(payload.size()), payload.data());
}

// The recorder's side is not measured here: entries are packed and handed
// over, then dropped.
class NullRecorder : public AcqRecorder {};

double consumer(const Scenario& s, ProjectConfigRecord& cfg, bool recording) {
    api().sb_init();
    NullRecorder recorder;
    AcqSetup setup;
    setup.config = &cfg;
    setup.recorder = &recorder;
    if (acq_runtime_start(setup) != 0) {
        std::fprintf(stderr, "consumer did not start\n");
        return 0;
    }
    if (recording) acq_runtime_reset(1);
    std::vector<AddressRecord*> records;
    for (int i = 0; i < s.addresses; ++i) records.push_back(&cfg.address_records[size_t(i)]);
    for (int c = 0; c < s.channels; ++c) send_table(kFirstChannel + c, records);
    api().sb_wait_until_empty();
    const double seconds = run_producers(s);
    const int64_t dropped = acq_dropped_count();
    acq_runtime_shutdown();
    api().sb_deinit();
    if (dropped) std::fprintf(stderr, "%lld packets dropped\n", static_cast<long long>(dropped));
    // Every channel's last scan set each value's four bytes to its number.
    const uint32_t last = 0x01010101u * uint32_t((s.packets - 1) & 0xFF);
    for (const AddressRecord* r : records)
        if (r->current_raw != last) {
            std::printf("consumer: WRONG, a value decoded as 0x%08X, the last scan sent 0x%08X\n", r->current_raw,
                        last);
            g_wrong = true;
            break;
        }
    return seconds;
}

}  // namespace

// With an argument, only the scenario of that index runs (for profiling).
int main(int argc, char** argv) {
    if (bind_quellix(&g_quellix_api, QUELLIX_PATH) != 0) {
        std::fprintf(stderr, "cannot bind %s\n", QUELLIX_PATH);
        return 1;
    }
    api().init_highres_timer();
    auto cfg = std::make_unique<ProjectConfigRecord>();
    for (auto& r : cfg->address_records) {
        r.type = kAddrTypeDword;
        r.reference_count = 1;
        r.use_counter = 1;
        r.factor = 1.0;
    }
    cfg->signal_count = kMaxSignals;

    const Scenario scenarios[] = {
        {1, 10, 400000}, {1, 1000, 40000}, {16, 10, 40000}, {16, 62, 20000}, {16, 1000, 4000},
        // Every row that can carry data (0..126).
        {127, 10, 4000}, {127, 1000, 400},
    };
    std::printf("%-9s %-10s %10s | %14s | %14s %14s | %14s %14s\n", "channels", "addresses", "packets",
                "bare queue/s", "decoded/s", "values/s", "recorded/s", "values/s");
    const int only = argc > 1 ? std::atoi(argv[1]) : -1;
    for (int i = 0; i < int(std::size(scenarios)); ++i) {
        if (only >= 0 && i != only) continue;
        const Scenario& s = scenarios[i];
        const double total = double(s.channels) * s.packets;
        const double bare = bare_queue(s);
        const double decoded = consumer(s, *cfg, false);
        const double recorded = consumer(s, *cfg, true);
        std::printf("%-9d %-10d %10.0f | %14.0f | %14.0f %14.0f | %14.0f %14.0f\n", s.channels, s.addresses, total,
                    total / bare, total / decoded, total * s.addresses / decoded, total / recorded,
                    total * s.addresses / recorded);
    }
    unbind_quellix(&g_quellix_api);
    return g_wrong ? 2 : 0;
}
