// Recording inside the PLC: the S7 driver in mode 1 installs the recorder
// in the simulated PLC behind the vendor library's stand-in, and the scans
// the PLC recorded reach the queue as blocks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "binding/quellix_api.h"
#include "korvex/abi.h"
#include "korvex/address_record.h"
#include "platform/dynlib.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "plcsim.h"
#include "s7/s7_settings.h"

namespace fs = std::filesystem;
using namespace drv::s7;

namespace {

constexpr int kStop = 99;

QuellixApi& plc_rt() {
    static QuellixApi api;
    static const int bound = bind_quellix(&api, QUELLIX_PATH);
    EXPECT_EQ(bound, 0);
    return api;
}

// Collects the scans of IP_SCAN_BLOCK packets; renews pools on request.
class BlockConsumer {
public:
    explicit BlockConsumer(int scan_size) : scan_size_(scan_size), thread_([this] { run(); }) {}
    ~BlockConsumer() {
        plc_rt().send_ip_packet(kStop, SB_MAIN_PROGRAM_CHANNEL, 0, nullptr);
        thread_.join();
    }
    std::vector<uint8_t> await_bytes(size_t n) {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait_for(lock, std::chrono::seconds(20), [&] { return scans_.size() >= n; });
        return scans_;
    }

private:
    void run() {
        for (;;) {
            void* p = plc_rt().sb_get_next_top();
            if (!p) continue;
            const auto* b = static_cast<const uint8_t*>(p);
            bool stop = false;
            SoftDriverSlot* renew = nullptr;
            if (b[0] == SB_INTERNAL_MARKER) {
                const int ip = b[3], channel = b[4];
                stop = ip == kStop;
                if (ip == IP_SCAN_STRUC || ip == IP_RENEW_POOL)
                    renew = static_cast<SoftDriverSlot*>(plc_rt().find_channel_owner(channel));
                if (ip == IP_SCAN_BLOCK) {
                    uint16_t n;
                    std::memcpy(&n, b + SB_PACKET_HEADER_SIZE + 8, 2);
                    std::lock_guard<std::mutex> lock(m_);
                    const uint8_t* s = b + SB_PACKET_HEADER_SIZE + 12;
                    scans_.insert(scans_.end(), s, s + size_t(n) * size_t(scan_size_));
                }
            }
            plc_rt().xfree_intern(&p);
            plc_rt().sb_packet_processed();
            if (renew) renew->mem_pool_freed();
            cv_.notify_all();
            if (stop) return;
        }
    }
    int scan_size_;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<uint8_t> scans_;
    std::thread thread_;
};

}  // namespace

