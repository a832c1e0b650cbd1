// Fuzz entry for the address syntax and the value formats: every service
// must stay inside the record's 100-byte text and the format text buffer,
// terminate what it writes, and give a normal form that checks again to the
// same text.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/address_text.h"
#include "common/s7_address.h"
#include "common/scan_structure.h"
#include "common/value_format.h"
#include "korvex/address_record.h"

namespace {

constexpr size_t kGuard = 16;
constexpr unsigned char kGuardByte = 0xA5;

struct GuardedText {
    char text[drv::kAddressTextSize];
    unsigned char guard[kGuard];
    GuardedText() { memset(guard, kGuardByte, sizeof guard); }
    bool intact() const {
        for (unsigned char g : guard)
            if (g != kGuardByte) return false;
        return true;
    }
};

void require(bool ok) {
    if (!ok) abort();
}

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

void fuzz_address(const uint8_t* data, size_t size) {
    GuardedText a;
    const size_t n = size < drv::kAddressTextSize ? size : drv::kAddressTextSize;
    memset(a.text, 0, sizeof a.text);
    memcpy(a.text, data, n);
    const bool terminated = n < drv::kAddressTextSize || memchr(a.text, 0, sizeof a.text);
    GuardedText before = a;

    uint16_t type_word = 0xBEEF, marker = 0x1234;
    const int r = drv::s7::check_address(a.text, type_word, marker);
    require(a.intact());
    require(r >= -1 && r <= 8);
    if (!terminated) require(r == -1 && memcmp(a.text, before.text, sizeof a.text) == 0);
    const int code = drv::s7::classify_operand_area(a.text);
    require(code >= -1 && code < drv::kAreaCount);

    if (r >= 0) {
        require(drv::text_terminated(a.text));
        require(type_word == drv::area_type_word(code));
        require(marker == 7);
        GuardedText again = a;
        uint16_t t2 = 0, m2 = 0;
        require(drv::s7::check_address(again.text, t2, m2) == 0);
        require(strcmp(again.text, a.text) == 0 && t2 == type_word);
    }

    const int bit = size ? static_cast<int>(data[0] % 10) - 1 : 0;
    GuardedText split;
    memcpy(split.text, "untouched", 10);
    uint16_t split_type = 0, split_marker = 0;
    const int sr = drv::s7::get_split_address(a.text, bit, split.text, split_type, split_marker);
    require(split.intact());
    require(sr == 0 || sr == -1);
    require(drv::text_terminated(split.text));
    if (split_marker == 6) {
        // A bit of a valid byte checks back to that byte.
        uint16_t bt = 0, bm = 0;
        GuardedText bit_text = split;
        const int br = drv::s7::check_address(bit_text.text, bt, bm);
        if (r >= 0) require(br == bit + 1);
    }
    require(drv::s7::split_address(a.text, type_word) == 0 || drv::s7::split_address(a.text, type_word) == 8);

    GuardedText next;
    memcpy(next.text, "untouched", 10);
    const int nr = drv::next_address_text(a.text, type_word, next.text);
    require(next.intact() && (nr == 0 || nr == -1));
    require(drv::text_terminated(next.text));

    // Orders must be antisymmetric, also against the raw input.
    const char* others[] = {"EB     1", "DB   10DBB    4", "E      0.3", before.text, ""};
    for (const char* o : others) {
        if (!drv::text_terminated(o)) continue;
        require(sign(drv::s7::compare_address_texts(a.text, o)) == -sign(drv::s7::compare_address_texts(o, a.text)));
        require(sign(drv::s7::compare_address_fields(a.text, type_word, o, 0x102)) ==
                -sign(drv::s7::compare_address_fields(o, 0x102, a.text, type_word)));
    }
    require(drv::s7::compare_address_texts(a.text, a.text) == 0);
}

// The scan-structure builder over the raw text as a byte and as a bit
// record, and over its checked form with the bit split off: it stays inside
// the record's text, refuses rather than overflows the scan list, and places
// every record inside the scan data.
void fuzz_scan(const uint8_t* data, size_t size) {
    static AddressRecord recs[3];
    memset(recs, 0, sizeof recs);
    const size_t n = size < drv::kAddressTextSize ? size : drv::kAddressTextSize;
    for (AddressRecord& r : recs) memcpy(r.address, data, n);
    recs[0].type = 0x104;
    recs[1].type = 0x102;
    const int checked = drv::s7::adr_check(&recs[2], 0);
    if (checked > 0) {
        const AddressRecord byte = recs[2];
        drv::s7::adr_get_split(&byte, checked - 1, &recs[1]);
        recs[0] = byte;
    }
    for (const AddressRecord& r : recs) require(r.symbol[0] == 0);
    AddressRecord* list[3] = {&recs[0], &recs[1], &recs[2]};
    int extra = 0;
    for (AddressRecord* r : list) extra += drv::s7::addr_query_size_add(r);
    drv::ScanLayout out;
    if (!drv::build_scan_structure(drv::s7::address_flavour(), list, 3, extra, &out)) return;
    for (AddressRecord& r : recs) require(drv::text_terminated(r.address) || n == drv::kAddressTextSize);
    require(out.list.size() == size_t(3 + extra) + 1 && out.table.size() == 3);
    require(out.payload_data_size >= 0 && out.driver_data_size >= out.payload_data_size);
    for (const ScanStrucEntry& e : out.table) require(e.bit_offset >= 0 && e.bit_offset < 8 * out.payload_data_size + 8);
}

void fuzz_formats(const uint8_t* data, size_t size) {
    char text[301];
    const size_t n = size < 300 ? size : 300;
    memcpy(text, data, n);
    text[n] = 0;
    double value = 0;
    if (size >= 8) memcpy(&value, data, 8);
    else if (size) value = static_cast<double>(static_cast<int8_t>(data[0])) * 1000.5;

    static const uint16_t kTypes[] = {0x102, 0x104, 0x208, 0x508, 0x608, 0x410, 0x320, 0x000};
    for (uint16_t type_word : kTypes) {
        for (int format = 0; format <= 13; ++format) {
            drv::FormatFields f;
            f.type_word = type_word;
            f.format = static_cast<uint16_t>(format);
            f.decimals = size ? data[size - 1] : 0;  // beyond the allowed 30 on purpose
            f.exponent_flag = size > 1 ? data[1] : 0;
            double parsed = 0;
            const int pr = drv::parse_value(f, text, &parsed);
            require(pr == 0 || pr == drv::kInvalidValueText);
            for (int display = 0; display < 2; ++display) {
                struct {
                    char out[drv::kFormatTextSize];
                    unsigned char guard[kGuard];
                } buf;
                memset(buf.guard, kGuardByte, sizeof buf.guard);
                buf.out[0] = 0;
                drv::format_value(f, display != 0, value, buf.out, sizeof buf.out);
                for (unsigned char g : buf.guard) require(g == kGuardByte);
                require(memchr(buf.out, 0, sizeof buf.out) != nullptr);
            }
        }
    }
    drv::AdrFormatEntry entries[drv::kAdrFormatListMax];
    uint16_t tw = size >= 2 ? static_cast<uint16_t>(data[0] | data[1] << 8) : 0;
    require(drv::available_formats(&tw, 0, entries) <= drv::kAdrFormatListMax);
    require(drv::date_text_to_days(text) >= -1 || strlen(text) == 10);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_address(data, size);
    fuzz_scan(data, size);
    fuzz_formats(data, size);
    return 0;
}
