#include "signal_window/drawing/window_commands.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/config/project_config_record.h"
#include "core/config/program_settings.h"
#include "core/shared_helpers.h"
#include "core/signal_files/signal_slots.h"
#include "signal_window/drawing/sample_drawing.h"

namespace korvex::sigwin {

// ---- enabling rules ------------------------------------------------------------------

bool window_command_rule(uint32_t id, const WindowCommandState& s, ui::CommandUI& ui) {
    const bool stored = s.recording_state == core::kStateShowingStoredFile;
    const bool real = s.file_slot != core::kProjectSlot;
    const bool stored_real = stored && real;
    const bool markers = s.open_slots >= 1 && s.has_markers && (s.recording_state == 0 || stored);
    using namespace wcmd;
    switch (id) {
        case kSearchBitPattern:
        case kSearchEdge: ui.Enable(stored_real && s.bit_row); return true;
        case kSearchTrigger: ui.Enable(stored_real && s.has_signals); return true;
        case kSearchTime: ui.Enable(stored_real && s.has_signals && !s.cycle_exact); return true;
        case kGrid:
            ui.Enable(s.graphic);
            ui.SetCheck(s.grid ? 1 : 0);
            return true;
        case kSelection:
        case kScaling: ui.Enable(real); return true;
        case kSamplePoints:
            ui.Enable(s.graphic && stored);
            ui.SetCheck(s.sample_points ? 1 : 0);
            return true;
        case kSaveRange: ui.Enable(stored_real && !s.cycle_exact && s.range_set); return true;
        case kFileInfo:
        case kNewMarker:
        case kSearchAnalog: ui.Enable(stored_real); return true;
        case kStatistics: ui.Enable((stored || s.project_open) && s.has_rows); return true;
        case kDeleteMarker:
        case kSearchMarker: ui.Enable(markers); return true;
        case kSnapRows: ui.Enable(stored && !s.auto_arrangement); return true;
        case kRowArrangement:
            ui.Enable(stored);
            ui.SetCheck(s.auto_arrangement ? 1 : 0);
            return true;
        case kMarkRange: ui.Enable(stored); return true;
        case kPrintRange:
        case kExportRange: ui.Enable(stored_real && s.range_set); return true;
        case kRelativeTime:
            ui.Enable(stored_real);
            ui.SetCheck(s.relative_time ? 1 : 0);
            return true;
        case kCompare:
            ui.Enable(s.open_slots >= 2);
            ui.SetCheck(s.comparison ? 1 : 0);
            return true;
        default: return false;
    }
}

std::optional<CommandImage> command_image(uint32_t command) {
    struct Entry {
        uint32_t command;
        CommandImage image;
    };
    static constexpr Entry kImages[] = {
        {32900, {236, 8}}, {32901, {235, 0}}, {32902, {235, 1}}, {32903, {235, 2}},
        {32904, {235, 3}}, {32905, {230, 2}}, {32910, {236, 6}}, {32921, {236, 2}},
        {32922, {236, 5}}, {33101, {236, 4}}, {33102, {235, 4}}, {33106, {236, 7}},
    };
    for (const Entry& e : kImages)
        if (e.command == command) return e.image;
    return std::nullopt;
}

// ---- help lookup ------------------------------------------------------------------------

namespace {

bool holds(const QRect& r, const QPoint& p) {
    return p.x() >= r.left() && p.x() <= r.left() + r.width() && p.y() >= r.top() && p.y() <= r.top() + r.height();
}

}  // namespace

uint32_t help_context_at(const QPoint& screen, bool graphic, const HelpGeometry& g) {
    if (!graphic) return 0;
    for (const HelpControl& c : kHelpControls) {
        const std::optional<QRect> r = g.control_rect ? g.control_rect(c.control) : std::nullopt;
        if (r && holds(*r, screen)) return c.context;
    }
    if (screen.y() >= g.client.top() + g.client.height() - 45) return 0;
    if (screen.x() < g.client.left() + g.area_left) return kHelpNameColumn;
    if (screen.x() > g.client.left() + g.area_right) return kHelpValueColumn;
    return 0;
}

// ---- context menu -----------------------------------------------------------------------

std::vector<MenuEntry> plan_context_menu(const ContextMenuInput& in, bool* asks_help) {
    *asks_help = false;
    using namespace wcmd;
    const auto item = [](uint32_t string, uint32_t command, bool image = false) {
        return MenuEntry{string, command, {}, image, {}};
    };
    const MenuEntry separator{};
    if (in.in_signal_area) {
        if (in.recording_state != core::kStateShowingStoredFile) return {item(64, kGrid)};
        if (in.marker_under_mouse) return {item(112, kDeleteMarker), item(113, kEditMarker)};
        if (in.bit_measurement) return {item(179, kBitMeasurement)};
        MenuEntry delete_marker = item(112, kDeleteMarker, true);
        if (in.marker_count > 1) delete_marker.suffix = "...";
        return {
            {175, 0, {}, false,
             {item(150, kNewTimeDifference, true), item(180, kBitMeasurement, true), separator,
              item(152, kDeleteTimeDifference, true)}},
            {184, 0, {}, false,
             {item(154, kMarkRange, true), separator, item(181, kSaveRange, true), item(182, kPrintRange, true),
              item(183, kExportRange, true)}},
            {145, 0, {}, false, {item(185, kNewMarker, true), delete_marker}},
            separator,
            {116, 0, {}, false,
             {item(117, kSearchBitPattern, true), item(119, kSearchEdge, true), item(118, kSearchTrigger, true),
              item(44, kSearchTime, true), item(115, kSearchAnalog, true), item(147, kSearchMarker, true)}},
            separator,
            item(61, kSelection, true),
            item(62, kScaling, true),
            item(174, kStatistics, true),
            separator,
            item(64, kGrid, true),
            item(65, kSamplePoints, true),
            separator,
            item(177, kFileInfo, true),
        };
    }
    if (in.in_name_column && in.name_hit == 1) return {item(92, kSignalColour), item(102, kStatistics)};
    if (in.in_name_column && in.name_hit == 2) return {item(92, kSignalColour)};
    *asks_help = true;
    if (in.help_found) return {item(17, kHelp)};
    return {};
}

// ---- condition formula ------------------------------------------------------------------

std::string condition_name(const std::string& name) {
    const size_t first = name.find(' ');
    if (first == std::string::npos) return name;
    std::string out = name.substr(0, first + 1);
    for (size_t i = first + 1; i < name.size(); ++i)
        if (name[i] != ' ') out += name[i];
    return out;
}

namespace {

const char* operator_text(char op) {
    switch (op) {
        case kTriggerOpBelow: return " < ";
        case kTriggerOpEqual: return " = ";
        case kTriggerOpAbove: return " > ";
        case kTriggerOpUnequal: return " <> ";
        default: return nullptr;
    }
}

struct ConditionRow {
    int counted = 0;  // cells with an operator other than 'X' and 0
    std::vector<std::string> terms;
};

}  // namespace

std::string format_trigger_condition(const std::vector<const AddressRecord*>& signals, int trigger, bool symbols,
                                     const ValueFormatter& format) {
    if (trigger < 0 || trigger >= kAddressRecordTriggers) return {};
    // The rows that give terms, in order; a row between them without a term
    // leaves no trace, so the brackets always pair.
    std::vector<ConditionRow> rows;
    for (int r = 0; r < kAddressRecordTriggerRows; ++r) {
        ConditionRow row;
        for (const AddressRecord* s : signals) {
            const TriggerCell& cell = s->cells[trigger][r];
            if (cell.op != kTriggerOpUnused && cell.op != 0) ++row.counted;
            const char* op = operator_text(cell.op);
            if (!op) continue;
            const double raw = (s->type & kAddrTypeFloat) ? double(std::bit_cast<float>(cell.compare_value))
                                                          : double(uint32_t(cell.compare_value));
            const double value = double(s->offset) + s->factor * raw;
            row.terms.push_back(condition_name(symbols ? s->symbol : s->address) + op + format(value, s));
        }
        if (!row.terms.empty()) rows.push_back(std::move(row));
    }
    std::string text;
    for (size_t k = 0; k < rows.size(); ++k) {
        const ConditionRow& row = rows[k];
        const bool several = row.counted > 1;
        if (k == 0)
            text += several ? " " : "  ";
        else
            text += several ? "\r\nv(" : "\r\nv ";
        for (size_t i = 0; i < row.terms.size(); ++i) {
            if (i > 0)
                text += "^(";
            else
                text += k == 0 && several ? "((" : "(";
            text += row.terms[i] + ")";
        }
        if (several) text += ")";
    }
    // A formula of one row loses its first blank; one with OR lines keeps it.
    if (rows.size() == 1) text.erase(0, 1);
    return text;
}

// ---- tool tips ----------------------------------------------------------------------------

namespace {

}  // namespace

std::string signal_tip_text(const SignalTipInput& in) {
    const bool two = in.show_difference && in.second_cursor;
    std::string a = in.address, b, c, d, e, f, g, h;
    if (in.symbol != in.address) b = " - " + in.symbol;
    if (in.show_comment && !in.comment.empty()) c = "\r\n" + in.comment;
    if (in.show_driver) d = "\r\n" + in.driver;
    if (in.stored) {
        if (in.show_time) e = (two ? "\r\nCursor:     t = " : "\r\nCursor: t = ") + in.time_text;
        if (in.show_value) f = "\r\n" + std::string(two ? 12 : 8, ' ') + "y = " + in.value.value_or("-");
        if (two) {
            const size_t n = core::utf8_length(in.difference_label);
            std::string label = core::utf8_prefix(in.difference_label, n > 7 ? n - 7 : 0) + ":";
            label += std::string(11 - std::min<size_t>(11, core::utf8_length(label)), ' ');
            g = "\r\n" + label + "dt = " + core::utf8_prefix(in.time_difference, 49);
            if (in.difference) h = "\r\n           dy = " + *in.difference;
        }
    }
    return a + b + c + d + "\r\n" + e + f + g + h;
}

int64_t event_tolerance(float scale) {
    if (!(scale > 0) || !std::isfinite(scale)) return 0;
    const double k = 3.0 / double(scale);
    if (k >= 9.2e18) return std::numeric_limits<int64_t>::max();
    return int64_t(k);
}

std::optional<TriggerEvent> event_near(int64_t t, std::optional<TriggerEvent> next, std::optional<TriggerEvent> previous,
                                       float scale) {
    if (!next && !previous) return std::nullopt;
    const uint64_t dn = next ? uint64_t(next->time) - uint64_t(t) : 0;
    const uint64_t dp = previous ? uint64_t(t) - uint64_t(previous->time) : 0;
    const bool take_next = next && (!previous || dn <= dp || previous->trigger < 0);
    const uint64_t distance = take_next ? dn : dp;
    if (distance > uint64_t(event_tolerance(scale))) return std::nullopt;
    return take_next ? next : previous;
}

std::string event_tip_text(const std::string& name, const std::string& time_text, const std::string& trigger_text,
                           const std::string& condition) {
    if (trigger_text.empty()) return name + " (t = " + time_text + ")\n\n" + condition;
    return name + " (t = " + time_text + ")\n" + trigger_text + "\n\n" + condition;
}

// ---- time-axis bar ------------------------------------------------------------------------

double time_unit_factor(const std::string& unit, uint8_t cycle_mode) {
    if (unit == "ms") return 10;
    if (unit == "s") return 10000;
    if (unit == "min") return 600000;
    if (unit == "h") return 36000000;
    // A cycle-exact view shows cycles per pixel as its columns count them
    // (a thousand units of the scale to a column); elsewhere a cycle counts
    // 100 units of time.
    if (unit == "ZP") return cycle_mode == kCycleExact ? 1000 : 100;
    if (unit == "mZP") return cycle_mode == kCycleExact ? 1 : 0.1;
    return 0.01;
}

std::optional<float> typed_time_scale(const std::string& value, const std::string& unit, uint8_t cycle_mode) {
    std::string text = value;
    std::replace(text.begin(), text.end(), ',', '.');
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    const size_t last = text.find_last_not_of(' ');
    text = text.substr(first, last - first + 1);
    if (text[0] == '+') text.erase(0, 1);
    double v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v < 0) return std::nullopt;
    if (v == 0) v = 1;
    const float scale = float(1.0 / (time_unit_factor(unit, cycle_mode) * v));
    if (!std::isfinite(scale) || !(scale > 0)) return std::nullopt;
    return scale;
}

