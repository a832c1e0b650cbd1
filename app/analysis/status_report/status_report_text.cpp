#include "analysis/status_report/status_report_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "analysis/calendar/calendar.h"
#include "analysis/import/loaded_drivers.h"
#include "core/program_settings.h"
#include "core/program_state.h"
#include "core/project_config.h"
#include "core/shared_helpers.h"
#include "core/signal_slots.h"
#include "korvex/abi.h"
#include "platform/file.h"

namespace korvex::analysis {

namespace {

int text_width(const std::string& text) {
    return int(std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

std::string field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

std::string rule(int n) { return std::string(size_t(std::max(n, 0)), '-'); }

// A heading gets ":" unless its text already ends in one.
std::string heading(const std::string& text) {
    return !text.empty() && text.back() == ':' ? text : text + ":";
}

// Lines of a multi-line text; a CR before the line feed goes, any other
// last character stays.
std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t lf; (lf = text.find('\n', from)) != std::string::npos; from = lf + 1) {
        size_t end = lf;
        if (end > from && text[end - 1] == '\r') --end;
        lines.push_back(text.substr(from, end - from));
    }
    lines.push_back(text.substr(from));
    return lines;
}

std::string date_text(const core::SystemTime& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%.2d.%.2d.%.4d", t.day, t.month, t.year);
    return text;
}
std::string clock_text(const core::SystemTime& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", t.hour, t.minute, t.second);
    return text;
}

std::string driver_name(const AddressRecord& r) {
    return r.driver ? field(r.driver->name, sizeof r.driver->name) : std::string();
}

// A number as the signal's driver writes it in the signal's display format.
std::string driver_number(AddressRecord& r, double value) {
    if (!r.driver || !r.driver->adr_get_format_str) return {};
    char text[256] = {};
    r.driver->adr_get_format_str(&r, 0, text, &value);
    return field(text, sizeof text);
}

// The time limit as a number and the string of its unit: whole days beyond
// five days, minutes up to five hours, else hours.
std::pair<int32_t, uint32_t> storage_time(int64_t ticks) {
    const int32_t m = int32_t(uint64_t(ticks) / 600000u);
    if (m > 7200 || m % 1440 == 0) return {m / 1440, kRepDays};
    if (m <= 300 && m % 60 != 0) return {m, kRepMinutes};
    return {m / 60, kRepHours};
}

class Writer {
public:
    explicit Writer(const StatusReportInput& in)
        : in_(in), dialogs_(in.dialogs ? *in.dialogs : core::config_dialog_services()) {
        if (in_.record)
            for (AddressRecord& r : in_.record->address_records)
                if (r.reference_count > 0) used_.push_back(&r);
    }

    std::string Run() {
        Header();
        Drivers();
        Addresses();
        Triggers();
        Scaling();
        RecordMode();
        Recordings();
        return std::move(out_);
    }

private:
    std::string S(uint32_t id) const { return in_.strings ? in_.strings(id) : std::string(); }
    void Cell(const std::string& text, int width, bool row_start, bool plain) {
        WriteTextCell(out_, text, width, row_start, plain);
    }
    void Line(const std::string& indent, const std::string& text) { out_ += indent + text + "\n"; }

    std::string Symbol(const AddressRecord& r) const { return field(r.symbol, sizeof r.symbol); }
    std::string Address(const AddressRecord& r) const { return field(r.address, sizeof r.address); }
    std::string DisplayName(const AddressRecord& r) const {
        if (in_.address_display == 1) return Symbol(r);
        if (in_.address_display == 2 && r.comment && *r.comment) return r.comment;
        return Address(r);
    }

    void Header() {
        out_ += S(kRepCreatedOn) + " " + date_text(in_.today) + std::string(31, ' ') + "\"" + in_.project_name + "\"\n";
        out_ += std::string(66, ' ') + S(kRepProgram) + "\n";
        Line("", heading(S(kRepPath)));
        out_ += "   " + in_.project_path + "\n\n";
        Line("", heading(S(kRepComment)));
        for (const std::string& l : text_lines(in_.comment)) Line("   ", l);
        out_ += "\n";
    }

