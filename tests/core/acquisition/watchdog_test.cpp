#include "core/acquisition/watchdog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "core/config/program_settings.h"
#include "platform/registry.h"

using namespace korvex::core;

namespace {

PortAccess out(uint16_t port, uint8_t value) { return {port, value, true}; }
PortAccess in(uint16_t port) { return {port, 0xFF, false}; }  // the recording backend reads all ones

// The four CMOS writes that open the watchdog register.
const std::vector<PortAccess> kCmos = {out(0x70, 0x0A), out(0x71, 0x2F), out(0x70, 0x0B), out(0x71, 0x0A)};

std::vector<PortAccess> operator+(std::vector<PortAccess> a, const std::vector<PortAccess>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The watchdog over the recording backend, its own settings store and a
// tick count the test sets: never real ports, whoever runs the tests.
class WatchdogTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KORVEX_PORTIO", "recording", 1);
        dir_ = std::filesystem::path(CORE_TEST_TMP_ROOT) / "watchdog" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        registry_.emplace((dir_ / "registry.txt").string());
        WatchdogSetup setup;
        setup.portio_path = PORTIO_PATH;
        setup.tick_ms = [this] { return ticks_; };
        setup.registry = &*registry_;
        watchdog_setup(setup);
        ASSERT_EQ(watchdog_port_backend(), PortBackend::recording);
        watchdog_port_log_clear();
    }
    void TearDown() override {
        watchdog_setup({});
        setenv("KORVEX_PORTIO", "recording", 1);
    }
    std::filesystem::path dir_;
    std::optional<platform::Registry> registry_;
    uint64_t ticks_ = 100000;
};

TEST_F(WatchdogTest, ArmingWritesTheCmosSequenceAndTheTimeoutCode) {
    struct Case {
        const char* what;
        std::optional<platform::RegValue> timeout;  // nullopt: value missing
        bool key = true;
        uint8_t code;
    };
    platform::RegValue d13{platform::RegType::dword, 0x0D, {}, {}};
    platform::RegValue d3{platform::RegType::dword, 0x03, {}, {}};
    platform::RegValue byte5{platform::RegType::binary, 0, {}, {0x05}};
    platform::RegValue d0xF7{platform::RegType::dword, 0xF7, {}, {}};
    const Case cases[] = {
        {"settings key missing", std::nullopt, false, 0x08},
        {"value missing", std::nullopt, true, 0x08},
        {"0x0D", d13, true, 0x0D},
        {"0x03", d3, true, 0x0B},
        {"one stored byte 0x05", byte5, true, 0x0D},
        {"only the low 3 bits count", d0xF7, true, 0x0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        registry_->delete_key(kSettingsKey);
        if (c.key) registry_->set_dword(kSettingsKey, "Lpt-Port", 888);
        if (c.timeout) registry_->set(kSettingsKey, "Watchdog-Timeout", *c.timeout);
        watchdog_port_log_clear();
        EXPECT_EQ(watchdog_enable(), 0);
        EXPECT_EQ(watchdog_port_log(), (kCmos + std::vector{in(0xF2), out(0xF2, c.code)}));
    }
}

TEST_F(WatchdogTest, DisarmingAndStatusTouchOnlyTheirPorts) {
    EXPECT_EQ(watchdog_disable(), 1);
    EXPECT_EQ(watchdog_port_log(), (kCmos + std::vector{out(0xF2, 0x00)}));
    watchdog_port_log_clear();
    EXPECT_EQ(watchdog_read_status(), 1);
    EXPECT_EQ(watchdog_port_log(), std::vector{in(0xF2)});
}

// At most one pulse per 1000 ms; the level alternates from 0xFE.
TEST_F(WatchdogTest, PulsesAreSpacedAndAlternate) {
    struct Step {
        uint64_t at;
        int result;
        std::optional<uint8_t> written;
    };
    const Step steps[] = {
        {0, 0, 0xFE}, {500, 1, {}}, {999, 1, {}}, {1000, 0, 0xFF}, {1999, 1, {}}, {2000, 0, 0xFE}, {9000, 0, 0xFF},
    };
    const uint64_t base = ticks_;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        ticks_ = base + s.at;
        watchdog_port_log_clear();
        EXPECT_EQ(watchdog_trigger(), s.result);
        EXPECT_EQ(watchdog_port_log(), s.written ? std::vector{out(888, *s.written)} : std::vector<PortAccess>{});
    }
}

TEST_F(WatchdogTest, PulseGoesToTheConfiguredParallelPort) {
    registry_->set_binary(kSettingsKey, "Lpt-Port", "\x78\x02", 2);  // 0x278
    EXPECT_EQ(watchdog_trigger(), 0);
    EXPECT_EQ(watchdog_port_log(), std::vector{out(0x278, 0xFE)});
}

// Arming a watchdog without hardware says so; the pulse every start sends
// says nothing, since no watchdog was asked for.
TEST_F(WatchdogTest, OnlyArmingSaysThatNoHardwareIsArmed) {
    const struct Case {
        const char* what;
        int (*call)();
        bool says;
    } cases[] = {{"pulse", watchdog_trigger, false}, {"arming", watchdog_enable, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStderr();
        c.call();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("no hardware watchdog is armed") != std::string::npos, c.says) << said;
    }
}

// Without port access every operation does nothing, and the pulse level
// does not move on.
TEST_F(WatchdogTest, WithoutPortAccessNothingIsWritten) {
    setenv("KORVEX_PORTIO", "hardware", 1);
    if (watchdog_port_backend() != PortBackend::none) GTEST_SKIP() << "this process may use /dev/port";
    EXPECT_EQ(porttalk_open(), 0);
    EXPECT_EQ(watchdog_enable(), 0);
    EXPECT_EQ(watchdog_disable(), 0);
    EXPECT_EQ(watchdog_read_status(), 0);
    EXPECT_EQ(watchdog_trigger(), 0);
    EXPECT_NE(port_write_byte(0x70, 1), 0);
    setenv("KORVEX_PORTIO", "recording", 1);
    EXPECT_EQ(watchdog_port_log(), std::vector<PortAccess>{});
    ticks_ += 1000;
    EXPECT_EQ(watchdog_trigger(), 0);
    EXPECT_EQ(watchdog_port_log(), std::vector{out(888, 0xFE)});
}

}  // namespace
