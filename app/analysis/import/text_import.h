#pragma once
// The text import engine: turns a text table into an ordinary signal file.
// The column dialog fills the column table, separator and heading flag; the
// signal setup replaces the live project with one signal per signal column;
// the import then records the rows through the recording road.
//
// Everything runs on the GUI thread. The setup changes the live
// configuration record under the values lock, never inside an edit
// transaction.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/calendar/calendar.h"
#include "analysis/import/import_text.h"
#include "analysis/import/row_encoder.h"
#include "core/config/project_config_record.h"
#include "korvex/abi.h"
#include "korvex/address_record.h"

namespace korvex::analysis {

// One column of the file, in file order. Driver type id, value format and
// text are written only for a signal column.
struct ImportColumn {
    uint8_t kind = kColumnRelativeTime;
    int32_t driver_type_id = 0;
    uint16_t value_format = 0;  // low byte of a driver's format id
    std::string text;           // address or name; UTF-8 of any length
    AddressRecord* signal = nullptr;  // made by the signal setup
    int32_t bit_position = 0;   // bit of the signal inside its byte, -1 for none
};

// Names the setup gives the one address set, trigger and online set.
inline constexpr const char* kImportSetName = "Default Set";
inline constexpr const char* kImportAddressSetName = "Default Adress-Set";
inline constexpr const char* kImportTriggerName = "Default Trigger";
inline constexpr const char* kImportOnlineSetName = core::kDefaultOnlineSetName;

// Format ids and their flags as the drivers hand them out.
inline constexpr uint16_t kFormatIdBool = 1;
inline constexpr uint16_t kFormatIdSignedDecimal = 4;
inline constexpr uint16_t kFormatIdReal = 7;
inline constexpr uint16_t kFormatFlagFloat = 0x1000;
inline constexpr uint16_t kFormatFlagSigned = 0x2000;

// Batches of rows that wait in the packet queue at most, while the import
// waits for room: enough that the consumer never runs dry meanwhile, few
// enough that the queue's nodes are left to the internal packets.
inline constexpr int kImportBatches = 256;

// Results of an import besides 0 (the new signal file is complete): message
// codes the caller shows with the driver's name. None is shown by the engine.
inline constexpr unsigned kMsgImportCannotOpen = 0x20100502;   // also UTF-16, or no data row
inline constexpr unsigned kMsgImportNoSignals = 0x20100101;
inline constexpr unsigned kMsgImportNotStarted = 0x20100802;
inline constexpr unsigned kMsgImportBadField = 0x2010010D;
inline constexpr unsigned kMsgImportNoRowBuffer = 0x20100B09;
inline constexpr unsigned kMsgImportNoSignalFile = 0x2010FF03;
// Results that name the file or the field rather than the driver.
inline constexpr unsigned kMsgImportEmptyFile = 0x20100503;     // the file's name
inline constexpr unsigned kMsgImportOnlyHeading = 0x20100504;   // the file's name
inline constexpr unsigned kMsgImportFileShown = 0x20100505;     // the signal file's name
inline constexpr unsigned kMsgImportFieldUnreadable = 0x2010010E;  // line; column and text
// A value its signal's format cannot hold, and a time outside what a signal
// file holds: line; column and text, as kMsgImportFieldUnreadable.
inline constexpr unsigned kMsgImportValueBeyondFormat = 0x2010010F;
inline constexpr unsigned kMsgImportTimeBeyondFile = 0x20100110;
// After a complete import: rows whose time went back were recorded 0.1 ms
// after the row before them; the first such line and how many there were.
inline constexpr unsigned kMsgImportRowsMoved = 0x40100111;
// The question before an import replaces an existing signal file (the
// export's overwrite question): Yes replaces.
inline constexpr unsigned kMsgImportReplaceFile = 0x0421010D;
// The user cancelled the running import: nothing was left behind.
inline constexpr int kImportCancelledRun = -11;

// The field an import could not read: its line (from 1), column (from 1)
// and text.
struct ImportFailedField {
    int64_t line = 0;
    int column = 0;
    std::string text;
};

// Rows recorded behind the row before them because their time went back.
struct ImportMovedRows {
    int64_t first_line = 0;  // from 1
    int64_t count = 0;
};

// Start date and time as the signal file keeps it: milliseconds, second,
// minute, hour, day, month, year.
using ImportStartTime = std::array<uint16_t, 7>;

// Progress of the rows: 0 with the start text, then percent of the file.
using ImportProgress = std::function<void(int percent, const std::string& text)>;

class CTextImport {
public:
    CTextImport();
    ~CTextImport();
    CTextImport(const CTextImport&) = delete;
    CTextImport& operator=(const CTextImport&) = delete;

