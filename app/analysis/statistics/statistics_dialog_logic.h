#pragma once
// What the statistics dialog decides apart from its widgets: the texts of
// its signal choice, its title, what OK stores in a row's record, and what
// a computation needs of the row's driver.
#include <string>
#include <vector>

#include "core/services.h"

namespace korvex::analysis {

// "address" per row, or "address (driver)" when the rows use several drivers.
std::vector<std::string> statistics_signal_items(const std::vector<core::WindowSignalRow>& rows);

// The title from string 174, without a trailing "...".
std::string statistics_title(const std::string& text);

// Symbol (cut to the record's field at a character boundary) and comment
// (an empty text frees it) into the row's record.
void statistics_store_symbol_and_comment(AddressRecord* record, const std::string& symbol,
                                         const std::string& comment);
std::string statistics_comment(const AddressRecord* record);

// The recording kind and the channel of the record's driver.
struct StatDriverFacts {
    int kind = 0;
    int channel = -1;
};
StatDriverFacts statistics_driver_facts(const AddressRecord* record);
// The recording kind of a file as its window shows it (the window's cycle
// mode: 0 time-stamped, 1 cycle-exact, 2 and 3 recorded inside the PLC):
// a file recorded in blocks of scans is walked by its cycles whatever its
// driver reports now.
int statistics_kind_of_view(int cycle_mode);

// The driver's text of a value in the record's display format, in the
// user's decimal mark; statistics_parse_value reads it back.
std::string statistics_format_value(AddressRecord* record, double value);
// The mean of the record's values: a float signal's as any value; an
// integer signal's in its display form, rounded to the decimals it shows
// (its plain form would show the division's ten decimals).
std::string statistics_format_mean(AddressRecord* record, double mean);
// 0 and *value, or the driver's message code.
int statistics_parse_value(AddressRecord* record, const std::string& text, double* value);

}  // namespace korvex::analysis
