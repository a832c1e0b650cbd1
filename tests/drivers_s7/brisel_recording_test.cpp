// Two copies of the S7 driver, loaded by the real runtime, record through
// the one bottom layer of the process.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "binding/quellix_api.h"
#include "korvex/abi.h"
#include "korvex/address_record.h"
#include "platform/registry.h"
#include "s7/s7_settings.h"

namespace fs = std::filesystem;
using namespace drv::s7;

namespace {

constexpr int kStopMarker = 99;  // ip_num the test sends to end its consumer

QuellixApi& rt() {
    static QuellixApi api;
    static const int bound = bind_quellix(&api, QUELLIX_PATH);
    EXPECT_EQ(bound, 0);
    return api;
}

// The host's packet consumer, reduced to what the drivers need: every
// packet is released, and a channel whose pool changed gets mem_pool_freed.
class Consumer {
public:
    Consumer() : thread_([this] { run(); }) {}
    ~Consumer() {
        rt().send_ip_packet(kStopMarker, SB_MAIN_PROGRAM_CHANNEL, 0, nullptr);
        thread_.join();
    }
    // Blocks until every channel in `channels` delivered n scans.
    void await_scans(const std::vector<int>& channels, int n) {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] {
            for (int c : channels)
                if (scans_[c] < n) return false;
            return true;
        });
    }
    int data_size(int channel) {
        std::lock_guard<std::mutex> lock(m_);
        return data_size_[channel];
    }
    bool stamps_in_order() {
        std::lock_guard<std::mutex> lock(m_);
        return in_order_;
    }

private:
    void run() {
        for (;;) {
            void* p = rt().sb_get_next_top();
            if (!p) continue;
            const auto* b = static_cast<const uint8_t*>(p);
            const unsigned size = rt().x_msize_intern(p);
            bool stop = false;
            SoftDriverSlot* renew = nullptr;
            {
                std::lock_guard<std::mutex> lock(m_);
                if (b[0] == SB_INTERNAL_MARKER) {
                    const int ip = b[3], channel = b[4];
                    stop = ip == kStopMarker;
                    if (ip == IP_SCAN_STRUC || ip == IP_RENEW_POOL)
                        renew = static_cast<SoftDriverSlot*>(rt().find_channel_owner(channel));
                    if (ip == IP_SAME_DATA) count_scan(channel, b + 9);
                } else {
                    data_size_[b[0]] = int(size) - SB_PACKET_HEADER_SIZE;
                    count_scan(b[0], b + 1);
                }
            }
            rt().xfree_intern(&p);
            rt().sb_packet_processed();
            // Every element of the old pool has come back by now.
            if (renew) renew->mem_pool_freed();
            cv_.notify_all();
            if (stop) return;
        }
    }
    void count_scan(int channel, const uint8_t* stamp_bytes) {
        SdrvTimestamp t;
        std::memcpy(&t, stamp_bytes, sizeof t);
        if (t < last_stamp_) in_order_ = false;
        last_stamp_ = t;
        ++scans_[channel];
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::map<int, int> scans_;
    std::map<int, int> data_size_;
    SdrvTimestamp last_stamp_ = 0;
    bool in_order_ = true;
    std::thread thread_;
};

class BriselRecording : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("korvex-brisel-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::copy_file(BRISEL_PATH, folder_ / "brisel_1.so");
        fs::copy_file(DUNMERE_PATH, folder_ / "dunmere.so");
        // Reads that do not wait the PLC's 35 ms, so the test runs quickly.
        const std::string registry = (folder_ / "registry.txt").string();
        ::setenv("KORVEX_REGISTRY", registry.c_str(), 1);
        platform::Registry(registry).set_dword("Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Simulation",
                                               "ReadDelay", 1);
        ASSERT_EQ(rt().sb_init(), 1);
        rt().init_highres_timer();
        consumer_ = std::make_unique<Consumer>();
        type_.instance_files = 1;
        std::snprintf(type_.base_path, sizeof type_.base_path, "%s/brisel", folder_.c_str());
    }
    void TearDown() override {
        // Unloading waits for the queue to drain: the consumer goes last.
        rt().unload_all_softdriver(1, &type_);
        consumer_.reset();
        rt().sb_deinit();
        fs::remove_all(folder_);
    }

    SoftDriverSlot* load_copy() {
        SoftDriverSlot* slot = rt().load_softdriver(&type_);
        EXPECT_NE(slot, nullptr);
        if (!slot) return nullptr;
        const std::string folder = folder_.string() + "/";
        EXPECT_EQ(slot->init(rt().get_drv_crit_sec_ptr(), folder.c_str()), DRV_INIT_OK);
        return slot;
    }

    static void set_station(SoftDriverSlot* slot, const char* station) {
        S7Settings s;
        copy_text_field(s.connection.station, sizeof s.connection.station, station);
        const std::vector<uint8_t> blob = encode_s7_setup_blob(s, -1, true);
        ASSERT_EQ(slot->setup_update(1, slot, blob.data(), int(blob.size()), kS7DriverVersion), 0);
    }

    fs::path folder_;
    DriverTypeRecord type_{};
    std::unique_ptr<Consumer> consumer_;
};

