#pragma once
// S5 address syntax: its own normal form (data blocks as «10 DW  5»), its
// classifier, limits, ordering and bit splitting. Stepping to the next
// address and the byte/bit split counts are shared with S7 (address_text.h).
//
// Like the S7 engine, this works on the record's fields; the AddressRecord
// wrappers at the end are what the plug-in's exports call.
#include <cstdint>

#include "common/address_text.h"

struct AddressRecord;

namespace drv::s5 {

// --- engine on the record's fields -------------------------------------

// In place, in a buffer of kAddressTextSize bytes holding a terminated text.
// A text whose number cannot be placed without overwriting its letters
// becomes "X" (no classifier accepts it).
void normalize_address_text(char* text);

// Operand-area code of the text as it stands (not normalised); -1 if none.
int classify_operand_area(const char* text);

NumberLimits address_limits(int code);

// adr_check on the fields: bit number + 1 for a bit address, 0 for a valid
// address without bit, -1 invalid (an unterminated buffer is left alone).
int check_address(char* text, uint16_t& type_word, uint16_t& marker);

// adr_split: 8 when the byte address splits into bits, else 0.
int split_address(const char* text, uint16_t type_word);

// adr_get_split on the fields: 0; out untouched when the code cannot be
// split; -1 (nothing written) for a bit outside 0..7 or an unusable text.
int get_split_address(const char* byte_text, int bit, char* out_text, uint16_t& out_type_word,
                      uint16_t& out_marker);

// adr_compare: -1, 0, 1.
int compare_address_texts(const char* a, const char* b);

// compare_adr_records on the fields: scan-structure order, a byte before
// its bits.
int compare_address_fields(const char* a, uint16_t type_a, const char* b, uint16_t type_b);

// Extra read units of an address beyond its first (bytes of input and
// output words, words of longer values); -1 for a bit.
int query_size_add(uint16_t type_word);

// --- AddressRecord services ----------------------------------------------

int adr_check(AddressRecord* record, int ignored);
int adr_compare(const AddressRecord* a, const AddressRecord* b);
int adr_get_split(const AddressRecord* byte, int bit, AddressRecord* out);
int adr_split(const AddressRecord* record);
int addr_query_size_add(const AddressRecord* record);
// qsort comparator: pa and pb point to AddressRecord pointers.
int compare_adr_records(const void* pa, const void* pb);

}  // namespace drv::s5
