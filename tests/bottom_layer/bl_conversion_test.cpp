// Value conversion: big-endian PLC bytes to masked little-endian values,
// BCD timers and counters, and the table built from a scan structure.
#include <vector>

#include "bl_conversion.h"
#include "bl_test_support.h"
#include "korvex/address_record.h"

using namespace dunmere;

namespace {

BlConversionEntry entry(uint8_t kind, int32_t source, int32_t target, uint32_t mask) {
    BlConversionEntry e{};
    e.kind = kind;
    e.source_offset = source;
    e.target_offset = target;
    e.mask = mask;
    return e;
}

uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + size_t(i)];
    return v;
}

AddressRecord record(uint16_t type, uint32_t mask) {
    AddressRecord r{};
    r.type = type;
    r.value_mask = mask;
    return r;
}

}  // namespace

TEST(Conversion, OneValuePerKind) {
    const struct Case {
        const char* what;
        uint8_t kind;
        std::vector<uint8_t> raw;
        uint32_t mask;
        int bytes;
        uint32_t want;
    } cases[] = {
        {"byte masked", kConvByte, {0xAB}, 0x0F, 1, 0x0B},
        {"word big-endian", kConvWord, {0x12, 0x34}, 0xFFFF, 2, 0x1234},
        {"word keeps the low byte under 0x00FF", kConvWord, {0x12, 0x34}, 0x00FF, 2, 0x0034},
        {"dword", kConvDword, {0x12, 0x34, 0x56, 0x78}, 0xFFFFFFFF, 4, 0x12345678},
        {"dword masked", kConvDword, {0x12, 0x34, 0x56, 0x78}, 0x0000FF00, 4, 0x00005600},
        {"REAL ignores the mask", kConvReal, {0x3F, 0xC0, 0x00, 0x00}, 0x000000FF, 4, 0x3FC00000},
        {"timer 0x0123", kConvTimer, {0x01, 0x23}, 0xFFFF, 2, 123},
        {"timer with time base 2", kConvTimer, {0x21, 0x23}, 0xFFFF, 2, 2123},
        {"timer masked", kConvTimer, {0x21, 0x23}, 0x00FF, 2, 2123 & 0xFF},
        {"counter 999", kConvCounter, {0x09, 0x99}, 0xFFFF, 2, 999},
        {"counter with a hex digit stops there", kConvCounter, {0x1A, 0x23}, 0xFFFF, 2, 1},
        {"word one byte on", kConvWordAt1, {0xEE, 0x12, 0x34}, 0xFFFF, 2, 0x1234},
        {"dword one byte on", kConvDwordAt1, {0xEE, 0x12, 0x34, 0x56, 0x78}, 0xFFFF, 4, 0x5678},
        {"REAL one byte on", kConvRealAt1, {0xEE, 0x3F, 0xC0, 0, 0}, 0, 4, 0x3FC00000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> buf = c.raw;
        const BlConversionEntry e = entry(c.kind, 0, 0, c.mask);
        convert_scan(&e, 1, buf.data(), int(buf.size()));
        EXPECT_EQ(le(buf, 0, c.bytes), c.want);
    }
}

TEST(Conversion, CompactsInPlaceAndSkipsEntriesOutsideTheBuffer) {
    // A short-form word read one byte late, then a byte that moves two places
    // forward over the gap it leaves.
    std::vector<uint8_t> buf = {0xEE, 0x12, 0x34, 0xEE, 0xEE, 0x7F};
    const BlConversionEntry table[] = {
        entry(kConvWordAt1, 0, 0, 0xFFFF),
        entry(kConvByte, 5, 2, 0xFF),
        entry(kConvDword, 4, 4, 0xFFFFFFFF),  // would read past the end
        entry(kConvWord, -1, 0, 0xFFFF),
    };
    convert_scan(table, 4, buf.data(), int(buf.size()));
    EXPECT_EQ(le(buf, 0, 2), 0x1234u);
    EXPECT_EQ(buf[2], 0x7F);
    EXPECT_EQ(buf[4], 0xEE);
}

TEST(Conversion, TableFollowsTheScanStructure) {
    AddressRecord byte = record(4, 0xFF), bit = record(2, 1), flag_word = record(8, 0x00FF),
                  timer = record(9, 0xFFFF), counter = record(8, 0xFFFF), dword = record(16, 0xFFFFFFFF),
                  real = record(32, 0);
    // Bit offsets as the driver's builder lays them out: the bit lies inside
    // the byte before it and has no scan-list entry.
    const ScanStrucEntry src[] = {{&byte, 0, 0},    {&bit, 3, 0},      {&flag_word, 8, 0},
                                  {&timer, 24, 0}, {&counter, 40, 0}, {&dword, 56, 0},
                                  {&real, 88, 0}};
    ScanListEntry list[] = {{'E', 'B', 0, 0},  {'M', 'W', 0, 10}, {'T', 'W', 0, 5}, {'Z', 'W', 0, 6},
                            {'M', 'D', 0, 20}, {'M', 'D', 0, 30}, {0, 0, 0, 0}};
    BlConversionEntry out[6];
    ASSERT_EQ(build_conversion_table(src, 7, list, 6, out), 6);
    const struct {
        uint8_t kind;
        int32_t offset;
        const AddressRecord* rec;
    } want[] = {{kConvByte, 0, &byte},       {kConvWord, 1, &flag_word}, {kConvTimer, 3, &timer},
                {kConvCounter, 5, &counter}, {kConvDword, 7, &dword},    {kConvReal, 11, &real}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].kind, want[i].kind);
        EXPECT_EQ(out[i].target_offset, want[i].offset);
        EXPECT_EQ(out[i].source_offset, want[i].offset);
        EXPECT_EQ(out[i].mask, want[i].rec->value_mask);
        EXPECT_EQ(out[i].mask_source, &want[i].rec->value_mask);
    }
    // At most n entries are built.
    EXPECT_EQ(build_conversion_table(src, 7, list, 2, out), 2);
}

