// dunmere.so as the S7 driver binds it: all 17 bl_* names and nothing else.
#include <dlfcn.h>

#include "bl_test_support.h"
#include "korvex/address_record.h"

namespace {

struct BottomLayerApi {
#define BL_MEMBER(name) name##_fn name = nullptr;
    BL_FUNCTIONS(BL_MEMBER)
#undef BL_MEMBER
};

}  // namespace

TEST(Exports, SeventeenFunctionsDriveAConnection) {
    test_runtime();
    void* h = dlopen(DUNMERE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    BottomLayerApi bl;
    int bound = 0;
#define BL_BIND(name) bound += (bl.name = reinterpret_cast<name##_fn>(dlsym(h, #name))) != nullptr;
    BL_FUNCTIONS(BL_BIND)
#undef BL_BIND
    ASSERT_EQ(bound, BL_FUNCTION_COUNT);
    EXPECT_EQ(dlsym(h, "_ZN7dunmere4initEPKc"), nullptr) << "the engine stays hidden";

    ASSERT_EQ(bl.bl_init("/unused/"), 0);
    const BlConnection c = make_connection("2");
    ASSERT_EQ(bl.bl_register_connection(&c, 0), 0);
    ASSERT_EQ(bl.bl_establish_connection(0), 0);
    AddressRecord word{};
    word.type = 8;
    word.value_mask = 0xFFFF;
    ScanListEntry list[] = {{'M', 'W', 0, 0}, {0, 0, 0, 0}};
    const ScanStrucEntry table{&word, 0, 0};
    ASSERT_EQ(bl.bl_new_scan_struc(0, 1, list, 1, &table), 1);
    const BlReadFn read = bl.bl_get_mix_read_ptr(1);
    ASSERT_NE(read, nullptr);
    uint8_t out[2] = {0xAA, 0xAA};
    EXPECT_EQ(read(0, 1, list, 2, out), BL_READ_OK);
    // The first step of a zero word is 0..5 upwards, stored little-endian
    // and then read as the PLC's big-endian word.
    EXPECT_EQ(out[0], 0);
    EXPECT_LE(out[1], 5);
    EXPECT_EQ(bl.bl_get_settings_size(0), 0);
    EXPECT_EQ(bl.bl_get_settings(0, nullptr), 1);
    EXPECT_EQ(bl.bl_update_from_packet(0, 0, nullptr), 1);
    EXPECT_EQ(bl.bl_start_cycle(nullptr, 0), 0);
    EXPECT_EQ(bl.bl_stop_cycle_thread(0), 0);
    EXPECT_EQ(bl.bl_loose_connection(), 0);
    EXPECT_EQ(bl.bl_delete_registered_connections(), 0);
    EXPECT_EQ(bl.bl_deinit(), 0);
    dlclose(h);
}
