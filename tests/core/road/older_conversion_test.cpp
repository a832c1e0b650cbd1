// Older files converted through the real road: a hand-made file of every
// older signal version is replayed into a current signal file whose records
// hold the old samples, and an older project becomes a current project file
// that loads with the old signals.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/acquisition.h"
#include "core/older_conversion.h"
#include "core/program_settings.h"
#include "core/project_config.h"
#include "core/project_file.h"
#include "core/signal_file_reader.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "signal_file_test_util.h"

namespace fs = std::filesystem;
using namespace korvex::core;

namespace {

void put(std::vector<uint8_t>& b, size_t at, const std::string& s) {
    if (b.size() < at + s.size()) b.resize(at + s.size());
    std::memcpy(b.data() + at, s.data(), s.size());
}
void put16(std::vector<uint8_t>& b, size_t at, int v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); }
void put32(std::vector<uint8_t>& b, size_t at, int64_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Three samples of two bits ("E 1.3", "M 2.0") and one word ("MW 10").
struct OldSample3 {
    bool e13, m20;
    int16_t mw10;
    int32_t ms;
    uint8_t trigger;
};
const OldSample3 kSamples[] = {{true, false, 100, 1000, 0}, {false, true, -5, 1100, 1}, {true, true, 7, 1250, 0}};

void append_samples(std::vector<uint8_t>& f, bool short_form) {
    for (const OldSample3& s : kSamples) {
        std::vector<uint8_t> r = {uint8_t((s.e13 ? 1 : 0) | (s.m20 ? 2 : 0)), 0xEE};  // bit byte, padding
        r.push_back(uint8_t(s.mw10)), r.push_back(uint8_t(uint16_t(s.mw10) >> 8));
        const size_t at = r.size();
        r.resize(at + (short_form ? 6 : 8), 0);
        put32(r, at, s.ms);
        r[at + 4] = s.trigger;
        f.insert(f.end(), r.begin(), r.end());
    }
}

const char* kSignals[][2] = {{"E 1.3", "L"}, {"M 2.0", "L"}, {"MW 10", "W"}};

std::vector<uint8_t> version7() {
    std::vector<uint8_t> f(318, 0);
    put(f, 0, "SIGNAL V 2.0");
    put(f, 35, "AS511.DRV");
    put16(f, 200, 3);
    put32(f, 204, 1000000000);
    for (auto& s : kSignals) {
        std::vector<uint8_t> r(158, 0);
        put(r, 0, s[0]);
        r[133] = uint8_t(s[1][0]);
        put32(r, 136, 0x80000004);  // recorded
        f.insert(f.end(), r.begin(), r.end());
    }
    append_samples(f, false);
    return f;
}

std::vector<uint8_t> text_version(int version) {
    static const char* heads[] = {"", "", "", "SIGNAL V 1.0", "SIGNAL V 1.1", "SIGNAL V 1.2", "SIGNAL V 1.2a"};
    std::string t = std::string(heads[version]) + "\r\n\r\nAS511.DRV\r\n\r\n\r\n\r\n\r\n";
    if (version >= 4) t += "1000000000\r\n";
    const int shift = version == 3 ? 2 : 0;
    for (auto& s : kSignals) {
        std::string line(40, ' ');
        line.replace(0, std::strlen(s[0]), s[0]);
        line[size_t(32 - shift)] = s[1][0];
        line[size_t(33 - shift)] = 'X';
        t += line + "\r\n";
    }
    t += "\xFF\r\n";
    std::vector<uint8_t> f(t.begin(), t.end());
    append_samples(f, false);
    return f;
}

std::vector<uint8_t> binary_version(int version) {
    std::vector<uint8_t> f(162, ' ');
    put(f, 0, std::string("AS511.DRV") + '\0');
    for (auto& s : kSignals) {
        std::vector<uint8_t> r(version == 1 ? 10 : 22, 0);
        r[0] = 0xFF;
        const std::string a = s[0];
        if (version == 1) {
            // Area and byte in three characters, then the bit.
            const std::string v1 = a == "MW 10" ? "MW10" : a.substr(0, 3) + a.substr(4, 1);
            std::memcpy(&r[1], v1.data(), 3);
            r[4] = uint8_t(v1[3]);
            r[6] = uint8_t(s[1][0]), r[7] = 'X';
        } else {
            std::memcpy(&r[1], a.data(), a.size());
            r[18] = uint8_t(s[1][0]), r[19] = 'X';
        }
        f.insert(f.end(), r.begin(), r.end());
    }
    append_samples(f, version == 1);
    return f;
}

void write_file(const fs::path& p, const std::vector<uint8_t>& data) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

class OlderConversionRoad : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(ROAD_OUTPUT_DIR) / (std::string("older_") + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "driver");
        fs::copy_file(MARVOT_PATH, dir_ / "driver" / "marvot_1.so");
        fs::copy_file(NULVANE_PATH, dir_ / "driver" / "nulvane_1.so");
        setenv("KORVEX_REGISTRY", (dir_ / "registry.txt").c_str(), 1);
        platform::set_message_box_hook([this](const std::string& text, const std::string&, int, int) {
            messages_.push_back(text);
            return 1;
        });
        acq_hooks().program_folder = dir_.string();
        acq_hooks().runtime_path = QUELLIX_PATH;
        ASSERT_EQ(acq_system_start(), kAcqStartOk);
    }
    void TearDown() override {
        acq_system_stop();
        platform::set_message_box_hook(nullptr);
    }

    fs::path dir_;
    std::vector<std::string> messages_;
};