    void Drivers() {
        Line("", heading(S(kRepDriver)));
        for (SoftDriverSlot* d : in_.drivers) {
            if (!d) continue;
            int id = 0;
            auto name = [&](int fixed) {
                const char* n = d->get_name_id ? d->get_name_id(&id, fixed) : nullptr;
                return std::string(n ? n : "");
            };
            char appendix[512] = {};
            if (d->create_drvname_appendix) d->create_drvname_appendix(appendix);
            const std::string fixed = name(1), shown = name(0);
            Line("   ", fixed + " (" + field(appendix, sizeof appendix) + (fixed == shown ? ")" : ")  -  " + shown));
        }
        out_ += "\n";
    }

    bool Online(const AddressRecord& r) const {
        const int sets = std::clamp<int>(in_.record ? in_.record->online_set_count : 0, 0, core::kMaxOnlineSets);
        return std::any_of(r.positions, r.positions + sets, [](int16_t p) { return p != 0; });
    }

    void Addresses() {
        int wa = 7, ws = 6, wc = 9, wd = 7;
        for (const AddressRecord* r : used_) {
            wa = std::max(wa, text_width(Address(*r)));
            if (Symbol(*r) != Address(*r)) ws = std::max(ws, text_width(Symbol(*r)));
            if (r->comment) wc = std::max(wc, text_width(r->comment));
            wd = std::max(wd, text_width(driver_name(*r)));
        }
        out_ += heading(S(kRepAddresses));
        Cell(S(kRepAbsolute), wa, true, true);
        Cell(S(kRepSymbol), ws, false, true);
        Cell(S(kRepComment), wc, false, true);
        Cell(S(kRepDriver), wd, false, true);
        Cell(S(kRepOnline), 6, false, true);
        const std::string line = "\n   " + rule(wa + ws + wc + wd + 12);
        out_ += line;
        for (const AddressRecord* r : used_) {
            Cell(Address(*r), wa, true, false);
            Cell(Symbol(*r), ws, false, false);
            Cell(r->comment ? r->comment : "", wc, false, false);
            Cell(driver_name(*r), wd, false, false);
            Cell(Online(*r) ? "  x" : " ", 6, false, false);
        }
        out_ += line + "\n\n";
    }

    std::string TimeText(int64_t ticks) {
        std::string value, unit;
        dialogs_.FormatTriggerTime(*in_.record, ticks, &value, &unit);
        return value + " " + unit;
    }

    std::string ConditionText(AddressRecord* signal, int trigger, int row) {
        std::string op, value, tolerance;
        dialogs_.FormatConditionValues(signal, trigger, row, &op, &value, &tolerance);
        return Symbol(*signal) + " " + op + " " + value;
    }

    void Triggers() {
        if (used_.empty()) return;
        Line("", heading(S(kRepTrigger)));
        int listed = 0;
        const int count = std::clamp<int>(in_.record->trigger_count, 0, core::kMaxTriggers);
        for (int t = 0; t < count; ++t) {
            const core::TriggerConfig& trigger = in_.record->triggers[size_t(t)];
            const int or_rows = std::clamp<int>(trigger.page_values[0], 0, core::kTriggerRows);
            const int and_rows = std::clamp<int>(trigger.page_values[1], 0, core::kTriggerRows - or_rows);
            if (or_rows == 0 && and_rows == 0) continue;
            ++listed;
            const std::string name = field(trigger.name, sizeof trigger.name);
            Line("   ", name);
            if (!in_.trigger_comments[size_t(t)].empty())
                for (const std::string& l : text_lines(in_.trigger_comments[size_t(t)])) Line("      ", l);
            Line("      ", S(kRepFiringDelay) + " = " + TimeText(trigger.on_delay));
            Roles(trigger, name);
            Diagram(t, or_rows, and_rows);
        }
        if (listed == 0) Line("", S(kRepNoTriggers));
    }

