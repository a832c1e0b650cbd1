#pragma once
// The text import engine: turns a text table into an ordinary signal file.
// The column dialog fills the column table, separator and heading flag; the
// signal setup replaces the live project with one signal per signal column;
// the import then records the rows through the recording road.
//
// Everything runs on the GUI thread. The setup changes the live
// configuration record under the values lock, never inside an edit
// transaction.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/import/import_text.h"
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
inline constexpr const char* kImportOnlineSetName = "Default Onlineset";

// Format ids and their flags as the drivers hand them out.
inline constexpr uint16_t kFormatIdBool = 1;
inline constexpr uint16_t kFormatIdSignedDecimal = 4;
inline constexpr uint16_t kFormatFlagFloat = 0x1000;
inline constexpr uint16_t kFormatFlagSigned = 0x2000;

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

    int32_t PlacedSignals() const { return placed_signals_; }
    int32_t RowBottom() const { return row_bottom_; }
    int32_t AddressNumber() const { return address_number_; }

private:
    std::FILE* file_ = nullptr;
    ImportLineReader reader_;
    std::vector<ImportColumn> columns_;
    int column_count_ = 0;
    char separator_ = ';';
    int32_t heading_ = 1;
    int32_t placed_signals_ = 0;
    int32_t row_bottom_ = 0;
    int32_t address_number_ = 0;
};

}  // namespace korvex::analysis
