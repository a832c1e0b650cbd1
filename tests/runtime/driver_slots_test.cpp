#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "runtime_test_support.h"

namespace {

// Calls the fixture copies report, as (copy id, function).
std::mutex g_calls_lock;
std::vector<std::pair<int, std::string>> g_calls;

void observe(int copy_id, const char* call) {
    std::lock_guard<std::mutex> guard(g_calls_lock);
    g_calls.emplace_back(copy_id, call);
}

std::vector<std::pair<int, std::string>> calls() {
    std::lock_guard<std::mutex> guard(g_calls_lock);
    return g_calls;
}

template <typename Fn>
Fn fx(SoftDriverSlot* slot, const char* name) {
    void* sym = dlsym(slot->hmodule, name);
    EXPECT_NE(sym, nullptr) << name;
    return reinterpret_cast<Fn>(sym);
}

constexpr int kFixtureTypeId = 4242;

class DriverSlots : public QueueTest {
protected:
    void SetUp() override {
        QueueTest::SetUp();
        std::filesystem::copy_file(FIXDRV_PATH, dir_.file("fixdrv_1.so"));
        type_ = make_type(dir_.file("fixdrv"));
        std::lock_guard<std::mutex> guard(g_calls_lock);
        g_calls.clear();
    }
    void TearDown() override {
        rt().unload_all_softdriver(1, &type_);
        for (int ch = 0; ch < SOFTDRV_CHANNEL_COUNT; ++ch) rt().softdriver_free_ch_num(ch);
        for (int port = 0; port < SOFTDRV_COMPORT_COUNT; ++port)
            while (rt().comport_unmark_used(port) > 0) {
            }
        QueueTest::TearDown();
    }
    static DriverTypeRecord make_type(const std::string& base) {
        DriverTypeRecord t{};
        t.type_id = kFixtureTypeId;
        t.instance_files = 1;
        std::snprintf(t.base_path, sizeof t.base_path, "%s", base.c_str());
        return t;
    }
    SoftDriverSlot* load(int copy_id) {
        SoftDriverSlot* slot = rt().load_softdriver(&type_);
        if (slot) fx<void (*)(int, void (*)(int, const char*))>(slot, "fx_set_identity")(copy_id, observe);
        return slot;
    }
    void init(SoftDriverSlot* slot) { ASSERT_EQ(slot->init(rt().get_drv_crit_sec_ptr(), dir_.path().c_str()), 1); }
    void drain() {
        while (rt().sb_waiting_packets() > 0) {
            void* p = rt().sb_get_next_top();
            rt().xfree_intern(&p);
            rt().sb_packet_processed();
        }
    }