    void Roles(const core::TriggerConfig& trigger, const std::string& name) {
        const uint16_t flags = uint16_t(trigger.actions.action_flags);
        if (!(flags & kTriggerRecordsData)) {
            Line("      ", S(kRepNoData));
            return;
        }
        const bool start = flags & kTriggerStart, stop = flags & kTriggerStop;
        if (start && stop) Line("      ", name + " (Starttrigger + Stoptrigger)");
        else if (start) Line("      ", name + " (Starttrigger)");
        else if (stop) Line("      ", name + " (Stoptrigger)");
        if (!(stop && !start)) Line("      ", S(kRepPreTrigger) + " = " + TimeText(trigger.actions.pre_trigger_time));
        if (!(start && !stop))
            Line("      ", S(kRepPostTrigger) + " = " + TimeText(trigger.actions.post_trigger_time));
    }

    // The condition line's text and its leader of "-" up to column `to`.
    void ConditionLine(const std::string& text, int to) {
        out_ += "      " + text + " ";
        out_ += rule(to - (7 + text_width(text)));
    }

    void Diagram(int t, int or_rows, int and_rows) {
        std::vector<std::pair<int, std::string>> ors;  // row, text
        for (int row = 0; row < or_rows; ++row)
            if (AddressRecord* s = dialogs_.FindFirstConditionSignal(*in_.record, t, row))
                ors.emplace_back(row, ConditionText(s, t, row));
        std::vector<std::vector<std::string>> ands;
        for (int row = or_rows; row < or_rows + and_rows; ++row) {
            ands.emplace_back();
            for (int p = 0; p < core::kMaxSignals; ++p) {
                AddressRecord* s = dialogs_.FindConditionSignal(*in_.record, t, row, p);
                if (!s) break;
                ands.back().push_back(ConditionText(s, t, row));
            }
        }
        for (const auto& [row, text] : ors) w_ = std::max(w_, text_width(text));
        for (const auto& texts : ands)
            for (const std::string& text : texts) w_ = std::max(w_, text_width(text));

        out_ += std::string(size_t(w_ + 18), ' ') + rule(6) + "\n";
        for (const auto& [row, text] : ors) {
            ConditionLine(text, w_ + 18);
            out_ += row == 0 ? "| OR |\n" : "|    |\n";
        }
        const std::string and_edge = std::string(size_t(w_ + 10), ' ') + rule(5) + "   ";
        for (size_t a = 0; a < ands.size(); ++a) {
            out_ += and_edge + "|    |\n";
            for (size_t c = 0; c < ands[a].size(); ++c) {
                ConditionLine(ands[a][c], w_ + 10);
                out_ += c == 0 ? "|AND|---|    |\n" : "|   |   |    |\n";
            }
            out_ += and_edge + (a + 1 == ands.size() ? rule(6) : std::string("|    |")) + "\n";
        }
    }

    void Scaling() {
        int w[6] = {8, 7, 6, 7, 6, 6};
        struct Row {
            std::string t[6];
        };
        std::vector<Row> rows;
        for (AddressRecord* r : used_) {
            if ((r->type & 0xFF) == 2) continue;
            Row row{{DisplayName(*r), driver_name(*r), dialogs_.GetFormatName(r), field(r->unit, sizeof r->unit),
                     driver_number(*r, r->factor), driver_number(*r, double(r->offset))}};
            for (int i = 0; i < 6; ++i) w[i] = std::max(w[i], text_width(row.t[i]));
            rows.push_back(std::move(row));
        }
        std::string title = S(kRepScaling);
        for (size_t p; (p = title.find("...")) != std::string::npos;) title.erase(p, 3);
        out_ += heading(title);
        const uint32_t header[6] = {kRepAddresses, kRepDriver, kRepFormat, kRepUnit, kRepFactor, kRepOffset};
        for (int i = 0; i < 6; ++i) Cell(S(header[i]), w[i], i == 0, true);
        const std::string line = "\n   " + rule(w[0] + w[1] + w[2] + w[3] + w[4] + w[5] + 7);
        out_ += line;
        for (const Row& row : rows)
            for (int i = 0; i < 6; ++i) Cell(row.t[i], w[i], i == 0, false);
        out_ += line + "\n\n";
    }

