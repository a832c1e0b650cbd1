#include "shell/project_commands.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSessionManager>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <optional>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "core/acquisition/acquisition.h"
#include "core/config/config_commit.h"
#include "core/acquisition/driver_config.h"
#include "core/acquisition/driver_states.h"
#include "core/config/language_library.h"
#include "core/older/older_conversion.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/config/project_file.h"
#include "core/acquisition/runtime_api.h"
#include "core/services.h"
#include "core/shared_helpers.h"
#include "core/signal_files/file_services.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/signal_files/signal_slots.h"
#include "core/triggers/trigger_engine.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "shell/command_helpers.h"
#include "shell/config_commands.h"
#include "shell/korvex_app.h"
#include "shell/main_frame.h"
#include "shell/project_defaults.h"
#include "shell/shell_state.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/frame_link.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

namespace kc = korvex::core;
namespace ku = korvex::ui;
namespace fs = std::filesystem;

using namespace korvex::shell;

namespace {

std::mutex g_recorded_lock;
std::vector<std::string> g_recorded;

template <size_t N>
void set_text(char (&field)[N], const std::string& text) {
    kc::copy_text_field(field, N, text);
}

std::string folder_of(const std::string& path) { return kc::path_directory_part(path); }

void add_to_recent(const std::string& path) {
    if (CKorvexApp* app = CKorvexApp::Instance()) app->AddToRecentFileList(path);
}

kc::SettingsSheetRequest project_sheet(bool wizard) {
    kc::SettingsSheetRequest request;
    request.caption_string_id = kStringProjectSettings;
    request.wizard = wizard;
    request.pages = {kc::ConfigPage::AdrInput50, kc::ConfigPage::AdrOnline50, kc::ConfigPage::AdrScale50,
                     kc::ConfigPage::AdrTrigger50, kc::ConfigPage::AdrRecordMode50};
    if (wizard)
        request.pages.insert(request.pages.begin(), {kc::ConfigPage::AdrProjectName, kc::ConfigPage::AdrDriver50});
    return request;
}

// The symbol files the driver dialog stored, read again for the new project.
void load_stored_symbol_paths() {
    platform::Registry& reg = platform::Registry::instance();
    for (SoftDriverSlot* slot : kc::loaded_driver_slots()) {
        const auto path = reg.get_string(kc::kDriverSymbolsKey, kc::driver_symbol_value_name(slot->type_id, slot->instance));
        if (path && path->size() < SOFTDRV_PATH_SIZE) kc::load_driver_symbol_table(slot, *path);
    }
}

std::optional<std::string> stored_signal_file_folder() {
    return platform::Registry::instance().get_string(kc::kSettingsKey, "SignalfilePath");
}

void read_stored_folders() {
    if (const auto path = platform::Registry::instance().get_string(kc::kSettingsKey, "ProjectPath"))
        set_text(kc::g_project_path, *path);
    if (const auto path = stored_signal_file_folder()) set_text(kc::g_signal_file_path, *path);
}

bool lies_in(const std::string& path, const fs::path& folder) {
    const fs::path p = fs::path(path).lexically_normal(), f = (folder / "").lexically_normal();
    const std::string ps = p.string(), fs_ = f.string();
    return ps.size() + 1 >= fs_.size() && (ps + "/").compare(0, fs_.size(), fs_) == 0;
}

// Hands the live record's address lists to the drivers and the use counts
// to the consumer, outside an edit (an opened older project).
void hand_over_address_lists() {
    kc::save_driver_states();
    kc::restore_driver_states();
    kc::acq_send_address_lists(0, 0);
    {
        std::lock_guard<kc::RankedLock> lock(kc::g_acquisition_lock);
        if (kc::g_recording_state == kc::kStateIdle || kc::g_recording_state == kc::kStateShowingStoredFile)
            kc::trigger_build_trees(0);
    }
    std::vector<AddressActiveEntry> payload = kc::build_address_active_payload(live());
    if (!payload.empty() && kc::runtime_bound())
        kc::g_quellix_api.send_ip_packet(IP_ADDRESS_ACTIVE, SB_MAIN_PROGRAM_CHANNEL,
                                         unsigned(payload.size() * sizeof(AddressActiveEntry)), payload.data());
    kc::free_driver_states();
}

// A load that failed: the configuration is empty and no project is named.
void drop_failed_project(unsigned code, const std::string& path) {
    kc::g_project_config->Reset(true, true);
    if (code) message(code, path);
    kc::g_project_file[0] = '\0';
}

// The sets of a loaded project are in use; with `question`, files that are
// open may be shown in all of its sets.
void mark_loaded_sets(bool question) {
    kc::ProjectConfigRecord& r = live();
    bool any_shown = false;
    for (int i = 0; i < kc::kMaxOnlineSets; ++i) {
        kc::OnlineSet& s = r.online_sets[size_t(i)];
        if (i >= r.online_set_count) {
            s.in_use = 0;
            continue;
        }
        if (!any_file_slot_open() && (s.set_flags & 2)) {
            activate_slot(kc::kProjectSlot);
            s.set_flags &= ~2;
            kc::project_file_save(kc::g_project_file);
        }
        s.in_use = 1;
        if (s.flags_word & 2) any_shown = true;
    }
    if (question && any_file_slot_open() && !any_shown && message(kMsgShowAllSets) == platform::kIdYes)
        for (int i = 0; i < r.online_set_count && i < kc::kMaxOnlineSets; ++i)
            r.online_sets[size_t(i)].flags_word = (r.online_sets[size_t(i)].flags_word & ~1) | 2;
}

// Version 4 projects: floats get four digits, and the drivers normalise
// their addresses again.
void renew_version4_signals() {
    live().for_each_used([](int, AddressRecord& a) {
        if (a.type & kAddrTypeFloat) a.display_digits = 4;
        const SoftDriverSlot* d = a.driver;
        if (!d || d->type_id < 0x100 || d->type_id > 0x800) return;
        AddressRecord checked;
        if (kc::address_check_again(a, checked) >= 0) std::memcpy(a.address, checked.address, sizeof a.address);
    });
}

}  // namespace

