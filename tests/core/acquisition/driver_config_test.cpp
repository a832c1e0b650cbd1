#include "core/acquisition/driver_config.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/config/program_settings.h"
#include "korvex/address_record.h"
#include "core/config/project_config.h"
#include "driver_test_support.h"
#include "platform/message_box.h"
#include "platform/registry.h"

using namespace korvex::core;

namespace {

struct ConfigEntry {
    std::string name;
    std::string symbol_path;
    int32_t version;
    int32_t type_id;
    std::string data;
};

void put_le32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) out.at(at + i) = uint8_t(v >> (8 * i));
}

// The stored form written independently of the code under test.
std::vector<uint8_t> encode(const std::vector<ConfigEntry>& entries) {
    std::vector<uint8_t> out(4, 0);
    put_le32(out, 0, uint32_t(entries.size()));
    for (const ConfigEntry& e : entries) {
        const size_t at = out.size();
        out.resize(at + 468 + e.data.size(), 0);
        std::memcpy(&out[at], e.name.data(), e.name.size());
        std::memcpy(&out[at + 128], e.symbol_path.data(), e.symbol_path.size());
        put_le32(out, at + 388, uint32_t(e.version));
        put_le32(out, at + 392, uint32_t(e.type_id));
        put_le32(out, at + 396, uint32_t(e.data.size()));
        std::memcpy(&out[at + 468], e.data.data(), e.data.size());
    }
    return out;
}

std::vector<SoftDriverSlot*> loaded() {
    int n = 0;
    SoftDriverSlot** slots = g_quellix_api.get_all_loaded_softdrivers(&n);
    std::vector<SoftDriverSlot*> out(slots, slots + n);
    runtime_free(slots);
    return out;
}

std::vector<uint8_t> collect() {
    uint32_t length = 0;
    uint8_t* block = collect_driver_configuration(&length);
    std::vector<uint8_t> out(block, block + length);
    runtime_free(block);
    return out;
}

class DriverConfiguration : public DriverFolderTest {
protected:
    void SetUp() override {
        DriverFolderTest::SetUp();
        put(FIXDRV_PATH, "fixdrv_1.so");
        put(NULVANE_PATH, "nulvane_1.so");
        copy_text_field(g_driver_path, sizeof g_driver_path, dir_);
        platform::set_message_box_hook([this](const std::string& text, const std::string&, int, int) {
            messages_.push_back(text);
            return 1;
        });
    }
    void TearDown() override {
        platform::set_message_box_hook(nullptr);
        g_project_config->live()->selected_driver = nullptr;
        DriverFolderTest::TearDown();
    }
    void discover() { ASSERT_EQ(discover_installed_drivers(nullptr, dir_), 1); }
    std::vector<std::string> messages_;
};

// A project naming a driver that is not installed keeps that driver's
// settings through the placeholder: collected again, the block is the one
// that was applied, byte for byte.
TEST_F(DriverConfiguration, AppliedBlockIsCollectedAgainUnchanged) {
    discover();
    const std::vector<uint8_t> block = encode({
        {"Fixture driver - ", "/symbols/plant.seq", 0x50000, kFixtureTypeId, ""},
        {"Tavrin line 3", "", 0x40100, 777, std::string("settings\0of tavrin", 18)},
    });
    ASSERT_EQ(apply_driver_configuration(block.data(), block.size()), 1);

    const auto slots = loaded();
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_STREQ(slots[0]->name, "Fixture driver - ");
    EXPECT_STREQ(slots[0]->symbol_file_path, "/symbols/plant.seq");
    EXPECT_STREQ(slots[1]->name, "*Tavrin line 3");
    EXPECT_EQ(slots[1]->type_id, 777);
    EXPECT_EQ(slots[1]->version, 0x40100);
    EXPECT_EQ(g_project_config->live()->selected_driver, slots[0]);

    EXPECT_EQ(collect(), block);
}

