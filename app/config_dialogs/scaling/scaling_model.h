#pragma once
// The scaling page's logic without widgets: the list of non-bit signals of
// the configuration being edited and the computed signals, and the edits of
// the selected signal's display format, factor, offset, unit, decimals,
// exponent, drawing, ignored bits and value range. Every change goes at once
// into the shown record: the working copy's (the sheet commits or drops it)
// or, for a computed signal, the live table's under the values lock (the
// sheet puts the table back on Cancel).
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "korvex/abi.h"
#include "korvex/address_record.h"

namespace korvex::core {
class ProjectConfigRecord;
}

namespace korvex::config_dialogs {

// Ids of template 275 and what the page shows and asks.
namespace sc {
inline constexpr int kTemplate = 275;
inline constexpr int kList = 1018, kFormat = 1258, kDecimals = 1050, kDecimalsUpDown = 1287, kExponent = 1286;
inline constexpr int kFactor = 1052, kOffset = 1053, kUnit = 1073, kIgnoredBits = 1095;
inline constexpr int kMaximum = 1055, kMinimum = 1054, kDrawBits = 1262, kDrawValue = 1263;
inline constexpr int kRangeAuto = 1056, kRangeExplicit = 1057, kCaption = 1267;
inline constexpr int kLeftGroup = 1186, kMiddleGroup = 1245, kRightGroup = 1289;
inline constexpr int kFactorLabel = 1189, kDecimalsLabel = 1285, kOffsetLabel = 1190, kUnitLabel = 1188;
inline constexpr int kIgnoredBitsLabel = 1288, kMaximumLabel = 1192, kMinimumLabel = 1191;
inline constexpr int kColumns = 12;
inline constexpr uint32_t kColumnStrings[kColumns] = {1, 2, 31, 3, 5, 6, 7, 8, 137, 9, 12, 11};
inline constexpr int kColumnWidths[kColumns] = {115, 115, 115, 95, 130, 55, 55, 55, 100, 90, 55, 55};
inline constexpr const char* kWidthsValue = "AdrScaleHeaderWidth50";
inline constexpr uint32_t kStrScalingCaption = 83;  // the sheet of the scaling command
inline constexpr unsigned kMsgBadValue = 0x2010010D, kMsgOneCondition = 0x210104, kMsgConditions = 0x210105;
inline constexpr size_t kValueTextMax = 20;  // factor, offset, maximum, minimum
inline constexpr size_t kUnitMax = 9;
inline constexpr int kMaxDecimals = 30;
inline constexpr int kIgnoredBitItems = 32;  // 0 (none) to 31
inline constexpr int kTextControls[] = {kCaption,     kLeftGroup,     kMiddleGroup,      kRightGroup,   kFactorLabel,
                                        kDecimalsLabel, kOffsetLabel, kUnitLabel,        kIgnoredBitsLabel,
                                        kMaximumLabel, kMinimumLabel, kExponent,         kDrawBits,     kDrawValue,
                                        kRangeAuto,    kRangeExplicit};
inline constexpr unsigned kUsedMessages[] = {kMsgBadValue, kMsgOneCondition, kMsgConditions};
}  // namespace sc

// ---- values of a signal ---------------------------------------------------------

// Width code of the type word: 2 bit, 4 byte, 8 word, 16 double word, 32 REAL.
int width_code(const AddressRecord& signal);
// A raw limit as a number: float bits for REAL, else a signed or unsigned
// 32-bit integer by the type word's bit 0.
double raw_number(const AddressRecord& signal, uint32_t raw);
// Displayed = raw x factor + offset.
double raw_to_display(const AddressRecord& signal, uint32_t raw);
// Raw = (displayed - offset) / factor, rounded half away from zero and held
// to the signal's 32-bit range for the integer widths, a float for REAL.
// False (raw untouched) with a factor of 0 or a result that is no number.
bool display_to_raw(const AddressRecord& signal, double displayed, uint32_t* raw);
// The value mask for `bits` ignored low-order bits, and back (0 for all ones).
uint32_t mask_from_bits(int bits);
int bits_from_mask(uint32_t mask);
// A plain decimal number at the start of `text` (',' read as '.'); false
// when none is there or it is no finite number.
bool read_plain_number(const std::string& text, double* value);
// A number as the page writes it plainly: "%f" when that reads back the
// same, else the shortest text that does.
std::string plain_number_text(double value);

// ---- the driver's formats ---------------------------------------------------------

// The format rows the signal's driver offers for it; empty without a driver
// or a format.
std::vector<AdrFormatEntry> driver_format_rows(AddressRecord* signal);
// Where the page gets a signal's format rows: the driver, asked each time.
using FormatSource = std::function<std::vector<AdrFormatEntry>(AddressRecord*)>;
// Name and category of the first row whose code's low byte is the signal's
// format's low byte; empty and 0 when there is none.
std::string format_name(AddressRecord* signal, const FormatSource& source = driver_format_rows);
uint8_t format_category(AddressRecord* signal, const FormatSource& source = driver_format_rows);

// ---- the page's model --------------------------------------------------------------

struct ScaleLine {
    AddressRecord* record;
    bool computed;
    std::array<std::string, sc::kColumns> texts;
};

// What the page's controls show of the selected signal.
struct ScaleFields {
    std::vector<AdrFormatEntry> formats;
    int format_index = -1;
    int decimals = 0;
    bool exponent = false;
    std::string factor, offset, unit, maximum, minimum;
    bool draw_bits = false;
    int ignored_bits = 0;
    bool explicit_range = false;
};

enum class ValueField { kFactor, kOffset, kMaximum, kMinimum };
// A text typed into a value edit: stored; kept without storing (the start
// of a number: empty, a lone sign, a factor of 0 so far); refused (the
// previous text comes back).
enum class Typed { kStored, kKept, kRefused };

class ScalingModel {
public:
    explicit ScalingModel(FormatSource source = driver_format_rows);

