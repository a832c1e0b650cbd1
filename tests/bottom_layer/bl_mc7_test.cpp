// The recorder FC's code, its block images and the OB patch, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bl_block_image.h"
#include "bl_mc7.h"
#include "korvex/address_record.h"

using namespace dunmere;

namespace {

std::vector<uint8_t> hex(const char* text) {
    std::vector<uint8_t> out;
    for (const char* p = text; *p;) {
        if (*p == ' ') { ++p; continue; }
        out.push_back(uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}

std::vector<uint8_t> bytes_of(const CodeBuffer& c) { return {c.bytes(), c.bytes() + c.length()}; }

AddressRecord parsed_record(const char* text, uint16_t type) {
    AddressRecord r{};
    std::strncpy(r.address, text, sizeof r.address - 1);
    r.type = type;
    return r;
}

RecorderLayout small_layout(uint8_t format = 1) {
    RecorderLayout l;
    l.fc = 7;
    l.db1 = 10;
    l.db2 = 11;
    l.db_size = 100;
    l.repeat_limit = 5;
    l.record_format = format;
    return l;
}

// The 256-byte FC of S = 100, DB 10 and 11, no count byte, input byte 10.
const char* kGoldenFc =
    "20 0B 7E 42 00 5E 30 03 00 01 79 00 7E 46 00 5E 20 0A 7E 46 00 5E 00 40 00 63 00 C0 00 62 FF F8 00 13 "
    "00 40 00 63 00 40 00 62 00 41 00 62 FF F8 00 0B 20 0B 00 C0 00 63 05 00 00 40 00 62 00 C1 00 62 05 00 "
    "7E 42 00 60 61 03 FE 04 4A 0A BE 45 00 00 7E 42 00 60 30 03 00 01 79 00 7E 46 00 60 7E 42 00 60 30 03 "
    "00 53 39 40 05 00 7E 42 00 5E 7E 46 00 5C 09 40 00 62 09 C1 00 62 09 C0 00 63 30 03 00 00 7E 46 00 60 "
    "30 03 00 64 7E 46 00 5A FB 4C 30 03 00 0A 21 80 FF F8 00 1B 7E 42 00 58 20 0A 7E 46 00 58 09 40 00 63 "
    "7E 41 00 62 28 8F 41 00 7E 45 00 62 20 0B 7E 41 00 62 28 70 41 00 20 0A 7E 41 00 62 49 00 7E 45 00 62 "
    "65 01 7E 42 00 58 20 0B 7E 46 00 58 09 40 00 63 7E 41 00 62 28 8F 41 00 7E 45 00 62 20 0A 7E 41 00 62 "
    "28 70 41 00 20 0B 7E 41 00 62 49 00 7E 45 00 62 65 00";

}  // namespace

TEST(Mc7Code, InstructionFormsTakeShortAndLongEncodings) {
    struct Case {
        void (*emit)(CodeBuffer&);
        const char* bytes;
    } cases[] = {
        {[](CodeBuffer& c) { mc7::load_input(c, 100, false); }, "4A 64"},
        {[](CodeBuffer& c) { mc7::load_input(c, 200, false); }, "7E 11 00 C8"},
        {[](CodeBuffer& c) { mc7::load_output(c, 5, false); }, "4A 85"},
        {[](CodeBuffer& c) { mc7::load_output(c, 130, true); }, "7E 22 00 82"},
        {[](CodeBuffer& c) { mc7::load_flag(c, 255, false); }, "0A FF"},
        {[](CodeBuffer& c) { mc7::load_flag(c, 256, false); }, "7E 31 01 00"},
        {[](CodeBuffer& c) { mc7::load_flag(c, 20, true); }, "12 14"},
        {[](CodeBuffer& c) { mc7::load_periphery(c, 3, true); }, "7E 02 00 03"},
        {[](CodeBuffer& c) { mc7::load_timer(c, 300); }, "FB E6 01 2C"},
        {[](CodeBuffer& c) { mc7::load_counter(c, 9); }, "42 09"},
        {[](CodeBuffer& c) { mc7::open_db(c, 300); }, "FB 78 01 2C"},
        {[](CodeBuffer& c) { mc7::open_db(c, 30); }, "20 1E"},
        {[](CodeBuffer& c) { mc7::test_bit_not(c, 0x62, 1); }, "00 C1 00 62"},
        {[](CodeBuffer& c) { mc7::set_bit(c, 0x62, 2); }, "09 42 00 62"},
        {[](CodeBuffer& c) { mc7::jump(c, 0x15); }, "70 0B 00 15"},
        {[](CodeBuffer& c) { emit_fc_call(c, 7); }, "10 01 41 60 00 14 3D 07 70 0B 00 02 10 02"},
    };
    for (const Case& k : cases) {
        CodeBuffer c;
        k.emit(c);
        EXPECT_EQ(bytes_of(c), hex(k.bytes)) << k.bytes;
    }
}

TEST(Mc7Code, RecordSizeCountsCountByteAndWidthsButNoBits) {
    AddressRecord b = parsed_record("EB 1", kAddrTypeByte), w = parsed_record("MW 2", kAddrTypeWord),
                  r = parsed_record("MD 4", kAddrTypeFloat), bit = parsed_record("E 1.3", kAddrTypeBit);
    const AddressRecord* list[] = {&b, &w, &r, &bit};
    EXPECT_EQ(recorder_record_size(list, 4, 0), 8);
    EXPECT_EQ(recorder_record_size(list, 4, 1), 7);

    // A bit address produces no code at all.
    Mc7Generator with_bit(small_layout()), without(small_layout());
    with_bit.emit_address_list(list, 4);
    without.emit_address_list(list, 3);
    EXPECT_EQ(bytes_of(with_bit.code()), bytes_of(without.code()));
}

TEST(Mc7Code, RealIsStoredAsUpperWordFirst) {
    AddressRecord r = parsed_record("ED 10", kAddrTypeFloat);
    const AddressRecord* list[] = {&r};
    Mc7Generator g(small_layout());
    EXPECT_EQ(g.emit_address_list(list, 1), 4);
    const std::vector<uint8_t> store = hex("7E 42 00 60 61 03 FE 04");
    const std::vector<uint8_t> code = bytes_of(g.code());
    ASSERT_EQ(code.size(), 2 * (8 + 2 + 18));
    EXPECT_EQ(code[8], 0x52) << "input word 12 first";
    EXPECT_EQ(code[9], 12);
    EXPECT_EQ(code[28 + 8], 0x52);
    EXPECT_EQ(code[28 + 9], 10);
}

TEST(Mc7Code, DataBlockLoadReopensTheActiveRecorderDb) {
    AddressRecord d = parsed_record("DB  300DBW   12", kAddrTypeWord);
    const AddressRecord* list[] = {&d};
    Mc7Generator g(small_layout());
    g.emit_address_list(list, 1);
    const std::vector<uint8_t> code = bytes_of(g.code());
    const std::vector<uint8_t> load = hex("FB 78 01 2C 7E 42 00 0C 20 0A 00 40 00 63 FF F8 00 03 20 0B");
    EXPECT_EQ(std::vector<uint8_t>(code.begin() + 8, code.begin() + 8 + long(load.size())), load);
}

TEST(Mc7Code, GoldenFcAndItsImage) {
    AddressRecord in = parsed_record("EB 10", kAddrTypeByte);
    const AddressRecord* list[] = {&in};
    Mc7Generator g(small_layout());
    EXPECT_EQ(g.build(list, 1), 1);
    EXPECT_EQ(bytes_of(g.code()), hex(kGoldenFc));

    const std::vector<uint8_t> image = build_fc_image(7, g, false);
    ASSERT_EQ(image.size(), 354u);
    EXPECT_EQ(get_u32(image.data() + kHdrTotalLength), 354u);
    EXPECT_EQ(get_u32(image.data() + kHdrBodyLength), 256u);
    EXPECT_EQ(get_u32(image.data() + kHdrInterfaceLength), 8u);
    EXPECT_EQ(get_u16(image.data() + kHdrType), kBlockTypeFc);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data() + kHdrName), 8), "INSIDE07");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data() + 42), 8), "VEXALOMI");
    const std::vector<uint8_t> jumps(image.end() - 12, image.end());
    EXPECT_EQ(jumps, hex("01 00 FE 00 03 00 0F 00 17 00 4C 00")) << "jumps at words 15, 23 and 76";
    // The jumps land where they should: words 34, 34 and 103.
    const std::vector<uint8_t> code = bytes_of(g.code());
    for (auto [at, to] : {std::pair{15, 34}, {23, 34}, {76, 103}})
        EXPECT_EQ(at + (code[size_t(at) * 2 + 2] << 8 | code[size_t(at) * 2 + 3]), to);
}

