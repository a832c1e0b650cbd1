#include "analysis/statistics/statistics_dialog_logic.h"

#include <algorithm>
#include <cmath>

#include "analysis/statistics/signal_statistics.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/project_config_record.h"
#include "korvex/abi.h"
#include "korvex/address_record.h"

namespace korvex::analysis {

std::vector<std::string> statistics_signal_items(const std::vector<core::WindowSignalRow>& rows) {
    bool one_driver = true;
    for (const auto& r : rows) one_driver = one_driver && r.driver == rows.front().driver;
    std::vector<std::string> items;
    for (const auto& r : rows) items.push_back(one_driver ? r.address : r.address + " (" + r.driver + ")");
    return items;
}

std::string statistics_title(const std::string& text) {
    if (text.size() >= 3 && text.compare(text.size() - 3, 3, "...") == 0) return text.substr(0, text.size() - 3);
    return text;
}

void statistics_store_symbol_and_comment(AddressRecord* record, const std::string& symbol,
                                         const std::string& comment) {
    if (!record) return;
    core::copy_text_field(record->symbol, sizeof record->symbol, symbol);
    core::address_set_comment(*record, comment.c_str());
}

std::string statistics_comment(const AddressRecord* record) {
    return record && record->comment ? std::string(record->comment) : std::string();
}

StatDriverFacts statistics_driver_facts(const AddressRecord* record) {
    StatDriverFacts facts;
    if (!record || !record->driver) return facts;
    SoftDriverSlot* d = record->driver;
    if (d->get_cycle_status) facts.kind = statistics_recording_kind(d->get_cycle_status());
    int channels[256] = {};
    if (d->get_channel_numbers && d->get_channel_numbers(channels) > 0) facts.channel = channels[0];
    return facts;
}

int statistics_kind_of_view(int cycle_mode) {
    switch (cycle_mode) {
        case 0: return kStatTimeStamped;
        case 1: return kStatCycleExact;
        default: return kStatPlcRecorded;
    }
}

std::string statistics_format_value(AddressRecord* record, double value) {
    if (!record || !record->driver || !record->driver->adr_get_format_str) return {};
    char buffer[256] = {};
    record->driver->adr_get_format_str(record, 0, buffer, &value);
    buffer[sizeof buffer - 1] = 0;
    return core::value_text_for_person(record->value_format, buffer, core::g_language);
}

std::string statistics_format_mean(AddressRecord* record, double mean) {
    if (!record || (record->type & kAddrTypeFloat) || !std::isfinite(mean))
        return statistics_format_value(record, mean);
    if (!record->driver || !record->driver->adr_get_format_str) return {};
    const double scale = std::pow(10.0, std::min<int>(record->display_digits, 15));
    const double shown = std::round(mean * scale) / scale;
    char buffer[256] = {};
    record->driver->adr_get_format_str(record, 1, buffer, &shown);
    buffer[sizeof buffer - 1] = 0;
    return core::value_text_for_person(record->value_format, buffer, core::g_language);
}

int statistics_parse_value(AddressRecord* record, const std::string& text, double* value) {
    if (!record || !record->driver || !record->driver->adr_get_value_from_format_str) return -1;
    return record->driver->adr_get_value_from_format_str(record, text.c_str(), value);
}

}  // namespace korvex::analysis
