#include "core/window_rows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/config/language_library.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_row.h"
#include "korvex/abi.h"

namespace korvex::core {

namespace {

inline constexpr uint8_t kRowKind = 0x88;  // no search condition asked yet

// Drivers answering 255, 240 or 224 report no PLC-side status.
bool reports_plc_status(const AddressRecord& r) {
    if (!r.driver || !r.driver->get_cycle_status) return false;
    const int status = r.driver->get_cycle_status();
    return status != 255 && status != 240 && status != 224;
}

void copy_row_text(char* field, size_t size, const char* text) {
    copy_text_field(field, size, text ? std::string(text, strnlen(text, size)) : std::string());
}

void replace_rows(OnlineSet& s, int count) {
    signal_rows_free(&s.rows);
    s.rows = signal_rows_allocate(count);
    s.row_count = s.rows ? count : 0;
}

void make_status_rows(OnlineSet& s, AddressRecord* reporter, const StatusRowTexts& texts) {
    replace_rows(s, int(texts.size()));
    for (int l = 0; l < s.row_count; ++l) {
        SignalRow& row = s.rows[l];
        row.high_y = int16_t(status_row_top(l, g_signal_bin_default));
        row.low_y = int16_t(status_row_bottom(l, g_signal_bin_default));
        row.record = reporter;
        row.search_condition = kRowKind;
        row.type = kRowTypeStatus;
        copy_text_field(row.address, sizeof row.address, texts[size_t(l)]);
        copy_text_field(row.symbol, sizeof row.symbol, texts[size_t(l)]);
        row.colour = 0;
    }
}

void fill_row(SignalRow& row, AddressRecord& r, int p) {
    row.record = &r;
    copy_row_text(row.address, sizeof row.address, r.address);
    copy_row_text(row.symbol, sizeof row.symbol, r.symbol);
    row.colour = r.colours[p];
    row.low_y = r.values_a[p];
    row.high_y = r.values_b[p];
    row.search_condition = kRowKind;
    row.type = r.type;
}

}  // namespace

int hand_rows_to_channel_group(int group, const std::vector<AddressRecord*>& records) {
    if (!runtime_bound() || !g_quellix_api.xmalloc_intern) return 0;
    const int count = int(records.size());
    const int bytes = int(size_t(count) * sizeof(AddressRecord*));
    auto* list = static_cast<AddressRecord**>(g_quellix_api.xmalloc_intern(bytes));
    if (!list) return -1;
    std::copy(records.begin(), records.end(), list);
    const int result = set_channel_group(group, count, list);
    void* mine = list;
    g_quellix_api.xfree_intern(&mine);
    return result;
}

int status_row_top(int row, int bin_default) { return (bin_default + 5) * row + 15; }
int status_row_bottom(int row, int bin_default) { return (bin_default + 5) * (row + 1) + 10; }

int build_window_signal_rows(int set, int skip, int allow_status, const StatusRowTexts& texts) {
    if (!g_project_config || set < 0 || set >= kMaxOnlineSets) return 0;
    ProjectConfigRecord& live = *g_project_config->live();
    OnlineSet& s = live.online_sets[size_t(set)];
    const int p = set - skip;  // the set's index in the per-set arrays
    if (p < 0 || p >= kAddressRecordOnlineSets) {
        replace_rows(s, 0);
        return 0;
    }
    for (AddressRecord& r : live.address_records) {
        if (r.reference_count <= 0 || r.positions[p] <= 0 || !reports_plc_status(r)) continue;
        if (!allow_status) break;
        make_status_rows(s, &r, texts);
        return s.row_count;
    }

    int count = 0;
    for (const AddressRecord& r : live.address_records)
        if (r.reference_count > 0 && r.positions[p] > 0) ++count;
    s.member_count = int16_t(count);
    replace_rows(s, count);
    s.skip_count = int16_t(skip);
    if (s.row_count == 0) return 0;

    // Row p-1 for position p; a position outside the rows or taken twice
    // takes the first free row, so that no row stays without its signal.
    std::vector<AddressRecord*> order(size_t(count), nullptr);
    std::vector<AddressRecord*> stray;
    for (AddressRecord& r : live.address_records) {
        if (r.reference_count <= 0 || r.positions[p] <= 0) continue;
        const int at = r.positions[p] - 1;
        if (at < count && !order[size_t(at)])
            order[size_t(at)] = &r;
        else
            stray.push_back(&r);
    }
    auto next_stray = stray.begin();
    for (AddressRecord*& slot : order)
        if (!slot) slot = *next_stray++;
    for (int i = 0; i < count; ++i) fill_row(s.rows[i], *order[size_t(i)], p);

    if (s.window_index < 0) {
        replace_rows(s, 0);
        return 0;
    }
    if (hand_rows_to_channel_group(s.window_index, order) < 0) fatal_exit("Fehler: MainFrm res < 0\n");
    return s.row_count;
}

SignalWindowState* next_signal_window(int* index, bool exact) {
    if (!index || *index < 0 || *index >= kWindowCount) return nullptr;
    SignalWindowServices& windows = signal_window_services();
    for (int i = *index; i < kWindowCount; ++i) {
        SignalWindowState* w = windows.Window(i);
        if (w) {
            *index = i;
            if (g_project_config) g_project_config->live()->online_sets[size_t(i)].window_index = w->window_index;
            return w;
        }
        if (exact) break;
    }
    return nullptr;
}

}  // namespace korvex::core
