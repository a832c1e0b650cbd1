// The frame's signal files: opening a file into a slot, closing files, and
// the commands on signal files.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <mutex>

#include "core/acquisition/acquisition.h"
#include "platform/message_box.h"
#include "core/config/language_library.h"
#include "core/older/older_conversion.h"
#include "core/older/older_formats.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/signal_files/file_services.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/section_copy.h"
#include "core/signal_files/stored_data.h"
#include "core/window_rows.h"
#include "shell/analysis_commands.h"
#include "shell/command_helpers.h"
#include "shell/korvex_app.h"
#include "shell/main_frame.h"
#include "shell/progress.h"
#include "shell/signal_windows.h"
#include "shell/shell_state.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/frame_link.h"
#include "ui/gui_thread.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

namespace kc = korvex::core;
namespace ku = korvex::ui;
namespace fs = std::filesystem;

using namespace korvex::shell;

namespace {

constexpr unsigned kMsgOpenWhileRecording = 0x210114;
constexpr unsigned kMsgAlreadyOpen = 0x200603;
constexpr unsigned kMsgTooManyWindows = 0x810134;
constexpr unsigned kMsgNoData = 0x20100604;
constexpr unsigned kMsgNoDataRemoved = 0x20100607;
constexpr unsigned kMsgNoSignalToShow = 0x20100608;
constexpr unsigned kMsgObsoleteFormat = 0x20100605;
constexpr unsigned kMsgFileMissing = 0x20100502;
constexpr unsigned kMsgNoConversionRecording = 0x20100802;
constexpr unsigned kMsgNoFamilyDriver = 0x20100209;
constexpr unsigned kMsgUnknownFormat = 0x20100606;
constexpr unsigned kMsgUnreadable = 0x2010FF02;
// The file is the one another running korvex records into (file name).
constexpr unsigned kMsgRecordedElsewhere = 0x2010FF64;
// The reserve file beside a torn file is another recording's (file name).
constexpr unsigned kMsgForeignReserve = 0x2010FF65;
constexpr unsigned kMsgSaveModified = 0x4410110;
constexpr unsigned kMsgWriteFailed = 0x20100602;
constexpr unsigned kMsgCloseFailed = 0x20100208;
constexpr unsigned kMsgSectionUnmarked = 0x20100302;
constexpr unsigned kMsgSectionNotCreated = 0x2010FF03;
constexpr unsigned kMsgSectionOfOpenFile = 0x100501;

// The message an open ends with: the status bar says no more that the file
// loads while it is read.
int open_ends_with(unsigned code, const std::string& a = {}) {
    report_progress(101, "");
    return message(code, a);
}

std::string signal_file_filter() {
    char text[300];
    std::snprintf(text, sizeof text, "%s (*.SPS) |*.sps|", resource_string(ku::res::kStrSignalFile).c_str());
    return text;
}

}  // namespace

// ---- services ----------------------------------------------------------------

int CMainFrameServices::OpenSignalFile(const std::string& path) {
    int result = 0;
    ku::run_on_gui_thread([&] { result = frame_.OpenSignalFile(path, 0, 0); });
    return result;
}
int CMainFrameServices::CloseSignalFile(int ask_save, int slot) {
    int result = 0;
    ku::run_on_gui_thread([&] { result = frame_.CloseSignalFile(ask_save, 0, slot); });
    return result;
}

// ---- closing files -------------------------------------------------------------

