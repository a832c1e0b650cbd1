#pragma once
// Address-text helpers that both driver flavours share: bounded access to the
// record's fixed text buffer, the operand-area table, number checks and the
// stepping to the next address. The flavour-specific normalisers and
// classifiers (S7, S5) sit on top of these.
#include <cstddef>
#include <cstdint>

namespace drv {

// Size of an address record's text buffer, terminator included.
inline constexpr size_t kAddressTextSize = 100;

// Operand-area codes; -1 for a text no classifier accepts.
enum OperandArea : int {
    kAreaInvalid = -1,
    kAreaOutputByte = 0,
    kAreaOutputWord = 1,
    kAreaOutputDword = 2,
    kAreaInputByte = 3,
    kAreaInputWord = 4,
    kAreaInputDword = 5,
    kAreaFlagByte = 6,
    kAreaFlagWord = 7,
    kAreaFlagDword = 8,
    kAreaFlagReal = 9,
    kAreaFlagWordA = 10,
    kAreaSByte = 11,
    kAreaSWord = 12,
    kAreaSDword = 13,
    kAreaSReal = 14,
    kAreaTimer = 15,
    kAreaCounter = 16,
    kAreaDbByte = 17,
    kAreaDbWord = 18,
    kAreaDbDword = 19,
    kAreaDbReal = 20,
    kAreaDbExtWord = 21,   // S5 only
    kAreaDbExtByte = 22,   // S5 only
    kAreaDbExtDword = 23,  // S5 only
    kAreaDbExtReal = 24,   // S5 only
    kAreaS5Periphery = 25, // S5 only
    kAreaPeriByte = 26,
    kAreaPeriWord = 27,
    kAreaPeriDword = 28,
    kAreaCount = 29,
};

// Length of a text held in a record buffer; kAddressTextSize when the buffer
// holds no terminator (such a text is refused by every service).
size_t text_length(const char* text);
inline bool text_terminated(const char* text) { return text_length(text) < kAddressTextSize; }

// Character at pos, or 0 past the end: classifiers look at fixed positions
// of texts that may be shorter, and must not read what a previous, longer
// text left behind the terminator.
char text_at(const char* text, size_t pos);

// The decimal number that begins at pos (leading blanks skipped). Saturates
// at UINT32_MAX; *found tells whether a digit was seen.
uint32_t number_at(const char* text, size_t pos, bool* found = nullptr);

// The run of decimal digits that ends the text: its start and length.
struct DigitRun {
    size_t start = 0;
    size_t length = 0;
};
DigitRun trailing_digits(const char* text);

// Type word of an operand-area code (0 for codes without one).
uint16_t area_type_word(int code);

// Writes the type word of the code and forces the characters the normal
// form of the code demands (the width letter of short forms, G -> D).
void apply_area(int code, char* text, uint16_t& type_word);

// Limits of the address number per code.
struct NumberLimits {
    uint32_t min;
    uint32_t max;
};

// The number that ends the text (at most 9 digits read from the end) lies
// within [min, max]; false when the text ends without a digit.
bool check_address_number(const char* text, uint32_t min, uint32_t max);

// 8 when a byte of the code splits into bits, else 0.
int split_count(int code);

// Type word of a bit of a byte of the code; 0 when the code cannot be split.
uint16_t split_type_word(int code);

// Writes into out_text the address that follows in_text. A bit address
// (type word bit 1) steps its bit and carries into the next byte; other
// widths step their number. Returns 0, -1 when in_text ends without a
// number or the result would not fit.
int next_address_text(const char* in_text, uint16_t in_type_word, char* out_text);

// -1 for a bit address (type word bit 1), else 0.
int query_size_add(uint16_t type_word);

// Unsigned character comparison of the texts from pos on (an empty tail
// when a text is shorter): -1, 0 or 1.
int compare_from(const char* a, const char* b, size_t pos);

}  // namespace drv
