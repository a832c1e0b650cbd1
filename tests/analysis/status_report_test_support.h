#pragma once
// A small project for the status report's tests: two stand-in drivers,
// the trigger page's lookups over the cells, and a project of three
// signals, three triggers and two recordings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "analysis/calendar/calendar.h"
#include "analysis/status_report/status_report_text.h"
#include "core/config/project_config_record.h"
#include "korvex/abi.h"
#include "talmuna/resource_table.h"

namespace status_report_test {

namespace ka = korvex::analysis;
namespace kc = korvex::core;

// Two stand-in drivers: the first shows its fixed name, the second a
// display name of its own; numbers are written with one decimal.
inline const char* name_s7(int*, int) { return "S7-Treiber"; }
inline void appendix_s7(char* out) { std::strcpy(out, "MPI 2"); }
inline const char* name_s5(int*, int fixed) { return fixed ? "S5-Treiber" : "Presse links"; }
inline void appendix_s5(char* out) { std::strcpy(out, "COM1"); }
inline int format_number(AddressRecord*, int, char* out, const double* value) {
    return std::snprintf(out, 64, "%.1f", *value);
}

// The trigger page's lookups over the cells as the page keeps them: times
// in ms, values as plain integers, an AND row's conditions by position.
class FakeDialogs : public kc::ConfigDialogServices {
public:
    int RunSettingsSheet(const kc::SettingsSheetRequest&) override { return kc::kIdCancel; }
    int RunDriverDialog() override { return kc::kIdCancel; }
    int RunSymbolFileDialog(bool*) override { return kc::kIdCancel; }
    int RunProjectFileDialog(kc::ProjectFileDialogResult*) override { return kc::kIdCancel; }
    int RunProjectDialog(int, const std::string&, std::string*, std::string*) override { return kc::kIdCancel; }
    bool ProjectFileExists(const std::string&) override { return false; }
    bool HasSignalFiles(const std::string&) override { return false; }

    void FormatTriggerTime(kc::ProjectConfigRecord&, int64_t ticks, std::string* value, std::string* unit) override {
        *value = std::to_string(ticks / 10), *unit = "ms";
    }
    AddressRecord* FindFirstConditionSignal(kc::ProjectConfigRecord& r, int t, int row) override {
        for (AddressRecord& a : r.address_records)
            if (a.reference_count > 0 && a.cells[t][row].op != kTriggerOpUnused) return &a;
        return nullptr;
    }
    AddressRecord* FindConditionSignal(kc::ProjectConfigRecord& r, int t, int row, int position) override {
        for (AddressRecord& a : r.address_records)
            if (a.reference_count > 0 && a.cells[t][row].op != kTriggerOpUnused && a.cells[t][row].kept == position)
                return &a;
        return nullptr;
    }
    void FormatConditionValues(AddressRecord* s, int t, int row, std::string* op, std::string* value,
                               std::string* tolerance) override {
        const TriggerCell& c = s->cells[t][row];
        *op = c.op == kTriggerOpUnequal ? "<>" : std::string(1, c.op);
        *value = std::to_string(c.compare_value);
        tolerance->clear();
    }
    std::string GetFormatName(AddressRecord* s) override { return s->type & kAddrTypeFloat ? "Gleitpunkt" : "Dezimal"; }
};

class StatusReportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        record = std::make_unique<kc::ProjectConfigRecord>();
        for (SoftDriverSlot* d : {&s7, &s5}) std::memset(d, 0, sizeof *d);
        std::strcpy(s7.name, "S7-Treiber");
        s7.get_name_id = name_s7, s7.create_drvname_appendix = appendix_s7, s7.adr_get_format_str = format_number;
        std::strcpy(s5.name, "S5-Treiber_1");
        s5.get_name_id = name_s5, s5.create_drvname_appendix = appendix_s5, s5.adr_get_format_str = format_number;