int CMainFrame::CloseSignalFile(int ignored, int rebind, int slot) {
    if (slot == -1) {
        const int w = ActiveWindowIndex();
        slot = w >= 0 ? ActiveWindowSlot() : live().window_slot_key;
    }
    if (slot == -1) {
        // Every file goes through the whole close, so no window stays bound
        // to a closed slot and no modified file closes unasked.
        int closed = 1;
        for (int s = 0; s < kc::kProjectSlot; ++s)
            if (kc::signal_slot_is_valid(s) && !CloseSignalFile(ignored, rebind, s)) closed = 0;
        if (!any_file_slot_open()) kc::acq_set_shown_state(kc::kStateIdle);
        return closed;
    }
    if (!valid_file_slot(slot)) return 0;

    const std::string name = kc::signal_slot_file_name(slot);
    if (kc::signal_slot_is_modified(slot)) {
        const int answer = kc::g_auto_save ? platform::kIdYes : message(kMsgSaveModified, file_name_part(name));
        if (answer == platform::kIdCancel) return 0;
        if (answer == platform::kIdYes && kc::signal_slot_write_directory(slot, false) != 1) {
            message(kMsgWriteFailed, name);
            return 0;
        }
        kc::signal_slot_clear_modified(slot);
    }

    kc::ProjectConfigRecord& r = live();
    kc::SignalWindowServices& windows = kc::signal_window_services();
    bool switching = false;
    for (int i = 0; i < kWindowSlots; ++i) {
        kc::SignalWindowState* w = windows.Window(i);
        if (!w || w->displayed_slot != slot) continue;
        kc::OnlineSet& s = r.online_sets[size_t(i)];
        if (w->switching_file) {
            windows.SwitchFile(i, -1);
            switching = true;
        } else if (s.in_use && rebind) {
            w->displayed_slot = kc::kProjectSlot;
            s.owner_key = kc::kProjectSlot;
            windows.ForgetClosedFile(i);
            if (QMdiSubWindow* window = SetWindow(i)) window->update();
            set_window_title(SetWindow(i), s, kc::kProjectSlot);
        } else {
            // The window's close frees a set of the file's own.
            s.owner_key = -1;
            w->displayed_slot = -1;
            w->closing = 1;
            if (QMdiSubWindow* window = SetWindow(i)) window->close();
        }
    }
    for (kc::OnlineSet& s : r.online_sets)
        if (s.owner_key == slot) kc::ProjectConfigRecord::release_file_set(s);
    int closed = 1;
    if (!switching && kc::signal_slot_close(&slot) == 0) {
        message(kMsgCloseFailed, name);
        closed = 0;
    }
    if (!any_file_slot_open()) kc::acq_set_shown_state(kc::kStateIdle);
    return closed;
}

int CMainFrame::CloseAllSignalFiles(int reset, int rebind) {
    for (int s = 0; s < kc::kProjectSlot; ++s)
        if (kc::signal_slot_is_valid(s)) CloseSignalFile(1, rebind, s);
    // A file the user kept open is still shown, with the configuration it
    // brought.
    if (any_file_slot_open()) return 0;
    kc::acq_set_shown_state(kc::kStateIdle);
    if (!kc::g_project_open && reset) kc::g_project_config->Reset(true, true);
    return 1;
}

void CMainFrame::ShowProjectFiles(int all) {
    kc::ProjectConfigRecord& r = live();
    const bool project_slot = kc::signal_slot_is_valid(kc::kProjectSlot) != 0;
    if (all) {
        if (project_slot) kc::signal_slot_activate(kc::kProjectSlot, 0);
        r.window_slot_key = kc::kProjectSlot;
        UpdateSignalWindows(kUpdateBindProject | kUpdateRestartLive);
        return;
    }
    bool other_file_shown = false;
    for (const kc::OnlineSet& s : r.online_sets)
        if ((s.set_flags & 1) && s.owner_key >= 0 && s.owner_key != kc::kProjectSlot) other_file_shown = true;
    const bool project_first = !other_file_shown;
    if (project_first) {
        if (project_slot) kc::signal_slot_activate(kc::kProjectSlot, 0);
        r.window_slot_key = kc::kProjectSlot;
        UpdateSignalWindows(kUpdateBindProject);
    }
    // Every file slot, 19 included, whether or not the project came first.
    for (int slot = 0; slot < kc::kProjectSlot; ++slot) {
        // The activation names the slot in the sets it placed: sets past
        // the open windows may be the project's or another file's.
        if (!kc::signal_slot_is_valid(slot) || kc::signal_slot_activate(slot, 0) != 1) continue;
        r.window_slot_key = slot;
        UpdateSignalWindows(project_first ? 0 : kUpdateBindProject);
    }
}

// ---- opening files -------------------------------------------------------------

void CMainFrame::ShowOpenedFile(int slot, const std::string& path, int flags) {
    kc::ProjectConfigRecord& r = live();
    if (r.open_window_count == 1)
        for (kc::OnlineSet& s : r.online_sets)
            if (s.owner_key == slot && (s.flags_word == 0 || s.flags_word == 1)) s.flags_word = 2;
    ShowFileInWindows(slot, flags);
    if (CKorvexApp* app = CKorvexApp::Instance()) app->AddToRecentFileList(path);
    kc::g_project_modified = 1;
    kc::signal_slot_clear_modified(slot);
}

// Whether the file in `slot` places any signal in an online set: one that
// places none opens no more than empty windows. Its configuration is the
// live one once it is shown.
bool CMainFrame::ShowsAnySignal(int slot) {
    if (kc::signal_slot_active() != slot) return true;
    for (const AddressRecord& a : live().address_records)
        if (a.reference_count > 0 && std::any_of(std::begin(a.positions), std::end(a.positions), [](int16_t p) { return p > 0; }))
            return true;
    return false;
}

