#include "core/older/older_formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <limits>

#include "core/older/older_conversion.h"
#include "signal_file_test_util.h"

using namespace korvex::core;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> text_bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

void put(std::vector<uint8_t>& b, size_t at, const std::string& s) {
    if (b.size() < at + s.size()) b.resize(at + s.size());
    std::memcpy(b.data() + at, s.data(), s.size());
}
void put16(std::vector<uint8_t>& b, size_t at, int v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); }
void put32(std::vector<uint8_t>& b, size_t at, int64_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(OlderFormatsTest, VersionDetectionTable) {
    struct Case {
        std::vector<uint8_t> data;
        int version;
    };
    auto padded = [](std::string head, size_t size) {
        auto b = text_bytes(head);
        b.resize(size, ' ');
        return b;
    };
    auto marked = [](size_t at, char a, char b) {
        std::vector<uint8_t> v(200, ' ');
        v[at] = uint8_t(a), v[at + 1] = uint8_t(b);
        return v;
    };
    const Case cases[] = {
        {padded("SIGNAL V 2.0", 20), 7},   {padded("SIGNAL V 1.2a", 20), 6}, {padded("SIGNAL V 1.2", 20), 5},
        {padded("SIGNAL V 1.1", 20), 4},   {padded("SIGNAL V 1.0", 20), 3},  {marked(180, 'L', '0'), 2},
        {marked(180, 'W', 'X'), 2},        {marked(168, 'W', '1'), 1},       {marked(168, 'L', 'X'), 1},
        {marked(180, 'L', '2'), -7},       {marked(168, 'Q', '1'), -7},      {padded("SIGNAL V 2.0", 19), -7},
        {padded("SIGNAL V 3.0", 200), -7}, {std::vector<uint8_t>(199, 'L'), -7},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(old_signal_file_version(cases[i].data.data(), cases[i].data.size()), cases[i].version) << i;
}

TEST(OlderFormatsTest, FamiliesDriverTypesAndTypeCodes) {
    const std::pair<const char*, int> families[] = {
        {"AS511.DRV", 2}, {"AS511Z.DRV", 1}, {"SIMATIX", 2}, {"S5-95U", 2},   {"SINUMERIK 840", 5},
        {"PLC135", 5},    {"FESTO", 6},      {"MBP+", 3},    {"AB_PLC5/40", 9}, {"CL500", 7},
        {"MELSEC A", 8},  {"OMRON", -105},   {"", -105},
    };
    for (const auto& [name, fam] : families) EXPECT_EQ(plc_family_of_driver_name(name), fam) << name;
    EXPECT_EQ(driver_type_for_family(1, false), 0x400);
    EXPECT_EQ(driver_type_for_family(1, true), 0x300);
    EXPECT_EQ(driver_type_for_family(6, true), 0x800);
    EXPECT_EQ(driver_type_for_family(4, false), 0);
    struct Code {
        const char* text;
        int family;
        int code;
    } codes[] = {
        {"E 1.0", 2, 0x102}, {"AW 4", 2, 0x208},   {"MG 10", 5, 0x320},  {"SY 3", 6, 0x304}, {"12 DW1", 2, 0x408},
        {"12  D3", 2, 0x410}, {"T 4", 1, 0x508},   {"40001", 3, 0x508},  {"F8:1", 9, 0x720}, {"AZW2", 7, 0x208},
        {"EZ3", 7, 0x104},   {"SW1", 7, 0x708},    {"S1W", 7, 0x308},    {"DY4", 7, 0x404},  {"CS1", 8, 0x602},
        {"T1", 8, 0x508},    {"X10", 8, 0x102},    {"Q1", 2, 0},
    };
    for (const Code& c : codes) EXPECT_EQ(type_code_of_address(c.text, c.family, 'W'), c.code) << c.text;
}

// Sample records: bit bytes, the padding of an odd count, words, the time
// in ms and the trigger byte.
std::vector<uint8_t> sample(std::vector<uint8_t> bits, std::vector<int> words, int32_t ms, uint8_t trigger,
                            bool short_form = false) {
    std::vector<uint8_t> r = bits;
    if (bits.size() % 2) r.push_back(0xEE);
    for (int w : words) r.push_back(uint8_t(w)), r.push_back(uint8_t(w >> 8));
    const size_t at = r.size();
    r.resize(at + (short_form ? 6 : 8), 0);
    put32(r, at, ms);
    r[at + 4] = trigger;
    return r;
}

TEST(OlderFormatsTest, Version7HeaderSignalsAndSamples) {
    std::vector<uint8_t> f(318, 0);
    put(f, 0, "SIGNAL V 2.0");
    put(f, 35, "AS511.DRV");
    put16(f, 200, 2);
    put32(f, 204, 1000000);
    // Both signals recorded: an input bit and a flag word with scaling.
    std::vector<uint8_t> r1(158, 0), r2(158, 0);
    put(r1, 0, "E 1.0");
    put(r1, 20, "Start");
    r1[133] = 'L';
    put32(r1, 136, 0x80000004);
    put(r2, 0, "MW 10");
    put(r2, 20, "Druck");
    put16(r2, 90, 3);
    put(r2, 98, "1.5");
    put(r2, 108, "0.25");
    put(r2, 118, "bar");
    r2[133] = 'W';
    put32(r2, 136, 0x8004 | 0x40000000);
    put32(r2, 140, -100);
    put32(r2, 144, 900);
    f.insert(f.end(), r1.begin(), r1.end());
    f.insert(f.end(), r2.begin(), r2.end());
    const auto s1 = sample({0x01}, {1234}, 50, 0), s2 = sample({0x00}, {4321}, 150, 1);
    f.insert(f.end(), s1.begin(), s1.end());
    f.insert(f.end(), s2.begin(), s2.end());

    OldSignalFile o;
    ASSERT_EQ(read_old_signal_file(f, o), 0);
    EXPECT_EQ(o.version, 7);
    EXPECT_EQ(o.family, 2);
    EXPECT_EQ(o.start_seconds, 1000000);
    ASSERT_EQ(o.signals.size(), 3u);  // the bit's byte comes first
    EXPECT_EQ(o.signals[0].address, "EB1");  // one byte signal for all its bits
    EXPECT_TRUE(o.signals[0].byte_companion);
    EXPECT_EQ(o.signals[1].address, "E 1.0");
    EXPECT_EQ(o.signals[1].type_code, 0x102);
    EXPECT_EQ(o.signals[1].value_format, 0);
    EXPECT_EQ(o.signals[2].symbol, "Druck");
    EXPECT_EQ(o.signals[2].type_code, 0x309);
    EXPECT_EQ(o.signals[2].flags, 0x8007 | 0x2000);
    EXPECT_DOUBLE_EQ(o.signals[2].offset, 1.5);
    EXPECT_DOUBLE_EQ(o.signals[2].factor, 0.25);
    EXPECT_EQ(o.signals[2].unit, "bar");
    EXPECT_EQ(o.signals[2].rows[0], 3);
    EXPECT_EQ(o.signals[2].raw_min, -100);
    EXPECT_EQ(o.signals[2].raw_max, 900);
    ASSERT_EQ(o.samples.size(), 2u);
    // One bit byte: the padding byte is dropped and the time read after it.
    EXPECT_EQ(o.samples[0].data, (std::vector<uint8_t>{0x01, 0xD2, 0x04}));
    EXPECT_EQ(o.samples[1].time_ms, 150);
    EXPECT_EQ(o.samples[1].trigger, 1);

    // With any of the 39 bytes at 276 set, the records start there.
    std::vector<uint8_t> early(f.begin(), f.begin() + 276);
    early.insert(early.end(), r2.begin(), r2.end());
    put16(early, 200, 1);
    OldSignalFile e;
    ASSERT_EQ(read_old_signal_file(early, e), 0);
    ASSERT_EQ(e.signals.size(), 1u);
    EXPECT_EQ(e.signals[0].address, "MW 10");
}

std::string column_line(std::initializer_list<std::pair<int, std::string>> cols) {
    std::string l(140, ' ');
    for (const auto& [at, text] : cols) l.replace(size_t(at), text.size(), text);
    return l;
}

TEST(OlderFormatsTest, TextVersionsReadTheirColumns) {
    std::string f = "SIGNAL V 1.2\r\nx\r\nSIEMENS S5\r\nx\r\nx\r\nx\r\nx\r\n3600\r\n";
    f += column_line({{0, "MW 20"}, {11, "Tank"}, {32, "W"}, {39, "2.0"}, {57, "10.0"}, {74, "l"}, {83, "1"},
                      {85, "-50"}, {91, "500"}}) + "\r\n";
    f += column_line({{0, "A 4.1"}, {11, "Pumpe"}, {32, "L"}, {33, "1"}, {82, "1"}}) + "\r\n";
    f += "\xFF\r\n";
    auto bytes = text_bytes(f);
    const auto s = sample({0x02}, {77}, 20, 0);
    bytes.insert(bytes.end(), s.begin(), s.end());
    OldSignalFile o;
    ASSERT_EQ(read_old_signal_file(bytes, o), 0);
    EXPECT_EQ(o.version, 5);
    EXPECT_EQ(o.start_seconds, 3600);
    ASSERT_EQ(o.signals.size(), 3u);
    EXPECT_EQ(o.signals[0].address, "MW 20");
    EXPECT_EQ(o.signals[0].symbol, "Tank");
    EXPECT_DOUBLE_EQ(o.signals[0].offset, 2.0);
    EXPECT_DOUBLE_EQ(o.signals[0].factor, 10.0);
    EXPECT_EQ(o.signals[0].unit, "l");
    EXPECT_EQ(o.signals[0].value_format, 0);
    EXPECT_EQ(o.signals[0].raw_min, -50);
    EXPECT_EQ(o.signals[0].raw_max, 500);
    EXPECT_EQ(o.signals[1].address, "AB4");
    EXPECT_EQ(o.signals[2].conditions[0].op, '=');
    EXPECT_EQ(o.signals[2].conditions[0].value, '1');
    EXPECT_EQ(o.signals[2].flags, 0x8007);
    ASSERT_EQ(o.samples.size(), 1u);
    EXPECT_EQ(o.samples[0].data, (std::vector<uint8_t>{0x02, 77, 0}));
}

// Trigger 0's conditions: bit signals carry a character per row (rows 1..3
// from version 5 on), the others four operators with their values (from
// version 5 on); the conversion puts them into rows 0..3 of trigger 0.
TEST(OlderFormatsTest, TextVersionsKeepTheirTriggerConditions) {
    float two_and_a_half = 2.5f;
    int32_t float_bits;
    std::memcpy(&float_bits, &two_and_a_half, 4);
    struct Cell {
        char op;
        int32_t value;
    };
    const Cell x{'X', 0};
    // Records: the byte of the bit, the bit, a word, a float.
    const struct {
        int version;
        const char* head;
        Cell cells[4][4];
    } cases[] = {
        {4, "SIGNAL V 1.1", {{x, x, x, x}, {{'=', '1'}, x, x, x}, {x, x, x, x}, {x, x, x, x}}},
        {5, "SIGNAL V 1.2",
         {{x, x, x, x}, {{'=', '1'}, {'=', '0'}, x, {'=', '1'}}, {{'<', 100}, x, {'u', -7}, {'=', 3}},
          {{'>', float_bits}, x, x, x}}},
        {6, "SIGNAL V 1.2a",
         {{x, x, x, x}, {{'=', '1'}, {'=', '0'}, x, {'=', '1'}}, {{'<', 100}, x, {'u', -7}, {'=', 3}},
          {{'>', float_bits}, x, x, x}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        std::string f = std::string(c.head) + "\r\nx\r\nSIEMENS S5\r\nx\r\nx\r\nx\r\nx\r\n3600\r\n";
        f += column_line({{0, "A 4.1"}, {32, "L"}, {33, "1"}, {39, "0X1"}}) + "\r\n";
        f += column_line({{0, "MW 20"}, {32, "W"}, {96, "<   100"}, {103, "X"}, {110, "u    -7"}, {117, "= 3"}}) +
             "\r\n";
        f += column_line({{0, "MG 4"}, {32, "W"}, {96, "> 2.5"}}) + "\r\n";
        f += "\xFF\r\n";
        OldSignalFile o;
        ASSERT_EQ(read_old_signal_file(text_bytes(f), o), 0);
        ASSERT_EQ(o.signals.size(), 4u);
        auto rec = std::make_unique<ProjectConfigRecord>();
        old_signals_into_record(o, *rec, nullptr);
        for (int i = 0; i < 4; ++i) {
            const AddressRecord& r = rec->address_records[size_t(i)];
            for (int row = 0; row < kAddressRecordTriggerRows; ++row) {
                const Cell want = row < 4 ? c.cells[i][row] : x;
                EXPECT_EQ(r.cells[0][row].op, want.op) << r.address << " row " << row;
                EXPECT_EQ(r.cells[0][row].compare_value, want.value) << r.address << " row " << row;
                EXPECT_EQ(r.cells[0][row].tolerance, 0);
            }
        }
    }
}

// Numbers too large for their field (found by fuzzing: the conversion was
// undefined) are kept at the field's limit; text that is not a number keeps
// the default.
TEST(OlderFormatsTest, TextNumbersBeyondTheirFieldAreClamped) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    const struct {
        const char *start, *min, *max;
        int64_t start_seconds;
        int32_t raw_min, raw_max;
    } cases[] = {
        {"1e300", "9e99", "-9e99", kMax, kMax, kMin},
        {"-2222222222222222222222222", "-9e99", "9e99", kMin, kMin, kMax},
        {"nan", "nan", "nan", 0, 0, 0x7FFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        std::string f = "SIGNAL V 1.2\r\nx\r\nSIEMENS S5\r\nx\r\nx\r\nx\r\nx\r\n" + std::string(c.start) + "\r\n";
        f += column_line({{0, "MW 20"}, {11, "Tank"}, {32, "W"}, {85, c.min}, {91, c.max}}) + "\r\n\xFF\r\n";
        OldSignalFile o;
        ASSERT_EQ(read_old_signal_file(text_bytes(f), o), 0);
        EXPECT_EQ(o.start_seconds, c.start_seconds);
        ASSERT_EQ(o.signals.size(), 1u);
        EXPECT_EQ(o.signals[0].raw_min, c.raw_min);
        EXPECT_EQ(o.signals[0].raw_max, c.raw_max);
    }
}

TEST(OlderFormatsTest, BinaryVersionsRebuildTextRecords) {
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        std::vector<uint8_t> f(162, 0);
        put(f, 0, "AS511.DRV");
        // The record's type letter and condition are what the detection sees.
        std::vector<uint8_t> r(version == 1 ? 10 : 22, ' ');
        r[0] = 0xFF;
        if (version == 1) {
            put(r, 1, "W 1"), r[4] = '2', r[6] = 'W', r[7] = 'X';
        } else {
            put(r, 1, "W 12"), put(r, 9, "Pegel"), r[18] = 'W', r[19] = 'X';
        }
        f.insert(f.end(), r.begin(), r.end());
        for (int i = 0; i < 4; ++i) {
            const auto s = sample({}, {0x1230 + i}, 40 * i, 0, version == 1);
            f.insert(f.end(), s.begin(), s.end());
        }
        ASSERT_EQ(old_signal_file_version(f.data(), f.size()), version);
        OldSignalFile o;
        ASSERT_EQ(read_old_signal_file(f, o), 0);
        ASSERT_EQ(o.signals.size(), 1u);
        // The record mark is not part of the address the file held.
        EXPECT_EQ(o.signals[0].address, version == 1 ? "W 1.2" : "W 12");
        if (version == 2) {
            EXPECT_EQ(o.signals[0].symbol, "Pegel");
        }
        ASSERT_EQ(o.samples.size(), 4u);
        EXPECT_EQ(o.samples[3].data, (std::vector<uint8_t>{0x33, 0x12}));
        EXPECT_EQ(o.samples[3].time_ms, 120);
    }
}

std::vector<uint8_t> project_file(const std::string& version, size_t header, size_t table, size_t record,
                                  size_t first, int layout) {
    std::string head = version + "\r\nAnlage Nord\r\n";
    std::vector<uint8_t> f(head.begin(), head.end());
    const size_t h = f.size();
    f.resize(h + header + 376 + table, 0);
    const size_t station[] = {808, 951, 951}, number[] = {1065, 1208, 1209}, option[] = {1080, 1225, 1226};
    put(f, h + 795, "AS511.DRV");
    put(f, h + station[layout], "MPI 2");
    put32(f, h + number[layout], 7);
    put16(f, h + option[layout], 0);
    const size_t t = h + header + 376;
    if (first == 2) put16(f, t, 1);
    const size_t r = t + first;
    f[r] = 'W';
    put(f, r + 1, "MW 4");
    put(f, r + 12, "Zaehler");
    const size_t unit = record == 99 ? 59 : record == 105 ? 65 : 74;
    const size_t factor = record == 99 ? 51 : record == 105 ? 57 : 66;
    const float two = 2.0f;
    uint8_t fb[4];
    std::memcpy(fb, &two, 4);
    for (int i = 0; i < 4; ++i) f[r + factor + size_t(i)] = fb[i];
    put(f, r + unit, "Stk");
    return f;
}

TEST(OlderFormatsTest, ProjectVersionsReadHeaderAndSignals) {
    struct Case {
        const char* line;
        size_t header, table, record, first;
        int layout;
    } cases[] = {
        {"Projekt 1.3", 1120, 19802, 99, 2, 0},
        {"Projekt 1.3a", 1120, 21003, 105, 3, 0},
        {"TmpFile 1.0a", 1120, 21003, 105, 3, 0},
        {"Projekt 2.0", 1265, 21003, 105, 3, 1},
        {"Projekt 2.0", 1346, 24803, 124, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " " + std::to_string(c.record));
        const auto f = project_file(c.line, c.header, c.table, c.record, c.first, c.layout);
        OldProjectFile p;
        ASSERT_EQ(read_old_project_file(f, p), 0);
        EXPECT_EQ(p.project_name, "Anlage Nord");
        EXPECT_EQ(p.driver_name, "AS511.DRV");
        EXPECT_EQ(p.station, "MPI 2");
        EXPECT_EQ(p.station_number, 7);
        ASSERT_EQ(p.signals.size(), 1u);
        EXPECT_EQ(p.signals[0].address, "MW 4");
        EXPECT_EQ(p.signals[0].symbol, "Zaehler");
        EXPECT_EQ(p.signals[0].unit, "Stk");
        EXPECT_FLOAT_EQ(p.signals[0].factor, 2.0f);
    }
}

TEST(OlderFormatsTest, DamagedOrUnknownFilesAreRefusedAndLeftUntouched) {
    const std::string dir = sftest::scratch_dir("older");
    auto write = [](const std::string& p, const std::vector<uint8_t>& b) {
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    };
    auto read = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    std::vector<uint8_t> truncated(300, 0);
    put(truncated, 0, "SIGNAL V 2.0");
    std::vector<uint8_t> unknown(400, 'z');
    auto cut_project = project_file("Projekt 1.3a", 1120, 21003, 105, 3, 0);
    cut_project.resize(cut_project.size() / 2);
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        bool project;
        int result;
    } cases[] = {
        {"/trunc.sps", truncated, false, kOldReadFailed},
        {"/unknown.sps", unknown, false, kOldUnknown},
        {"/cut.prj", cut_project, true, kOldReadFailed},
        {"/odd.prj", text_bytes("Projekt 9.9\r\nX\r\n"), true, kOldUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = dir + c.name;
        write(p, c.data);
        const std::vector<uint8_t> old_backup = {'o', 'l', 'd'};
        write(old_backup_name(p), old_backup);
        OldFormatHooks h;
        bool asked = false;
        h.confirm = [&](uint32_t, const std::string&, const std::string&) { return asked = true; };
        const int r = c.project ? convert_old_project_file(p, h) : convert_old_signal_file(p, h);
        EXPECT_EQ(r, c.result);
        EXPECT_FALSE(asked);
        EXPECT_EQ(read(p), c.data);
        EXPECT_EQ(read(old_backup_name(p)), old_backup);
    }
}

TEST(OlderFormatsTest, ConversionCopiesToBackupAndHandsOverTheSamples) {
    const std::string dir = sftest::scratch_dir("older");
    const std::string p = dir + "/alt.sps";
    std::string text = "SIGNAL V 1.1\nx\nS5\nx\nx\nx\nx\n120\n";
    text += column_line({{0, "EW 2"}, {11, "Temp"}, {32, "W"}}) + "\n\xFF\n";
    auto f = text_bytes(text);
    for (int i = 0; i < 3; ++i) {
        const auto s = sample({}, {100 + i}, 10 * i, 0);
        f.insert(f.end(), s.begin(), s.end());
    }
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    OldFormatHooks h;
    std::vector<int> values;
    h.replay_signal_file = [&](const OldSignalFile& o) {
        for (const auto& s : o.samples) values.push_back(s.data[0] | s.data[1] << 8);
        return 0;
    };
    EXPECT_EQ(old_backup_name(p), dir + "/alt.BAK");
    h.confirm = [](uint32_t code, const std::string&, const std::string&) { return code != kMsgConvertSignalFile; };
    EXPECT_EQ(convert_old_signal_file(p, h), kOldDeclined);
    EXPECT_FALSE(fs::exists(dir + "/alt.BAK"));
    h.confirm = nullptr;
    ASSERT_EQ(convert_old_signal_file(p, h), 0);
    EXPECT_EQ(values, (std::vector<int>{100, 101, 102}));
    EXPECT_EQ(fs::file_size(dir + "/alt.BAK"), f.size());
}

}  // namespace