TEST(Conversion, ShortWidthCodesShiftLaterSourcesAndAreRewritten) {
    AddressRecord word = record(8, 0xFFFF), byte = record(4, 0xFF);
    const ScanStrucEntry src[] = {{&word, 0, 0}, {&byte, 16, 0}};
    ScanListEntry list[] = {{'M', 1, 0, 0}, {'M', 'B', 0, 1}, {'M', 5, 0, 2}, {0, 0, 0, 0}};
    BlConversionEntry out[3];
    ASSERT_EQ(build_conversion_table(src, 2, list, 3, out), 2);
    EXPECT_EQ(out[0].kind, kConvWordAt1);
    EXPECT_EQ(list[0].width, 'W');
    // The word skipped two list entries; the byte read from code 5 sits one
    // further on, behind the two extra raw bytes.
    EXPECT_EQ(out[1].kind, kConvByte);
    EXPECT_EQ(out[1].target_offset, 2);
    EXPECT_EQ(out[1].source_offset, 2 + 2 + 1);
    EXPECT_EQ(list[2].width, 'B');
}

using ConversionTable = BottomLayerTest;

TEST_F(ConversionTable, MasksAreRefreshedFromTheRecords) {
    AddressRecord word = record(8, 0xFFFF);
    const BlConnection a = make_connection("2");
    ASSERT_EQ(register_connection(&a, 0), 0);
    ScanListEntry list[] = {{'M', 'W', 0, 0}, {0, 0, 0, 0}};
    // As the driver hands it: the table inside its packet, unaligned.
    uint8_t packet[64] = {};
    const ScanStrucEntry e{&word, 0, 0};
    std::memcpy(packet + 21, &e, sizeof e);
    ASSERT_EQ(new_scan_struc(0, 1, list, 1, packet + 21), 1);
    word.value_mask = 0x00F0;
    EXPECT_EQ(item_at(0)->table[0].mask, 0xFFFFu);
    EXPECT_EQ(update_bit_pass_mask(0), 0);
    EXPECT_EQ(item_at(0)->table[0].mask, 0x00F0u);
    EXPECT_EQ(new_scan_struc(0, 0, list, 1, packet + 21), 0);
    EXPECT_EQ(item_at(0)->table, nullptr);
    EXPECT_EQ(new_scan_struc(16, 1, list, 1, packet + 21), 0) << "no connection 16";
    EXPECT_EQ(update_bit_pass_mask(-1), 0);
}