int CMainFrame::OpenOlderContainer(const std::string& path, int major, int flags) {
    int free_slot = -1;
    kc::signal_slot_find(path, &free_slot);
    kc::OldFormatHooks hooks = kc::old_format_program_hooks({});
    const int r = free_slot < 0 ? kc::kOldCannotOpen : kc::convert_older_container(path, major, hooks, free_slot);
    if (r == kc::kOldDeclined) return 1;
    if (r != 0) {
        open_ends_with(kMsgUnreadable, path);
        return 0;
    }
    ShowOpenedFile(free_slot, path, flags);
    return 1;
}

int CMainFrame::OpenOldestKind(const std::string& path, int flags) {
    kc::OldFormatHooks hooks = kc::old_format_program_hooks({});
    // Only a conversion the user agreed to replaces the live configuration,
    // after the active file's own is set aside; the recording target
    // setting is lent to the replay and given back.
    hooks.replay_signal_file = [&path](const kc::OldSignalFile& f) {
        const int active = kc::signal_slot_active();
        if (active >= 0) kc::signal_slot_activate(-1, 0);
        kc::g_project_config->Reset(true, false);
        const std::string target = kc::g_signal_file_path;
        kc::copy_text_field(kc::g_signal_file_path, sizeof kc::g_signal_file_path, path);
        const int result = kc::replay_old_signal_file(f);
        kc::copy_text_field(kc::g_signal_file_path, sizeof kc::g_signal_file_path, target);
        return result;
    };
    switch (kc::convert_old_signal_file(path, hooks)) {
        case 0: {
            int slot = -1;
            if (kc::signal_file_open_into_slot(path, &slot, -1, -1) != kc::kSlotOpened) {
                open_ends_with(kMsgUnreadable, path);
                return 0;
            }
            ShowOpenedFile(slot, path, flags | kShowMaximised);
            return 1;
        }
        case kc::kOldNoRecording: open_ends_with(kMsgNoConversionRecording, path); return 0;
        case kc::kOldNoDriver: open_ends_with(kMsgNoFamilyDriver, path); return 0;
        case kc::kSlotOldMagic: open_ends_with(kMsgObsoleteFormat); return 1;
        case kc::kOldUnknown: open_ends_with(kMsgUnknownFormat); return 0;
        case kc::kOldDeclined: return 1;
        default: open_ends_with(kMsgUnreadable, path); return 0;
    }
}

int CMainFrame::OpenSignalFile(const std::string& path, int bind, int flags) {
    if (recording_runs()) {
        message(kMsgOpenWhileRecording);
        return 1;
    }
    report_progress(0, resource_string(ku::res::kStrLoadingSignalFile).c_str());
    int result = 1;
    [&] {
        for (int s = 0; s < kc::kProjectSlot; ++s)
            if (kc::signal_slot_is_valid(s) && kc::same_signal_file(path, kc::signal_slot_file_name(s))) {
                open_ends_with(kMsgAlreadyOpen, path);
                return;
            }
        if (kc::signal_file_probe_online_sets(path) + live().open_window_count > 49) {
            open_ends_with(kMsgTooManyWindows);
            result = 0;
            return;
        }
        if (bind) flags |= kShowProjectWindowsTake;
        int slot = -1;
        switch (kc::signal_file_open_into_slot(path, &slot, -1, -1)) {
            case kc::kSlotOpened:
                ShowOpenedFile(slot, path, flags);
                // Said to whoever asked for the file, not after a recording.
                if (!bind && !(flags & kShowExistingOnly) && !ShowsAnySignal(slot))
                    open_ends_with(kMsgNoSignalToShow, path);
                break;
            case kc::kSlotNoData:
                // A torn recording with nothing in it is removed by the open.
                if (fs::exists(path))
                    open_ends_with(kMsgNoData, path);
                else
                    open_ends_with(kMsgNoDataRemoved, path);
                break;
            case kc::kSlotOldMagic: open_ends_with(kMsgObsoleteFormat); break;
            // Sound, only not finished yet: it stays in the recent list.
            case kc::kSlotBeingRecorded: open_ends_with(kMsgRecordedElsewhere, path); break;
            case kc::kSlotForeignReserve: open_ends_with(kMsgForeignReserve, path); break;
            case kc::kSlotMissing: open_ends_with(kMsgFileMissing, path); result = 0; break;
            // The activation said why; the file itself is sound.
            case kc::kSlotNotActivated: result = 0; break;
            case kc::kSlotMajor4: result = OpenOlderContainer(path, 4, flags); break;
            case kc::kSlotMajor1: result = OpenOlderContainer(path, 1, flags); break;
            case kc::kSlotNotCurrent: result = OpenOldestKind(path, flags); break;
            default: open_ends_with(kMsgUnreadable, path); result = 0; break;
        }
    }();
    report_progress(101, "");
    return result;
}

