// libFuzzer target for the import's text layer on in-memory files: lines,
// fields, content hints, heading names, the separator guess, the time and
// date readers, and the row encoder that turns a line's fields into scan
// data (slots taken from the input's first bytes, a stand-in value parser).
// The walk of get_field must agree with split_fields on every index.
// analysis_tests runs the same body over the seed corpus. Build by hand
// from the repository root (one line):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Iapp -Iinclude
//     tests/analysis/fuzz_text_import.cpp app/analysis/import/import_text.cpp
//     app/analysis/import/row_encoder.cpp -o fuzz_text_import
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/import/import_text.h"
#include "analysis/import/row_encoder.h"

using namespace korvex::analysis;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void fuzz_line(const std::string& line, char separator, std::vector<std::string_view>& fields) {
    split_fields(line, separator, fields);
    const int k = count_fields(line, separator);
    check(int(fields.size()) == k);
    const int shown = k < 64 ? k : 64;
    for (int i = 0; i < shown + 2; ++i) check(get_field(line, separator, i) == fields[size_t(i % k)]);
    for (int i = 0; i < shown; ++i) {
        const std::string_view f = fields[size_t(i)];
        check(classify_field(f) >= kColumnAbsoluteTime && classify_field(f) <= kColumnSignal);
        heading_kind(f);
        relative_time_ticks(f);
        int32_t parts[4] = {};
        check(read_time_of_day(f, parts, true) >= 1 && read_time_of_day(f, parts, false) <= 4);
        check(read_date(f, parts, true) >= 1 && read_date(f, parts, false) <= 3);
    }
    check(is_valid_utf8(line));
}

// Slots of a row layout from the input's first bytes: every width, offsets
// inside, at and beyond the end of the scan data, bits and no bits.
std::vector<RowValueSlot> slots_of(const uint8_t* data, size_t size) {
    static const uint8_t kWidths[] = {2, 4, 5, 8, 9, 16, 17, 32, 0};
    std::vector<RowValueSlot> slots;
    for (size_t i = 0; i + 1 < size && i < 12; i += 2) {
        RowValueSlot s;
        s.column = data[i] % 8;
        s.format = (data[i] & 0x80) ? 1 : 0x2004;
        s.width = kWidths[data[i + 1] % sizeof kWidths];
        s.offset = int32_t(data[i + 1] >> 3) - 4;
        s.bit = int32_t(data[i] >> 4) % 10 - 1;
        slots.push_back(s);
    }
    return slots;
}

// Bools by their first character, other values as decimal numbers; a field
// without a number is unreadable.
int parse_field(const RowValueSlot& slot, std::string_view field, double* value) {
    if (slot.format == 1) {
        *value = !field.empty() && field[0] == '0' ? 0 : 1;
        return 0;
    }
    const std::string text(field);
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? -1 : 0;
}

void fuzz_row(const std::vector<std::string_view>& fields, const std::vector<RowValueSlot>& slots) {
    // Exactly the scan data's size, so a write past it is caught.
    std::vector<uint8_t> scan(24);
    const bool ok = encode_row(fields, slots, parse_field, scan.data(), scan.size());
    for (const RowValueSlot& s : slots)
        if (size_t(s.column) >= fields.size()) check(!ok);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    ImportLineReader reader;
    reader.attach_memory(text, size);
    std::string line;
    std::vector<std::string_view> fields;
    char separator = ';';
    size_t taken = 0;
    const std::vector<RowValueSlot> slots = slots_of(data, size);
    for (bool first = true; reader.read_line(line, first); first = false) {
        if (first) separator = guess_separator(line);
        check(reader.last_raw_length() > 0);
        taken += reader.last_raw_length();
        fuzz_line(line, ' ', fields);
        fuzz_line(line, separator, fields);
        fuzz_row(fields, slots);
    }
    // Every byte but a skipped byte-order mark was taken by some line.
    check(taken == size || taken + 3 == size);
    return 0;
}
