#pragma once
// The recording-mode page's logic without widgets. The page stages every
// change in its own copy of the recording settings; only the OK handling of
// the sheet (OK and Finish alike) writes them to g_settings_block, so Cancel
// leaves the recording settings as they were.
#include <cstdint>
#include <functional>
#include <string>

namespace korvex::core {
class ProjectConfigRecord;
}

namespace korvex::config_dialogs {

// Control ids of template 278.
namespace rm {
inline constexpr int kTemplate = 278;
inline constexpr int kPermanent = 1054, kTriggered = 1055, kTimed = 1056, kFourth = 1058;
inline constexpr int kKeepDays = 1316, kDays = 1063, kDaysUpDown = 1294, kDaysLabel = 1290;
inline constexpr int kOneFile = 1206, kPerInterval = 1207, kPerSize = 1208;
inline constexpr int kInterval = 1050, kIntervalUpDown = 1035, kUnitList = 1095;
inline constexpr int kSize = 1061, kSizeUpDown = 1062, kSizeLabel = 1212;
inline constexpr int kModeGroup = 1193, kStorageGroup = 1291, kDescriptionGroup = 1194;
inline constexpr int kDescription = 1117, kPicture = 1252;
inline constexpr uint32_t kHelpTopic = 0x200AD, kHelpModeGroup = 0x10095, kHelpDescription = 0x10096;
inline constexpr int kDaysMax = 9999, kIntervalMax = 99999;
// g_file_split_size counts bytes in a signed 32-bit value.
inline constexpr int kSizeMaxMb = 2047;
inline constexpr int64_t kMinute = 600000;
inline constexpr int32_t kMegabyte = 1 << 20;
}  // namespace rm

// The recording settings of g_settings_block that the page edits.
struct RecordingSettings {
    uint8_t mode = 1;          // 1 permanent, 2 trigger-controlled, 3 timed, 4 cycle-exact, 5 keep N days
    uint8_t storage_mode = 1;  // 1 one file, 2 split by size, 3 split by interval
    int32_t split_size = 0;    // bytes
    int64_t split_interval = 0;  // 0.1 ms
    int16_t keep_days = 1;
    bool operator==(const RecordingSettings&) const = default;
};
RecordingSettings read_recording_settings();
void write_recording_settings(const RecordingSettings& settings);

// The unit list: position -> string id and length in 0.1 ms.
struct IntervalUnit {
    uint32_t string_id;
    int64_t ticks;
};
inline constexpr IntervalUnit kIntervalUnits[3] = {{140, 600000}, {139, 36000000}, {141, 864000000}};
// The unit and number an interval is shown with (cut down to whole units).
void interval_display(int64_t interval, int* unit, int64_t* number);

// The description of mode 1 or 5 for a page of `width` pixels: wide pages
// get more room between paragraphs, narrow ones lose their blank lines.
std::string fit_description(std::string text, int page_width);

// What the widgets show.
struct RecordingModeView {
    int checked_mode = 0;     // 1054, 1055, 1056 or 0
    bool mode_enabled[4] = {};  // 1054, 1055, 1056, 1058
    bool keep_checked = false, keep_enabled = false;  // 1316 and its label 1290
    bool days_enabled = false;
    std::string days_text;
    int checked_storage = 0;  // 1206, 1207, 1208 or 0
    bool storage_enabled[3] = {};  // 1206, 1207, 1208
    bool size_enabled = false, interval_enabled = false;
    std::string size_text, interval_text;
    int unit = 0;             // position in the unit list
    uint32_t description_id = 0;  // 186, 187, 188; 0 none yet
    int picture_id = 0;           // 268, 269, 270; 0 none yet
};

class RecordingModeModel {
public:
    // `any_driver_outside(strict)`: 1 when a used signal's driver reports a
    // cycle status outside {255, 224} (strict) or {255, 240, 224}.
    using DriverTest = std::function<bool(bool strict)>;
    RecordingModeModel(const RecordingSettings& settings, uint8_t recording_state, DriverTest driver_test);
    ~RecordingModeModel();
    RecordingModeModel(const RecordingModeModel&) = delete;
    RecordingModeModel& operator=(const RecordingModeModel&) = delete;

    // The page opens.
    void Init();
    const RecordingModeView& view() const { return view_; }
    const RecordingSettings& staged() const { return staged_; }
    // A mode button, the check box or the day count changed something.
    bool project_modified() const { return project_modified_; }

    void ClickMode(int id);              // 1054, 1055, 1056, 1058
    void ClickKeepDays(bool checked);    // 1316
    void ClickStorage(int id);           // 1206, 1207, 1208
    // Up-down notifications: the value becomes value minus delta.
    void DaysDelta(int delta);
    void IntervalDelta(int delta);
    void SizeDelta(int delta);
    // What the user typed or chose.
    void SetDaysText(const std::string& text) { view_.days_text = text; }
    void SetIntervalText(const std::string& text);
    void SetSizeText(const std::string& text) { view_.size_text = text; }
    void SelectUnit(int unit);

    // Takes the day count from its field; false when it is not 1..9999
    // (the page cannot be left then).
    bool ReadPage();
    // The typed size fits g_file_split_size (at most 2047 MB); a size that
    // does not is refused on leaving, never cut.
    bool SizeFits() const;
    // The page is hidden or confirmed: the typed values go to the staged
    // settings. False (nothing changed) when the day count is invalid or
    // the size does not fit.
    bool Apply();
    // OK and Finish: Apply, then the staged settings and the modified flag
    // reach the program.
    bool Commit();

    // The description for the current width.
    void SetPageWidth(int width) { width_ = width; }
    int page_width() const { return width_; }

private:
    bool idle() const;
    void SetMode(int id);
    void ShowModeInfo(int mode);
    void RefreshStorage();
    void ShowInterval();
    static int Step(const std::string& text, int delta, int max);

    const RecordingSettings opened_;
    RecordingSettings staged_;
    uint8_t recording_state_;
    DriverTest driver_test_;
    RecordingModeView view_;
    int days_ = 1;  // the day count as last read
    bool interval_edited_ = false;
    bool project_modified_ = false;
    int width_ = 0;
};

// The page's driver test over the signals of `record`.
bool any_driver_outside_status(core::ProjectConfigRecord& record, bool strict);

// The recording mode as the sheet now stands: the staged mode while a
// recording-mode page is open, else g_recording_mode. Checks that depend on
// the mode (the e-mail attachment) read this.
int staged_recording_mode();

}  // namespace korvex::config_dialogs