// ---- commands ------------------------------------------------------------------

void CMainFrame::OnOpenSignalFile() {
    if (kc::g_window_fit_busy) return;
    std::string path;
    if (g_open_request) {
        path = g_signal_file_to_open;
    } else {
        std::string comment;
        if (kc::analysis_services().RunFileCommentDialog(true, kc::g_signal_dialog_folder, signal_file_filter(), &path,
                                                         &comment) != kc::kIdOk)
            return;
    }
    ku::pump_messages();
    kc::g_draw_semaphore.wait();
    OpenSignalFile(path, 0, 0);
    kc::g_draw_semaphore.release();
    // The next open starts in the folder the user chose.
    const std::string folder = fs::path(path).parent_path().string();
    if (!folder.empty())
        kc::copy_text_field(kc::g_signal_dialog_folder, sizeof kc::g_signal_dialog_folder, folder + "/");
    g_open_request = 0;
}

void CMainFrame::OnCloseSignalFile() { CloseSignalFile(1, 0, -1); }

void CMainFrame::OnSaveSignalFile() {
    const int slot = ActiveWindowSlot();
    if (!valid_file_slot(slot)) return;
    kc::signal_slot_clear_modified(slot);
    save_result = kc::signal_slot_write_directory(slot, false) == 1 ? 1 : 0;
    if (!save_result) message(kMsgWriteFailed, kc::signal_slot_file_name(slot));
}

void CMainFrame::OnSaveSignalFileAs() {
    if (kc::g_window_fit_busy) return;
    const int slot = ActiveWindowSlot();
    save_as_result = 0;
    if (!valid_file_slot(slot)) return;
    const std::string name = kc::signal_slot_file_name(slot);
    std::string path, comment;
    kc::signal_file_read_comment(name, comment);
    if (kc::analysis_services().RunFileCommentDialog(false, name, signal_file_filter(), &path, &comment) != kc::kIdOk)
        return;
    std::string backup = path;
    const std::string ext = fs::path(path).extension().string();
    if (ext == ".sps" || ext == ".SPS")
        backup.replace(backup.size() - ext.size(), ext.size(), ".tmp");
    else
        backup += ".tmp";
    std::error_code ec;
    const bool backed_up =
        fs::exists(path, ec) && fs::copy_file(path, backup, fs::copy_options::overwrite_existing, ec);
    const int saved = kc::signal_slot_save_as(path, slot);
    if (saved != 0 && saved != -7) {  // -7: the same file, its configuration written back
        // The file of that name was written through a temporary file: it is as it was.
        message(kMsgWriteFailed, path);
        if (backed_up) fs::remove(backup, ec);
        return;
    }
    kc::signal_file_write_comment(path, comment);
    if (backed_up) fs::remove(backup, ec);
    save_as_result = 1;
}

void CMainFrame::OnSaveSection() {
    const int w = ActiveWindowIndex();
    const kc::SignalWindowState* state = w >= 0 ? kc::signal_window_services().Window(w) : nullptr;
    if (!state) return;
    const int64_t a = state->mark_time_a, b = state->mark_time_b;
    if (a == 0 || b == 0) {
        message(kMsgSectionUnmarked);
        return;
    }
    if (a == b) {
        message(kMsgMarkedRangeEmpty);
        return;
    }
    const int slot = state->displayed_slot;
    if (!valid_file_slot(slot)) return;
    const fs::path file = kc::signal_slot_file_name(slot);
    const std::string initial = (file.parent_path() / ("x" + file.filename().string())).string();
    std::string path, comment;
    kc::signal_file_read_comment(file.string(), comment);
    if (kc::analysis_services().RunFileCommentDialog(false, initial, signal_file_filter(), &path, &comment) !=
        kc::kIdOk)
        return;
    ku::pump_messages();
    switch (kc::save_marked_section(path, slot, std::min(a, b), std::max(a, b))) {
        case -17: message(kMsgSectionNotCreated); break;
        case -12: message(kMsgSectionOfOpenFile); break;
        default:
            // The comment the user left in the dialog belongs to the copy.
            if (!kc::signal_file_write_comment(path, comment)) message(kMsgWriteFailed, path);
            break;
    }
}
