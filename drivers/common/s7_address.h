#pragma once
// S7 address syntax: normal forms, operand-area classification, checks,
// ordering, splitting bytes into bits and stepping to the next address.
//
// The engine works on the three fields it touches (the 100-byte text buffer,
// the type word, the marker) so that it does not depend on the layout of
// AddressRecord; the AddressRecord overloads below are thin wrappers that the
// S7 plug-in's exports call.
#include <cstdint>

#include "common/address_text.h"
#include "common/driver_flavour.h"

struct AddressRecord;

namespace drv::s7 {

// --- engine on the record's fields -------------------------------------

// In place, in a buffer of kAddressTextSize bytes holding a terminated text.
void normalize_address_text(char* text);
void normalize_db_address_text(char* text);

// Operand-area code of the text as it stands (not normalised); -1 if none.
int classify_operand_area(const char* text);

// Number limits of a code.
NumberLimits address_limits(int code);

// adr_check on the fields: bit number + 1 for a bit address, 0 for a valid
// address without bit, -1 invalid (an unterminated buffer is left alone).
int check_address(char* text, uint16_t& type_word, uint16_t& marker);

// adr_split: 8 when the byte address splits into bits, else 0.
int split_address(const char* text, uint16_t type_word);

// adr_get_split: writes bit `bit` of the byte address into the out fields.
// Returns 0; the out fields stay untouched when the code cannot be split,
// and -1 (nothing written) for a bit outside 0..7 or an unusable text.
int get_split_address(const char* byte_text, int bit, char* out_text, uint16_t& out_type_word,
                      uint16_t& out_marker);

// adr_compare: -1, 0, 1.
int compare_address_texts(const char* a, const char* b);

// compare_adr_records on the fields: scan-structure order, a byte before
// its bits.
int compare_address_fields(const char* a, uint16_t type_a, const char* b, uint16_t type_b);

// --- AddressRecord services ----------------------------------------------

int adr_check(AddressRecord* record, int ignored);
int adr_compare(const AddressRecord* a, const AddressRecord* b);
int adr_get_split(const AddressRecord* byte, int bit, AddressRecord* out);
int adr_split(const AddressRecord* record);
int next_adr(const AddressRecord* in, AddressRecord* out);
int addr_query_size_add(const AddressRecord* record);
int classify_operand_area(const AddressRecord* record);
// qsort comparator: pa and pb point to AddressRecord pointers.
int compare_adr_records(const void* pa, const void* pb);

// --- scan structure ---------------------------------------------------------

// Brings a record's text into the normal form the scan list is built from;
// a bit address keeps its ".n" (a data-block bit its "X").
void normalize_for_scan(AddressRecord* record);
// The one scan-list entry of a non-bit address (see AddressFlavour).
int scan_entries(const AddressRecord* record, int code, ScanListEntry* out, int room, int* extra_bits);

// The S7 address flavour for a DriverFlavour.
int check_record(AddressRecord* record);
int classify_text(const char* text);
constexpr AddressFlavour address_flavour() {
    return AddressFlavour{classify_text,       check_record,       adr_compare,       adr_get_split,
                          addr_query_size_add, compare_adr_records, normalize_for_scan, scan_entries};
}

}  // namespace drv::s7