void write_all_directories(bool modified_only) {
    for (int s = 0; s < kc::kProjectSlot; ++s)
        if (valid_file_slot(s) && (!modified_only || kc::signal_slot_is_modified(s)))
            kc::signal_slot_write_directory(s, false);
}

void note_recorded_signal_file(const std::string& name) {
    std::lock_guard lock(g_recorded_lock);
    g_recorded.push_back(name);
}

std::vector<std::string> recorded_signal_files() {
    std::lock_guard lock(g_recorded_lock);
    return g_recorded;
}

void forget_recorded_signal_files() {
    std::lock_guard lock(g_recorded_lock);
    g_recorded.clear();
}

std::string project_backup_name(const std::string& path) {
    return (path.size() >= 3 ? path.substr(0, path.size() - 3) : std::string()) + "BAK";
}

bool has_project_extension(const std::string& path) {
    if (path.size() < 4) return false;
    static constexpr char kUpper[] = ".PRJ";
    for (size_t i = 0; i < 4; ++i)
        if (std::toupper(static_cast<unsigned char>(path[path.size() - 4 + i])) != kUpper[i]) return false;
    return true;
}

// ---- title ---------------------------------------------------------------------

void CMainFrame::SetProgramTitle(const std::string& project_file) {
    const std::string program = ku::ResourceSource::instance().String(ku::res::kStrProgramTitle);
    const std::string title = project_file.empty() ? program
                                                   : "ORLEK " + program + " 5 [" +
                                                         kc::path_file_name_part(project_file) + "]";
    setWindowTitle(QString::fromStdString(title));
}

// ---- new -----------------------------------------------------------------------

// The project's sheet over a fresh configuration; the commit opens the
// project, anything else leaves an empty configuration.
void CMainFrame::RunNewProjectSheet(bool wizard) {
    const bool committed = run_config_sheet(
        project_sheet(wizard),
        [this] {
            kc::g_project_modified = 1;
            kc::ProjectConfigRecord& r = live();
            for (int i = 0; i < kc::kMaxOnlineSets; ++i) {
                kc::OnlineSet& s = r.online_sets[size_t(i)];
                s.in_use = i < r.online_set_count ? 1 : 0;
                s.set_flags = i < r.online_set_count ? (s.set_flags | 1) : (s.set_flags & ~1);
            }
            UpdateSignalWindows(7);
        },
        wizard ? kc::kIdWizardFinish : kc::kIdOk);
    if (!committed) {
        kc::g_project_config->Reset(true, true);
        return;
    }
    // Only a committed sheet made a new project: a project opened after a
    // cancelled one is saved over its own file without being asked about.
    kc::g_project_new = 1;
    // The project made is the last one, as one loaded or saved is: a project
    // opened from the recent list over it asks about this one and saves it
    // into its own file, never over the project loaded before.
    kc::g_last_project = kc::g_project_file;
    kc::g_project_open = 1;
    ku::pump_messages();
    SetProgramTitle({});
    kc::project_slot_open();
    activate_slot(kc::kProjectSlot);
}

