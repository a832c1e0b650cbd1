// The frame's close: a modified project or modified signal files settled
// first, a never-saved project's recordings offered for deletion, and the
// end of the desktop session.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QTimer>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/acquisition/acquisition.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/config/project_file.h"
#include "core/services.h"
#include "core/shared_helpers.h"
#include "core/signal_files/signal_slots.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "shell/command_helpers.h"
#include "shell/main_frame.h"
#include "shell/project_commands.h"
#include "shell/shell_state.h"

namespace kc = korvex::core;
namespace fs = std::filesystem;

using namespace korvex::shell;

namespace {

constexpr const char* kLastProjectValue = "LastProject";

// Dialogs still open (a search over a signal window, the status window)
// serve the frame's windows and go with them. A dialog's own loop ends,
// so whoever opened it returns before the windows are deleted, and none
// keeps the program running without its frame.
void close_dialogs_of_the_frame(QWidget* frame) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (dialog && dialog != frame && dialog->isVisible()) dialog->reject();
    }
}

}  // namespace

// A never-saved project's own recordings may go with it; files it did not
// record stay, and so does a folder that still holds anything.
void CMainFrame::OfferRecordedFilesDeletion() {
    if (kc::config_dialog_services().ProjectFileExists(kc::g_project_file)) return;
    std::vector<std::string> files;
    std::error_code ec;
    for (const std::string& f : recorded_signal_files())
        if (fs::exists(f, ec)) files.push_back(f);
    // The question speaks of the folder the files are deleted from.
    std::string named = kc::g_project_folder;
    while (named.size() > 1 && (named.back() == '/' || named.back() == '\\')) named.pop_back();
    if (files.empty() || message(kMsgDeleteRecordedFiles, named) != platform::kIdYes) return;
    write_all_directories(true);
    CloseAllWindows();
    for (int s = 0; s < kc::kProjectSlot; ++s)
        for (const std::string& f : files)
            if (valid_file_slot(s) && kc::same_signal_file(f, kc::signal_slot_file_name(s))) {
                kc::signal_slot_clear_modified(s);
                CloseSignalFile(1, 0, s);
            }
    for (const std::string& f : files) fs::remove(f, ec);
    // The index of the deleted recordings lists nothing that is left.
    if (kc::g_project_file[0]) fs::remove(kc::recording_index_path(kc::g_project_file), ec);
    const std::string folder = kc::g_project_folder;
    if (!folder.empty() && fs::is_directory(folder, ec) && fs::is_empty(folder, ec)) fs::remove(folder, ec);
    // The folder settings must not keep naming a folder that is gone.
    if (!folder.empty() && !fs::exists(folder, ec)) restore_signal_file_folder(folder);
    forget_recorded_signal_files();
}

// Asks about a modified project: false when the user cancelled or the
// save did not succeed; the project then stays open.
bool CMainFrame::SettleModifiedProject() {
    if (!kc::g_project_open || !kc::g_project_modified) return true;
    int answer = platform::kIdYes;
    // A close from outside (another shell's "-stop") may come while a
    // settings dialog still edits: the save takes only what was confirmed.
    const bool editing = kc::g_project_config && kc::g_project_config->working();
    if (!kc::g_auto_save)
        answer = message(kc::g_project_new ? (editing ? kMsgSaveNewProjectDialogOpen : kMsgSaveNewProject)
                                           : (editing ? kMsgSaveProjectDialogOpen : kMsgSaveProject),
                         kc::path_file_name_part(kc::g_last_project));
    if (answer == platform::kIdCancel) return false;
    if (answer == platform::kIdYes) {
        OnSaveProject();
        return save_result != 0;
    }
    OfferRecordedFilesDeletion();
    return true;
}

bool CMainFrame::OnClose() {
    if (!close_allowed) return false;
    SaveToolbarLayout();
    g_closing = 1;
    if (recording_runs()) OnStopRecording();
    if (kc::g_auto_save && ActiveWindowIndex() >= 0) {
        const int slot = ActiveWindowSlot();
        if (valid_file_slot(slot)) {
            kc::signal_slot_clear_modified(slot);
            if (kc::signal_slot_write_directory(slot, false) != 1)
                message(kMsgSignalFileWriteFailed, kc::signal_slot_file_name(slot));
        }
    }
    if (!CloseProjectOrFiles()) {
        g_closing = 0;
        return false;
    }
    kc::acq_set_shown_state(kc::kStateIdle);
    close_dialogs_of_the_frame(this);
    const bool exists = kc::g_project_open && kc::g_project_file[0] && fs::exists(kc::g_project_file);
    platform::Registry::instance().set_string(kc::kSettingsKey, kLastProjectValue,
                                              exists ? std::string(kc::g_project_file) : std::string());
    if (CloseAllWindows() != 1) {
        g_closing = 0;
        return false;
    }
    return true;
}

// The project's question, then each modified file's: a file keeps its own
// markers and bars, which the project's answer neither saves nor drops.
// False to stay open; the project stays open then too.
bool CMainFrame::CloseProjectOrFiles() {
    const bool project = kc::g_project_open && kc::g_project_modified;
    if (project) {
        kc::g_last_project = kc::g_project_file;
        if (!SettleModifiedProject()) return false;
    }
    for (int s = 0; s < kc::kProjectSlot; ++s) {
        if (!valid_file_slot(s) || !kc::signal_slot_is_modified(s)) continue;
        const std::string name = kc::signal_slot_file_name(s);
        const int answer = kc::g_auto_save ? platform::kIdYes : message(kMsgSaveSignalFile, kc::path_file_name_part(name));
        if (answer == platform::kIdCancel) return false;
        if (answer == platform::kIdYes && kc::signal_slot_write_directory(s, false) != 1) {
            message(kMsgSignalFileWriteFailed, name);
            return false;
        }
        kc::signal_slot_clear_modified(s);
    }
    if (project) kc::project_slot_reset();
    return true;
}

int CMainFrame::OnQueryEndSession() { return CloseAllWindows(); }

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (close_holds_ > 0) {
        close_asked_ = true;
        event->ignore();
        return;
    }
    if (on_close_begins) on_close_begins();
    const bool closes = OnClose();
    if (on_close_ends) on_close_ends(closes);
    if (!closes) {
        event->ignore();
        return;
    }
    event->accept();
    // The program ends with its frame, whatever other window still shows.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

void CMainFrame::HoldClose() {
    if (close_holds_++ == 0 && on_close_held) on_close_held(true);
}

void CMainFrame::ReleaseClose() {
    if (close_holds_ == 0 || --close_holds_ > 0) return;
    if (on_close_held) on_close_held(false);
    if (std::exchange(close_asked_, false)) QTimer::singleShot(0, this, [this] { close(); });
}