    TempDir dir_;
    DriverTypeRecord type_{};
};

TEST_F(DriverSlots, InstancesLoadFromTheirOwnFileCopies) {
    SoftDriverSlot* a = load(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->instance, 0);
    EXPECT_EQ(type_.instance_files, 2);
    EXPECT_EQ(type_.loaded, 1);
    EXPECT_EQ(type_.in_use[0], 1);
    EXPECT_STREQ(a->name, "Fixture driver");
    EXPECT_EQ(a->type_id, kFixtureTypeId);
    EXPECT_EQ(a->version, 0x50000);
    EXPECT_EQ(a->ordinal, 0);

    SoftDriverSlot* b = load(2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->instance, 1);
    EXPECT_EQ(type_.instance_files, 3);
    EXPECT_EQ(type_.loaded, 2);
    EXPECT_EQ(b->ordinal, 1);
    EXPECT_NE(a->hmodule, b->hmodule);

    // A real copy: a second file, not a second name of the first.
    struct stat first{}, second{};
    ASSERT_EQ(stat(dir_.file("fixdrv_1.so").c_str(), &first), 0);
    ASSERT_EQ(stat(dir_.file("fixdrv_2.so").c_str(), &second), 0);
    EXPECT_NE(first.st_ino, second.st_ino);
    EXPECT_EQ(first.st_size, second.st_size);

    auto bump_a = fx<int (*)()>(a, "fx_bump");
    auto bump_b = fx<int (*)()>(b, "fx_bump");
    EXPECT_EQ(bump_a(), 1);
    EXPECT_EQ(bump_a(), 2);
    EXPECT_EQ(bump_b(), 1);
}

// Both copies bind the runtime the test process loaded: one allocator, one
// queue, one driver lock, one channel table.
TEST_F(DriverSlots, CopiesShareTheOneRuntime) {
    SoftDriverSlot* a = load(1);
    SoftDriverSlot* b = load(2);
    ASSERT_TRUE(a && b);
    init(a);
    init(b);
    for (SoftDriverSlot* s : {a, b}) {
        EXPECT_EQ(fx<void* (*)()>(s, "fx_runtime_module")(), rt().module_handle);
        EXPECT_EQ(fx<SdrvCritSec* (*)()>(s, "fx_driver_lock")(), rt().get_drv_crit_sec_ptr());
    }
    void* block = fx<void* (*)(int)>(a, "fx_alloc")(24);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(rt().x_msize_intern(block), 24u);
    rt().xfree_intern(&block);

    ASSERT_EQ(rt().init_highres_timer(), 0);
    rt().timer_restart(1, 0);
    ASSERT_EQ(a->allocate_channels(a, -1, nullptr), 0);
    ASSERT_EQ(b->allocate_channels(b, -1, nullptr), 0);
    EXPECT_EQ(rt().find_channel_owner(32), a);
    EXPECT_EQ(rt().find_channel_owner(33), b);
    auto send_a = fx<int (*)(int32_t)>(a, "fx_send_data");
    auto send_b = fx<int (*)(int32_t)>(b, "fx_send_data");
    ASSERT_EQ(send_a(111), 0);
    ASSERT_EQ(send_b(222), 0);
    ASSERT_EQ(send_a(333), 0);

    struct Seen {
        int channel;
        int ip_num;
        int32_t value;
    };
    std::vector<Seen> seen;
    int64_t last_stamp = -1;
    bool stamps_ordered = true;
    while (rt().sb_waiting_packets() > 0) {
        void* p = rt().sb_get_next_top();
        auto* bytes = static_cast<uint8_t*>(p);
        if (bytes[0] == SB_INTERNAL_MARKER) {
            seen.push_back({bytes[4], bytes[3], 0});
        } else {
            int32_t value;
            int64_t stamp;
            std::memcpy(&value, bytes + SB_PACKET_HEADER_SIZE, 4);
            std::memcpy(&stamp, bytes + 1, 8);
            stamps_ordered = stamps_ordered && stamp > last_stamp;
            last_stamp = stamp;
            seen.push_back({bytes[0], 0, value});
        }
        rt().xfree_intern(&p);
        rt().sb_packet_processed();
    }
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].channel, 32);
    EXPECT_EQ(seen[0].ip_num, IP_CHANNEL_ALLOCATED);
    EXPECT_EQ(seen[1].channel, 33);
    EXPECT_EQ(seen[1].ip_num, IP_CHANNEL_ALLOCATED);
    EXPECT_EQ(seen[2].channel, 32);
    EXPECT_EQ(seen[2].value, 111);
    EXPECT_EQ(seen[3].channel, 33);
    EXPECT_EQ(seen[3].value, 222);
    EXPECT_EQ(seen[4].value, 333);
    EXPECT_TRUE(stamps_ordered);
}

TEST_F(DriverSlots, UnloadWithClearInUseFreesIndexZeroForReuse) {
    SoftDriverSlot* a = load(1);
    SoftDriverSlot* b = load(2);
    ASSERT_TRUE(a && b);
    rt().unload_softdriver(1, &type_, 0, a, 0, 1);
    EXPECT_EQ(a->hmodule, nullptr);
    EXPECT_EQ(a->ordinal, -1);
    EXPECT_EQ(b->ordinal, 0);
    EXPECT_EQ(type_.loaded, 1);
    EXPECT_EQ(type_.in_use[0], 0);
    SoftDriverSlot* again = load(3);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, a);  // the lowest free slot
    EXPECT_EQ(again->instance, 0);
    EXPECT_EQ(again->ordinal, 0);
    EXPECT_EQ(b->ordinal, 1);
    EXPECT_EQ(fx<int (*)()>(again, "fx_bump")(), 1);
}