void CMainFrame::OnNewProject() {
    if (kc::g_window_fit_busy) return;
    if (recording_runs()) {
        message(kMsgNewWhileRecording);
        return;
    }
    if (!live().selected_driver) {
        message(kMsgNoDriverSelected);
        OnDriverDialog();
        return;
    }
    if (!CloseProjectAndFiles()) return;
    ku::pump_messages();
    load_stored_symbol_paths();
    read_stored_folders();
    reset_online_sets();
    set_project_defaults();
    kc::ProjectFileDialogResult chosen;
    if (kc::config_dialog_services().RunProjectFileDialog(&chosen) != kc::kIdOk) return;
    set_text(kc::g_project_file, chosen.project_file);
    set_text(kc::g_project_folder, chosen.project_folder);
    set_text(kc::g_project_comment, chosen.comment);
    kc::g_project_config->Reset(true, true);
    if (kc::g_project_open) return;
    set_text(kc::g_signal_file_path, chosen.signal_file.empty() ? chosen.project_folder : chosen.signal_file);
    forget_recorded_signal_files();
    RunNewProjectSheet(false);
}

void CMainFrame::OnProjectWizard() {
    if (kc::g_window_fit_busy) return;
    // The wizard replaces the configuration the recording records.
    if (recording_runs()) {
        message(kMsgNewWhileRecording);
        return;
    }
    // A Cancel at a question keeps what is open as it was.
    if (!CloseProjectAndFiles()) return;
    ku::pump_messages();
    kc::g_project_config->Reset(true, true);
    read_stored_folders();
    reset_online_sets();
    set_project_defaults();
    forget_recorded_signal_files();
    RunNewProjectSheet(true);
}

// ---- open ----------------------------------------------------------------------

// Before a project replaces what is open: false when the user kept the
// project or a signal file open (cancelled a question, or a save failed).
bool CMainFrame::CloseProjectAndFiles() {
    if (kc::g_project_open) OnCloseProject();
    if (kc::g_project_open) return false;
    return CloseAllSignalFiles(1, 0) != 0;
}

// The request is consumed by this open, whatever becomes of it: a refused
// or cancelled open leaves the open project named by its own file, and
// the next open asks again.
void CMainFrame::OnOpenProject() {
    const bool requested = g_open_request != 0;
    const std::string requested_path = std::exchange(g_project_to_open, std::string());
    struct Consumed {
        ~Consumed() { g_open_request = 0; }
    } consumed;
    if (recording_runs()) {
        message(kMsgOpenProjectWhileRecording);
        return;
    }
    std::string selected = requested ? requested_path : std::string(kc::g_project_file), comment;
    if (requested) {
        kc::project_read_comment(selected, comment);
    } else if (kc::config_dialog_services().RunProjectDialog(1, kc::g_project_file, &selected, &comment) !=
               kc::kIdOk) {
        return;
    }
    if (selected.empty()) return;
    if (!CloseProjectAndFiles()) return;
    // Only now: the project kept open by a cancel keeps its folders and file.
    set_text(kc::g_project_folder, folder_of(selected));
    set_text(kc::g_signal_file_path, folder_of(selected));
    live().online_sets[0].in_use = 1;
    set_text(kc::g_project_file, selected);
    const std::string path = kc::g_project_file;
    const int result = kc::project_file_load(path, 0);
    g_open_request = 0;
    forget_recorded_signal_files();
    switch (result) {
        case kc::kProjectLoaded:
            FinishProjectOpen(comment, true);
            SetProgramTitle({});
            add_to_recent(path);
            break;
        case kc::kProjectMajor1:
        case kc::kProjectMajor4: OpenOlderProjectVersion(path, result == kc::kProjectMajor1 ? 1 : 4, comment); break;
        case kc::kProjectUnknownVersion: OpenOldProjectKind(path); break;
        case kc::kProjectOlderKind: message(kMsgProjectObsolete); break;
        case kc::kProjectCannotOpen:
        case kc::kProjectDriversFailed: drop_failed_project(kMsgProjectCannotOpen, path); break;
        default: drop_failed_project(kMsgProjectUnreadable, path); break;
    }
}

void CMainFrame::FinishProjectOpen(const std::string& comment, bool question) {
    kc::g_project_open = 1;
    set_text(kc::g_project_comment, comment);
    CloseAllWindows();
    mark_loaded_sets(question);
    ShowProjectFiles(0);
    ku::pump_messages();
}