// Two missing drivers take two copies of the placeholder; each copy keeps
// its own settings in its own globals.
TEST_F(DriverConfiguration, EachPlaceholderCopyKeepsItsOwnSettings) {
    discover();
    const std::vector<uint8_t> block = encode({
        {"Tavrin A", "", 0x10000, 777, "alpha"},
        {"Tavrin B", "/b.seq", 0x20000, 778, "beta-beta"},
    });
    ASSERT_EQ(apply_driver_configuration(block.data(), block.size()), 1);
    const auto slots = loaded();
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_NE(slots[0]->hmodule, slots[1]->hmodule);
    EXPECT_TRUE(std::filesystem::exists(dir_ + "nulvane_2.so"));
    EXPECT_EQ(collect(), block);
}

TEST_F(DriverConfiguration, OlderTypeIdsLoadTheCurrentDriver) {
    discover();
    // The fixture file stands in for the installed S7 and S5 types.
    for (int32_t old_id : {256, 768}) {
        g_installed_drivers[0].type_id = old_id == 256 ? 592 : 1024;
        const std::vector<uint8_t> block = encode({{"old", "", 0x50000, old_id, ""}});
        ASSERT_EQ(apply_driver_configuration(block.data(), block.size()), 1) << old_id;
        const auto slots = loaded();
        ASSERT_EQ(slots.size(), 1u) << old_id;
        EXPECT_EQ(slots[0]->name[0], 'F') << "the real driver, not the placeholder";
    }
}

TEST_F(DriverConfiguration, WithoutPlaceholderAnUnknownTypeStopsTheApply) {
    std::filesystem::remove(dir_ + "nulvane_1.so");
    discover();
    EXPECT_EQ(g_installed_driver_total, 1);
    const std::vector<uint8_t> block = encode({
        {"Tavrin", "", 1, 777, "x"},
        {"Fixture driver - ", "", 0x50000, kFixtureTypeId, ""},
    });
    std::string not_loaded;
    EXPECT_EQ(apply_driver_configuration(block.data(), block.size(), &not_loaded), 0);
    EXPECT_TRUE(loaded().empty()) << "entries after the failing one are not applied";
    EXPECT_EQ(not_loaded, "Tavrin") << "the driver the apply stopped at";
}

TEST_F(DriverConfiguration, MalformedBlockChangesNothing) {
    discover();
    const std::vector<uint8_t> good = encode({{"Fixture driver - ", "", 0x50000, kFixtureTypeId, "abc"}});
    ASSERT_EQ(apply_driver_configuration(good.data(), good.size()), 1);

    std::vector<uint8_t> overrun = good;
    put_le32(overrun, 4 + 396, 1000);  // data size beyond the block
    std::vector<uint8_t> negative = good;
    put_le32(negative, 0, 0xFFFFFFFFu);
    for (const auto* bad : {&overrun, &negative}) {
        EXPECT_FALSE(driver_configuration_is_valid(bad->data(), bad->size()));
        EXPECT_EQ(apply_driver_configuration(bad->data(), bad->size()), 0);
        EXPECT_EQ(loaded().size(), 1u) << "the loaded drivers stay";
    }
    EXPECT_FALSE(driver_configuration_is_valid(good.data(), good.size() - 1));
    EXPECT_EQ(apply_driver_configuration(nullptr, 0), 1);
    EXPECT_EQ(loaded().size(), 1u);
}

// Every block the check accepts can be walked entry by entry inside its
// length; damaged copies of a good block never pass with an overrun.
TEST(DriverConfigurationBlock, DamagedBlocksNeverPassWithAnOverrun) {
    const std::vector<uint8_t> good = encode({
        {"a", "", 1, 592, "0123456789"},
        {"b", "/s", 2, 1024, ""},
        {"c", "", 3, 777, std::string(300, 'x')},
    });
    ASSERT_TRUE(driver_configuration_is_valid(good.data(), good.size()));
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> block = good;
        for (int flips = 1 + int(next() % 4); flips > 0; --flips) block[next() % block.size()] = uint8_t(next() >> 16);
        if (next() % 3 == 0) block.resize(next() % (block.size() + 1));
        if (!driver_configuration_is_valid(block.data(), block.size())) continue;
        size_t offset = 4;
        const uint32_t n = uint32_t(block[0]) | uint32_t(block[1]) << 8 | uint32_t(block[2]) << 16 |
                           uint32_t(block[3]) << 24;
        for (uint32_t i = 0; i < n; ++i) {
            ASSERT_LE(offset + 468, block.size()) << "round " << round;
            const uint8_t* s = &block[offset + 396];
            offset += 468 + (uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24);
            ASSERT_LE(offset, block.size()) << "round " << round;
        }
    }
}

