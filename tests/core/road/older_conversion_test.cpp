// Older files converted through the real road: a hand-made file of every
// older signal version is replayed into a current signal file whose records
// hold the old samples, and an older project becomes a current project file
// that loads with the old signals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "road_support.h"
#include "core/acquisition/acquisition.h"
#include "core/older/older_conversion.h"
#include "core/config/program_settings.h"
#include "core/consumer/channel_table.h"
#include "core/consumer/packet_consumer.h"
#include "core/acquisition/runtime_api.h"
#include "core/config/project_config.h"
#include "core/config/project_file.h"
#include "core/signal_files/signal_file_reader.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "core/triggers/trigger_engine.h"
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
        use_fresh_registry();
        platform::set_message_box_hook([this](const std::string& text, const std::string&, int, int) {
            messages_.push_back(text);
            return answer_;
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
    int answer_ = platform::kIdOk;  // the user's answer to every message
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


// Every older project layout, with the fields each keeps at its own offsets.
struct ProjectLayout {
    const char* line;
    size_t header, table, record, first;
    int layout;        // 0: 1.3 and 1.3a, 1: 2.0 short, 2: 2.0 long
    size_t pad_to;     // the file padded to this size past the name's length (0: as built)
};

std::vector<uint8_t> old_project(const ProjectLayout& l, const std::string& name, const std::string& signal_folder) {
    std::string head = std::string(l.line) + "\n" + name + "\n";
    std::vector<uint8_t> f(head.begin(), head.end());
    const size_t h = f.size();
    f.resize(h + l.header + 376 + l.table, 0);
    const size_t station[] = {808, 951, 951}, number[] = {1065, 1208, 1209}, display[] = {1072, 1215, 1216},
                 minutes[] = {1074, 1219, 1220}, option[] = {1080, 1225, 1226};
    put(f, h + 129, signal_folder);
    put(f, h + 795, "AS511.DRV");
    put(f, h + station[l.layout], "AG 1");
    put32(f, h + number[l.layout], 3);
    f[h + display[l.layout]] = 5;
    put32(f, h + minutes[l.layout], 15);
    put16(f, h + option[l.layout], 0);
    const int k = l.record == 99 ? 0 : l.record == 105 ? 1 : 2;
    const size_t rows[] = {23, 23, 32}, flagb[] = {26, 32, 41}, rmin[] = {43, 49, 58}, fac[] = {51, 57, 66},
                 off[] = {55, 61, 70}, unit[] = {59, 65, 74}, bit0[] = {72, 78, 87}, fmt[] = {74, 80, 89},
                 cv[] = {76, 82, 91}, ct[] = {84, 90, 99}, ops[] = {92, 98, 107}, shift[] = {96, 102, 111};
    const size_t t = h + l.header + 376;
    if (l.first == 2) put16(f, t, 2);
    auto putf = [&](size_t at, float v) { std::memcpy(&f[at], &v, 4); };
    // A signed, scaled flag word with a fixed range, a condition and a mask.
    size_t r = t + l.first;
    f[r] = 'W';
    put(f, r + 1, "MW 10");
    put(f, r + 12, "Druck");
    put16(f, r + rows[k], 1);
    if (k > 0) put16(f, r + rows[k] + 2, 1);
    f[r + flagb[k]] = 0x80;
    put16(f, r + rmin[k], -100);
    put16(f, r + rmin[k] + 2, 900);
    putf(r + fac[k], 0.5f);
    putf(r + off[k], 1.5f);
    put(f, r + unit[k], "bar");
    put16(f, r + bit0[k], 1);
    put16(f, r + fmt[k], 0);
    put16(f, r + cv[k], 50);
    put16(f, r + ct[k], 2);
    f[r + ops[k]] = '>';
    f[r + ops[k] + 1] = 'X';
    f[r + ops[k] + 2] = 'X';
    f[r + ops[k] + 3] = 'X';
    f[r + shift[k]] = 4;
    // An input bit triggering on 1 in row 0 and on 0 in row 1.
    r += l.record;
    f[r] = 'L';
    put(f, r + 1, "E 1.3");
    put(f, r + 12, "Tuer");
    put16(f, r + rows[k], 2);
    put16(f, r + fmt[k], 1);
    f[r + ops[k]] = '1';
    f[r + ops[k] + 1] = '0';
    f[r + ops[k] + 2] = 'X';
    f[r + ops[k] + 3] = 'X';
    if (l.pad_to) f.resize(l.pad_to + name.size(), 0);
    return f;
}

std::vector<uint8_t> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(OlderConversionRoad, EveryOlderProjectLayoutLoadsBackAsACurrentProject) {
    const ProjectLayout layouts[] = {
        {"Projekt 1.3", 1120, 19802, 99, 2, 0, 0},
        {"Projekt 1.3a", 1120, 21003, 105, 3, 0, 0},
        {"TmpFile 1.0a", 1120, 21003, 105, 3, 0, 0},
        {"Projekt 2.0", 1265, 21003, 105, 3, 1, 0},
        // One byte short of the long layout's size still reads as short.
        {"Projekt 2.0", 1265, 21003, 105, 3, 1, 26537},
        {"Projekt 2.0", 1346, 24803, 124, 3, 2, 0},
    };
    const fs::path signals = dir_ / "old_signals/";
    fs::create_directories(signals);
    int n = 0;
    for (const ProjectLayout& l : layouts) {
        SCOPED_TRACE(std::string(l.line) + " record " + std::to_string(l.record) + " pad " + std::to_string(l.pad_to));
        const fs::path file = dir_ / ("alt" + std::to_string(n++) + ".prj");
        const std::vector<uint8_t> bytes = old_project(l, "Presse", signals.string());
        write_file(file, bytes);
        OldFormatHooks hooks = old_format_program_hooks(file.string());
        std::vector<uint32_t> asked;
        hooks.confirm = [&](uint32_t code, const std::string&, const std::string&) {
            asked.push_back(code);
            return true;
        };
        ASSERT_EQ(convert_old_project_file(file.string(), hooks), 0);
        EXPECT_EQ(asked, std::vector<uint32_t>{kMsgConvertProjectFile});
        fs::path bak = file;
        bak.replace_extension(".BAK");
        EXPECT_EQ(read_bytes(bak), bytes);

        g_project_config->Reset(false, true);
        g_file_split_mode = 1;
        g_file_split_interval = 0;
        ASSERT_EQ(g_project_config->live()->signal_count, 0);
        ASSERT_EQ(project_file_load(file.string(), 0), kProjectLoaded);
        ProjectConfigRecord& live = *g_project_config->live();
        ASSERT_EQ(live.signal_count, 2);
        const AddressRecord& w = live.address_records[0];
        const AddressRecord& b = live.address_records[1];
        EXPECT_STREQ(w.address, "MW 10");
        EXPECT_STREQ(w.symbol, "Druck");
        EXPECT_STREQ(w.unit, "bar");
        EXPECT_EQ(w.type, 0x309);  // signed
        EXPECT_EQ(w.factor, 0.5);
        EXPECT_EQ(w.offset, 1.5f);
        EXPECT_EQ(w.option_word, 0x8007);
        EXPECT_EQ(int32_t(w.raw_minimum), -100);
        EXPECT_EQ(int32_t(w.raw_maximum), 900);
        EXPECT_EQ(w.value_format & 0xFF, 4);  // signed decimal
        EXPECT_EQ(w.value_mask, 0xFFFFFFF0u);
        EXPECT_EQ(w.positions[0], 1);
        EXPECT_EQ(w.cells[0][0].op, kTriggerOpAbove);
        EXPECT_EQ(w.cells[0][0].compare_value, 50);
        EXPECT_EQ(w.cells[0][0].tolerance, 2);
        EXPECT_EQ(w.cells[0][1].op, kTriggerOpUnused);
        EXPECT_STREQ(b.address, "E 1.3");
        EXPECT_STREQ(b.symbol, "Tuer");
        EXPECT_EQ(b.type, 0x102);
        EXPECT_EQ(b.option_word, 7);
        EXPECT_EQ(b.value_format, 1);  // BOOL
        EXPECT_EQ(b.value_mask, 0xFFFFFFFFu);
        EXPECT_EQ(b.positions[0], 2);
        EXPECT_EQ(b.cells[0][0].op, kTriggerOpEqual);
        EXPECT_EQ(b.cells[0][0].compare_value, 1);
        EXPECT_EQ(b.cells[0][1].op, kTriggerOpEqual);
        EXPECT_EQ(b.cells[0][1].compare_value, 0);
        EXPECT_EQ(b.cells[0][2].op, kTriggerOpUnused);
        for (int row = 4; row < kAddressRecordTriggerRows; ++row) {
            EXPECT_EQ(w.cells[0][row].op, kTriggerOpUnused) << row;
            EXPECT_EQ(b.cells[0][row].op, kTriggerOpUnused) << row;
        }
        EXPECT_STREQ(live.triggers[0].name, "Default Trigger");
        EXPECT_TRUE(live.triggers[0].enabled);
        EXPECT_STREQ(live.address_sets[0].name, "Default Adre\xC3\x9F" "set");
        EXPECT_STREQ(live.online_sets[0].name, "Default Onlineset");
        EXPECT_EQ(live.online_sets[0].member_count, 2);
        EXPECT_EQ(live.online_sets[0].grid, 5);
        // The layouts with four row positions put the word in set 1 as well.
        if (l.record == 99) {
            EXPECT_EQ(live.online_set_count, 1);
        } else {
            ASSERT_EQ(live.online_set_count, 2);
            EXPECT_EQ(w.positions[1], 1);
            EXPECT_STREQ(live.online_sets[1].name, "Onlineset 2");
            EXPECT_EQ(live.online_sets[1].member_count, 1);
        }
        // One file per 15 minutes, in the old signal folder that exists.
        EXPECT_EQ(g_file_split_mode, 3);
        EXPECT_EQ(g_file_split_interval, 15 * 600000);
        EXPECT_EQ(fs::path(g_signal_file_path), signals);
        ASSERT_NE(w.driver, nullptr);
        EXPECT_EQ(w.driver->type_id, 1024);
    }
}


// The data records of a current signal file, in file order.
std::vector<sftest::Rec> data_records_of(const std::string& name) {
    SignalFileReader reader;
    std::vector<sftest::Rec> recs, data;
    EXPECT_EQ(reader.open(name), SfResult::kOk);
    EXPECT_EQ(sftest::read_data_records(reader, recs), SfResult::kOk);
    for (const auto& r : recs)
        if (r.h.type == kRecData) data.push_back(r);
    return data;
}

// Converts an old signal file through the program's hooks, with consent.
int convert_with_consent(const fs::path& old) {
    copy_text_field(g_signal_file_path, sizeof g_signal_file_path, old.string());
    OldFormatHooks hooks = old_format_program_hooks({});
    hooks.confirm = [](uint32_t, const std::string&, const std::string&) { return true; };
    return convert_old_signal_file(old.string(), hooks);
}

// The word of the three samples declared in decimal, signed where a version
// can say so.
std::vector<uint8_t> decimal_word(int version, std::vector<uint8_t> f, bool is_signed) {
    if (version == 7) {
        const size_t word = 318 + 2 * 158 + 136;  // "MW 10", the third record
        put32(f, word, is_signed ? 0x40000004 : 0x4);
    } else if (version >= 4 && is_signed) {
        const std::string text(f.begin(), f.end());
        const size_t line = text.find("MW 10");
        const size_t end = text.find("\r\n", line);
        std::string widened = text.substr(line, end - line);
        widened.resize(84, ' ');
        widened[81] = '1';
        f.erase(f.begin() + std::ptrdiff_t(line), f.begin() + std::ptrdiff_t(end));
        f.insert(f.begin() + std::ptrdiff_t(line), widened.begin(), widened.end());
    }
    return f;
}

// What the window and the export read of a record after the slot was
// positioned: its scaled value in the record's format, empty when no value
// is in force.
std::string shown_value(AddressRecord& r) {
    address_update_scaled_value(&r);
    if (!r.new_value) return "(none)";
    char text[64] = {};
    if (r.driver && r.driver->adr_get_format_str) r.driver->adr_get_format_str(&r, 1, text, &r.scaled_value);
    return text;
}

TEST_F(OlderConversionRoad, EveryOlderVersionReadsBackItsSamplesTheLastIncludedWithItsRowsLaidOut) {
    const struct {
        int version;
        bool signed_word;
        std::vector<uint8_t> bytes;
    } cases[] = {{7, true, decimal_word(7, version7(), true)},      {7, false, decimal_word(7, version7(), false)},
                 {6, true, decimal_word(6, text_version(6), true)}, {5, true, decimal_word(5, text_version(5), true)},
                 {5, false, text_version(5)},                       {4, true, decimal_word(4, text_version(4), true)},
                 {3, false, text_version(3)},                       {2, false, binary_version(2)},
                 {1, false, binary_version(1)}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + (c.signed_word ? " signed" : " unsigned"));
        const fs::path old = dir_ / ("r" + std::to_string(n++) + ".sps");
        write_file(old, c.bytes);
        ASSERT_EQ(convert_with_consent(old), 0);
        int slot = -1;
        ASSERT_EQ(signal_file_open_into_slot(old.string(), &slot, -1, -1), kSlotOpened);
        ProjectConfigRecord& live = *g_project_config->live();
        std::map<std::string, AddressRecord*> by_address;
        live.for_each_used([&](int, AddressRecord& r) { by_address[r.address] = &r; });
        ASSERT_EQ(by_address.size(), 5u);
        AddressRecord* word = by_address[c.version == 1 ? "MW1.0" : "MW 10"];
        AddressRecord* eb1 = by_address["EB1"];
        AddressRecord* mb2 = by_address["MB2"];
        ASSERT_TRUE(word && eb1 && mb2);

        // Every member of the set has a row of its own, one below the other.
        std::vector<std::pair<int, int>> rows;
        for (auto& [name, r] : by_address) {
            EXPECT_GT(r->positions[0], 0) << name;
            EXPECT_LT(r->row_top[0], r->row_bottom[0]) << name;
            rows.push_back({r->row_top[0], r->row_bottom[0]});
        }
        std::sort(rows.begin(), rows.end());
        for (size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i - 1].second, rows[i].first);

        int64_t low = INT64_MAX, high = INT64_MIN;
        for (const OldSample3& s : kSamples) {
            SCOPED_TRACE(s.ms);
            const int64_t expected = c.signed_word ? int64_t(s.mw10) : int64_t(uint16_t(s.mw10));
            low = std::min(low, expected), high = std::max(high, expected);
            int64_t next = 0;
            ASSERT_EQ(signal_slot_seek_time(slot, (s.ms - 1000) * 10 + 1, &next), 1);
            g_quellix_api.sb_wait_until_empty();
            acq_replay_catch_up();
            EXPECT_EQ(shown_value(*word), std::to_string(expected));
            // The bytes that carry the bits keep the old file's format.
            for (auto [r, bits] : {std::pair{eb1, s.e13 ? 8 : 0}, std::pair{mb2, s.m20 ? 1 : 0}}) {
                EXPECT_NE(shown_value(*r), "(none)") << r->symbol;
                EXPECT_NE(shown_value(*r), "") << r->symbol;
                EXPECT_EQ(r->scaled_value, bits) << r->symbol;
            }
        }
        // The row scale spans the values the samples held.
        EXPECT_EQ(acq_raw_as_double(word->data_type, word->running_minimum), double(low));
        EXPECT_EQ(acq_raw_as_double(word->data_type, word->running_maximum), double(high));
        signal_slot_close(&slot);
    }
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

TEST_F(OlderConversionRoad, CurrentContainerOfAnOlderMajorVersionIsStampedWithTodays) {
    const struct {
        int major;
        int float_digits;  // after the conversion
    } cases[] = {{1, 0}, {4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.major);
        // A current recording with a floating-point signal whose display
        // digits are cleared, then its directory stamped with the old major.
        std::vector<uint8_t> v7 = version7();
        put(v7, 318 + 2 * 158, "MG 10");
        const fs::path name = dir_ / ("cont" + std::to_string(c.major) + ".sps");
        write_file(name, v7);
        ASSERT_EQ(convert_with_consent(name), 0);
        int slot = -1;
        ASSERT_EQ(signal_file_open_into_slot(name.string(), &slot, -1, -1), kSlotOpened);
        ASSERT_EQ(signal_slot_activate(slot, 0), 1);
        AddressRecord& f = g_project_config->live()->address_records[4];
        ASSERT_STREQ(f.address, "MG 10");
        ASSERT_EQ(f.type & 0xFF, kAddrTypeFloat);
        f.display_digits = 0;
        ASSERT_EQ(signal_slot_write_directory(slot, false), 1);
        ASSERT_EQ(signal_slot_close(&slot), 1);
        const std::vector<sftest::Rec> before = data_records_of(name.string());
        ASSERT_EQ(before.size(), std::size(kSamples));

        std::vector<uint8_t> old = read_bytes(name);
        put32(old, old.size() - 12, int64_t(c.major) << 16);
        write_file(name, old);
        slot = -1;
        ASSERT_EQ(signal_file_open_into_slot(name.string(), &slot, -1, -1), c.major == 4 ? kSlotMajor4 : kSlotMajor1);

        std::vector<std::string> asked;
        OldFormatHooks hooks;
        hooks.confirm = [&](uint32_t code, const std::string& n, const std::string& b) {
            EXPECT_EQ(code, kMsgConvertSignalFile);
            asked.push_back(n + "|" + b);
            return true;
        };
        ASSERT_EQ(convert_older_container(name.string(), c.major, hooks), 0);
        fs::path bak = name;
        bak.replace_extension(".BAK");
        EXPECT_EQ(asked, std::vector<std::string>{name.string() + "|" + bak.string()});
        EXPECT_EQ(read_bytes(bak), old);
        for (int s = 0; s < kSignalSlotCount; ++s) {
            int open = s;
            if (g_signal_slots->slots[size_t(s)].name == name.string()) signal_slot_close(&open);
        }

        SignalFileReader reader;
        ASSERT_EQ(reader.open(name.string()), SfResult::kOk);
        EXPECT_EQ(reader.directory().version, 0x00050000u);
        const std::vector<sftest::Rec> after = data_records_of(name.string());
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].h.time, before[i].h.time) << i;
            EXPECT_EQ(after[i].payload, before[i].payload) << i;
        }
        slot = -1;
        ASSERT_EQ(signal_file_open_into_slot(name.string(), &slot, -1, -1), kSlotOpened);
        ASSERT_EQ(signal_slot_activate(slot, 0), 1);
        EXPECT_EQ(g_project_config->live()->address_records[4].display_digits, c.float_digits);
        EXPECT_EQ(g_project_config->live()->address_records[0].display_digits, 0);  // a byte keeps its own
        signal_slot_activate(-1, 0);
        ASSERT_EQ(signal_slot_close(&slot), 1);
    }
}

