// The frame's side of a recording: the start and stop commands around the
// acquisition, and the 1 ms frame tick that feeds the windows and the
// status bar while a recording runs.
#include "shell/recording_commands.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QTimer>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>

#include "core/acquisition/acquisition.h"
#include "core/recording/file_rotation.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/shared_helpers.h"
#include "core/signal_files/file_services.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/signal_files/signal_slots.h"
#include "core/triggers/trigger_engine.h"
#include "core/acquisition/watchdog.h"
#include "core/window_rows.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "shell/command_helpers.h"
#include "shell/main_frame.h"
#include "shell/shell_state.h"
#include "shell/startup.h"
#include "shell/status_bar.h"
#include "ui/frame_link.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

namespace kc = korvex::core;
namespace ku = korvex::ui;

uint32_t g_process_priority_class = kNormalPriorityClass;

using namespace korvex::shell;

namespace {

constexpr unsigned kMsgNoUniqueName = 0x2210116;
constexpr unsigned kMsgMaskedEqualConditions = 0x2810112;
constexpr unsigned kMsgRecordedFileMissing = 0x200601;
constexpr unsigned kMsgNoSignalsToRecord = 0x2010FF1F;
constexpr int kTriggerWithoutCondition = -306;

bool plc_status(int status) {
    return status == kc::kCycleStatusNormal || status == kc::kCycleStatusPlc || status == kc::kCycleStatusPlcAlt;
}

// The first used record of the live configuration; null when none is used.
AddressRecord* first_used_record() {
    AddressRecord* first = nullptr;
    live().for_each_used([&](int, AddressRecord& r) {
        if (!first) first = &r;
    });
    return first;
}

int nice_of(uint32_t cls) {
    switch (cls) {
        case kIdlePriorityClass: return 19;
        case kBelowNormalPriorityClass: return 5;
        case kAboveNormalPriorityClass: return -5;
        case kHighPriorityClass: return -10;
        case kRealtimePriorityClass: return -15;
        default: return 0;
    }
}

}  // namespace

// ---- plain rules ---------------------------------------------------------------

int recording_kind(int mode) { return mode == 2 || mode == 3 ? mode : 1; }

uint32_t priority_class_from_settings(platform::Registry& registry, int is_nt) {
    if (!is_nt) return kRealtimePriorityClass;
    static constexpr std::array<uint32_t, 6> kClasses = {kIdlePriorityClass,        kBelowNormalPriorityClass,
                                                         kNormalPriorityClass,      kAboveNormalPriorityClass,
                                                         kHighPriorityClass,        kRealtimePriorityClass};
    const std::optional<uint32_t> value = registry.get_dword(kc::kSettingsKey, "Priority");
    return value && *value < kClasses.size() ? kClasses[*value] : kIdlePriorityClass;
}

void set_process_priority_class(uint32_t cls) {
    g_process_priority_class = cls;
    // Nice values only ever go up without privileges, so a lowering would
    // stay for good; raises fail quietly where they are not allowed.
    const int nice_value = nice_of(cls);
    if (nice_value <= 0) (void)setpriority(PRIO_PROCESS, 0, nice_value);
}

uint32_t recording_mode_text_id(int mode) {
    switch (mode) {
        case 1: return ku::res::kStrModePermanent;
        case 2: return ku::res::kStrModeTriggered;
        case 3: return ku::res::kStrModeTimed;
        case 4: return ku::res::kStrModeCycleExact;
        default: return 0;
    }
}

