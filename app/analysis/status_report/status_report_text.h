#pragma once
// The project status report as a text file: seven sections (header,
// drivers, addresses, triggers, scaling, recording mode, recordings) from a
// snapshot of the project, UTF-8 with CR LF. No window: the save command
// asks for the file name and calls SaveStatusReportText.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/status_report/recording_index.h"
#include "core/config/project_config_record.h"
#include "core/services.h"

namespace korvex::analysis {

// Strings of the report by id.
enum StatusReportString : uint32_t {
    kRepAbsolute = 1, kRepSymbol = 2, kRepDriver = 3, kRepOnline = 4, kRepFormat = 5, kRepUnit = 6,
    kRepFactor = 7, kRepOffset = 8, kRepModePermanent = 23, kRepModeTrigger = 24, kRepModeTimed = 25,
    kRepComment = 31, kRepScaling = 62, kRepTrigger = 77, kRepSignalFile = 83, kRepProgram = 91, kRepPath = 100,
    kRepHours = 139, kRepMinutes = 140, kRepDays = 141, kRepNoTriggers = 155, kRepRecordingMode = 156,
    kRepAddresses = 164, kRepFiringDelay = 165, kRepPreTrigger = 166, kRepPostTrigger = 167,
    kRepNoData = 168, kRepStorageLimit = 170, kRepCreatedOn = 191, kRepRecordings = 192,
};
inline constexpr uint32_t kStatusReportStrings[] = {
    kRepAbsolute, kRepSymbol, kRepDriver, kRepOnline, kRepFormat, kRepUnit, kRepFactor, kRepOffset,
    kRepModePermanent, kRepModeTrigger, kRepModeTimed, kRepComment, kRepScaling, kRepTrigger, kRepSignalFile,
    kRepProgram, kRepPath, kRepHours, kRepMinutes, kRepDays, kRepNoTriggers, kRepRecordingMode, kRepAddresses,
    kRepFiringDelay, kRepPreTrigger, kRepPostTrigger, kRepNoData, kRepStorageLimit, kRepCreatedOn, kRepRecordings};

// Trigger flags the report reads.
inline constexpr uint16_t kTriggerRecordsData = 0x0001;
inline constexpr uint16_t kTriggerStart = 0x2000;
inline constexpr uint16_t kTriggerStop = 0x4000;

using ReportStrings = std::function<std::string(uint32_t id)>;

// Everything the report reads, taken while the project's slot is active.
struct StatusReportInput {
    std::string project_name;  // file-name part of the project path
    std::string project_path;  // as stored
    std::string comment;
    core::ProjectConfigRecord* record = nullptr;  // the live record; null reads as an empty project
    std::vector<SoftDriverSlot*> drivers;         // loaded drivers in the runtime's order
    // Trigger descriptions by trigger index.
    std::array<std::string, core::kMaxTriggers> trigger_comments;
    uint8_t address_display = 1;     // 0 address, 1 symbol, 2 comment
    uint8_t recording_mode = 1;
    uint8_t storage_limit_kind = 0;  // 2 size, 3 time
    int32_t storage_limit_size = 0;  // bytes
    int64_t storage_limit_time = 0;  // 0.1 ms
    std::vector<RecordingIndexRow> recordings;
    ReportStrings strings;
    core::SystemTime today{};
    // The trigger page's time and condition texts and the scaling page's
    // format names; null: the installed configuration dialogs.
    core::ConfigDialogServices* dialogs = nullptr;
};

// ---- pieces the text and the drawn report share -------------------------------

// A heading: the text with ":" unless it ends in one already.
std::string report_heading(const std::string& text);
// The lines of a multi-line text: a CR before a line feed goes; the rest
// after the last line feed is a line, also when it is empty.
std::vector<std::string> report_text_lines(const std::string& text);
std::string report_date_text(const core::SystemTime& t);  // dd.mm.yyyy
// "fixed name (appendix)", and "  -  display name" when the driver shows
// another name.
std::string report_driver_line(SoftDriverSlot& driver);

std::vector<AddressRecord*> report_used_signals(const StatusReportInput& in);
std::string report_address(const AddressRecord& r);
std::string report_symbol(const AddressRecord& r);
std::string report_driver_name(const AddressRecord& r);
bool report_has_comment(const AddressRecord& r);
// In one of the project's online sets.
bool report_online(const StatusReportInput& in, const AddressRecord& r);

// A listed trigger (one with OR or AND rows): its text lines and the
// condition texts of its diagram.
struct ReportTrigger {
    std::string name;
    std::vector<std::string> description;  // empty when it has none
    std::vector<std::string> facts;        // firing delay, roles and durations
    int or_rows = 0;                       // its OR-row count
    std::vector<std::pair<int, std::string>> ors;  // OR row with a condition, text
    std::vector<std::vector<std::string>> ands;    // per AND row, its conditions
};
// `stop_role` names a stop trigger's role line.
std::vector<ReportTrigger> report_triggers(const StatusReportInput& in, const char* stop_role);

// The scaling table: its title and a row per covered signal (display
// name, driver, format, unit, factor, offset).
std::string report_scaling_title(const StatusReportInput& in);
std::vector<std::array<std::string, 6>> report_scaling_rows(const StatusReportInput& in);

// The recording mode's line and the storage limit's line; empty for a mode
// or a limit kind that has none.
struct ReportModeLines {
    bool has_mode = false, has_storage = false;
    std::string mode, storage;
};
ReportModeLines report_mode_lines(const StatusReportInput& in);

// A row of the recordings table; a date equal to the one before it is " ".
struct ReportRecordingRow {
    std::string start_date, start_time, end_date, end_time, file;
};
std::vector<ReportRecordingRow> report_recording_rows(const StatusReportInput& in);

// Makes the project's slot active for its lifetime (when a project is
// open), so the report reads the project's configuration and drivers.
class ProjectSlotScope {
public:
    ProjectSlotScope();
    ~ProjectSlotScope();
    ProjectSlotScope(const ProjectSlotScope&) = delete;
    ProjectSlotScope& operator=(const ProjectSlotScope&) = delete;

private:
    bool switched_;
    int before_;
};

// One table cell: on row start "\n   " (plain) or "\n   |", the text
// padded with blanks to `width` characters, then " " (plain) or "|".
void WriteTextCell(std::string& out, const std::string& text, int width, bool row_start, bool plain);

// The report with "\n" line ends, and as the file's bytes (CR LF).
std::string StatusReportLines(const StatusReportInput& input);
std::string StatusReportText(const StatusReportInput& input);

// The snapshot of the open project from the recording core's state and the
// project's recording index.
StatusReportInput live_status_report_input(const std::string& project_path, const std::string& comment,
                                           ReportStrings strings, const core::SystemTime& today);

// Writes the report of the open project to `file` with the project's slot
// active, and makes the slot active before active again. False when the
// file could not be written.
bool SaveStatusReportText(const std::string& file, const std::string& project_path, const std::string& comment,
                          ReportStrings strings, const core::SystemTime& today);

}  // namespace korvex::analysis
