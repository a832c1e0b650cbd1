// The simulated PLC behind the vendor library's stand-in, driven the way the
// bottom layer drives it: it learns what to record from the recorder FC
// downloaded to it, codes each scan's cycle time (lost cycles included) so
// that the bottom layer's decoder reads them back, and cycles on its own
// clock unless stepped by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bl_block_image.h"
#include "bl_recorder.h"
#include "korvex/address_record.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "plcsim.h"

namespace fs = std::filesystem;
using namespace dunmere;

namespace {

constexpr int kCycleMs = 12;
constexpr int kS = 60;

class SimulatedPlc : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("korvex-plcsim-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // A copy of its own: every test starts with a PLC loaded afresh.
        const fs::path lib = dir_ / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".so");
        fs::copy_file(S7_MPI_PATH, lib);
        ::setenv("KORVEX_REGISTRY", (dir_ / "registry.txt").c_str(), 1);
        platform::Registry::instance().set_dword("Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Simulation", "PlcCycle",
                                                 kCycleMs);
        sim_ = platform::dynlib_open(lib.c_str(), nullptr);
        ASSERT_NE(sim_, nullptr);
        manual = sym<plcsim_set_manual_fn>("plcsim_set_manual");
        reset = sym<plcsim_reset_fn>("plcsim_reset");
        run = sym<plcsim_run_cycles_fn>("plcsim_run_cycles");
        recorded = sym<plcsim_recorded_fn>("plcsim_recorded");
        block = sym<plcsim_block_fn>("plcsim_block");
        ASSERT_TRUE(manual && reset && run && recorded && block);
        set_vendor_library_path(lib.string());
    }
    void TearDown() override {
        unbind_vendor();
        if (sim_) platform::dynlib_close(sim_);
        fs::remove_all(dir_);
    }
    template <typename Fn>
    Fn sym(const char* name) {
        return reinterpret_cast<Fn>(platform::dynlib_symbol(sim_, name, nullptr));
    }

    // Installs a recorder of "MB 10" and "MW 20" as the bottom layer's
    // start does, with repeat counts and cycle times.
    void install() {
        ASSERT_EQ(bind_vendor(BlConnection{}), 0);
        records_[0].type = kAddrTypeByte;
        records_[1].type = kAddrTypeWord;
        std::strcpy(records_[0].address, "MB 10");
        std::strcpy(records_[1].address, "MW 20");
        const AddressRecord* list[2] = {&records_[0], &records_[1]};
        ASSERT_EQ(build_recorder_fc(layout_, list, 2), 0);
        ASSERT_EQ(build_recorder_db(layout_, layout_.db1, 2), 0);
        ASSERT_EQ(build_recorder_db(layout_, layout_.db2, 2), 0);
        ASSERT_EQ(patch_ob_call(layout_.fc, false, 1), 0);
        for (int db : {layout_.db1, layout_.db2}) {
            write_plc_var(4, db, kS - kCtlStatus, kStatusHandedBack);
            write_plc_var(8, db, kS - kCtlTimePos, kS);
        }
        write_plc_var(4, layout_.db1, kS - kCtlActive, 1);
    }
    bool complete(int db) {
        uint32_t status = 0;
        return read_plc_var(4, db, kS - kCtlStatus, &status) && (status & 3) == 1;
    }
    // Steps until `db` is complete; false after many cycles without.
    bool step_until_complete(int db) {
        for (int i = 0; i < 1000; ++i) {
            if (complete(db)) return true;
            run(1);
        }
        return false;
    }
    struct Block {
        DecodedBlock head;
        std::vector<uint8_t> data = std::vector<uint8_t>(kCycleBufferBytes);
        std::vector<int64_t> times = std::vector<int64_t>(kCycleBufferTimes);
    };
    Block decode(int db) {
        std::vector<uint8_t> img(kMc7BufferSize);
        img.resize(size_t(block(kBlockTypeDb, db, img.data(), int32_t(img.size()))));
        Block b;
        b.head = decode_recorder_image(img.data(), int(img.size()), layout_, list_, 2, b.data.data(),
                                       int(b.data.size()), b.times.data(), int(b.times.size()), true);
        write_plc_var(4, db, kS - kCtlStatus, kStatusHandedBack);
        return b;
    }

    fs::path dir_;
    void* sim_ = nullptr;
    plcsim_set_manual_fn manual = nullptr;
    plcsim_reset_fn reset = nullptr;
    plcsim_run_cycles_fn run = nullptr;
    plcsim_recorded_fn recorded = nullptr;
    plcsim_block_fn block = nullptr;
    AddressRecord records_[2]{};
    const ScanListEntry list_[2] = {{'M', 'B', 0, 10}, {'M', 'W', 0, 20}};
    RecorderLayout layout_ = [] {
        RecorderLayout l;
        l.fc = 90;
        l.db1 = 91;
        l.db2 = 92;
        l.db_size = kS;
        l.repeat_limit = 4;
        l.record_format = 0;
        l.timestamps = true;
        return l;
    }();
};

// Without a description of its own the PLC records what the FC asks for:
// the decoded scans are the values it logged, each a cycle after the one
// before; the cycles lost while both DBs wait for the PC lengthen the
// first scan after them.
TEST_F(SimulatedPlc, LearnsTheRecorderFromItsFcAndCodesEveryCycleTime) {
    manual(1);
    reset(nullptr);
    ASSERT_NO_FATAL_FAILURE(install());
    reset_decoder_state();

    ASSERT_TRUE(step_until_complete(layout_.db1));
    ASSERT_TRUE(step_until_complete(layout_.db2));
    constexpr int kLost = 7;
    run(kLost);  // both DBs wait: these cycles record nothing
    const Block first = decode(layout_.db1);
    const Block second = decode(layout_.db2);
    ASSERT_TRUE(step_until_complete(layout_.db1));
    const Block third = decode(layout_.db1);

    std::vector<int64_t> times;
    std::vector<uint8_t> data;
    for (const Block* b : {&first, &second, &third}) {
        ASSERT_GT(b->head.scans, 1);
        times.insert(times.end(), b->times.begin(), b->times.begin() + b->head.scans);
        data.insert(data.end(), b->data.begin(), b->data.begin() + 3 * b->head.scans);
    }
    std::vector<uint8_t> plc(data.size() + 300);
    plc.resize(size_t(recorded(plc.data(), int32_t(plc.size()))));
    ASSERT_GE(plc.size(), data.size());
    for (size_t i = 0; i + 3 <= data.size(); i += 3) {
        ASSERT_EQ(data[i], plc[i]) << i / 3;
        ASSERT_EQ(data[i + 1], plc[i + 2]) << i / 3;
        ASSERT_EQ(data[i + 2], plc[i + 1]) << i / 3;
    }
    const size_t lost_at = size_t(first.head.scans + second.head.scans);
    EXPECT_EQ(times[0], 1000 + kCycleMs * 10);
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_EQ(times[i] - times[i - 1], (i == lost_at ? kLost + 1 : 1) * kCycleMs * 10) << i;
}

// Left to itself the PLC cycles on its own clock: a recorder installed
// without a hand on the PLC completes its first DB.
TEST_F(SimulatedPlc, CyclesOnItsOwnClock) {
    ASSERT_NO_FATAL_FAILURE(install());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!complete(layout_.db1) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(complete(layout_.db1));
}

}  // namespace