    // ---- Text format ----
    // 1 open, 0 not. Replaces the file held before.
    int OpenFile(const std::string& path);
    void CloseFile();
    bool FileOpen() const { return file_ != nullptr; }
    // 0 without a file or at its end (`line` unchanged), else 1 and the next
    // line. With continue_reading 0 the first line of the file.
    int ReadLine(std::string& line, uint8_t continue_reading);
    const ImportLineReader& Reader() const { return reader_; }
    // Whether the file holds a line to import after its heading line (with
    // `heading`) and any blank lines; the layout stays as it is.
    bool HasDataLine(bool heading);
    static int CountFields(std::string_view line, char separator) { return count_fields(line, separator); }
    static std::string GetField(std::string_view line, char separator, int index) {
        return std::string(get_field(line, separator, index));
    }
    static uint8_t ClassifyField(std::string_view field) { return classify_field(field); }

    // ---- Column table ----
    // Sizes the table to n zeroed columns (n 0 keeps its size and zeroes
    // it). 1, or 0 when there is no table.
    int SetColumnCount(int n);
    void SetColumn(int index, uint8_t kind, int32_t driver_type_id, uint16_t value_format, const std::string& text);
    // 1 and the column, or 0 for an index outside the table.
    int GetColumn(int index, uint8_t* kind, int32_t* driver_type_id, uint16_t* value_format,
                  std::string* text) const;
    const std::vector<ImportColumn>& Columns() const { return columns_; }
    // What the column dialog's OK settles.
    void SetLayout(int column_count, char separator, bool heading);
    int ColumnCount() const { return column_count_; }
    char Separator() const { return separator_; }
    bool Heading() const { return heading_ != 0; }
    void SetHeading(bool heading) { heading_ = heading ? 1 : 0; }

    // ---- Signal setup ----
    // Empties the live project: no slot active, one active address set, one
    // enabled trigger, timer-queue scheduling off.
    void ResetProject();
    // 1 when every signal column has its signal and at least one was placed.
    int CreateSignals();
    // The signal of one column, or null. *bit_position gets its bit inside
    // the byte, -1 when it is no bit.
    AddressRecord* CreateColumnSignal(const std::string& text, SoftDriverSlot* driver, uint16_t format_id,
                                      int32_t* bit_position);
    // A generated address of a driver type: bit form for bit 0 or above,
    // register form for -1.
    static std::string MakeAddressText(int32_t driver_type_id, int32_t number, int32_t bit);
    // The format the driver proposes for an address text.
    static uint16_t DefaultFormatOfAddress(SoftDriverSlot* driver, const std::string& text);
    // The driver's full format id (flags included) for a format number; the
    // driver's default for the text when it offers no such format.
    static uint16_t FormatIdOf(SoftDriverSlot* driver, uint16_t value_format, const std::string& text);

    // ---- Import ----
    // The import command's whole run on the GUI thread: the file dialog,
    // the column dialog, then Import. 0, -11 when either dialog was
    // cancelled, or Import's message code. Defined with the dialogs
    // (korvex_import_ui).
    int Run();
    // The whole import of one file into the signal file named like it with
    // ".sps" appended (left in g_signal_file_path): 0, or a kMsgImport* code,
    // or kImportCancelledRun. The new file is written beside an existing one
    // and replaces it only when complete; a signal file that a window shows
    // is never replaced. Any failure leaves the project, its recording index
    // and an existing signal file as they were, and no new file.
    int Import(const std::string& path);
    // The signal file an import of `path` writes.
    static std::string SignalFileOf(const std::string& path) { return path + ".sps"; }
    // After kMsgImportFieldUnreadable: which field.
    const ImportFailedField& FailedField() const { return failed_field_; }
    // After an import: the rows moved behind the row before them.
    const ImportMovedRows& MovedRows() const { return moved_rows_; }
    // Asked between rows: true stops the import (kImportCancelledRun).
    void SetCancelCheck(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }
    // Starts a permanent recording with the project's signals: 1, or
    // kMsgImportNotStarted / kMsgImportNoSignalFile with nothing left running.
    int BeginRecording();
    // Start date and time from the first data line; unread or impossible
    // parts from "now".
    void ReadStartTime(ImportStartTime& out);
    // A data line's time in 0.1 ms units since the start, before the time
    // order is applied.
    int64_t GetRowTime(std::string_view line);
    // One packet per row and channel, each recorded before the next row is
    // read: 0, or a kMsgImport* code that ends the import.
    int FeedRows();
    // Ends the recording one tick after the last row: 1 the file is finished.
    int Finish();

