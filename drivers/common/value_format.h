#pragma once
// Display formats of recorded values, shared by both drivers: which formats
// an address offers, its default, and the conversion of a value to text and
// back. Texts are produced by our own code, independent of the C locale, so
// they read the same on every machine (three-digit exponents included).
#include <cstddef>
#include <cstdint>

#include "korvex/abi.h"

struct AddressRecord;

namespace drv {

// One entry of a format list (54 bytes, handed to the host as an array).
using AdrFormatEntry = ::AdrFormatEntry;

// Longest format list (the full list for a null record).
inline constexpr int kAdrFormatListMax = 11;

// The host's message code for a value text the format does not allow.
inline constexpr int kInvalidValueText = 0x2010010D;

// Size of the text buffer adr_get_format_str writes into; every text it
// produces fits (the record's decimal places are limited to 30).
inline constexpr size_t kFormatTextSize = 64;

// Format numbers: the low byte of the record's format field.
enum FormatNumber : int {
    kFormatBool = 1,
    kFormatHex = 2,
    kFormatUnsigned = 3,
    kFormatSigned = 4,
    kFormatBinary = 5,
    kFormatChar = 6,
    kFormatReal = 7,
    kFormatCounter = 8,
    kFormatS5Time = 9,
    kFormatDate = 10,
    kFormatTime = 11,
    kFormatTimeOfDay = 12,
};

// What the formats read of a record.
struct FormatFields {
    uint16_t type_word = 0;
    uint16_t format = 0;        // entry id; its low byte is the format number
    uint8_t decimals = 0;       // decimal places of the display form
    uint8_t exponent_flag = 0;  // bit 0: display form always with exponent
};

// --- engine --------------------------------------------------------------

// Writes the formats the type word offers (null: the full list) into out,
// which holds kAdrFormatListMax entries; returns the count. Names are in
// `language`: 0 German, 1 English, 2 French.
int available_formats(const uint16_t* type_word, int language, AdrFormatEntry* out);

// Default format number of a type word, 0 when none fits.
int default_format(uint16_t type_word);

bool needs_exponent_form(double value);

// Days from 1990-01-01 of "YYYY-MM-DD"; -1 for a text of another shape or a
// date that does not exist.
int date_text_to_days(const char* text);

// Writes the value as text in the fields' format (display form when display
// is set) into out (out_size bytes, always terminated). Returns false, out
// untouched, when the format writes nothing for these fields.
bool format_value(const FormatFields& fields, bool display, double value, char* out, size_t out_size);

// Parses text in the fields' format. Returns 0 (*out written, or nothing
// written for a format without parser) or kInvalidValueText (*out untouched).
int parse_value(const FormatFields& fields, const char* text, double* out);

// --- AddressRecord services ----------------------------------------------

// language: the driver's current language, 0 German, 1 English, 2 French.
int adr_get_available_formats(const AddressRecord* record, AdrFormatEntry* out, int language);
int adr_get_available_formats_size(const AddressRecord* record, int language);
int adr_get_default_format(const uint16_t* type_word);
// out must hold kFormatTextSize bytes. Returns 0.
int adr_get_format_str(const AddressRecord* record, int display, char* out, const double* value);
int adr_get_value_from_format_str(const AddressRecord* record, const char* text, double* out);

}  // namespace drv