uint64_t print_page_count(int64_t left, int64_t right, int64_t start, int64_t end) {
    const uint64_t page = uint64_t(right) - uint64_t(left);
    if (page == 0) return 1;
    return (uint64_t(end) - uint64_t(start)) / page + 1;
}

// ---- rows and markers ---------------------------------------------------------------------

std::optional<int> trace_y(const SignalRow& row, const AddressRecord& record, double value) {
    if (row.type & kRowTypeBit) return value > 0.5 ? row.high_y : row.low_y;
    if (record.factor == 0) return std::nullopt;
    const double v = (value - double(record.offset)) / record.factor;
    if (std::isnan(v)) return std::nullopt;
    uint32_t raw;
    if (row.type & kRowTypeFloat)
        raw = std::bit_cast<uint32_t>(float(v));
    else if (row.type & kRowTypeSigned)
        raw = uint32_t(int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0)));
    else
        raw = uint32_t(std::clamp(std::trunc(v), 0.0, 4294967295.0));
    bool clipped = false;
    return register_y(row, raw, record.factor, &clipped);
}

int nearest_of(const std::vector<std::optional<int>>& ys, int y) {
    int best = -1;
    int64_t best_distance = 0;
    for (size_t i = 0; i < ys.size(); ++i) {
        if (!ys[i]) continue;
        const int64_t d = std::abs(int64_t(*ys[i]) - y);
        if (best < 0 || d < best_distance) {
            best = int(i);
            best_distance = d;
        }
    }
    return best;
}

int marker_at(const std::vector<core::SignalMarker>& markers, int x, int y, const std::function<int(int64_t)>& note_x) {
    for (size_t n = 0; n < markers.size(); ++n) {
        const core::SignalMarker& m = markers[n];
        const int64_t left = note_x(m.note_time);
        if (x >= left && x <= left + m.drawn_width && y >= m.note_y && int64_t(y) <= int64_t(m.note_y) + m.drawn_height)
            return int(n);
    }
    return -1;
}

}  // namespace korvex::sigwin