TEST(Mc7Code, DbImageNameIsCutAndCarriesItsLength) {
    const std::vector<uint8_t> image = build_db_image(123, 100);
    ASSERT_EQ(image.size(), 78u + 100 + 20);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data() + kHdrName), 8), "INSIDE12");
    EXPECT_EQ(image[kHdrVersion], 1);
    EXPECT_EQ(get_u32(image.data() + kHdrTotalLength), 198u);
    EXPECT_EQ(get_u16(image.data() + 78 + 100 + 15), 100) << "body length in the interface";
    EXPECT_TRUE(build_db_image(1, kMc7BufferSize).empty()) << "an image beyond the buffer is refused";
}

TEST(Mc7Code, TimestampCodeHasFixedLengthAndItsJumpsLeaveIt) {
    AddressRecord in = parsed_record("EB 10", kAddrTypeByte);
    const AddressRecord* list[] = {&in};
    for (int S : {200, 1000}) {
        RecorderLayout l = small_layout(0);
        l.db_size = S;
        l.timestamps = true;
        Mc7Generator g(l);
        g.emit_prologue();
        const int start = g.code().length();
        g.emit_timestamp_code(recorder_record_size(list, 1, 0));
        const int end = g.code().length();
        ASSERT_EQ(end - start, kTimestampCodeSize);
        EXPECT_EQ(g.timestamp_prefix_end() - g.timestamp_prefix_start(), kTimestampPrefixSize);
        const uint8_t* c = g.code().bytes();
        for (int distance : {221, 74, 61, 44, 26}) {
            bool found = false;
            for (int o = start; o + 4 <= end && !found; o += 2)
                if ((c[o] == 0xFF && c[o + 1] == 0xF8) || (c[o] == 0x70 && c[o + 1] == 0x0B))
                    found = (c[o + 2] << 8 | c[o + 3]) == distance && o / 2 + distance == end / 2;
            EXPECT_TRUE(found) << distance;
        }
    }
}