struct Addresses {
    AddressRecord records[3]{};
    AddressRecord* list[3];
    int count = 0;
    Addresses(SoftDriverSlot* slot, std::initializer_list<const char*> texts) {
        for (const char* t : texts) {
            AddressRecord& r = records[count];
            std::strncpy(r.address, t, sizeof r.address - 1);
            r.value_mask = 0xFFFFFFFF;
            EXPECT_EQ(slot->adr_check(&r, 0), 0) << t;
            list[count++] = &r;
        }
    }
};

TEST_F(BriselRecording, TwoCopiesRecordThroughOneBottomLayer) {
    Consumer& consumer = *consumer_;
    SoftDriverSlot* first = load_copy();
    SoftDriverSlot* second = load_copy();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->instance, 1);
    EXPECT_TRUE(fs::exists(folder_ / "brisel_2.so"));

    // Each copy keeps its own globals ...
    char name_a[] = "Press", name_b[] = "Oven";
    first->transfer_vex_data(1, name_a);
    second->transfer_vex_data(1, name_b);
    EXPECT_STREQ(first->get_name_id(nullptr, 0), "Press");
    EXPECT_STREQ(second->get_name_id(nullptr, 0), "Oven");
    // ... while both register in the one registry of the bottom layer: two
    // copies with the same station are one connection.
    EXPECT_EQ(first->register_connection(), 1);
    EXPECT_EQ(second->register_connection(), 0) << "station 2 is registered already";
    set_station(second, "3");
    EXPECT_EQ(second->register_connection(), 1);
    ASSERT_EQ(first->allocate_channels(first, -1, nullptr), 0);
    ASSERT_EQ(second->allocate_channels(second, -1, nullptr), 0);
    ASSERT_EQ(first->establish_connection(), 0);
    ASSERT_EQ(second->establish_connection(), 0);

    Addresses a(first, {"MW 10", "EB 0"});
    Addresses b(second, {"MD 4"});
    ASSERT_EQ(first->modify_scan_struc(a.count, a.list, 0), 0);
    ASSERT_EQ(second->modify_scan_struc(b.count, b.list, 0), 0);
    ASSERT_EQ(first->start(), 0);
    ASSERT_EQ(second->start(), 0);

    int ch1 = -1, ch2 = -1;
    first->get_channel_numbers(&ch1);
    second->get_channel_numbers(&ch2);
    ASSERT_NE(ch1, ch2);
    consumer.await_scans({ch1, ch2}, 20);

    EXPECT_EQ(first->kill(), 0);
    EXPECT_EQ(second->kill(), 0);
    EXPECT_EQ(first->disconnect(), 0);
    EXPECT_EQ(second->disconnect(), 0);
    first->delete_registered_connections();
    second->delete_registered_connections();

    EXPECT_EQ(consumer.data_size(ch1), 3) << "a word and a byte";
    EXPECT_EQ(consumer.data_size(ch2), 4) << "a double word";
    EXPECT_TRUE(consumer.stamps_in_order()) << "both copies stamp and queue under the one driver lock";
}