void CMainFrame::OpenOlderProjectVersion(const std::string& path, int major, const std::string& comment) {
    const std::string backup = project_backup_name(path);
    if (message(kMsgConvertProject, path, backup) != platform::kIdOk) {
        kc::g_project_file[0] = '\0';
        return;
    }
    std::error_code ec;
    const bool copied = fs::copy_file(path, backup, fs::copy_options::overwrite_existing, ec);
    if (!copied || kc::project_file_load(path, major == 1 ? 3 : 4) != kc::kProjectLoaded) {
        drop_failed_project(kMsgProjectUnreadable, path);
        return;
    }
    if (major == 4) {
        activate_slot(kc::kProjectSlot);
        set_text(kc::g_signal_file_path, folder_of(path));
        renew_version4_signals();
    }
    kc::project_file_save(path);
    FinishProjectOpen(comment, false);
    kc::project_file_save(path);
    SetProgramTitle(major == 4 ? path : std::string());
    OnSaveProject();
    add_to_recent(path);
}

void CMainFrame::OpenOldProjectKind(const std::string& path) {
    switch (kc::convert_old_project_file(path, kc::old_format_program_hooks(path))) {
        case 0: break;
        case kc::kOldNoDriver: drop_failed_project(kMsgNoDriverForProject, path); return;
        case kc::kOldCannotOpen: drop_failed_project(kMsgProjectCannotOpen, path); return;
        case kc::kOldDeclined: drop_failed_project(0, path); return;
        case kc::kOldReadFailed:
        case kc::kOldUnknown: drop_failed_project(kMsgProjectDamaged, path); return;
        default: message(kMsgProjectUnreadable, path); return;
    }
    hand_over_address_lists();
    kc::g_project_open = 1;
    kc::project_slot_open();
    kc::project_file_save(kc::g_project_file);
    kc::project_file_load(kc::g_project_file, 0);
    CloseAllWindows();
    for (kc::OnlineSet& s : live().online_sets)
        if (s.owner_key >= 0 && s.owner_key < kc::kProjectSlot && !valid_file_slot(s.owner_key)) s.owner_key = -1;
    UpdateSignalWindows(kUpdateBindProject);
    if (live().open_window_count > 1) MdiArea()->tileSubWindows();
    add_to_recent(kc::g_project_file);
}

// ---- save ----------------------------------------------------------------------

void CMainFrame::OnSaveProject() {
    const int remembered = kc::signal_slot_active();
    activate_slot(kc::kProjectSlot);
    SaveProjectSteps();
    if (remembered != kc::kProjectSlot) activate_slot(remembered);
}

// The flag says whether closing may go on: 1 when the project was written
// or the user declined to write it, 0 when cancelled or failed.
void CMainFrame::SaveProjectSteps() {
    const std::string path = kc::g_project_file;
    save_result = 0;
    if (path.empty()) return;
    if (!has_project_extension(path)) {
        save_result = 1;
        OnSaveProjectAs();
        return;
    }
    const int exists = kc::file_exists_check(path);
    if (exists == -18 && kc::g_project_new) {
        const int answer = message(kMsgBadProjectName, path);
        if (answer == platform::kIdNo) save_result = 1;
        if (answer == platform::kIdYes) {
            OnSaveProjectAs();
            if (save_result) add_to_recent(kc::g_project_file);
        }
        return;
    }
    if (exists == -19 && kc::g_project_new) {
        const int answer = message(kMsgProjectExists, path);
        if (answer == platform::kIdNo) save_result = 1;
        if (answer != platform::kIdYes) return;
    }
    ku::pump_messages();
    const bool saved = kc::project_file_save(path) == 1;
    if (saved) {
        kc::g_project_modified = 0;
        kc::g_project_new = 0;
        add_to_recent(path);
    } else {
        message(kMsgProjectSaveFailed, path);
    }
    kc::project_write_comment(path, kc::g_project_comment);
    write_all_directories(false);
    save_result = saved ? 1 : 0;
}

