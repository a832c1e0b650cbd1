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
#include "core/project_config_record.h"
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
