#include "config_dialogs/triggers/trigger_conditions.h"

#include <korvex/abi.h>
#include <korvex/address_record.h>

#include <cctype>
#include <iterator>
#include <cstring>
#include <limits>

#include "core/config/project_config_record.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

namespace korvex::config_dialogs {

namespace {

constexpr int kCycleStatusInPlc = 240;

struct TriggerTimeUnit {
    const char* text;
    int64_t ticks;
};
constexpr TriggerTimeUnit kUnits[] = {{"ms", 10}, {"s", 10000}, {"min", 600000}, {"h", 36000000}};

// Leading blanks, an optional sign, the digits up to the first other
// character; 0 without digits. Far too many digits stay at the largest number.
int64_t read_decimal(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) {
            value = std::numeric_limits<int64_t>::max();
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

int64_t times_saturated(int64_t value, int64_t factor) {
    const __int128 product = static_cast<__int128>(value) * factor;
    if (product > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
    if (product < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(product);
}

bool cell_exists(int trigger, int row) {
    return trigger >= 0 && trigger < kAddressRecordTriggers && row >= 0 && row < kAddressRecordTriggerRows;
}

// The walk of the lookups: accepted, used records in order until as many
// used records as the configuration counts were seen.
template <class Pred>
AddressRecord* find_condition(core::ProjectConfigRecord& record, int trigger, int row, Pred wanted) {
    if (!cell_exists(trigger, row)) return nullptr;
    int seen = 0;
    for (int i = 0; i < core::kMaxSignals && seen < record.signal_count; ++i) {
        AddressRecord& signal = record.address_records[size_t(i)];
        if (!(signal.marker & kAddressAccepted) || signal.reference_count <= 0) continue;
        ++seen;
        const TriggerCell& cell = signal.cells[trigger][row];
        if (cell.op != kTriggerOpUnused && wanted(cell)) return &signal;
    }
    return nullptr;
}

}  // namespace

bool IsCycleMode(core::ProjectConfigRecord& record) {
    bool cycles = false;
    record.for_each_used([&](int, AddressRecord& signal) {
        const SoftDriverSlot* driver = signal.driver;
        if (!cycles && driver && driver->hmodule && driver->get_cycle_status)
            cycles = (driver->get_cycle_status() & 0xFF) == kCycleStatusInPlc;
    });
    return cycles;
}

int64_t ParseTriggerTime(core::ProjectConfigRecord& record, const std::string& value, const std::string& unit) {
    const int64_t number = read_decimal(value);
    if (IsCycleMode(record)) return times_saturated(number, kTicksPerCycle);
    for (const TriggerTimeUnit& u : kUnits)
        if (unit == u.text) return times_saturated(number, u.ticks);
    return times_saturated(number, kUnits[0].ticks);
}

void FormatTriggerTime(core::ProjectConfigRecord& record, int64_t ticks, std::string* value, std::string* unit) {
    if (ticks < 0) ticks = 0;
    int64_t divisor = kTicksPerCycle;
    if (IsCycleMode(record)) {
        *unit = ui::ResourceSource::instance().String(ticks == kTicksPerCycle ? ui::res::kStrCycle : ui::res::kStrCycles);
    } else {
        size_t u = 0;
        while (u + 1 < std::size(kUnits) && ticks >= kUnits[u + 1].ticks) ++u;
        *unit = kUnits[u].text;
        divisor = kUnits[u].ticks;
    }
    *value = std::to_string(ticks / divisor);
}

AddressRecord* FindFirstConditionSignal(core::ProjectConfigRecord& record, int trigger, int row) {
    return find_condition(record, trigger, row, [](const TriggerCell&) { return true; });
}

AddressRecord* FindConditionSignal(core::ProjectConfigRecord& record, int trigger, int row, int position) {
    return find_condition(record, trigger, row, [position](const TriggerCell& cell) { return cell.kept == position; });
}

void FormatConditionValues(AddressRecord* signal, int trigger, int row, std::string* op, std::string* value,
                           std::string* tolerance) {
    op->clear(), value->clear(), tolerance->clear();
    if (!signal || !cell_exists(trigger, row)) return;
    const TriggerCell& cell = signal->cells[trigger][row];
    switch (cell.op) {
        case kTriggerOpBelow: *op = "<"; break;
        case kTriggerOpEqual: *op = "="; break;
        case kTriggerOpAbove: *op = ">"; break;
        case kTriggerOpUnequal: *op = "<>"; break;
        default: break;
    }
    *value = driver_format(signal, cell_number(*signal, cell.compare_value));
    *tolerance = driver_format(signal, cell_number(*signal, cell.tolerance));
}

bool is_bit_signal(const AddressRecord& signal) { return signal.type & kAddrTypeBit; }

bool driver_loaded(const AddressRecord* signal) {
    const SoftDriverSlot* driver = signal ? signal->driver : nullptr;
    return driver && driver->hmodule && driver->adr_get_format_str && driver->adr_get_value_from_format_str;
}

std::string driver_format(AddressRecord* signal, double number) {
    if (!driver_loaded(signal)) return {};
    // The drivers write at most 100 bytes; the rest guards a longer text.
    char text[256] = {};
    signal->driver->adr_get_format_str(signal, 0, text, &number);
    text[sizeof text - 1] = 0;
    return std::string(text).substr(0, kConditionTextMax);
}

bool driver_read(AddressRecord* signal, const std::string& text, double* number) {
    if (!driver_loaded(signal)) return false;
    double read = 0;
    if (signal->driver->adr_get_value_from_format_str(signal, text.c_str(), &read) != 0) return false;
    *number = read;
    return true;
}

double cell_number(const AddressRecord& signal, int32_t raw) {
    constexpr uint16_t kIntegerTypes = kAddrTypeBit | kAddrTypeByte | kAddrTypeWord | kAddrTypeDword;
    if (signal.type & kIntegerTypes) return (signal.type & kAddrTypeSigned) ? double(raw) : double(uint32_t(raw));
    float f;
    std::memcpy(&f, &raw, sizeof f);
    return f;
}

}  // namespace korvex::config_dialogs