    // "Now" for the start time; the local clock by default.
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    // Progress of the rows, with the text the rows start with (string 149).
    void SetProgress(ImportProgress progress, std::string start_text) {
        progress_ = std::move(progress);
        progress_text_ = std::move(start_text);
    }
    const ImportStartTime& StartTime() const { return start_time_; }
    int64_t RowTime() const { return row_time_; }

    int32_t PlacedSignals() const { return placed_signals_; }
    int32_t RowBottom() const { return row_bottom_; }
    int32_t AddressNumber() const { return address_number_; }

private:
    // The last two texts of a signal column that the driver read, and their
    // values; longer texts are always read. A column whose texts keep
    // changing (a counter, a measured value) goes without it for a while.
    struct FieldMemo {
        struct Entry {
            uint8_t length = 0xFF;  // none
            char text[23];
            double value;
        };
        Entry entries[2];
        uint8_t next = 0;
        uint16_t misses = 0;   // texts in a row that were not known
        uint16_t resting = 0;  // rows left without the memo
        const double* find(std::string_view field) const;
        void keep(std::string_view field, double value);
    };
    // A signal column's place in its channel's scan data.
    struct ChannelRow {
        int channel = -1;
        std::vector<RowValueSlot> slots;
        std::vector<AddressRecord*> signals;  // per slot
        std::vector<FieldMemo> memos;         // per slot
        std::vector<uint8_t> decimals;        // per slot: the most a read text had
        std::vector<uint8_t> data;
    };
    // The batch of row packets being filled, and the pool of batches.
    struct PacketBatch {
        XmemPool* pool = nullptr;
        SbNode* node = nullptr;
        int used = 0;      // payload bytes
        int capacity = 0;  // payload bytes of every batch
    };
    void queue_batch();
    bool queue_row_packet(const ChannelRow& row, int64_t time);
    int plan_channel_rows(std::vector<ChannelRow>& rows);
    int feed_line(const std::string& line, std::vector<ChannelRow>& rows);
    int64_t row_time(const std::vector<std::string_view>& fields);
    // False when the field gives no time of day.
    bool absolute_row_time(std::string_view field, int64_t* ticks);
    // A REAL signal shows at least the decimals its column's texts had.
    void show_decimals_seen(const std::vector<ChannelRow>& rows);
    int64_t in_time_order(int64_t t);
    int read_first_data_line(std::string& line, int64_t* read_bytes);
    int end_recording(int64_t close_time);
    int import_into(const std::string& part_file);
    bool date_time_of(std::string_view field, ImportStartTime* out) const;

    std::FILE* file_ = nullptr;
    std::string path_;
    ImportLineReader reader_;
    std::vector<ImportColumn> columns_;
    int column_count_ = 0;
    char separator_ = ';';
    int32_t heading_ = 1;
    int32_t placed_signals_ = 0;
    int32_t row_bottom_ = 0;
    int32_t address_number_ = 0;

    ImportStartTime start_time_{};
    int64_t row_time_ = 0;       // the last row's, after the time order
    int64_t previous_time_ = 0;
    int64_t latest_row_time_ = INT64_MAX / 4;  // the start's date settles it
    int64_t day_offset_ = 0;     // days an absolute time of day has passed midnight
    int64_t last_absolute_ms_ = 0;
    bool absolute_seen_ = false;
    int time_column_ = -1;               // the column the last row time came from
    bool time_field_unreadable_ = false;  // its field gave no time
    std::vector<std::string_view> fields_;
    PacketBatch batch_;
    Clock clock_ = local_time_now;
    ImportProgress progress_;
    std::string progress_text_;
    std::function<bool()> cancelled_;
    // The line read last refused at byte `at` of it: its line, and the
    // column and text of the field that holds the byte.
    int refuse_field_at(const std::string& line, size_t at);
    // The field of column `column` (from 0) of the line read last refused
    // with `result`.
    int refuse_field(int column, int result);
    ImportFailedField failed_field_;
    ImportMovedRows moved_rows_;
    int64_t line_number_ = 0;  // of the line read last, from 1
};

}  // namespace korvex::analysis