TEST(BriselPlcRecording, ScansRecordedInThePlcReachTheQueue) {
    const fs::path folder = fs::temp_directory_path() / ("korvex-plc-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(BRISEL_PATH, folder / "brisel_1.so");
    fs::copy_file(DUNMERE_PATH, folder / "dunmere.so");
    fs::copy_file(S7_MPI_PATH, folder / "s7_mpi.so");
    const std::string registry = (folder / "registry.txt").string();
    ::setenv("KORVEX_REGISTRY", registry.c_str(), 1);
    platform::Registry reg(registry);
    const char* key = "Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Recorder";
    reg.set_dword(key, "FC", 90);
    reg.set_dword(key, "DB1", 91);
    reg.set_dword(key, "DB2", 92);
    reg.set_dword(key, "DBSize", 60);
    reg.set_dword(key, "RepeatLimit", 4);

    // The test holds the simulated PLC loaded, so the bottom layer binds this very one.
    void* sim = platform::dynlib_open((folder / "s7_mpi.so").c_str(), nullptr);
    ASSERT_NE(sim, nullptr);
    auto reset = reinterpret_cast<plcsim_reset_fn>(platform::dynlib_symbol(sim, "plcsim_reset", nullptr));
    auto run = reinterpret_cast<plcsim_run_cycles_fn>(platform::dynlib_symbol(sim, "plcsim_run_cycles", nullptr));
    auto recorded = reinterpret_cast<plcsim_recorded_fn>(platform::dynlib_symbol(sim, "plcsim_recorded", nullptr));
    auto block = reinterpret_cast<plcsim_block_fn>(platform::dynlib_symbol(sim, "plcsim_block", nullptr));
    auto manual = reinterpret_cast<plcsim_set_manual_fn>(platform::dynlib_symbol(sim, "plcsim_set_manual", nullptr));
    ASSERT_NE(manual, nullptr);
    manual(1);
    // "MB 10" and "MW 20": three value bytes after the count byte.
    const PlcSimRecorder rec{90, 91, 92, 60, 0, 4, 3, 3};
    reset(&rec);
    std::vector<uint8_t> ob_before(200);
    ob_before.resize(size_t(block(8, 1, ob_before.data(), 200)));

    ASSERT_EQ(plc_rt().sb_init(), 1);
    plc_rt().init_highres_timer();
    {
        BlockConsumer consumer(3);
        DriverTypeRecord type{};
        type.instance_files = 1;
        std::snprintf(type.base_path, sizeof type.base_path, "%s/brisel", folder.c_str());
        SoftDriverSlot* slot = plc_rt().load_softdriver(&type);
        ASSERT_NE(slot, nullptr);
        const std::string dir = folder.string() + "/";
        ASSERT_EQ(slot->init(plc_rt().get_drv_crit_sec_ptr(), dir.c_str()), DRV_INIT_OK);
        S7Settings s;
        s.mode = 1;
        s.same_data = 0;  // records with repeat counts
        const std::vector<uint8_t> blob = encode_s7_setup_blob(s, -1, true);
        ASSERT_EQ(slot->setup_update(1, slot, blob.data(), int(blob.size()), kS7DriverVersion), 0);
        // Boxes on: the disconnect tells what is removed from the PLC, asked
        // by the bottom layer's own copy of the message-box layer.
        slot->change_language(0x10000000);
        ASSERT_EQ(slot->register_connection(), 1);
        ASSERT_EQ(slot->allocate_channels(slot, -1, nullptr), 0);
        ASSERT_EQ(slot->establish_connection(), 0);

        AddressRecord records[2]{};
        AddressRecord* list[2] = {&records[0], &records[1]};
        const char* texts[] = {"MB 10", "MW 20"};
        for (int i = 0; i < 2; ++i) {
            std::strcpy(records[i].address, texts[i]);
            records[i].value_mask = 0xFFFFFFFF;
            ASSERT_EQ(slot->adr_check(&records[i], 0), 0);
        }
        ASSERT_EQ(slot->modify_scan_struc(2, list, 0), 0);
        ASSERT_EQ(slot->start_cycle(0, list, 2, 0), 0);
        std::vector<uint8_t> ob_patched(200);
        ob_patched.resize(size_t(block(8, 1, ob_patched.data(), 200)));
        EXPECT_EQ(ob_patched.size(), ob_before.size() + 14) << "OB 1 calls the recorder";
        ASSERT_EQ(slot->start(), 0);

        // Enough PLC cycles to fill several DBs; the PC takes each in turn.
        for (int i = 0; i < 40; ++i) {
            run(5);
            std::this_thread::yield();
        }
        std::vector<uint8_t> plc(100000);
        plc.resize(size_t(recorded(plc.data(), int32_t(plc.size()))));
        ASSERT_GT(plc.size(), 30u);
        // Complete DBs only: the scans of the DB being written are still in the PLC.
        const std::vector<uint8_t> got = consumer.await_bytes(30);
        ASSERT_GE(got.size(), 30u);
        ASSERT_LE(got.size(), plc.size());
        for (size_t i = 0; i + 3 <= got.size(); i += 3) {
            // Byte as stored, the word turned little-endian.
            ASSERT_EQ(got[i], plc[i]) << i / 3;
            ASSERT_EQ(got[i + 1], plc[i + 2]) << i / 3;
            ASSERT_EQ(got[i + 2], plc[i + 1]) << i / 3;
        }

        EXPECT_EQ(slot->kill(), 0);
        std::vector<std::string> boxes;
        platform::set_message_box_hook([&](const std::string& text, const std::string& caption, int, int) {
            boxes.push_back(caption + ": " + text);
            return int(platform::kIdOk);
        });
        EXPECT_EQ(slot->disconnect(), 0);
        platform::set_message_box_hook(nullptr);
        // It reached the program's hook, as the GUI's box would show it.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].rfind("Hinweis: ", 0), 0u) << boxes[0];
        EXPECT_NE(boxes[0].find("FC 90, DB 91, DB 92"), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find("Modifikation: OB 1"), std::string::npos) << boxes[0];
        std::vector<uint8_t> ob_after(200);
        ob_after.resize(size_t(block(8, 1, ob_after.data(), 200)));
        EXPECT_EQ(ob_after, ob_before) << "the OB is restored";
        EXPECT_EQ(block(12, 90, nullptr, 0), -1) << "the FC is removed";
        EXPECT_EQ(block(10, 91, nullptr, 0), -1);
        plc_rt().unload_all_softdriver(1, &type);
    }
    plc_rt().sb_deinit();
    platform::dynlib_close(sim);
    fs::remove_all(folder);
}