TEST_F(DriverSlots, PlaceholderSlotTakesTheStoredNameIdAndVersion) {
    SoftDriverSlot* slot = rt().load_dummydriver(&type_, "SIMATIC S7 (Demo)", 592, 0x40100);
    ASSERT_NE(slot, nullptr);
    EXPECT_STREQ(slot->name, "*SIMATIC S7 (Demo)");
    EXPECT_EQ(slot->type_id, 592);
    EXPECT_EQ(slot->version, 0x40100);
    EXPECT_EQ(slot->instance, 0);
    EXPECT_EQ(rt().load_dummydriver(nullptr, "x", 1, 1), nullptr);
}

TEST_F(DriverSlots, SixteenSlotsFillTheTableAndAFreedSlotIsReused) {
    const std::string path = dir_.file("fixdrv_1.so");
    for (int i = 0; i < SOFTDRV_SLOT_COUNT; ++i) ASSERT_NE(rt().load_softdriver_from_path(path.c_str()), nullptr);
    EXPECT_EQ(rt().load_softdriver_from_path(path.c_str()), nullptr);
    int count = 0;
    SoftDriverSlot** all = rt().get_all_loaded_softdrivers(&count);
    ASSERT_EQ(count, SOFTDRV_SLOT_COUNT);
    SoftDriverSlot* fifth = all[5];
    EXPECT_EQ(fifth->instance, -1);
    rt().unload_softdriver(0, nullptr, -1, fifth, 0, 0);
    for (int i = 0; i < count; ++i) EXPECT_EQ(all[i]->ordinal, i < 5 ? i : i == 5 ? -1 : i - 1);
    EXPECT_EQ(rt().load_softdriver_from_path(path.c_str()), fifth);
    for (int i = 0; i < count; ++i) EXPECT_EQ(all[i]->ordinal, i);
    void* block = all;
    rt().xfree_intern(&block);
}