    // The list anew from the record being edited and the computed signals;
    // row 0 selected.
    void FillList();
    const std::vector<ScaleLine>& Lines() const { return lines_; }
    void FillRow(int row);
    int CompareSignals(const AddressRecord* a, const AddressRecord* b, int column) const;
    void Sort(int column);
    int SortColumn() const { return sort_column_; }

    // -1: the selected row.
    void LoadSelection(int row = -1);
    int Selected() const { return selected_; }
    AddressRecord* SelectedSignal() const;
    const ScaleFields& Fields() const { return fields_; }
    void RefreshRangeTexts();
    // Whether a control is enabled for the selected signal.
    bool Enabled(int control) const;

    // ---- edits of the selected signal ----
    void OnFormatChanged(int entry);
    Typed OnValueTyped(ValueField field, const std::string& text);
    // False after message 0x2010010D: the focus goes back to the edit.
    bool OnValueLeft(ValueField field, const std::string& text);
    // The unit as stored (at most 9 characters).
    std::string OnUnitTyped(const std::string& text);
    void OnDecimalsDelta(int delta);
    void OnExponent(bool on);
    void OnDrawAsBits(bool bits);
    void OnIgnoredBits(int index);
    void OnRange(bool explicit_range);

    std::string GetFormatName(AddressRecord* signal) const { return format_name(signal, source_); }
    uint8_t GetFormatCategory(AddressRecord* signal) const { return format_category(signal, source_); }

private:
    core::ProjectConfigRecord* record() const;
    const ScaleLine* SelectedLine() const;
    // Runs a change of the selected record, under the values lock for a
    // computed signal.
    template <class F>
    void Change(F&& change);
    bool PlainCategory() const;
    std::string EditText(double value) const;
    // The typed text as a number that field takes; `incomplete` set for the
    // start of a number.
    bool ReadValue(ValueField field, const std::string& text, double* value, bool* incomplete) const;
    bool StoreValue(ValueField field, double value);
    std::string* FieldText(ValueField field);

    FormatSource source_;
    std::vector<ScaleLine> lines_;
    int selected_ = -1;
    int sort_column_ = 0;
    ScaleFields fields_;
    uint8_t category_ = 0;  // of the selected signal's format
};

// Control rectangles of the page for a client of w x h pixels, an edit
// height and the widths the labels' and buttons' texts need (by id).
std::map<int, QRect> scale_page_layout(int w, int h, int edit_height, const std::function<int(int id)>& text_width);

}  // namespace korvex::config_dialogs