    void RecordMode() {
        Line("", heading(S(kRepRecordingMode)));
        if (in_.recording_mode >= 1 && in_.recording_mode <= 3) {
            const std::string text = S(kRepModePermanent + in_.recording_mode - 1);
            const size_t lf = text.find('\n');
            Line("   ", lf == std::string::npos ? std::string() : text.substr(0, lf));
        }
        if (in_.storage_limit_kind == 2) {
            Line("", S(kRepStorageLimit) + " " + std::to_string(in_.storage_limit_size >> 20) + " MB");
        } else if (in_.storage_limit_kind == 3) {
            const auto [number, unit] = storage_time(in_.storage_limit_time);
            Line("", S(kRepStorageLimit) + " " + std::to_string(number) + " " + S(unit));
        }
        out_ += "\n";
    }

    void Recordings() {
        out_ += heading(S(kRepRecordings));
        Cell("Start", 19, true, true);
        Cell("Stop", 19, false, true);
        Cell(S(kRepSignalFile), 50, false, true);
        const std::string line = "\n   " + rule(92);
        out_ += line;
        std::string previous_start;
        for (const RecordingIndexRow& e : in_.recordings) {
            const core::SystemTime start = filetime_to_system_time(e.start), end = filetime_to_system_time(e.end);
            const std::string start_date = date_text(start), end_date = date_text(end);
            Cell(start_date == previous_start ? " " : start_date, 10, true, false);
            Cell(clock_text(start), 8, false, false);
            Cell(end_date == start_date ? " " : end_date, 10, false, false);
            Cell(clock_text(end), 8, false, false);
            Cell(core::path_file_name_part(e.path), 50, false, false);
            previous_start = start_date;
        }
        out_ += line + "\n\n";
    }

    const StatusReportInput& in_;
    core::ConfigDialogServices& dialogs_;
    std::vector<AddressRecord*> used_;
    std::string out_;
    int w_ = 0;  // widest condition text of the section so far
};

}  // namespace

void WriteTextCell(std::string& out, const std::string& text, int width, bool row_start, bool plain) {
    if (row_start) out += plain ? "\n   " : "\n   |";
    out += text;
    out.append(size_t(std::max(width - text_width(text), 0)), ' ');
    out += plain ? " " : "|";
}

std::string StatusReportLines(const StatusReportInput& input) { return Writer(input).Run(); }

std::string StatusReportText(const StatusReportInput& input) {
    const std::string lines = StatusReportLines(input);
    std::string out;
    out.reserve(lines.size() + lines.size() / 16);
    for (char c : lines) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

StatusReportInput live_status_report_input(const std::string& project_path, const std::string& comment,
                                           ReportStrings strings, const core::SystemTime& today) {
    StatusReportInput in;
    in.project_name = core::path_file_name_part(project_path);
    in.project_path = project_path;
    in.comment = comment;
    in.record = core::g_project_config ? core::g_project_config->live() : nullptr;
    if (in.record)
        for (size_t t = 0; t < in.trigger_comments.size(); ++t) {
            const char* c = in.record->triggers[t].comment;
            in.trigger_comments[t].assign(c, strnlen(c, sizeof in.record->triggers[t].comment));
        }
    const LoadedDrivers drivers;
    in.drivers.assign(drivers.begin(), drivers.end());
    in.address_display = core::g_address_display;
    in.recording_mode = core::g_recording_mode;
    in.storage_limit_kind = core::g_file_split_mode;
    in.storage_limit_size = core::g_file_split_size;
    in.storage_limit_time = core::g_file_split_interval;
    in.recordings = ListRecordingIndex(project_path);
    in.strings = std::move(strings);
    in.today = today;
    return in;
}

bool SaveStatusReportText(const std::string& file, const std::string& project_path, const std::string& comment,
                          ReportStrings strings, const core::SystemTime& today) {
    // The loaded drivers belong to the active slot; without a project there
    // is no slot of its own to switch to.
    const bool switch_slot = core::g_project_open != 0;
    const int before = core::signal_slot_active();
    if (switch_slot) core::signal_slot_activate(core::kProjectSlot, 0);
    const std::string text = StatusReportText(live_status_report_input(project_path, comment, std::move(strings), today));
    const bool written = platform::write_file_atomic(file, text.data(), text.size());
    if (switch_slot) core::signal_slot_activate(before, 0);
    return written;
}

}  // namespace korvex::analysis