void CMainFrame::OnSaveProjectAs() {
    std::string selected = kc::g_project_file, comment = kc::g_project_comment;
    if (!g_open_request &&
        kc::config_dialog_services().RunProjectDialog(0, kc::g_project_file, &selected, &comment) != kc::kIdOk) {
        save_result = 0;
        return;
    }
    const std::string old_signal_path = kc::g_signal_file_path, old_project_folder = kc::g_project_folder;
    const std::string old_folder = folder_of(old_signal_path), new_folder = folder_of(selected);
    set_text(kc::g_project_folder, new_folder);
    set_text(kc::g_signal_file_path, new_folder);
    std::error_code ec;
    std::vector<std::pair<std::string, std::string>> copies;
    if (!fs::equivalent(old_folder.empty() ? "." : old_folder, new_folder.empty() ? "." : new_folder, ec)) {
        if (any_file_slot_open() && message(kMsgCopyFilesToFolder) == platform::kIdYes) {
            for (int s = 0; s < kc::kProjectSlot; ++s) {
                if (!valid_file_slot(s)) continue;
                const std::string source = kc::signal_slot_file_name(s);
                const std::string target = new_folder + kc::path_file_name_part(source);
                // The new project works on its own copies; the old
                // project's files stay as they were.
                if (kc::signal_slot_save_as(target, s) != 0 || !kc::signal_slot_move_to_copy(s, target))
                    message(kMsgSignalFileWriteFailed, target);
                else
                    copies.emplace_back(source, target);
            }
        } else {
            CloseAllSignalFiles(1, 1);
        }
    }
    set_text(kc::g_project_comment, comment);
    if (kc::project_file_save(selected) != 1) {
        message(kMsgProjectSaveFailed, selected);
        // The project stays where it was.
        set_text(kc::g_project_folder, old_project_folder);
        set_text(kc::g_signal_file_path, old_signal_path);
        save_result = 0;
        return;
    }
    // Its list of recordings leads to the copies only, never back into the
    // old project's files.
    kc::analysis_services().CarryRecordingIndex(kc::g_project_file, selected, copies);
    set_text(kc::g_project_file, selected);
    kc::g_project_modified = 0;
    kc::g_project_new = 0;
    write_all_directories(false);
    kc::project_write_comment(selected, comment);
    save_result = 1;
}

// ---- close ---------------------------------------------------------------------

void restore_signal_file_folder(const std::string& removed) {
    if (removed.empty()) return;
    std::string folder = stored_signal_file_folder().value_or(std::string());
    if (folder.empty() || lies_in(folder, removed)) {
        fs::path gone = fs::path(removed).lexically_normal();
        if (!gone.has_filename()) gone = gone.parent_path();
        folder = (gone.parent_path() / "").string();
    }
    if (lies_in(kc::g_signal_file_path, removed)) set_text(kc::g_signal_file_path, folder);
    if (lies_in(kc::g_signal_dialog_folder, removed)) set_text(kc::g_signal_dialog_folder, folder);
}

void CMainFrame::OnCloseProject() {
    // The project file names the open project also while another is asked
    // for (that one waits apart, in g_project_to_open): the question and
    // the save name the open project.
    if (kc::g_project_open && kc::g_project_modified && !kc::g_auto_save) kc::g_last_project = kc::g_project_file;
    // A cancel keeps the project open under its own file.
    if (!SettleModifiedProject()) return;
    kc::g_project_modified = 0;
    kc::g_project_open = 0;
    kc::g_project_new = 0;
    kc::project_slot_reset();
    const int32_t auto_save = kc::g_auto_save;
    kc::g_auto_save = 1;
    // Each file is written with its markers before its windows give their
    // sets back; the windows left show the project's own recording.
    CloseAllSignalFiles(0, 0);
    CloseAllWindows();
    kc::g_auto_save = auto_save;
    kc::g_project_config->Reset(true, true);
    forget_recorded_signal_files();
    SetProgramTitle({});
}

void register_project_commands(ku::CommandTable& f, CMainFrame* frame) {
    f.On(ku::cmd::kNewProject, [frame](uint32_t) { frame->OnNewProject(); });
    f.On(ku::cmd::kNewProjectWizard, [frame](uint32_t) { frame->OnProjectWizard(); });
    f.On(ku::cmd::kOpenProject, [frame](uint32_t) { frame->OnOpenProject(); });
    f.On(ku::cmd::kSaveProject, [frame](uint32_t) { frame->OnSaveProject(); });
    f.On(ku::cmd::kSaveProjectAs, [frame](uint32_t) { frame->OnSaveProjectAs(); });
    f.On(ku::cmd::kCloseProject, [frame](uint32_t) { frame->OnCloseProject(); });
    frame->on_close_project = [frame] { frame->OnCloseProject(); };
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(app, &QGuiApplication::commitDataRequest, frame, [frame](QSessionManager& session) {
            if (!frame->OnQueryEndSession()) session.cancel();
        });
}
