#include "config_dialogs/recording_mode/recording_mode_model.h"

#include <algorithm>

#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"

namespace korvex::config_dialogs {

namespace {

const RecordingModeModel* g_open_model = nullptr;

// Digits only (a validator keeps everything else out of the fields); -1
// for anything else, the maximum for longer numbers.
int64_t parse_count(const std::string& text, int64_t max) {
    if (text.empty()) return -1;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = std::min<int64_t>(value * 10 + (c - '0'), max + 1);
    }
    return std::min(value, max);
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

RecordingSettings read_recording_settings() {
    using namespace core;
    return {g_recording_mode, g_file_split_mode, g_file_split_size, g_file_split_interval, g_keep_days};
}

void write_recording_settings(const RecordingSettings& s) {
    using namespace core;
    g_recording_mode = s.mode;
    g_file_split_mode = s.storage_mode;
    g_file_split_size = s.split_size;
    g_file_split_interval = s.split_interval;
    g_keep_days = s.keep_days;
}

void interval_display(int64_t interval, int* unit, int64_t* number) {
    const uint64_t minutes = uint64_t(interval) / uint64_t(rm::kMinute);
    if (minutes > 7200 || minutes % 1440 == 0) {
        *unit = 2;
        *number = int64_t(minutes / 1440);
    } else if (minutes > 300 || minutes % 60 == 0) {
        *unit = 1;
        *number = int64_t(minutes / 60);
    } else {
        *unit = 0;
        *number = int64_t(minutes);
    }
}

std::string fit_description(std::string text, int page_width) {
    if (page_width > 800) replace_all(text, "\n \n", "\n\n\n");
    else replace_all(text, "\n\n", ":\n");
    return text;
}

bool any_driver_outside_status(core::ProjectConfigRecord& record, bool strict) {
    bool outside = false;
    record.for_each_used([&](int, AddressRecord& signal) {
        const SoftDriverSlot* driver = signal.driver;
        if (outside || !driver || !driver->get_cycle_status) return;
        const int status = driver->get_cycle_status() & 0xFF;
        outside = !(status == 255 || status == 224 || (!strict && status == 240));
    });
    return outside;
}

int staged_recording_mode() { return g_open_model ? g_open_model->staged().mode : core::g_recording_mode; }

RecordingModeModel::RecordingModeModel(const RecordingSettings& settings, uint8_t recording_state,
                                       DriverTest driver_test)
    : opened_(settings), staged_(settings), recording_state_(recording_state), driver_test_(std::move(driver_test)) {
    g_open_model = this;
}

RecordingModeModel::~RecordingModeModel() {
    if (g_open_model == this) g_open_model = nullptr;
}

bool RecordingModeModel::idle() const {
    return recording_state_ == core::kStateIdle || recording_state_ == core::kStateShowingStoredFile;
}

void RecordingModeModel::Init() {
    view_ = {};
    const int mode = staged_.mode;
    view_.checked_mode = mode == 1 || mode == 5 ? rm::kPermanent : mode == 2 ? rm::kTriggered : mode == 3 ? rm::kTimed : 0;
    view_.keep_checked = mode == 5;
    view_.days_enabled = mode == 5;
    // The check box belongs to the permanent mode, as the mode buttons keep it.
    view_.keep_enabled = mode == 1 || mode == 5;
    const bool others = idle() && !(driver_test_ && driver_test_(false));
    view_.mode_enabled[0] = idle();
    view_.mode_enabled[1] = view_.mode_enabled[2] = view_.mode_enabled[3] = others;
    ShowModeInfo(mode);
    RefreshStorage();
    days_ = staged_.keep_days;
    view_.days_text = std::to_string(days_);
}

void RecordingModeModel::ShowModeInfo(int mode) {
    switch (mode) {
        case 1: case 5: view_.description_id = 186, view_.picture_id = 268; break;
        case 2: view_.description_id = 187, view_.picture_id = 269; break;
        case 3: view_.description_id = 188, view_.picture_id = 270; break;
        default: break;
    }
}

void RecordingModeModel::ClickMode(int id) {
    const int index = id == rm::kPermanent ? 0 : id == rm::kTriggered ? 1 : id == rm::kTimed ? 2 : 3;
    if (view_.mode_enabled[index] && id != rm::kFourth) SetMode(id);
}

void RecordingModeModel::SetMode(int id) {
    ReadPage();
    project_modified_ = true;
    view_.checked_mode = id;
    if (id == rm::kPermanent) {
        view_.keep_enabled = true;
        if (view_.keep_checked) return ClickKeepDays(true);
        staged_.mode = 1;
        view_.days_enabled = false;
        ShowModeInfo(1);
    } else {
        staged_.mode = id == rm::kTriggered ? 2 : 3;
        staged_.storage_mode = 1;
        ShowModeInfo(staged_.mode);
        view_.days_enabled = view_.keep_enabled = false;
    }
    RefreshStorage();
}

void RecordingModeModel::ClickKeepDays(bool checked) {
    if (!view_.keep_enabled) return;
    ReadPage();
    view_.keep_checked = checked;
    if (checked) {
        project_modified_ = true;
        view_.checked_mode = rm::kPermanent;
        staged_.mode = 5;
        staged_.storage_mode = 3;
        ShowModeInfo(5);
        view_.days_enabled = true;
        RefreshStorage();
        return;
    }
    SetMode(rm::kPermanent);
    // Back to one file, shown and staged alike.
    staged_.storage_mode = 1;
    RefreshStorage();
}

void RecordingModeModel::ClickStorage(int id) {
    const int index = id == rm::kOneFile ? 0 : id == rm::kPerInterval ? 1 : 2;
    if (!view_.storage_enabled[index]) return;
    staged_.storage_mode = id == rm::kOneFile ? 1 : id == rm::kPerInterval ? 3 : 2;
    RefreshStorage();
}

void RecordingModeModel::RefreshStorage() {
    view_.size_enabled = view_.interval_enabled = false;
    view_.size_text.clear();
    view_.interval_text.clear();
    interval_edited_ = false;
    const int mode = staged_.mode;
    if (!idle() || (mode != 1 && mode != 5) || (driver_test_ && driver_test_(true))) {
        std::fill(std::begin(view_.storage_enabled), std::end(view_.storage_enabled), false);
        return;
    }
    view_.storage_enabled[0] = view_.storage_enabled[2] = mode == 1;
    view_.storage_enabled[1] = true;
    switch (staged_.storage_mode) {
        case 1: view_.checked_storage = rm::kOneFile; break;
        case 2:
            view_.checked_storage = rm::kPerSize;
            view_.size_enabled = true;
            view_.size_text = std::to_string(std::min<uint32_t>(uint32_t(staged_.split_size) >> 20, rm::kSizeMaxMb));
            break;
        case 3: {
            view_.checked_storage = rm::kPerInterval;
            view_.interval_enabled = true;
            int64_t number = 0;
            interval_display(staged_.split_interval, &view_.unit, &number);
            view_.interval_text = std::to_string(number);
            break;
        }
        default: view_.checked_storage = 0; break;
    }
}

int RecordingModeModel::Step(const std::string& text, int delta, int max) {
    const int64_t value = std::max<int64_t>(parse_count(text, max), 0);
    return int(std::clamp<int64_t>(value - delta, 1, max));
}

void RecordingModeModel::DaysDelta(int delta) {
    if (!view_.days_enabled) return;
    // Steps from the count last read: a typed count not yet read is replaced.
    days_ = int(std::clamp<int64_t>(int64_t(days_) - delta, 1, rm::kDaysMax));
    view_.days_text = std::to_string(days_);
    staged_.keep_days = int16_t(days_);
    project_modified_ = true;
}

void RecordingModeModel::IntervalDelta(int delta) {
    if (!view_.interval_enabled) return;
    ReadPage();
    view_.interval_text = std::to_string(Step(view_.interval_text, delta, rm::kIntervalMax));
    interval_edited_ = true;
}

void RecordingModeModel::SizeDelta(int delta) {
    if (!view_.size_enabled) return;
    ReadPage();
    view_.size_text = std::to_string(Step(view_.size_text, delta, rm::kSizeMaxMb));
}

void RecordingModeModel::SetIntervalText(const std::string& text) {
    view_.interval_text = text;
    interval_edited_ = true;
}

void RecordingModeModel::SelectUnit(int unit) {
    if (unit < 0 || unit > 2) return;
    view_.unit = unit;
    interval_edited_ = true;
}

bool RecordingModeModel::ReadPage() {
    const int64_t days = parse_count(view_.days_text, rm::kDaysMax + 1);
    if (days < 1 || days > rm::kDaysMax) return false;
    days_ = int(days);
    return true;
}

bool RecordingModeModel::SizeFits() const {
    return !view_.size_enabled || parse_count(view_.size_text, rm::kIntervalMax) <= rm::kSizeMaxMb;
}

bool RecordingModeModel::Apply() {
    if (!ReadPage() || !SizeFits()) return false;
    // A disabled group keeps its last check and shows empty fields: read,
    // it would overwrite the stored size or interval with a minimum.
    const int storage = view_.checked_storage;
    const int index = storage == rm::kOneFile ? 0 : storage == rm::kPerInterval ? 1 : 2;
    const bool readable = storage != 0 && view_.storage_enabled[index];
    switch (readable ? storage : 0) {
        case rm::kOneFile: staged_.storage_mode = 1; break;
        case rm::kPerInterval:
            staged_.storage_mode = 3;
            // A shown interval is cut down to whole units: taken back only
            // when the user changed it.
            if (interval_edited_ && view_.interval_enabled) {
                const int64_t number = std::max<int64_t>(parse_count(view_.interval_text, rm::kIntervalMax), 0);
                staged_.split_interval = number * kIntervalUnits[view_.unit].ticks;
            }
            if (staged_.split_interval <= 0) staged_.split_interval = rm::kMinute;
            break;
        case rm::kPerSize: {
            staged_.storage_mode = 2;
            if (!view_.size_enabled) break;
            const int64_t mb = std::max<int64_t>(parse_count(view_.size_text, rm::kSizeMaxMb), 0);
            staged_.split_size = mb ? int32_t(mb * rm::kMegabyte) : rm::kMegabyte;
            break;
        }
        default: break;
    }
    staged_.keep_days = int16_t(days_);
    return true;
}

bool RecordingModeModel::Commit() {
    if (!Apply()) return false;
    // These settings live beside the configuration record, so the commit's
    // own comparison never sees them: a changed one marks the project here.
    const bool changed = !(opened_ == staged_);
    write_recording_settings(staged_);
    if (project_modified_ || changed) core::g_project_modified = 1;
    return true;
}

}  // namespace korvex::config_dialogs