        in.project_name = "Anlage1.prj";
        in.project_path = "/home/werk/Anlage1/Anlage1.prj";
        in.comment = "Linie 3\r\nnach Umbau";
        in.record = record.get();
        in.drivers = {&s7, &s5};
        in.address_display = 1;
        in.recording_mode = 2;
        in.storage_limit_kind = 2;
        in.storage_limit_size = 10485760;
        in.strings = [](uint32_t id) {
            const char* s = talmuna::find_string(id, 0);
            return std::string(s ? s : "");
        };
        in.today = {2026, 3, 7, 9, 15, 0, 0};
        in.dialogs = &dialogs;
    }

    AddressRecord& Signal(int slot, const char* address, const char* symbol, uint16_t type, SoftDriverSlot* driver) {
        AddressRecord& a = record->address_records[size_t(slot)];
        std::strcpy(a.address, address);
        std::strcpy(a.symbol, symbol);
        a.type = type;
        a.driver = driver;
        a.reference_count = 1;
        a.factor = 1.0;
        for (auto& row : a.cells)
            for (TriggerCell& c : row) c.op = kTriggerOpUnused;
        ++record->signal_count;
        return a;
    }

    static void Condition(AddressRecord& a, int t, int row, char op, int value, int position = 0) {
        a.cells[t][row].op = op;
        a.cells[t][row].compare_value = value;
        a.cells[t][row].kept = uint16_t(position);
    }

    kc::TriggerConfig& Trigger(int t, const char* name, int or_rows, int and_rows, uint16_t flags) {
        kc::TriggerConfig& g = record->triggers[size_t(t)];
        std::strcpy(g.name, name);
        g.page_values[0] = int16_t(or_rows);
        g.page_values[1] = int16_t(and_rows);
        g.actions.action_flags = int16_t(flags);
        g.on_delay = 5000;
        g.actions.pre_trigger_time = 300000;
        g.actions.post_trigger_time = 600000;
        record->trigger_count = int16_t(std::max<int>(record->trigger_count, t + 1));
        return g;
    }

    // A small project: signals with and without symbol and comment, one in
    // the online set; a start trigger of an OR row and an AND row, a stop
    // trigger of two OR rows with a description, one without rows; two
    // recordings on one day, the second ending on the next.
    void SmallProject() {
        record->online_set_count = 1;
        AddressRecord& motor = Signal(0, "E 1.0", "Motor_an", kAddrTypeBit, &s7);
        kc::address_set_comment(motor, "Motor läuft");
        motor.positions[0] = 1;
        AddressRecord& level = Signal(2, "MW 10", "MW 10", kAddrTypeWord, &s5);
        std::strcpy(level.unit, "mm");
        level.factor = 0.5;
        level.offset = 2.0f;
        AddressRecord& pressure = Signal(5, "DB1.DBD 4", "Druck_Hauptleitung", kAddrTypeFloat, &s7);
        std::strcpy(pressure.unit, "bar");
        kc::address_set_comment(pressure, "Druck");
        pressure.positions[3] = 2;  // a set beyond the project's count

        Trigger(0, "Anlauf", 1, 1, ka::kTriggerRecordsData | ka::kTriggerStart);
        Condition(motor, 0, 0, '=', 1);
        Condition(level, 0, 1, '>', 100, 0);
        Condition(pressure, 0, 1, '<', 50, 1);
        Trigger(1, "Ende", 2, 0, ka::kTriggerRecordsData | ka::kTriggerStop);
        in.trigger_comments[1] = "Halt der Presse\nbei Überdruck";
        Condition(level, 1, 0, 'u', 7);
        Condition(pressure, 1, 1, '>', 300);
        Trigger(2, "Leer", 0, 0, ka::kTriggerRecordsData);

        const int64_t day = ka::system_time_to_filetime({2026, 3, 6, 8, 0, 0, 0});
        const int64_t hour = 36000000000;
        in.recordings = {{day, day + hour, "/home/werk/Anlage1/2026-03-06 08.00.00.sps"},
                         {day + 2 * hour, day + 17 * hour, "C:\\Daten\\spaet.sps"}};
    }

    std::unique_ptr<kc::ProjectConfigRecord> record;
    SoftDriverSlot s7, s5;
    FakeDialogs dialogs;
    ka::StatusReportInput in;
};

}  // namespace status_report_test
