#include "s5/serial_ports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using drv::s5::PortState;

class FakePorts : public ::testing::Test {
protected:
    std::map<std::string, PortState> states;
    void TearDown() override { drv::s5::set_serial_seam({}); }
    void install(std::vector<std::string> devices) {
        drv::s5::set_serial_seam({[devices] { return devices; },
                                  [this](const std::string& d) {
                                      auto it = states.find(d);
                                      return it == states.end() ? PortState::absent : it->second;
                                  }});
    }
};

TEST_F(FakePorts, PortsInUseAreOfferedAbsentOnesNot) {
    install({"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0", "/dev/ttyACM0"});
    states = {{"/dev/ttyS0", PortState::free}, {"/dev/ttyS1", PortState::absent},
              {"/dev/ttyUSB0", PortState::in_use}, {"/dev/ttyACM0", PortState::free}};
    EXPECT_EQ(drv::s5::probe_serial_ports(), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(drv::s5::serial_device_for("//./COM3"), "/dev/ttyUSB0");
    EXPECT_EQ(drv::s5::serial_device_for("\\\\.\\COM1"), "/dev/ttyS0");
    EXPECT_EQ(drv::s5::serial_device_for("//./COM5"), "");
    EXPECT_EQ(drv::s5::serial_device_for("//./COM0"), "");
    EXPECT_EQ(drv::s5::serial_device_for("//./COM1x"), "");
    EXPECT_EQ(drv::s5::serial_device_for("COM1"), "");
}

TEST_F(FakePorts, OnlySixteenPortsAreProbed) {
    std::vector<std::string> devices;
    for (int i = 0; i < 20; ++i) {
        devices.push_back("/dev/ttyUSB" + std::to_string(i));
        states[devices.back()] = PortState::free;
    }
    install(devices);
    const std::vector<int> ports = drv::s5::probe_serial_ports();
    ASSERT_EQ(ports.size(), 16u);
    EXPECT_EQ(ports.front(), 1);
    EXPECT_EQ(ports.back(), 16);
}

TEST(SerialLister, RealUartsFirstThenAdaptersInNumberOrder) {
    const fs::path root = fs::temp_directory_path() / ("s5tty-" + std::to_string(getpid()));
    fs::remove_all(root);
    auto tty = [&](const std::string& name, const char* type) {
        fs::create_directories(root / name);
        if (type) std::ofstream(root / name / "type") << type << "\n";
    };
    tty("ttyS0", "4");
    tty("ttyS1", "0");  // a UART slot without hardware
    tty("ttyS10", "4");
    tty("ttyS2", "4");
    tty("ttyS3", nullptr);
    tty("ttyUSB1", nullptr);
    tty("ttyUSB0", nullptr);
    tty("ttyACM0", nullptr);
    tty("tty1", nullptr);
    tty("ttySx", "4");
    EXPECT_EQ(drv::s5::list_serial_devices(root.string(), "/dev"),
              (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0", "/dev/ttyUSB1",
                                        "/dev/ttyACM0"}));
    EXPECT_TRUE(drv::s5::list_serial_devices((root / "missing").string(), "/dev").empty());
    fs::remove_all(root);
}

}  // namespace