TEST_F(BriselRecording, CopyWithoutItsBottomLayerFailsInit) {
    fs::remove(folder_ / "dunmere.so");
    SoftDriverSlot* slot = rt().load_softdriver(&type_);
    ASSERT_NE(slot, nullptr);
    const std::string folder = folder_.string() + "/";
    EXPECT_EQ(slot->init(rt().get_drv_crit_sec_ptr(), folder.c_str()), -6);
    EXPECT_EQ(slot->init(rt().get_drv_crit_sec_ptr(), folder.c_str()), -6) << "nothing was left initialised";
    // A bottom layer that lacks one of its functions is refused as a whole.
    fs::copy_file(DUNMERE_LACKING_ONE_PATH, folder_ / "dunmere.so");
    EXPECT_EQ(slot->init(rt().get_drv_crit_sec_ptr(), folder.c_str()), -6);
    fs::remove(folder_ / "dunmere.so");
    fs::copy_file(DUNMERE_PATH, folder_ / "dunmere.so");
    EXPECT_EQ(slot->init(rt().get_drv_crit_sec_ptr(), folder.c_str()), DRV_INIT_OK);
}

TEST_F(BriselRecording, SettingsTextsAndSymbolsThroughTheExports) {
    SoftDriverSlot* slot = load_copy();
    ASSERT_NE(slot, nullptr);
    int size = 0;
    void* blob = slot->setup_get_actual(0, &size);
    EXPECT_EQ(size, 240);
    EXPECT_EQ(static_cast<uint8_t*>(blob)[0], 0) << "no channel held yet";
    rt().xfree_intern(&blob);
    ASSERT_EQ(slot->allocate_channels(slot, -1, nullptr), 0);
    blob = slot->setup_get_actual(1, &size);
    EXPECT_EQ(size, 238);
    EXPECT_EQ(slot->setup_update(1, slot, static_cast<uint8_t*>(blob), size, 0x60000), -7);
    EXPECT_EQ(slot->setup_update(1, slot, static_cast<uint8_t*>(blob), 17, kS7DriverVersion), 0)
        << "a short blob falls back to the defaults";
    rt().xfree_intern(&blob);
    int channel = -1;
    slot->get_channel_numbers(&channel);
    EXPECT_EQ(channel, -1) << "without a channel block the channel is given back";

    EXPECT_EQ(slot->setup_win(), -2) << "no QApplication: no dialog";
    char appendix[80] = {};
    slot->create_drvname_appendix(appendix);
    EXPECT_STREQ(appendix, "MPI   2");
    char text[80] = "x";
    slot->get_error_text(-2146022, text);
    EXPECT_STREQ(text, "Online : Illegal address");
    slot->get_error_text(-99, text);
    EXPECT_STREQ(text, "TIMEOUT-Error");
    EXPECT_STREQ(slot->get_comment_string(), "Siemens SIMATIC S7\n\nDEMO - Treiber\nDie Erfassung mit diesem Treiber wird simuliert!");
    slot->change_language(1);
    EXPECT_STREQ(slot->get_comment_string(), "Siemens SIMATIC S7\n\nDemo - Driver\nSimulates a acquisition.");
    // The one export beside the 44 through which the bottom layer takes its
    // texts from the driver module.
    auto load_string = reinterpret_cast<drv_load_string_fn>(dlsym(slot->hmodule, BL_DRIVER_STRING_EXPORT));
    ASSERT_NE(load_string, nullptr);
    char description[128] = {};
    const int32_t length = load_string(53, description, int32_t(sizeof description));
    EXPECT_EQ(length, int32_t(std::strlen(description)));
    EXPECT_STREQ(description, "Demo - Driver\nSimulates a acquisition.");
    EXPECT_EQ(load_string(4711, description, int32_t(sizeof description)), -1);

    const std::string seq = (folder_ / "Plant.SEQ").string();
    std::FILE* f = std::fopen(seq.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("x\tE 1.3\tStart\tStart button\nx\tP 4\tPeri\tnot S7\n", f);
    std::fclose(f);
    char path[SOFTDRV_PATH_SIZE];
    std::snprintf(path, sizeof path, "%s", (folder_ / "plant.seq").c_str());
    int count = -1;
    SymbolEntry* table = slot->translate_symbol_file(path, &count);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(table), "E      1.3");
    EXPECT_EQ(reinterpret_cast<const char*>(table)[402], 0) << "the terminating row";
    void* t = table;
    rt().xfree_intern(&t);
    std::snprintf(path, sizeof path, "%s", (folder_ / "missing.seq").c_str());
    count = -1;
    EXPECT_EQ(slot->translate_symbol_file(path, &count), nullptr);
    count = 0;
    EXPECT_EQ(slot->translate_symbol_file(path, &count), nullptr) << "no chooser without a QApplication";
}

}  // namespace
