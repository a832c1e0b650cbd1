// Fuzz entry for the S5 address syntax: every service must stay inside the
// record's 100-byte text, terminate what it writes, give a normal form that
// checks again to the same text, and never ask the scan list for more read
// units than the host reserves for the address.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/address_text.h"
#include "korvex/address_record.h"
#include "s5/s5_address.h"
#include "s5/s5_scan_list.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GuardedText a;
    const size_t n = size < drv::kAddressTextSize ? size : drv::kAddressTextSize;
    memset(a.text, 0, sizeof a.text);
    memcpy(a.text, data, n);
    const bool terminated = memchr(a.text, 0, sizeof a.text) != nullptr;
    const GuardedText before = a;

    uint16_t type_word = 0xBEEF, marker = 0x1234;
    const int r = drv::s5::check_address(a.text, type_word, marker);
    require(a.intact());
    require(r >= -1 && r <= 8);
    if (!terminated) require(r == -1 && memcmp(a.text, before.text, sizeof a.text) == 0);
    const int code = drv::s5::classify_operand_area(a.text);
    require(code >= -1 && code < drv::kAreaCount);

    if (r >= 0) {
        require(drv::text_terminated(a.text) && strlen(a.text) == 8);
        require(type_word == drv::area_type_word(code));
        require(marker == 7);
        GuardedText again = a;
        uint16_t t2 = 0, m2 = 0;
        require(drv::s5::check_address(again.text, t2, m2) == 0);
        require(strcmp(again.text, a.text) == 0 && t2 == type_word);

        ScanListEntry units[drv::s5::kMaxUnitsPerAddress];
        int extra_bits = 0;
        AddressRecord record{};
        memcpy(record.address, a.text, sizeof record.address);
        record.type = type_word;
        const int count = drv::s5::scan_entries(&record, code, units, drv::s5::kMaxUnitsPerAddress, &extra_bits);
        require(count == 1 + drv::s5::query_size_add(type_word));
        require(drv::s5::raw_bytes(units, count) >= 0);
    }

    const int bit = size ? static_cast<int>(data[0] % 10) - 1 : 0;
    GuardedText split;
    memcpy(split.text, "untouched", 10);
    uint16_t split_type = 0, split_marker = 0;
    const int sr = drv::s5::get_split_address(a.text, bit, split.text, split_type, split_marker);
    require(split.intact());
    require(sr == 0 || sr == -1);
    require(drv::text_terminated(split.text));
    if (split_marker == 6 && r >= 0) {
        // A bit of a valid byte checks back to that byte.
        GuardedText bit_text = split;
        uint16_t bt = 0, bm = 0;
        require(drv::s5::check_address(bit_text.text, bt, bm) == bit + 1);
        require(strcmp(bit_text.text, a.text) == 0);
    }
    const int splits = drv::s5::split_address(a.text, type_word);
    require(splits == 0 || splits == 8);

    GuardedText next;
    memcpy(next.text, "untouched", 10);
    const int nr = drv::next_address_text(a.text, type_word, next.text);
    require(next.intact() && (nr == 0 || nr == -1));
    require(drv::text_terminated(next.text));

    // Orders must be antisymmetric, also against the raw input.
    const char* others[] = {"EB     1", "10 DL  5", "E      0.3", "SY    12", before.text, ""};
    for (const char* o : others) {
        if (!drv::text_terminated(o)) continue;
        require(sign(drv::s5::compare_address_texts(a.text, o)) == -sign(drv::s5::compare_address_texts(o, a.text)));
        require(sign(drv::s5::compare_address_fields(a.text, type_word, o, 0x102)) ==
                -sign(drv::s5::compare_address_fields(o, 0x102, a.text, type_word)));
    }
    require(drv::s5::compare_address_texts(a.text, a.text) == 0);
    return 0;
}
