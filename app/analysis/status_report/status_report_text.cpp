#include "analysis/status_report/status_report_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "analysis/calendar/calendar.h"
#include "analysis/import/loaded_drivers.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/shared_helpers.h"
#include "core/signal_files/signal_slots.h"
#include "korvex/abi.h"
#include "platform/file.h"

namespace korvex::analysis {

namespace {

std::string field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

std::string rule(int n) { return std::string(size_t(std::max(n, 0)), '-'); }

std::string clock_text(const core::SystemTime& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", t.hour, t.minute, t.second);
    return text;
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

std::string S(const StatusReportInput& in, uint32_t id) { return in.strings ? in.strings(id) : std::string(); }

core::ConfigDialogServices& dialogs_of(const StatusReportInput& in) {
    return in.dialogs ? *in.dialogs : core::config_dialog_services();
}

std::string display_name(const StatusReportInput& in, const AddressRecord& r) {
    if (in.address_display == 1) return report_symbol(r);
    if (in.address_display == 2 && report_has_comment(r)) return r.comment;
    return report_address(r);
}

class Writer {
public:
    explicit Writer(const StatusReportInput& in) : in_(in), used_(report_used_signals(in)) {}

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
    std::string S(uint32_t id) const { return analysis::S(in_, id); }
    void Cell(const std::string& text, int width, bool row_start, bool plain) {
        WriteTextCell(out_, text, width, row_start, plain);
    }
    void Line(const std::string& indent, const std::string& text) { out_ += indent + text + "\n"; }

    void Header() {
        out_ += S(kRepCreatedOn) + " " + report_date_text(in_.today) + std::string(31, ' ') + "\"" +
                in_.project_name + "\"\n";
        out_ += std::string(66, ' ') + S(kRepProgram) + "\n";
        Line("", report_heading(S(kRepPath)));
        out_ += "   " + in_.project_path + "\n\n";
        Line("", report_heading(S(kRepComment)));
        for (const std::string& l : report_text_lines(in_.comment)) Line("   ", l);
        out_ += "\n";
    }

    void Drivers() {
        Line("", report_heading(S(kRepDriver)));
        for (SoftDriverSlot* d : in_.drivers)
            if (d) Line("   ", report_driver_line(*d));
        out_ += "\n";
    }

    void Addresses() {
        int wa = 7, ws = 6, wc = 9, wd = 7;
        for (const AddressRecord* r : used_) {
            wa = std::max(wa, int(core::utf8_length(report_address(*r))));
            // Every row writes its symbol, also one equal to its address.
            ws = std::max(ws, int(core::utf8_length(report_symbol(*r))));
            if (r->comment) wc = std::max(wc, int(core::utf8_length(r->comment)));
            wd = std::max(wd, int(core::utf8_length(report_driver_name(*r))));
        }
        out_ += report_heading(S(kRepAddresses));
        Cell(S(kRepAbsolute), wa, true, true);
        Cell(S(kRepSymbol), ws, false, true);
        Cell(S(kRepComment), wc, false, true);
        Cell(S(kRepDriver), wd, false, true);
        Cell(S(kRepOnline), 6, false, true);
        const std::string line = "\n   " + rule(wa + ws + wc + wd + 12);
        out_ += line;
        for (const AddressRecord* r : used_) {
            Cell(report_address(*r), wa, true, false);
            Cell(report_symbol(*r), ws, false, false);
            Cell(r->comment ? r->comment : "", wc, false, false);
            Cell(report_driver_name(*r), wd, false, false);
            Cell(report_online(in_, *r) ? "  x" : " ", 6, false, false);
        }
        out_ += line + "\n\n";
    }

    void Triggers() {
        if (used_.empty()) return;
        Line("", report_heading(S(kRepTrigger)));
        const std::vector<ReportTrigger> triggers = report_triggers(in_, "Stoptrigger");
        for (const ReportTrigger& t : triggers) {
            Line("   ", t.name);
            for (const std::string& l : t.description) Line("      ", l);
            for (const std::string& l : t.facts) Line("      ", l);
            Diagram(t);
        }
        if (triggers.empty()) Line("", S(kRepNoTriggers));
    }

    // The condition line's text and its leader of "-" up to column `to`.
    void ConditionLine(const std::string& text, int to) {
        out_ += "      " + text + " ";
        out_ += rule(to - (7 + int(core::utf8_length(text))));
    }

    void Diagram(const ReportTrigger& t) {
        for (const auto& [row, text] : t.ors) w_ = std::max(w_, int(core::utf8_length(text)));
        for (const auto& texts : t.ands)
            for (const std::string& text : texts) w_ = std::max(w_, int(core::utf8_length(text)));

        out_ += std::string(size_t(w_ + 18), ' ') + rule(6) + "\n";
        for (const auto& [row, text] : t.ors) {
            ConditionLine(text, w_ + 18);
            out_ += row == 0 ? "| OR |\n" : "|    |\n";
        }
        const std::string and_edge = std::string(size_t(w_ + 10), ' ') + rule(5) + "   ";
        for (size_t a = 0; a < t.ands.size(); ++a) {
            out_ += and_edge + "|    |\n";
            for (size_t c = 0; c < t.ands[a].size(); ++c) {
                ConditionLine(t.ands[a][c], w_ + 10);
                out_ += c == 0 ? "|AND|---|    |\n" : "|   |   |    |\n";
            }
            out_ += and_edge + (a + 1 == t.ands.size() ? rule(6) : std::string("|    |")) + "\n";
        }
    }

    void Scaling() {
        int w[6] = {8, 7, 6, 7, 6, 6};
        const auto rows = report_scaling_rows(in_);
        for (const auto& row : rows)
            for (int i = 0; i < 6; ++i) w[i] = std::max(w[i], int(core::utf8_length(row[size_t(i)])));
        out_ += report_scaling_title(in_);
        const uint32_t header[6] = {kRepAddresses, kRepDriver, kRepFormat, kRepUnit, kRepFactor, kRepOffset};
        for (int i = 0; i < 6; ++i) Cell(S(header[i]), w[i], i == 0, true);
        const std::string line = "\n   " + rule(w[0] + w[1] + w[2] + w[3] + w[4] + w[5] + 7);
        out_ += line;
        for (const auto& row : rows)
            for (int i = 0; i < 6; ++i) Cell(row[size_t(i)], w[i], i == 0, false);
        out_ += line + "\n\n";
    }

    void RecordMode() {
        Line("", report_heading(S(kRepRecordingMode)));
        const ReportModeLines lines = report_mode_lines(in_);
        if (lines.has_mode) Line("   ", lines.mode);
        if (lines.has_storage) Line("", lines.storage);
        out_ += "\n";
    }

    void Recordings() {
        out_ += report_heading(S(kRepRecordings));
        Cell("Start", 19, true, true);
        Cell("Stop", 19, false, true);
        Cell(S(kRepSignalFile), 50, false, true);
        const std::string line = "\n   " + rule(92);
        out_ += line;
        for (const ReportRecordingRow& row : report_recording_rows(in_)) {
            Cell(row.start_date, 10, true, false);
            Cell(row.start_time, 8, false, false);
            Cell(row.end_date, 10, false, false);
            Cell(row.end_time, 8, false, false);
            Cell(row.file, 50, false, false);
        }
        out_ += line + "\n\n";
    }

    const StatusReportInput& in_;
    std::vector<AddressRecord*> used_;
    std::string out_;
    int w_ = 0;  // widest condition text of the section so far
};

std::string condition_text(const StatusReportInput& in, AddressRecord* signal, int trigger, int row) {
    std::string op, value, tolerance;
    dialogs_of(in).FormatConditionValues(signal, trigger, row, &op, &value, &tolerance);
    return report_symbol(*signal) + " " + op + " " + value;
}

std::string time_text(const StatusReportInput& in, int64_t ticks) {
    std::string value, unit;
    dialogs_of(in).FormatTriggerTime(*in.record, ticks, &value, &unit);
    return value + " " + unit;
}

std::vector<std::string> trigger_facts(const StatusReportInput& in, const core::TriggerConfig& trigger,
                                       const std::string& name, const char* stop_role) {
    std::vector<std::string> facts{S(in, kRepFiringDelay) + " = " + time_text(in, trigger.on_delay)};
    const uint16_t flags = uint16_t(trigger.actions.action_flags);
    if (!(flags & kTriggerRecordsData)) {
        facts.push_back(S(in, kRepNoData));
        return facts;
    }
    const bool start = flags & kTriggerStart, stop = flags & kTriggerStop;
    if (start && stop) facts.push_back(name + " (Starttrigger + " + stop_role + ")");
    else if (start) facts.push_back(name + " (Starttrigger)");
    else if (stop) facts.push_back(name + " (" + stop_role + ")");
    if (!(stop && !start))
        facts.push_back(S(in, kRepPreTrigger) + " = " + time_text(in, trigger.actions.pre_trigger_time));
    if (!(start && !stop))
        facts.push_back(S(in, kRepPostTrigger) + " = " + time_text(in, trigger.actions.post_trigger_time));
    return facts;
}

}  // namespace

std::string report_heading(const std::string& text) {
    return !text.empty() && text.back() == ':' ? text : text + ":";
}

std::vector<std::string> report_text_lines(const std::string& text) {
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

std::string report_date_text(const core::SystemTime& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%.2d.%.2d.%.4d", t.day, t.month, t.year);
    return text;
}

std::string report_driver_line(SoftDriverSlot& d) {
    int id = 0;
    auto name = [&](int fixed) {
        const char* n = d.get_name_id ? d.get_name_id(&id, fixed) : nullptr;
        return std::string(n ? n : "");
    };
    char appendix[512] = {};
    if (d.create_drvname_appendix) d.create_drvname_appendix(appendix);
    const std::string fixed = name(1), shown = name(0);
    return fixed + " (" + field(appendix, sizeof appendix) + (fixed == shown ? ")" : ")  -  " + shown);
}

std::vector<AddressRecord*> report_used_signals(const StatusReportInput& in) {
    std::vector<AddressRecord*> used;
    if (in.record)
        for (AddressRecord& r : in.record->address_records)
            if (r.reference_count > 0) used.push_back(&r);
    return used;
}

std::string report_address(const AddressRecord& r) { return field(r.address, sizeof r.address); }
std::string report_symbol(const AddressRecord& r) { return field(r.symbol, sizeof r.symbol); }
std::string report_driver_name(const AddressRecord& r) {
    return r.driver ? field(r.driver->name, sizeof r.driver->name) : std::string();
}
bool report_has_comment(const AddressRecord& r) { return r.comment && *r.comment; }

bool report_online(const StatusReportInput& in, const AddressRecord& r) {
    const int sets = std::clamp<int>(in.record ? in.record->online_set_count : 0, 0, core::kMaxOnlineSets);
    return std::any_of(r.positions, r.positions + sets, [](int16_t p) { return p != 0; });
}

std::vector<ReportTrigger> report_triggers(const StatusReportInput& in, const char* stop_role) {
    std::vector<ReportTrigger> listed;
    if (!in.record) return listed;
    core::ConfigDialogServices& dialogs = dialogs_of(in);
    const int count = std::clamp<int>(in.record->trigger_count, 0, core::kMaxTriggers);
    for (int t = 0; t < count; ++t) {
        const core::TriggerConfig& trigger = in.record->triggers[size_t(t)];
        const int or_rows = std::clamp<int>(trigger.page_values[0], 0, core::kTriggerRows);
        const int and_rows = std::clamp<int>(trigger.page_values[1], 0, core::kTriggerRows - or_rows);
        if (or_rows == 0 && and_rows == 0) continue;
        ReportTrigger& r = listed.emplace_back();
        r.name = field(trigger.name, sizeof trigger.name);
        if (!in.trigger_comments[size_t(t)].empty()) r.description = report_text_lines(in.trigger_comments[size_t(t)]);
        r.facts = trigger_facts(in, trigger, r.name, stop_role);
        r.or_rows = or_rows;
        for (int row = 0; row < or_rows; ++row)
            if (AddressRecord* s = dialogs.FindFirstConditionSignal(*in.record, t, row))
                r.ors.emplace_back(row, condition_text(in, s, t, row));
        for (int row = or_rows; row < or_rows + and_rows; ++row) {
            r.ands.emplace_back();
            for (int p = 0; p < core::kMaxSignals; ++p) {
                AddressRecord* s = dialogs.FindConditionSignal(*in.record, t, row, p);
                if (!s) break;
                r.ands.back().push_back(condition_text(in, s, t, row));
            }
        }
    }
    return listed;
}

std::string report_scaling_title(const StatusReportInput& in) {
    std::string title = S(in, kRepScaling);
    for (size_t p; (p = title.find("...")) != std::string::npos;) title.erase(p, 3);
    return report_heading(title);
}

std::vector<std::array<std::string, 6>> report_scaling_rows(const StatusReportInput& in) {
    std::vector<std::array<std::string, 6>> rows;
    core::ConfigDialogServices& dialogs = dialogs_of(in);
    for (AddressRecord* r : report_used_signals(in)) {
        if ((r->type & 0xFF) == 2) continue;
        rows.push_back({display_name(in, *r), report_driver_name(*r), dialogs.GetFormatName(r),
                        field(r->unit, sizeof r->unit), driver_number(*r, r->factor),
                        driver_number(*r, double(r->offset))});
    }
    return rows;
}

ReportModeLines report_mode_lines(const StatusReportInput& in) {
    ReportModeLines lines;
    if (in.recording_mode >= 1 && in.recording_mode <= 3) {
        const std::string text = S(in, kRepModePermanent + in.recording_mode - 1);
        const size_t lf = text.find('\n');
        lines.has_mode = true;
        lines.mode = lf == std::string::npos ? std::string() : text.substr(0, lf);
    }
    if (in.storage_limit_kind == 2) {
        lines.has_storage = true;
        lines.storage = S(in, kRepStorageLimit) + " " + std::to_string(in.storage_limit_size >> 20) + " MB";
    } else if (in.storage_limit_kind == 3) {
        const auto [number, unit] = storage_time(in.storage_limit_time);
        lines.has_storage = true;
        lines.storage = S(in, kRepStorageLimit) + " " + std::to_string(number) + " " + S(in, unit);
    }
    return lines;
}

std::vector<ReportRecordingRow> report_recording_rows(const StatusReportInput& in) {
    std::vector<ReportRecordingRow> rows;
    std::string previous_start;
    for (const RecordingIndexRow& e : in.recordings) {
        const core::SystemTime start = filetime_to_system_time(e.start), end = filetime_to_system_time(e.end);
        const std::string start_date = report_date_text(start), end_date = report_date_text(end);
        rows.push_back({start_date == previous_start ? " " : start_date, clock_text(start),
                        end_date == start_date ? " " : end_date, clock_text(end), core::path_file_name_part(e.path)});
        previous_start = start_date;
    }
    return rows;
}

ProjectSlotScope::ProjectSlotScope() : switched_(core::g_project_open != 0), before_(core::signal_slot_active()) {
    if (switched_) core::signal_slot_activate(core::kProjectSlot, 0);
}

ProjectSlotScope::~ProjectSlotScope() {
    if (switched_) core::signal_slot_activate(before_, 0);
}

void WriteTextCell(std::string& out, const std::string& text, int width, bool row_start, bool plain) {
    if (row_start) out += plain ? "\n   " : "\n   |";
    out += text;
    out.append(size_t(std::max(width - int(core::utf8_length(text)), 0)), ' ');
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
    // The loaded drivers belong to the active slot.
    const ProjectSlotScope slot;
    const std::string text = StatusReportText(live_status_report_input(project_path, comment, std::move(strings), today));
    return platform::write_file_atomic(file, text.data(), text.size());
}

}  // namespace korvex::analysis