TEST_F(DriverConfiguration, RegistryFormRestoresDriversAndSymbolPaths) {
    discover();
    platform::Registry reg(dir_ + "registry");
    const std::vector<uint8_t> block = encode({
        {"Fixture driver - ", "", 0x50000, kFixtureTypeId, ""},
        {"Tavrin", "", 0x40100, 777, "kept"},
    });
    ASSERT_EQ(apply_driver_configuration(block.data(), block.size()), 1);
    copy_text_field(loaded()[0]->symbol_file_path, SOFTDRV_PATH_SIZE, "/symbols/a.seq");
    ASSERT_TRUE(store_driver_registry_settings(reg));
    EXPECT_EQ(reg.get_dword(kDriverKey, "Driversize"), uint32_t(block.size()));
    EXPECT_EQ(reg.get_string(kDriverSymbolsKey, "symbolpath42420"), "/symbols/a.seq");
    EXPECT_FALSE(reg.get_string(kDriverSymbolsKey, "symbolpath7770"));  // empty paths are not written

    g_quellix_api.unload_all_softdriver(g_installed_driver_total, g_installed_drivers);
    ASSERT_TRUE(loaded().empty());
    EXPECT_EQ(load_driver_registry_settings(reg), 0);
    const auto slots = loaded();
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_STREQ(slots[0]->symbol_file_path, "/symbols/a.seq");
    EXPECT_STREQ(slots[1]->name, "*Tavrin");

    // A size of 0, or one the stored block does not hold, applies nothing
    // and leaves the loaded drivers alone.
    for (uint32_t size : {0u, uint32_t(block.size() + 1)}) {
        reg.set_dword(kDriverKey, "Driversize", size);
        EXPECT_EQ(load_driver_registry_settings(reg), -1) << size;
        EXPECT_EQ(loaded().size(), 2u) << size;
    }
}

// The placeholder has no PLC: it refuses addresses and connections, but its
// registration never spoils the other drivers' dry run of the connections.
TEST_F(DriverConfiguration, PlaceholderAnswersAsADriverWithoutPlc) {
    discover();
    const std::vector<uint8_t> block = encode({
        {"Fixture driver - ", "", 0x50000, kFixtureTypeId, ""},
        {"Tavrin", "", 0x40100, 777, ""},
    });
    ASSERT_EQ(apply_driver_configuration(block.data(), block.size()), 1);
    SoftDriverSlot* placeholder = loaded()[1];
    int id = 0;
    placeholder->get_name_id(&id, 1);
    EXPECT_EQ(id, DRIVER_TYPE_PLACEHOLDER);
    EXPECT_EQ(g_quellix_api.try_register_all_connections(), 1);
    EXPECT_EQ(placeholder->establish_connection(), -3) << "not registered";
    EXPECT_EQ(placeholder->register_connection(), 1);
    EXPECT_LT(placeholder->establish_connection(), 0);
    EXPECT_EQ(placeholder->start(), -2);
    AddressRecord rec{};
    std::strcpy(rec.address, "MW4");
    EXPECT_EQ(placeholder->adr_check(&rec, 0), -1);
    char text[64] = "x";
    placeholder->get_error_text(DRV_ERR_TIMEOUT, text);
    EXPECT_STREQ(text, "TIMEOUT-Error");
    int size = -1;
    EXPECT_EQ(placeholder->setup_get_actual(0, &size), nullptr) << "no settings were stored";
    EXPECT_EQ(size, 0);
}

TEST_F(DriverConfiguration, NoLoadedDriverCollectsNothing) {
    discover();
    uint32_t length = 99;
    EXPECT_EQ(collect_driver_configuration(&length), nullptr);
    EXPECT_EQ(length, 0u);
}

}  // namespace
