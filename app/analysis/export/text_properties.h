#pragma once
// The logic of the text export properties dialog (template 285): separator,
// header line and the row interval, given as one of two fixed modes that
// follow the stored records or as a whole number and a unit. Plain class;
// the dialog shows and forwards.
#include <cstdint>
#include <string>

namespace korvex::analysis {

// Control ids of template 285.
inline constexpr int kIdSemicolon = 1152;
inline constexpr int kIdComma = 1153;
inline constexpr int kIdTab = 1154;
inline constexpr int kIdBlank = 1155;
inline constexpr int kIdHeader = 1158;
inline constexpr int kIdOnChange = 1054;
inline constexpr int kIdEveryRecord = 1055;
inline constexpr int kIdOwnInterval = 1056;
inline constexpr int kIdIntervalValue = 1218;
inline constexpr int kIdIntervalValueSpin = 1219;
inline constexpr int kIdIntervalUnit = 1220;
inline constexpr int kIdIntervalUnitSpin = 1221;
inline constexpr uint32_t kDlgExportTextProperties = 285;
// "Zyklus": its first three characters name the cycle unit.
inline constexpr uint32_t kStrCycle = 70;

// What the text export will go through, for the dialog's estimate: the
// length of the shown file, its stored records and the window's rows.
struct TextExportExtent {
    int64_t ticks = -1;    // -1: unknown
    int64_t records = -1;  // -1: unknown
    int columns = 0;
    int64_t start = 0;     // the file's first time
};
// About how many lines (header aside) and bytes an export of the whole
// extent writes; -1 where the extent does not tell.
struct TextExportEstimate {
    int64_t rows = -1;
    int64_t bytes = -1;
};
// `interval_mode` 1054/1055 follow the stored records (at most one line
// each); the own interval writes a line at each multiple of its step
// (`interval` is rows per tick) after the start up to the end, and below
// one tick a line at the start and one per step after it.
TextExportEstimate estimate_text_export(const TextExportExtent& extent, int interval_mode, float interval);
// "12.345.678" and "1,5 GB" as the estimate shows them, with the marks of
// language value `language` (German "12.345.678", English "12,345,678").
std::string grouped_count(int64_t n, int language);
std::string byte_size_text(int64_t bytes, int language);
// String resource: "Ganze Datei: etwa %1 Zeilen, etwa %2"
inline constexpr uint32_t kStrExportEstimate = 296;

// What OK stores.
struct TextPropertiesResult {
    uint32_t bits = 0;  // separator, fixed mode and header bits
    bool set_interval = false;
    float interval = 0;
    int32_t per_sample = 0;
};

class ExportTextPropertiesLogic {
public:
    // `cycle_text`: string 70; with the cycle-units flag the units are its
    // first three characters and "m" before them.
    ExportTextPropertiesLogic(bool cycle_units, const std::string& cycle_text);

    // Controls from ExportFlag and ExportInterval.
    void Init(uint32_t flag, float interval);
    void ShowInterval(float interval);
    // ExportInterval of the value and unit: 1 / (value x the unit's factor).
    float ReadInterval() const;
    // A negative delta moves to larger values. Below 0: one step into the
    // neighbouring unit with the value -result.
    int StepValue(int delta) const;
    std::string StepUnit(int delta) const;
    void OnDeltaPosValue(int delta);
    void OnDeltaPosUnit(int delta);
    TextPropertiesResult OnOK() const;

    // The controls' state.
    int separator = kIdSemicolon;  // 0: none checked
    bool header = false;
    int interval_mode = kIdOwnInterval;  // 1054, 1055, 1056 or 0
    int32_t value = 0;
    std::string unit;

    bool CycleUnits() const { return cycle_units_; }
    const std::string& CycleUnit() const { return cycle_unit_; }
    // Value and unit edits are enabled only for the own interval.
    bool IntervalEditable() const { return interval_mode == kIdOwnInterval; }

private:
    bool cycle_units_;
    std::string cycle_unit_;        // "Zyk"
    std::string milli_cycle_unit_;  // "mZyk"
};

}  // namespace korvex::analysis