TEST_F(OlderConversionRoad, EveryOlderSignalVersionReplaysToTheValuesItHeld) {
    const struct {
        int version;
        std::vector<uint8_t> bytes;
    } cases[] = {{7, version7()},       {6, text_version(6)},   {5, text_version(5)},  {4, text_version(4)},
                 {3, text_version(3)},  {2, binary_version(2)}, {1, binary_version(1)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const fs::path old = dir_ / ("v" + std::to_string(c.version) + ".sps");
        write_file(old, c.bytes);
        ASSERT_EQ(old_signal_file_version(c.bytes.data(), c.bytes.size()), c.version);
        copy_text_field(g_signal_file_path, sizeof g_signal_file_path, old.string());
        std::vector<std::string> asked;
        OldFormatHooks hooks = old_format_program_hooks({});
        hooks.confirm = [&](uint32_t, const std::string& n, const std::string& b) {
            asked.push_back(n + "|" + b);
            return true;
        };
        ASSERT_EQ(convert_old_signal_file(old.string(), hooks), 0);
        ASSERT_EQ(asked.size(), 1u);
        // The backup is the old file, byte for byte.
        std::ifstream bak(dir_ / ("v" + std::to_string(c.version) + ".BAK"), std::ios::binary);
        EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(bak), {}), c.bytes);

        // The configuration holds the old signals with the byte of each bit.
        ProjectConfigRecord& live = *g_project_config->live();
        std::vector<std::string> addresses;
        live.for_each_used([&](int, AddressRecord& r) { addresses.push_back(r.address); });
        const std::vector<std::string> expected_addresses =
            c.version == 1 ? std::vector<std::string>{"EB1", "E 1.3", "MB2", "M 2.0", "MW1.0"}
                           : std::vector<std::string>{"EB1", "E 1.3", "MB2", "M 2.0", "MW 10"};
        EXPECT_EQ(addresses, expected_addresses);
        EXPECT_STREQ(live.triggers[0].name, "Dummy-Trigger");
        EXPECT_STREQ(live.address_sets[0].name, "Default Adre\xC3\x9F" "set");
        EXPECT_EQ(live.address_sets[0].member_count, 5);

        // The new file is a current signal file whose data records are the
        // old samples: the bits inside their bytes, then the word.
        SignalFileReader reader;
        ASSERT_EQ(reader.open(old.string()), SfResult::kOk);
        std::vector<sftest::Rec> recs;
        ASSERT_EQ(sftest::read_data_records(reader, recs), SfResult::kOk);
        std::vector<sftest::Rec> data;
        for (const auto& r : recs)
            if (r.h.type == kRecData) data.push_back(r);
        ASSERT_EQ(data.size(), std::size(kSamples));
        for (size_t i = 0; i < data.size(); ++i) {
            const OldSample3& s = kSamples[i];
            const std::vector<uint8_t> expected = {uint8_t(s.e13 ? 0x08 : 0), uint8_t(s.m20 ? 0x01 : 0),
                                                   uint8_t(s.mw10), uint8_t(uint16_t(s.mw10) >> 8)};
            EXPECT_EQ(data[i].payload, expected) << i;
            EXPECT_EQ(data[i].h.time, (s.ms - 1000) * 10 + 1) << i;
        }
        // The sample with its trigger byte set left a trigger event.
        std::vector<TriggerEventEntry> events;
        ASSERT_EQ(reader.read_trigger_events(events), SfResult::kOk);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].time, data[1].h.time);
    }
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