TEST_F(DriverSlots, FilesThatAreNotCompleteDriversAreRefused) {
    const std::string lacking = dir_.file("lacking_1.so");
    std::filesystem::copy_file(FIXDRV_LACKING_PATH, lacking);
    // Its kill must not be found in the C library the module depends on.
    const std::string without_kill = dir_.file("nokill_1.so");
    std::filesystem::copy_file(FIXDRV_WITHOUT_KILL_PATH, without_kill);
    const std::string text = dir_.file("text_1.so");
    write_file(text, "not a library\n");
    for (const std::string& path : {lacking, without_kill, text, dir_.file("missing_1.so"), std::string()}) {
        EXPECT_EQ(rt().load_softdriver_from_path(path.c_str()), nullptr) << path;
    }
    EXPECT_EQ(rt().load_softdriver_from_path(nullptr), nullptr);
    int count = -1;
    EXPECT_EQ(rt().get_all_loaded_softdrivers(&count), nullptr);
    EXPECT_EQ(count, 0);
    // The refused module was unloaded again.
    EXPECT_EQ(dlopen(lacking.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_EQ(dlopen(without_kill.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    // A refused instance leaves the counters as the copy step made them.
    DriverTypeRecord bad = make_type(dir_.file("lacking"));
    EXPECT_EQ(rt().load_softdriver(&bad), nullptr);
    EXPECT_EQ(bad.instance_files, 2);
    EXPECT_EQ(bad.loaded, 0);
    EXPECT_EQ(bad.in_use[0], 0);
}

TEST_F(DriverSlots, ShutdownUnloadDisconnectsDeinitsAndFreesTheSymbolTable) {
    SoftDriverSlot* slot = load(7);
    ASSERT_NE(slot, nullptr);
    init(slot);
    void* table = rt().xmalloc_intern(64);
    void* watch = rt().xlink_intern(table);
    slot->symbol_table = static_cast<SymbolEntry*>(table);
    rt().unload_softdriver(1, &type_, -1, slot, 1, 1);
    EXPECT_EQ(calls(), (std::vector<std::pair<int, std::string>>{{7, "init"}, {7, "disconnect"}, {7, "deinit"}}));
    EXPECT_EQ(refcount_of(watch), 1);
    EXPECT_EQ(slot->symbol_table, nullptr);
    EXPECT_EQ(slot->hmodule, nullptr);
    EXPECT_EQ(type_.loaded, 0);
    EXPECT_EQ(type_.in_use[0], 0);
    rt().xfree_intern(&watch);
    rt().unload_softdriver(1, &type_, -1, slot, 1, 1);  // not loaded: nothing
    EXPECT_EQ(type_.loaded, 0);
}

// A time-out of deinit means the driver's threads may still run its code.
TEST_F(DriverSlots, DriverWhoseThreadsOutlivedDeinitStaysMapped) {
    SoftDriverSlot* slot = load(1);
    ASSERT_NE(slot, nullptr);
    void* module = slot->hmodule;
    auto bump = fx<int (*)()>(slot, "fx_bump");
    fx<void (*)(int)>(slot, "fx_set_deinit_result")(DRV_ERR_TIMEOUT);
    rt().unload_softdriver(1, &type_, -1, slot, 1, 1);
    EXPECT_EQ(slot->hmodule, nullptr);
    EXPECT_EQ(type_.loaded, 0);
    EXPECT_EQ(bump(), 1);  // its code is still there
    void* again = dlopen(dir_.file("fixdrv_1.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(again, module);
    if (again) dlclose(again);
}

TEST_F(DriverSlots, UnloadOfAnUnknownTypeIdChangesNoRecord) {
    SoftDriverSlot* slot = load(1);
    ASSERT_NE(slot, nullptr);
    fx<void (*)(int)>(slot, "fx_set_type_id")(999);
    rt().unload_softdriver(1, &type_, -1, slot, 0, 1);
    EXPECT_EQ(slot->hmodule, nullptr);
    EXPECT_EQ(type_.loaded, 1);
    EXPECT_EQ(type_.in_use[0], 1);
}

TEST_F(DriverSlots, NinthInstanceOfATypeIsRefused) {
    for (int i = 0; i < SOFTDRV_MAX_INSTANCES; ++i) ASSERT_NE(load(i), nullptr) << i;
    EXPECT_EQ(rt().load_softdriver(&type_), nullptr);
    EXPECT_EQ(type_.loaded, SOFTDRV_MAX_INSTANCES);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("fixdrv_9.so")));
}

TEST_F(DriverSlots, OverlongDriverNameIsCutToTheField) {
    const std::string name = std::string(125, 'n') + "\xC3\xA4\xC3\xA4";  // two-byte characters at the end
    setenv("KORVEX_FIXDRV_NAME", name.c_str(), 1);
    SoftDriverSlot* slot = load(1);
    unsetenv("KORVEX_FIXDRV_NAME");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(std::string(slot->name), name.substr(0, 127));
    SoftDriverSlot* dummy = rt().load_dummydriver(&type_, name.c_str(), 1, 1);
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(std::string(dummy->name), "*" + name.substr(0, 125));
}

TEST_F(DriverSlots, DryRunStopsAtTheFirstRefusalAndDeletesEveryRegistration) {
    EXPECT_EQ(rt().try_register_all_connections(), 0);  // no driver loaded
    SoftDriverSlot* slots[3];
    for (int i = 0; i < 3; ++i) ASSERT_NE(slots[i] = load(i + 1), nullptr);
    EXPECT_EQ(rt().try_register_all_connections(), 1);
    {
        std::lock_guard<std::mutex> guard(g_calls_lock);
        g_calls.clear();
    }
    rt().comport_mark_used(2);
    fx<void (*)(int)>(slots[1], "fx_set_register_result")(0);
    EXPECT_EQ(rt().try_register_all_connections(), 0);
    EXPECT_EQ(calls(), (std::vector<std::pair<int, std::string>>{{1, "register_connection"},
                                                                {2, "register_connection"},
                                                                {1, "delete_registered_connections"},
                                                                {2, "delete_registered_connections"},
                                                                {3, "delete_registered_connections"}}));
    EXPECT_EQ(rt().comport_mark_used(2), 1);  // the dry run reset the port counts
}

TEST_F(DriverSlots, AllocateAllGoesLastToFirstAndFreeAllGivesBack) {
    SoftDriverSlot* a = load(1);
    SoftDriverSlot* b = load(2);
    ASSERT_TRUE(a && b);
    init(a);
    init(b);
    EXPECT_EQ(rt().allocate_all_drv_ch_nums(), 0);
    int ch_a = 0, ch_b = 0;
    a->get_channel_numbers(&ch_a);
    b->get_channel_numbers(&ch_b);
    EXPECT_EQ(ch_b, 32);
    EXPECT_EQ(ch_a, 33);
    rt().free_all_drv_ch_nums();
    EXPECT_EQ(rt().find_channel_owner(32), nullptr);
    EXPECT_EQ(rt().find_channel_owner(33), nullptr);
    drain();
}

TEST(ChannelNumbers, SeekHandsOutLowestFreeFrom32AndNever127) {
    int owner_a = 0, owner_b = 0;
    EXPECT_EQ(rt().softdrv_seek_free_ch_num(&owner_a), 32);
    EXPECT_EQ(rt().softdrv_seek_free_ch_num(&owner_b), 33);
    EXPECT_EQ(rt().softdrv_seek_free_ch_num(&owner_a), 34);
    EXPECT_EQ(rt().find_channel_owner(33), &owner_b);
    EXPECT_EQ(rt().softdriver_free_ch_num(33), 33);
    EXPECT_EQ(rt().find_channel_owner(33), nullptr);
    EXPECT_EQ(rt().softdrv_seek_free_ch_num(&owner_b), 33);
    EXPECT_EQ(rt().softdrv_use_ch_num(&owner_a, 33), 0);
    EXPECT_EQ(rt().softdrv_use_ch_num(&owner_a, 5), 1);
    EXPECT_EQ(rt().find_channel_owner(5), &owner_a);
    int handed = 0;
    int got;
    while ((got = rt().softdrv_seek_free_ch_num(&owner_a)) >= 0) {
        EXPECT_LT(got, SB_INTERNAL_MARKER);
        ++handed;
    }
    EXPECT_EQ(handed, 127 - 35);
    EXPECT_EQ(rt().softdrv_use_ch_num(&owner_a, SB_INTERNAL_MARKER), 0);
    EXPECT_EQ(rt().softdrv_seek_free_ch_num(nullptr), -1);
    for (int bad : {-1, 128, 1000}) {
        EXPECT_EQ(rt().softdrv_use_ch_num(&owner_a, bad), 0);
        EXPECT_EQ(rt().find_channel_owner(bad), nullptr);
        EXPECT_EQ(rt().softdriver_free_ch_num(bad), bad);
    }
    for (int ch = 0; ch < SOFTDRV_CHANNEL_COUNT; ++ch) rt().softdriver_free_ch_num(ch);
}

TEST(SerialPorts, UseCountsMarkAndUnmark) {
    EXPECT_EQ(rt().comport_mark_used(0), 1);
    EXPECT_EQ(rt().comport_mark_used(0), 0);
    EXPECT_EQ(rt().comport_unmark_used(0), 1);
    EXPECT_EQ(rt().comport_unmark_used(0), 0);
    EXPECT_EQ(rt().comport_unmark_used(0), 0);
    EXPECT_EQ(rt().comport_mark_used(3), 1);
    EXPECT_EQ(rt().comport_unmark_used(3), 0);
    for (int bad : {-1, 4}) {
        EXPECT_EQ(rt().comport_mark_used(bad), 0);
        EXPECT_EQ(rt().comport_unmark_used(bad), 0);
    }
    EXPECT_EQ(rt().search_for_s7_mpi(), 1);
}

}  // namespace
