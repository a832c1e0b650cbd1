#include "analysis/search/search_dialog_logic.h"

#include <cstdlib>
#include <cstring>

#include "core/config/config_chunk.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/triggers/pseudo_signals.h"
#include "core/services.h"
#include "core/shared_helpers.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "core/window_rows.h"
#include "korvex/address_record.h"
#include "korvex/abi.h"

namespace korvex::analysis {

namespace {

// The other files of a search lie beside the window's file: a project's
// recordings go to its own folder, which the open dialog may never have
// been shown. A window without a file walks the dialog's folder.
std::string walk_folder(int window) {
    const std::string file = core::signal_slot_file_name(search_window_slot(window));
    return core::path_directory_part(file.empty() ? std::string(core::g_signal_dialog_folder) : file);
}

// A folder as a message names it, without the separator that ends it.
std::string shown_folder(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// Searches the window's file, then the other files of its folder, which
// `folder` names when they were searched. `window` becomes the window that
// shows the result.
int search_with_progress(int& window, bool other_files, const SearchFn& search, const SearchProgress& progress,
                         std::string* folder) {
    WalkOptions options;
    options.window = window;
    options.folder = walk_folder(window);
    if (other_files) *folder = shown_folder(options.folder);
    const int result = search_window_then_files(options, other_files, -2, {search, progress.show, progress.step});
    window = options.window;
    return result;
}

int record_position(const AddressRecord* record) {
    if (!record || !core::g_project_config) return -1;
    const auto& records = core::g_project_config->live()->address_records;
    const AddressRecord* first = records.data();
    return record >= first && record < first + records.size() ? int(record - first) : -1;
}

std::string driver_name(const AddressRecord& r) {
    return r.driver ? std::string(r.driver->name, strnlen(r.driver->name, sizeof r.driver->name)) : std::string();
}

// A value text read without the signal's driver (the file names none that
// could be loaded): a plain number, the whole text, where the signal's
// format shows its values as one (none given, decimal, signed decimal,
// REAL); the stored values are compared with it as with the driver's.
bool read_without_driver(const AddressRecord& r, const std::string& text, double* value) {
    constexpr int kNoFormat = 0, kUnsignedDecimal = 3, kSignedDecimal = 4, kReal = 7;
    const int format = r.value_format & 0xFF;
    if (format != kNoFormat && format != kUnsignedDecimal && format != kSignedDecimal && format != kReal) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end) return false;
    *value = v;
    return true;
}

}  // namespace

std::vector<std::string> trigger_search_items(const std::string& all_triggers) {
    std::vector<std::string> items{all_triggers};
    if (!core::g_project_config) return items;
    const core::ProjectConfigRecord& live = *core::g_project_config->live();
    for (int i = 0; i < live.trigger_count && i < int(live.triggers.size()); ++i) {
        const auto& name = live.triggers[size_t(i)].name;
        items.emplace_back(name, strnlen(name, sizeof name));
    }
    return items;
}

SearchOutcome run_trigger_search(int window, int trigger, bool other_files, const SearchProgress& progress) {
    auto search = [trigger](int shown, int slot) {
        return core::signal_window_services().SearchTrigger(shown, trigger, slot);
    };
    std::string folder;
    if (search_with_progress(window, other_files, search, progress, &folder) != -2) return {0, {}, window};
    return folder.empty() ? SearchOutcome{kMsgNoTriggerEvent, {}, window}
                          : SearchOutcome{kMsgNoTriggerEventInFolder, folder, window};
}

std::vector<AnalogSearchItem> analog_search_items(int window, int display) {
    std::vector<AnalogSearchItem> items;
    for (const core::WindowSignalRow& row : core::signal_window_services().Rows(window)) {
        if (row.type & kRowTypeBit) continue;
        const char* comment = row.record ? row.record->comment : nullptr;
        const std::string name = display == 1 ? row.symbol : display == 2 && comment ? std::string(comment) : "";
        // As the name pane shows the row: a name that is its address once,
        // and a name without the address made up for an imported column.
        std::string text = row.address;
        if (!name.empty() && name != row.address)
            text = row.record && row.record->row_extra ? name : name + " - " + row.address;
        items.push_back({text, row.record});
    }
    if (core::CPseudoSignalTable* computed = core::g_computed_signals) {
        for (int n = 0; n < computed->Count(); ++n) {
            AddressRecord* r = computed->GetTypeFlags(n);
            if (!r || (r->type & kRowTypeBit)) continue;
            items.push_back({std::string(r->symbol, strnlen(r->symbol, sizeof r->symbol)), r});
        }
    }
    return items;
}

int analog_drop_width(int widest_text, int items, int scroll_bar, int edge) {
    return items > 4 ? widest_text + scroll_bar + 2 * edge : widest_text;
}

std::string analog_value_text(std::string text) {
    for (char& c : text)
        if (c == ',') c = '.';
    return text;
}

SearchOutcome run_analog_search(int window, const AnalogSearchItem& signal, const std::string& op,
                                const std::string& value_text, bool other_files, const SearchProgress& progress) {
    AddressRecord* record = signal.record;
    if (!record) return {0, {}, window};
    const std::string value_shown = analog_value_text(value_text);
    double value = 0;
    if (!record->driver || !record->driver->adr_get_value_from_format_str) {
        // Without a driver there is none to name.
        if (!read_without_driver(*record, value_shown, &value)) return {kMsgValueNotOfFormat, {}, window};
    } else if (const int read = record->driver->adr_get_value_from_format_str(record, value_shown.c_str(), &value);
               read != 0) {
        return {unsigned(read), driver_name(*record), window};
    }
    auto search = [record, value, op](int shown, int slot) {
        // A walked file is read through the window's analogue group, bound
        // to the signal anew in each file.
        if (slot >= 0 && core::hand_rows_to_channel_group(kAnalogChannelGroup, {record}) < 0) return -1;
        return core::signal_window_services().SearchAnalogValue(shown, record, value, op, slot);
    };
    std::string folder;
    if (search_with_progress(window, other_files, search, progress, &folder) >= 0) return {0, {}, window};
    const std::string holds = signal.text + " " + op + " " + value_shown;
    return folder.empty() ? SearchOutcome{kMsgNoAnalogValue, holds, window}
                          : SearchOutcome{kMsgNoAnalogValueInFolder, holds, window, folder};
}

std::vector<SavedCondition> save_conditions(int window) {
    int count = 0;
    const SignalRow* rows = core::signal_window_services().SearchRows(window, &count);
    std::vector<SavedCondition> saved;
    for (int i = 0; rows && i < count && i < kMaxSavedConditions; ++i)
        saved.push_back({record_position(rows[i].record), rows[i].search_condition});
    return saved;
}

void restore_conditions(int window, const std::vector<SavedCondition>& saved) {
    int count = 0;
    SignalRow* rows = core::signal_window_services().SearchRows(window, &count);
    for (int i = 0; rows && i < count; ++i) {
        const int position = record_position(rows[i].record);
        for (const SavedCondition& s : saved)
            if (position >= 0 && s.position == position) rows[i].search_condition = s.byte;
    }
}

SearchOutcome run_pattern_search(int window, int mode, bool other_files, const SearchProgress& progress) {
    const std::vector<SavedCondition> saved = save_conditions(window);
    auto search = [mode, &saved](int shown, int slot) {
        // Activating another file rebuilds the rows: the conditions go back
        // before every search, the hit's window included.
        restore_conditions(shown, saved);
        return core::signal_window_services().SearchPattern(shown, mode, slot < 0 ? 1 : 0, slot);
    };
    WalkOptions options;
    options.window = window;
    options.folder = walk_folder(window);
    options.convert_older = true;
    const int not_found = mode == 1 ? -3 : -2;
    const int result =
        search_window_then_files(options, other_files, not_found, {search, progress.show, progress.step});
    if (result != -2 && result != -3) return {0, {}, options.window};
    if (!other_files) return {result == -3 ? kMsgNoEdge : kMsgNoPattern, {}, options.window};
    return {result == -3 ? kMsgNoEdgeInFolder : kMsgNoPatternInFolder, shown_folder(options.folder), options.window};
}

}  // namespace korvex::analysis