std::string format_elapsed(int64_t elapsed_ms) {
    const long seconds = long(std::max<int64_t>(elapsed_ms, 0) / 1000);
    char text[40];
    std::snprintf(text, sizeof text, "%.2ld:%.2ld:%.2ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// ---- frame ---------------------------------------------------------------------

int64_t CMainFrame::NowMs() const {
    if (now_ms) return now_ms();
    int64_t now = 0;
    if (kc::runtime_bound()) {
        kc::g_quellix_api.get_time_ms(&now);
        return now;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool CMainFrame::RecordingTimerActive() const { return recording_timer_ && recording_timer_->isActive(); }

void CMainFrame::ResetWindowDisplays() {
    for (int i = 0; i < kWindowSlots; ++i)
        if (SetWindow(i) && live().online_sets[size_t(i)].window_index >= 0)
            kc::signal_window_services().FinishLiveDisplay(i);
}

int CMainFrame::EnsureSignalFileName() {
    std::string name = kc::g_signal_file_path;
    const int made = kc::make_unique_signal_file_name(name);
    kc::copy_text_field(kc::g_signal_file_path, sizeof kc::g_signal_file_path, name);
    return made;
}

void CMainFrame::UnbindWindows() {
    for (int i = 0; i < kWindowSlots; ++i) {
        kc::SignalWindowState* w = kc::next_signal_window(&i, true);
        if (!w) continue;
        w->displayed_slot = -1;
        live().online_sets[size_t(i)].owner_key = -1;
    }
}

bool CMainFrame::BindWindowsWithoutProject(int keep_slot) {
    const bool keep = keep_slot >= 0 && keep_slot < kc::kProjectSlot && kc::signal_slot_is_valid(keep_slot);
    bool closed = true;
    for (int s = 0; s < kc::kProjectSlot; ++s)
        if (s != keep_slot && kc::signal_slot_is_valid(s) && !CloseSignalFile(1, 0, s)) closed = false;
    if (!closed) return false;
    for (int i = 0; i < kWindowSlots; ++i) {
        kc::SignalWindowState* w = kc::next_signal_window(&i, true);
        if (!w) continue;
        kc::OnlineSet& set = live().online_sets[size_t(i)];
        if (QMdiSubWindow* window = SetWindow(i)) window->setWindowTitle(QString::fromUtf8(set.name));
        set.owner_key = -1;
        w->displayed_slot = -1;
    }
    // Without any window (or a window without a file) the active slot keeps
    // its configuration.
    if (keep) {
        kc::signal_slot_activate(keep_slot, 0);
        kc::signal_slot_close(&keep_slot);
    }
    return true;
}

bool CMainFrame::WindowShowsAFile() {
    for (int i = 0; i < kWindowSlots; ++i)
        if (const kc::SignalWindowState* w = kc::next_signal_window(&i, true))
            if (w->displayed_slot >= 0 && w->displayed_slot < kc::kProjectSlot) return true;
    return false;
}

// ---- start ---------------------------------------------------------------------

void CMainFrame::OnStartRecording() {
    if (kc::g_window_layout_busy) return;
    if (recording_command_ != RecordingCommand::none) return;
    recording_command_ = RecordingCommand::start;
    StartRecordingSteps();
    ku::pump_messages();
    recording_command_ = RecordingCommand::none;
    if (stop_pending_) {
        stop_pending_ = false;
        OnStopRecording();
    }
}

void CMainFrame::StartRecordingSteps() {
    kc::SignalWindowServices& windows = kc::signal_window_services();
    int start_window = ActiveWindowIndex();
    if (start_window < 0) {
        start_window = 0;
        if (!kc::next_signal_window(&start_window, false)) start_window = -1;
    }
    if (start_window >= 0)
        if (const kc::SignalWindowState* w = windows.Window(start_window); w && w->switching_file)
            windows.SendCommand(start_window, kc::kCmdOtherFileOfSeries);

    std::lock_guard lock(kc::g_acquisition_lock);
    if (kc::g_recording_state != kc::kStateIdle && kc::g_recording_state != kc::kStateShowingStoredFile) return;
    if (!EnsureSignalFileName()) {
        while (message(kMsgNoUniqueName) == platform::kIdYes) {
            OnSaveSignalFileAs();
            if (save_as_result == 1) break;
        }
    }
    if (kc::g_project_config->CountMaskedEqualConditions(nullptr) > 0 &&
        message(kMsgMaskedEqualConditions) != platform::kIdYes)
        return;
    const int shown_slot = kc::signal_slot_active();
    kc::g_recording_state = kc::kStateIdle;
    const std::string signal_file_folder = kc::g_signal_file_path;
    // A file the user keeps open (Abbrechen to saving it) ends the start:
    // a window drawing it would replay it into the running recording, its
    // configuration and scans in the place of the live ones.
    const auto keep_files_shown = [shown_slot] {
        if (kc::signal_slot_is_valid(shown_slot)) kc::signal_slot_activate(shown_slot, 0);
        kc::acq_set_shown_state(kc::kStateShowingStoredFile);
    };
    if (kc::g_project_open) {
        kc::signal_slot_activate(kc::kProjectSlot, 0);
        CloseAllSignalFiles(1, 1);
        if (WindowShowsAFile()) return keep_files_shown();
        ShowProjectFiles(1);
        for (kc::OnlineSet& s : live().online_sets)
            if (s.in_use) s.set_flags |= 2;
    } else {
        const kc::SignalWindowState* w = start_window >= 0 ? windows.Window(start_window) : nullptr;
        if (!BindWindowsWithoutProject(w ? w->displayed_slot : -1)) return keep_files_shown();
    }
    if (kc::g_project_config->ValidateTriggers() == kTriggerWithoutCondition) return;
    // With no signal in use the drivers would record nothing, yet the
    // status bar would call the recording active until the stop found no file.
    if (!first_used_record()) {
        UnbindWindows();
        message(kMsgNoSignalsToRecord);
        return;
    }
    for (int i = 0; i < kWindowSlots; ++i)
        if (kc::next_signal_window(&i, true))
            if (QMdiSubWindow* window = SetWindow(i))
                window->setWindowTitle(QString::fromUtf8(live().online_sets[size_t(i)].name));
    ResetWindowDisplays();
    ku::pump_messages();

    // A signal of a driver that reports its own trigger status records permanently.
    bool walked = false;
    live().for_each_used([&](int, AddressRecord& r) {
        if (walked || !r.driver || !r.driver->get_cycle_status) return;
        if (plc_status(r.driver->get_cycle_status())) return;
        kc::g_recording_mode = 1;
        kc::g_file_split_mode = 1;
        walked = true;
    });

    // The new file goes beside the project file, or without a project into
    // the signal-file folder; it never replaces a file that exists.
    std::string name = kc::g_project_open ? std::string(kc::g_project_file) : signal_file_folder;
    if (name.empty()) name = kc::g_signal_dialog_folder;
    if (!kc::make_unique_signal_file_name(name)) {
        UnbindWindows();
        return;
    }
    kc::copy_text_field(kc::g_signal_file_path, sizeof kc::g_signal_file_path, name);
    g_signal_file_path_copy = name;
    if (kc::g_project_open && kc::g_signal_file_comment.empty()) kc::g_signal_file_comment = kc::g_project_comment;

    // Noted before the file is made: a crash during the start leaves it too.
    note_recording_folder(platform::Registry::instance(), kc::g_signal_file_path);
    if (kc::start_acquisition(recording_kind(kc::g_recording_mode)) == 0) {
        forget_recording_folder(platform::Registry::instance());
        UnbindWindows();
        return;
    }
    StartLiveDisplay();
    // Only a rise of the PLC's status bit counts as its trigger; the status
    // it has when the recording starts is none.
    if (const AddressRecord* first = first_used_record(); first && first->driver && first->driver->get_cycle_status) {
        const int status = first->driver->get_cycle_status();
        if (status >= 0 && status <= 255) last_cycle_status = status;
    }
    if (!recording_timer_) {
        recording_timer_ = new QTimer(this);
        recording_timer_->setTimerType(Qt::PreciseTimer);
        recording_timer_->setInterval(1);
        QObject::connect(recording_timer_, &QTimer::timeout, this, [this] { OnTimer(kRecordingTimerId); });
    }
    recording_timer_->start();
    set_process_priority_class(priority_class_from_settings(platform::Registry::instance(), kc::g_is_nt));
}

// ---- stop ----------------------------------------------------------------------

void CMainFrame::OnStopRecording() {
    if (recording_command_ == RecordingCommand::start) {
        stop_pending_ = true;
        return;
    }
    if (recording_command_ == RecordingCommand::stop) return;
    recording_command_ = RecordingCommand::stop;
    StopRecordingSteps();
    recording_command_ = RecordingCommand::none;
}

void CMainFrame::StopRecordingSteps() {
    HoldClose();
    {
        std::lock_guard lock(kc::g_acquisition_lock);
        close_allowed = 0;
        if (kc::g_watchdog_mode) kc::watchdog_disable();
        trigger_counter = 0;
        if (kc::g_recording_state != kc::kStateShowingStoredFile) {
            if (recording_timer_) recording_timer_->stop();
            kc::stop_acquisition(1);
            set_process_priority_class(kNormalPriorityClass);
            if (status_bar_) {
                status_bar_->SetIndicators(1);
                status_bar_->Progress()->hide();
            }
            progress_shown_ = 0;
            start_time = 0;
            if (file_exists(kc::g_signal_file_path))
                kc::signal_file_write_comment(kc::g_signal_file_path, kc::g_signal_file_comment);
            forget_recording_folder(platform::Registry::instance());
        }
    }
    if (!file_exists(kc::g_signal_file_path))
        kc::copy_text_field(kc::g_signal_file_path, sizeof kc::g_signal_file_path, g_signal_file_path_copy);
    const std::string path = kc::g_signal_file_path;
    if (file_exists(path)) {
        kc::g_use_stored_view = 0;
        if (kc::g_project_open)
            OpenSignalFile(path, 1, 0);
        else
            OpenSignalFile(path, 0, kShowExistingOnly);
        if (!g_closing)
            for (kc::OnlineSet& s : live().online_sets)
                if (s.in_use) s.set_flags |= 2;
    } else {
        message(kMsgRecordedFileMissing);
        for (int i = 0; i < kWindowSlots; ++i) {
            kc::SignalWindowState* w = kc::signal_window_services().Window(i);
            if (!w || live().online_sets[size_t(i)].window_index < 0) continue;
            w->ready_for_live = 0;
            kc::signal_window_services().FinishLiveDisplay(i);
        }
        for (kc::OnlineSet& s : live().online_sets)
            if (s.in_use) s.set_flags &= ~2;
    }
    close_allowed = 1;
    ReleaseClose();
}

// ---- frame tick ----------------------------------------------------------------

void CMainFrame::OnTimer(int id) {
    if (kc::g_watchdog_mode && id == kWatchdogTimerId) kc::watchdog_enable();
    if (!live_display) return;
    std::vector<kc::TriggerFired> taken = kc::trigger_take_fired();
    int count = int(taken.size());
    bool inside_plc = false;
    if (const AddressRecord* first = first_used_record(); first && first->driver && first->driver->get_cycle_status) {
        const int status = first->driver->get_cycle_status();
        inside_plc = status >= 0 && status < kc::kCycleStatusNormal;
        // The PLC reports a trigger by setting bit 0 of its status; a value
        // no PLC reports (a driver's error code) is passed over.
        if (status >= 0 && status <= 255) {
            if (!plc_status(status) && (status & 1) && !(last_cycle_status & 1)) count = 1;
            last_cycle_status = status;
        }
    }
    trigger_counter += count;

    kc::SignalWindowServices& windows = kc::signal_window_services();
    std::vector<kc::FiredTrigger> fired;
    if (count != 0)
        for (size_t i = 0; i < taken.size() && i < size_t(count); ++i)
            fired.push_back({taken[i].trigger, taken[i].time});
    for (int i = 0; i < kWindowSlots; ++i) {
        if (!kc::next_signal_window(&i, true) || live().online_sets[size_t(i)].window_index < 0)
            continue;
        if (count != 0) windows.SetNewEvents(i, fired);
        windows.DrawNewSamples(i, NowMs());
    }

    if (!status_bar_) return;
    const int64_t now = NowMs();
    if (start_time == 0) {
        start_time = now;
        status_bar_->SetIndicators(kStatusPaneCount);
    }
    // Every tick, as the trigger count: a language chosen while the
    // recording runs reaches the mode too. A permanent recording that the
    // driver makes inside the PLC ("Zyklusgenaue Erfassung") says so.
    const uint32_t mode_text = recording_mode_text_id(kc::g_recording_mode == 1 && inside_plc ? 4 : kc::g_recording_mode);
    status_bar_->SetPaneText(2, mode_text ? QString::fromStdString(resource_string(mode_text)) : QString());
    status_bar_->SetTriggerCount(trigger_counter);
    status_bar_->SetPaneText(3, QString::fromStdString(format_elapsed(now - start_time)));
}