TEST(Mc7Code, CompareCodeStopsAtFiftyAddresses) {
    std::vector<AddressRecord> records;
    for (int i = 0; i < 60; ++i) records.push_back(parsed_record(("MB " + std::to_string(i)).c_str(), kAddrTypeByte));
    std::vector<const AddressRecord*> list;
    for (auto& r : records) list.push_back(&r);
    Mc7Generator g(small_layout(0));
    g.emit_address_list(list.data(), 60);
    int compares = 0, stores = 0;
    const uint8_t* c = g.code().bytes();
    for (int o = 0; o + 2 <= g.code().length(); o += 2) {
        if (c[o] == 0x39 && c[o + 1] == 0x60) ++compares;
        if (c[o] == 0xBE && c[o + 1] == 0x45) ++stores;
    }
    EXPECT_EQ(compares, 50);
    EXPECT_EQ(stores, 60 + 2) << "one per address, two in the compare tail";
}

TEST(BlockImages, RecorderLayoutRefusesDbNumbersThatBreakTheJumps) {
    RecorderLayout l = small_layout();
    EXPECT_EQ(check_recorder_layout(l, 1, 1), 0);
    l.db2 = 256;
    EXPECT_EQ(check_recorder_layout(l, 1, 1), kErrRecorderSettings);
    l = small_layout();
    l.db_size = 16 + 4;
    EXPECT_EQ(check_recorder_layout(l, 4, 1), kErrRecorderSettings) << "no room for one record";
    l.db_size = 20000;
    EXPECT_EQ(check_recorder_layout(l, 4, 1), kErrRecorderSettings) << "beyond the upload buffer";
    EXPECT_EQ(recorder_db_body_length(100, true, 1, 0), 100) << "an empty list divides by nothing";
    EXPECT_EQ(recorder_db_body_length(100, true, 0, 2), 100 + 6 * 33 + 0);
    EXPECT_EQ(recorder_db_body_length(100, true, 1, 3), 134);
}