// A project lists a signal file that has since become one of major version
// 4: opening the project offers its conversion. With consent the file opens
// in its slot, stamped with today's version; without, it stays as it was.
TEST_F(OlderConversionRoad, ProjectOpenOffersTheConversionOfAMajor4SignalFile) {
    for (const bool consent : {true, false}) {
        SCOPED_TRACE(consent);
        const fs::path name = dir_ / (consent ? "taken.sps" : "declined.sps");
        write_file(name, version7());
        ASSERT_EQ(convert_with_consent(name), 0);
        fs::path bak = name;
        bak.replace_extension(".BAK");
        fs::remove(bak);
        int slot = -1;
        ASSERT_EQ(signal_file_open_into_slot(name.string(), &slot, -1, -1), kSlotOpened);
        const std::string project = (dir_ / "listing.prj").string();
        ASSERT_EQ(project_file_save(project), 1);
        signal_slot_activate(-1, 0);
        ASSERT_EQ(signal_slot_close(&slot), 1);
        std::vector<uint8_t> old = read_bytes(name);
        put32(old, old.size() - 12, int64_t(4) << 16);
        write_file(name, old);

        messages_.clear();
        answer_ = consent ? platform::kIdOk : platform::kIdCancel;
        ASSERT_EQ(project_file_load(project, 0), kProjectLoaded);
        answer_ = platform::kIdOk;
        // The question names the file, or its code where no language library is bound.
        const size_t offered = size_t(std::count_if(messages_.begin(), messages_.end(), [&](const std::string& m) {
            return m.find(name.string()) != std::string::npos || m.find("01810119") != std::string::npos;
        }));
        EXPECT_EQ(offered, 1u);
        const SignalFileSlot& listed = g_signal_slots->slots[0];
        if (consent) {
            ASSERT_TRUE(listed.in_use());
            EXPECT_EQ(listed.name, name.string());
            EXPECT_EQ(read_bytes(bak), old);
            SignalFileReader reader;
            ASSERT_EQ(reader.open(name.string()), SfResult::kOk);
            EXPECT_EQ(reader.directory().version, 0x00050000u);
            EXPECT_EQ(data_records_of(name.string()).size(), std::size(kSamples));
            signal_slot_activate(-1, 0);
            slot = 0;
            EXPECT_EQ(signal_slot_close(&slot), 1);
        } else {
            EXPECT_FALSE(listed.in_use());
            EXPECT_FALSE(fs::exists(bak));
            EXPECT_EQ(read_bytes(name), old);
        }
    }
}