TEST_F(OlderConversionRoad, OlderProjectBecomesACurrentProjectWithItsSignals) {
    const std::string name = (dir_ / "alt.prj").string();
    std::string head = "Projekt 1.3a\r\nPresse\r\n";
    std::vector<uint8_t> f(head.begin(), head.end());
    const size_t h = f.size();
    f.resize(h + 1120 + 376 + 21003, 0);
    put(f, h + 795, "AS511.DRV");
    const size_t t = h + 1120 + 376 + 3;
    // A scaled flag word in online set 0 and an input bit triggering on 1.
    f[t] = 'W';
    put(f, t + 1, "MW 10");
    put(f, t + 12, "Druck");
    put16(f, t + 23, 1);
    float factor = 0.5f;
    std::memcpy(&f[t + 57], &factor, 4);
    put(f, t + 65, "bar");
    f[t + 105] = 'L';
    put(f, t + 106, "E 1.3");
    put16(f, t + 105 + 23, 2);
    f[t + 105 + 98] = '1';
    write_file(name, f);

    OldFormatHooks hooks = old_format_program_hooks(name);
    hooks.confirm = [](uint32_t, const std::string&, const std::string&) { return true; };
    ASSERT_EQ(convert_old_project_file(name, hooks), 0);
    EXPECT_TRUE(fs::exists(dir_ / "alt.BAK"));

    g_project_config->Reset(false, true);
    ASSERT_EQ(g_project_config->live()->signal_count, 0);
    ASSERT_EQ(project_file_load(name, 0), kProjectLoaded);
    ProjectConfigRecord& live = *g_project_config->live();
    ASSERT_EQ(live.signal_count, 2);
    const AddressRecord& w = live.address_records[0];
    const AddressRecord& b = live.address_records[1];
    EXPECT_STREQ(w.address, "MW 10");
    EXPECT_STREQ(w.symbol, "Druck");
    EXPECT_STREQ(w.unit, "bar");
    EXPECT_EQ(w.factor, 0.5);
    EXPECT_EQ(w.type, 0x308);
    EXPECT_EQ(w.positions[0], 1);
    EXPECT_STREQ(b.address, "E 1.3");
    EXPECT_EQ(b.type, 0x102);
    EXPECT_EQ(b.positions[0], 2);
    EXPECT_EQ(b.cells[0][0].op, kTriggerOpEqual);
    EXPECT_EQ(b.cells[0][0].compare_value, 1);
    EXPECT_EQ(b.cells[0][1].op, kTriggerOpUnused);
    EXPECT_STREQ(live.triggers[0].name, "Default Trigger");
    EXPECT_STREQ(live.online_sets[0].name, "Default Onlineset");
    EXPECT_EQ(live.online_sets[0].member_count, 2);
    ASSERT_NE(w.driver, nullptr);
    EXPECT_EQ(w.driver->type_id, 1024);
}

}  // namespace