namespace {

// An OB image: header, code, an 8-byte interface and a jump list.
std::vector<uint8_t> ob_image(const std::vector<uint8_t>& code) {
    std::vector<uint8_t> img(78, 0);
    put_u16(img.data() + kHdrType, kBlockTypeOb);
    put_u16(img.data() + kHdrNumber, 1);
    put_u32(img.data() + kHdrBodyLength, uint32_t(code.size()));
    put_u32(img.data() + kHdrInterfaceLength, 8);
    put_u32(img.data() + kHdrJumpListLength, 6);
    put_u16(img.data() + kHdrLocalData, 20);
    img.insert(img.end(), code.begin(), code.end());
    const std::vector<uint8_t> tail = {1, 1, 0, 0, 0, 0, 0, 0, 1, 0, uint8_t(code.size() - 2), 0, 0, 0};
    img.insert(img.end(), tail.begin(), tail.end());
    put_u32(img.data() + kHdrTotalLength, uint32_t(img.size()));
    return img;
}

}  // namespace

TEST(BlockImages, ObEndingInBlockEndGrowsByTheCall) {
    const std::vector<uint8_t> code = hex("0A 05 7E 46 00 02 38 07 65 01 65 00");
    const std::vector<uint8_t> img = ob_image(code);
    const ObPatch p = patch_ob_image(img.data(), int(img.size()), 7, true);
    ASSERT_EQ(p.result, 0) << "65 01 inside the 38 07 instruction is no block end";
    ASSERT_EQ(p.download.size(), img.size() + 14);
    EXPECT_EQ(get_u32(p.download.data() + kHdrBodyLength), code.size() + 14);
    EXPECT_EQ(get_u32(p.download.data() + kHdrTotalLength), img.size() + 14);
    EXPECT_EQ(get_u16(p.download.data() + kHdrLocalData), 22);
    CodeBuffer call;
    emit_fc_call(call, 7);
    std::vector<uint8_t> expected(code.begin(), code.end() - 2);
    expected.insert(expected.end(), call.bytes(), call.bytes() + 14);
    expected.insert(expected.end(), {0x65, 0x00});
    EXPECT_EQ(std::vector<uint8_t>(p.download.begin() + 78, p.download.begin() + 78 + long(expected.size())), expected);
    EXPECT_EQ(get_u16(p.download.data() + 78 + expected.size() + 8 + 2), code.size() - 2 + 14) << "jump list word";
    EXPECT_EQ(p.saved, img);

    // The patched OB already has the call: left alone, saved without it.
    const ObPatch again = patch_ob_image(p.download.data(), int(p.download.size()), 7, true);
    EXPECT_EQ(again.result, 1);
    EXPECT_TRUE(again.download.empty());
    std::vector<uint8_t> without = again.saved;
    put_u16(without.data() + kHdrChecksum, 0);
    EXPECT_EQ(without, img);
}

TEST(BlockImages, ObRefusals) {
    struct Case {
        const char* code;
        bool check;
        int32_t result;
    } cases[] = {
        {"0A 05 05 00 65 00", true, kErrConditionalEnd},
        {"0A 05 05 00 65 00", false, 0},
        {"0A 05 65 01 65 00", false, kErrUnconditionalEnd},
        {"0A 05 7E 46 00 02", false, kErrNoBlockEnd},
        // An unknown form: the 65 00 behind it may be an operand.
        {"0A 05 C7 01 65 00", false, kErrNoBlockEnd},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> img = ob_image(hex(c.code));
        EXPECT_EQ(patch_ob_image(img.data(), int(img.size()), 7, c.check).result, c.result) << c.code;
    }
    std::vector<uint8_t> img = ob_image(hex("0A 05 65 00"));
    put_u32(img.data() + kHdrBodyLength, 5000);
    EXPECT_EQ(patch_ob_image(img.data(), int(img.size()), 7, false).result, kErrObUpload) << "lengths beyond the upload";
}