// A file of a PLC family whose driver is not installed: the placeholder
// stands for it under the old name, and the values still reach the file.
TEST_F(OlderConversionRoad, PlaceholderStandsForAnUninstalledFamily) {
    SoftDriverSlot* slot = nullptr;
    const int channel = load_driver_for_family("MELSEC A", "", 0, &slot);
    ASSERT_GE(channel, 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_STREQ(slot->name, "*MELSEC A");
    EXPECT_EQ(slot->type_id, 0x900);
    EXPECT_EQ(g_project_config->live()->selected_driver, slot);

    std::string t = "SIGNAL V 1.2\r\n\r\nMELSEC A\r\n\r\n\r\n\r\n\r\n1000000000\r\n";
    const char* signals[][2] = {{"X 1", "L"}, {"M 2", "L"}, {"D 10", "W"}};
    for (auto& s : signals) {
        std::string line(40, ' ');
        line.replace(0, std::strlen(s[0]), s[0]);
        line[32] = s[1][0];
        line[33] = 'X';
        t += line + "\r\n";
    }
    t += "\xFF\r\n";
    std::vector<uint8_t> bytes(t.begin(), t.end());
    append_samples(bytes, false);
    const fs::path old = dir_ / "melsec.sps";
    write_file(old, bytes);
    ASSERT_EQ(convert_with_consent(old), 0);

    ProjectConfigRecord& live = *g_project_config->live();
    ASSERT_EQ(live.signal_count, 3);
    for (int i = 0; i < 3; ++i) {
        const AddressRecord& r = live.address_records[size_t(i)];
        EXPECT_STREQ(r.address, signals[i][0]);
        ASSERT_NE(r.driver, nullptr);
        EXPECT_STREQ(r.driver->name, "*MELSEC A");
    }
    // The family keeps its bits packed: one bit byte, then the word.
    const std::vector<sftest::Rec> data = data_records_of(old.string());
    ASSERT_EQ(data.size(), std::size(kSamples));
    for (size_t i = 0; i < data.size(); ++i) {
        const OldSample3& s = kSamples[i];
        const std::vector<uint8_t> expected = {uint8_t((s.e13 ? 1 : 0) | (s.m20 ? 2 : 0)), uint8_t(s.mw10),
                                               uint8_t(uint16_t(s.mw10) >> 8)};
        EXPECT_EQ(data[i].payload, expected) << i;
        EXPECT_EQ(data[i].h.time, (s.ms - 1000) * 10 + 1) << i;
    }
    EXPECT_TRUE(messages_.empty()) << messages_.front();

    // The converted file opens as the user opens it, and its channel list
    // holds the channel its values lie on (the placeholder loaded above has
    // a channel of its own, listed too).
    int slot_index = -1;
    ASSERT_EQ(signal_file_open_into_slot(old.string(), &slot_index, -1, -1), kSlotOpened);
    std::set<int> listed, recorded;
    for (const ChannelListEntry& e : g_signal_slots->slots[size_t(slot_index)].channels) listed.insert(e.channel);
    for (const sftest::Rec& r : data) recorded.insert(r.h.channel);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(listed.count(*recorded.begin()), 1u) << "the values lie on a channel the file does not list";
    signal_slot_activate(-1, 0);
    EXPECT_EQ(signal_slot_close(&slot_index), 1);

    // Unloading the placeholder gives its channel back, as a driver gives
    // back its own.
    g_quellix_api.unload_all_softdriver(g_installed_driver_total, g_installed_drivers);
    EXPECT_EQ(g_quellix_api.find_channel_owner(channel), nullptr);
    g_quellix_api.sb_wait_until_empty();
    const std::vector<int> active = get_active_channels();
    EXPECT_EQ(std::count(active.begin(), active.end(), channel), 0);
}

// A project whose trigger 0 fires as soon as any of its inputs is 1, one
// row each, with trees built as the project's load builds them.
void open_project_with_input_trigger() {
    g_project_config->Reset(false, true);
    SoftDriverSlot* driver = nullptr;
    ASSERT_GE(load_driver_for_family("AS511.DRV", "", 0, &driver), 0);
    ProjectConfigRecord& live = *g_project_config->live();
    live.address_set_count = 1;
    live.current_address_set = 0;
    live.address_sets[0].flags = AddressSet::kActive;
    live.address_sets[0].linked_online_set = -1;
    ASSERT_EQ(g_project_config->BeginEdit(), 1);
    g_project_config->edited()->selected_driver = driver;
    for (int bit = 0; bit < 5; ++bit) {
        AddressRecord rec{};
        std::snprintf(rec.address, sizeof rec.address, "E 0.%d", bit);
        // The byte of the first bit comes in with it.
        const int added = g_project_config->AddSignal(&rec, 0, false);
        ASSERT_TRUE(added == kSignalAdded || added == kErrAlreadyInSet) << added;
    }
    ASSERT_EQ(g_project_config->EndEdit(true), 1);
    int row = 0;
    live.for_each_used([&](int, AddressRecord& r) {
        r.cells[0][row++] = TriggerCell{kTriggerOpEqual, {}, 1, 0, 0, {}};
    });
    ASSERT_GE(row, 5);
    live.trigger_count = 1;
    std::strcpy(live.triggers[0].name, "Eingang");
    live.triggers[0].enabled = 1;
    trigger_build_trees(0);
}

// The conversion is a recording of its own: it starts with a stored file on
// show as any recording does, gives the state back afterwards, and only the
// converted file's trigger bytes become its trigger events, whatever
// triggers the configuration shown before had.
TEST_F(OlderConversionRoad, ConversionBesideAShownFileOrAProjectKeepsTheFileOwnTriggerEvents) {
    const struct {
        const char* what;
        uint8_t state;
        bool project_trigger;
    } cases[] = {
        {"nothing shown", kStateIdle, false},
        {"a stored file shown", kStateShowingStoredFile, false},
        {"a project with an input trigger", kStateIdle, true},
        {"a stored file shown beside a project with an input trigger", kStateShowingStoredFile, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.project_trigger) open_project_with_input_trigger();
        if (HasFatalFailure()) return;
        g_recording_state = c.state;
        const fs::path old = dir_ / ("shown" + std::to_string(&c - cases) + ".sps");
        write_file(old, text_version(5));
        ASSERT_EQ(convert_with_consent(old), 0);
        EXPECT_EQ(g_recording_state, c.state);

        SignalFileReader reader;
        ASSERT_EQ(reader.open(old.string()), SfResult::kOk);
        std::vector<sftest::Rec> recs;
        ASSERT_EQ(sftest::read_data_records(reader, recs), SfResult::kOk);
        std::vector<SdrvTimestamp> data, events;
        for (const auto& r : recs) {
            if (r.h.type == kRecData) data.push_back(r.h.time);
            if (r.h.type == kEntryTriggerEvent) events.push_back(r.h.time);
        }
        ASSERT_EQ(data.size(), std::size(kSamples));
        // Only the second sample has its trigger byte set.
        EXPECT_EQ(events, std::vector<SdrvTimestamp>{data[1]});
        std::vector<TriggerEventEntry> index;
        ASSERT_EQ(reader.read_trigger_events(index), SfResult::kOk);
        ASSERT_EQ(index.size(), 1u);
        EXPECT_EQ(index[0].time, data[1]);
        g_recording_state = kStateIdle;
    }
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

}  // namespace
