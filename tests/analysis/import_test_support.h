#pragma once
// The acquisition system over the real runtime with one S7 driver copy
// loaded, for the import tests.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/acquisition/acquisition.h"
#include "core/acquisition/driver_types.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "platform/message_box.h"
#include "driver_copy.h"
#include "road_support.h"

inline constexpr int kS7TypeId = 0x250;

class ImportRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        using namespace korvex::core;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(ROAD_OUTPUT_DIR) / (std::string("import_") + info->test_suite_name() + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "driver");
        for (auto [from, to] : {std::pair{BRISEL_PATH, "brisel_1.so"}, std::pair{DUNMERE_PATH, "dunmere.so"},
                                std::pair{NULVANE_PATH, "nulvane_1.so"}})
            fs::copy_file(from, dir_ / "driver" / to);
        use_fresh_registry();
        platform::set_message_box_hook([this](const std::string& text, const std::string&, int, int) {
            messages_.push_back(text);
            return platform::kIdOk;
        });
        acq_hooks().program_folder = dir_.string();
        acq_hooks().runtime_path = QUELLIX_PATH;
        ASSERT_EQ(acq_system_start(), kAcqStartOk);
        s7_ = load_copy(kS7TypeId);
        ASSERT_NE(s7_, nullptr);
        g_signal_bin_default = 15;
        g_signal_reg_default = 100;
    }
    void TearDown() override {
        korvex::core::acq_system_stop();
        platform::set_message_box_hook(nullptr);
    }

    // A new instance as a project creates it: loaded, initialised, given
    // its channel.
    static SoftDriverSlot* load_copy(int type_id) { return load_driver_copy(type_id); }

    // The driver's own form of an address text.
    std::string checked(const char* text) const {
        AddressRecord r{};
        std::strncpy(r.address, text, sizeof r.address - 1);
        s7_->adr_check(&r, 1);
        return r.address;
    }

    std::filesystem::path dir_;
    std::vector<std::string> messages_;
    SoftDriverSlot* s7_ = nullptr;
};
