#pragma once
// The text and CSV export: the stored values of a signal window's rows over
// a time range of its file, one line per row time (or per stored record, or
// per scan of a cycle-exact recording), written to a UTF-8 file with CR LF.
// Plain inputs: the window's slot, channel group, rows and computed signals,
// its cycle mode and a progress callback; no window.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/signal_files/signal_file_format.h"  // SignalFileDate
#include "korvex/address_record.h"

namespace korvex::core {
class CPseudoSignalTable;
}

namespace korvex::analysis {

// The file could not be created or written; inserted: the file name.
inline constexpr unsigned kMsgExportFileFailed = 0x20100A01;
// The range holds no row at the chosen interval: the file has no data line.
inline constexpr unsigned kMsgExportHoldsNoRow = 0x20100A0C;
// The headings of the last two columns of every table: the trigger and
// the error flag. An import of such a table leaves them out.
inline constexpr const char* kExportTriggerHeading = "Trigger";
inline constexpr const char* kExportErrorHeading = "Fehler";
// "Exportiere Signaldatei:"
inline constexpr int kStringExportProgress = 37;

// The drivers' decimal formats (the low byte of a record's value format):
// exported with every digit, never in the display's exponent form.
inline constexpr int kExportFormatUnsigned = 3;
inline constexpr int kExportFormatSigned = 4;
inline constexpr int kExportFormatReal = 7;

// One signal row of the window, as it names its signal.
struct ExportRow {
    std::string address;  // the row's address text
    std::string symbol;   // the row's symbol text
    const AddressRecord* record = nullptr;  // for its comment and its driver
};

// Where the export reads the stored data. The defaults go to the recording
// core's signal-file slots, channel groups and trigger engine; tests may
// replace single entries.
struct ExportDataAccess {
    std::function<int(int slot, int64_t time)> seek_start;
    std::function<int(int slot, int64_t time, int64_t* next)> seek;
    std::function<int(int slot, int64_t* start, int64_t* end, core::SignalFileDate* date)> time_range;
    // The group's records after their values were updated from the data
    // decoded last, into `out` (its storage is reused from row to row).
    std::function<void(int group, std::vector<const AddressRecord*>& out)> group_values;
    std::function<int(int slot, int64_t time)> next_event;
    std::function<int(int slot, int64_t* time)> event_time;
    std::function<int(int slot, int channel)> block_count;
    std::function<int(int slot, int channel, int block)> block_scans;
    std::function<int(int slot, int channel, int block, int scan)> load_scan;  // then the queue is drained
    std::function<bool()> take_fired;  // true when a trigger fired since the last call
};
ExportDataAccess core_export_data_access();

using ExportProgress = std::function<void(int percent, const std::string& text)>;

struct TextExportRequest {
    std::string file;
    int64_t start = 0;
    int64_t end = 0;
    int header = 0;          // non-zero: a header line
    float interval = 10.0f;  // ExportInterval: rows per tick
    uint32_t flag = 0;       // ExportFlag: separator, change-only bit
    int32_t per_sample = 0;  // g_export_per_sample
    uint8_t address_display = 1;
    int slot = -1;
    int group = 0;           // the window index: its channel group
    std::vector<ExportRow> rows;
    core::CPseudoSignalTable* computed = nullptr;
    std::vector<int> computed_in_window;  // table indexes, in table order
    std::function<int()> cycle_mode;      // asked at each use: 0, 1, 2 or 3
    ExportProgress progress;              // may be empty
    std::string progress_text;            // string 37
    // Asked every few thousand rows: true stops the export and removes the
    // file it began (result 0, `cancelled`).
    std::function<bool()> cancelled;
    ExportDataAccess data = core_export_data_access();
};

struct TextExportResult {
    int result = 0;        // 1 ran to its end, 0 not
    unsigned message = 0;  // kMsgExportFileFailed, or 0
    int64_t rows = 0;      // lines written after the header
    bool cancelled = false;  // stopped by the user: no file is left
};

TextExportResult ExportText(const TextExportRequest& request);

// The value text of one signal: empty without a current value; "1"/"0" for
// a bit; every digit in a decimal format; else the driver's text in the
// record's display format.
std::string FormatExportValue(const AddressRecord& record);
// The same text appended to `out`.
void AppendExportValue(std::string& out, const AddressRecord& record);

}  // namespace korvex::analysis
