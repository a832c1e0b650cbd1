#pragma once
// The window-less part of the trigger page: trigger times in their units
// (or in cycles), and the condition cells of one trigger as the page and
// the status report read them. Everything reads the record it is given
// (the working copy during an edit, else the live record) and acts on the
// trigger it is given.
#include <cstdint>
#include <string>

struct AddressRecord;

namespace korvex::core {
class ProjectConfigRecord;
}

namespace korvex::config_dialogs {

inline constexpr int64_t kTicksPerCycle = 100;  // a cycle shown as a trigger time
inline constexpr uint16_t kAddressAccepted = 0x0004;  // use-flags bit the driver's address check sets
inline constexpr size_t kConditionTextMax = 99;  // value and tolerance texts

// Times count in cycles when a used signal's driver records inside the PLC
// without time stamps (cycle status 240).
bool IsCycleMode(core::ProjectConfigRecord& record);

// Value text and unit text to ticks: "ms", "s", "min", "h" (any other unit
// counts as "ms"); in cycle mode the value counts cycles, whatever the unit.
int64_t ParseTriggerTime(core::ProjectConfigRecord& record, const std::string& value, const std::string& unit);

// Ticks to the largest unit they reach, the quotient cut; in cycle mode a
// number of cycles with "Zyklus" or "Zyklen". A negative time shows as 0.
void FormatTriggerTime(core::ProjectConfigRecord& record, int64_t ticks, std::string* value, std::string* unit);

// The first accepted, used signal whose cell of (trigger, row) holds a
// condition; null when none does.
AddressRecord* FindFirstConditionSignal(core::ProjectConfigRecord& record, int trigger, int row);
// As above, with the cell's position also equal to `position`: positions
// 0, 1, 2 ... give an AND row's conditions in order, null after the last.
AddressRecord* FindConditionSignal(core::ProjectConfigRecord& record, int trigger, int row, int position);

// The operator text ("<", "=", ">", "<>" or "") and the value and
// tolerance of the cell as the signal's driver writes them.
void FormatConditionValues(AddressRecord* signal, int trigger, int row, std::string* op, std::string* value,
                           std::string* tolerance);

// ---- The signal's driver and its value texts ----------------------------

bool is_bit_signal(const AddressRecord& signal);
// True while the signal's driver is loaded and offers its format functions.
bool driver_loaded(const AddressRecord* signal);
// The number as the driver writes it for editing (flag 0); empty without driver.
std::string driver_format(AddressRecord* signal, double number);
// True when the driver reads the text; the number read in *number.
bool driver_read(AddressRecord* signal, const std::string& text, double* number);
// A cell's raw value or tolerance as a number, by the signal's type word:
// int32 (signed or not) for bit to double-word signals, else float bits.
double cell_number(const AddressRecord& signal, int32_t raw);

}  // namespace korvex::config_dialogs
