#include "shell/korvex_app.h"

#include <QMenuBar>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "core/acquisition/acquisition.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/services.h"
#include "platform/help.h"
#include "platform/message_box.h"
#include "shell/about_dlg.h"
#include "shell/display_loss.h"
#include "platform/registry.h"
#include "core/signal_files/signal_slots.h"
#include "shell/shell_state.h"
#include "ui/commands/command_ids.h"
#include "ui/dialogs/context_help.h"
#include "shell/main_frame.h"
#include "ui/dialogs/dialog_placement.h"
#include "ui/frame_link.h"
#include "ui/message_box.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"
#include "platform/paths.h"
#include "shell/command_helpers.h"
#include "shell/command_line.h"
#include "shell/instance_channel.h"
#include "shell/project_commands.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "shell/ui_language.h"

namespace kc = korvex::core;
namespace ku = korvex::ui;

namespace {

// A local X display ":N" is there when its socket is; a remote one is
// trusted to be.
bool x_display_reachable(const std::string& display) {
    const size_t colon = display.find(':');
    if (colon == std::string::npos) return false;
    if (colon > 0 && display.compare(0, colon, "unix") != 0) return true;
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    return !number.empty() && std::filesystem::exists("/tmp/.X11-unix/X" + number);
}

bool wayland_display_reachable(const std::string& display) {
    if (!display.empty() && display[0] == '/') return std::filesystem::exists(display);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && std::filesystem::exists(std::string(runtime) + "/" + display);
}

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

// Until its start has ended the frame takes no command: its menus stay
// closed, its buttons and keys are off.
void take_frame_commands(CMainFrame& frame, ku::CommandRegistry& commands, bool take) {
    frame.menuBar()->setEnabled(take);
    commands.TakeCommands(take);
}

bool gui_available() {
    if (!env("QT_QPA_PLATFORM").empty()) return true;
    const std::string wayland = env("WAYLAND_DISPLAY");
    const std::string x = env("DISPLAY");
    return (!wayland.empty() && wayland_display_reachable(wayland)) || (!x.empty() && x_display_reachable(x));
}

CKorvexApp::CKorvexApp(int& argc, char** argv) : QApplication(argc, argv) {
    register_about_command(commands_.App());
}

CKorvexApp::~CKorvexApp() {
    platform::set_store_not_written_hook(nullptr);
    frame_.reset();
    ku::set_frame_window_proc(nullptr);
}

void CKorvexApp::SetCommandLine(std::vector<std::string> args) {
    args_ = std::move(args);
    std::error_code error;
    start_folder_ = std::filesystem::current_path(error).string();
}

CKorvexApp* CKorvexApp::Instance() { return dynamic_cast<CKorvexApp*>(QCoreApplication::instance()); }

bool CKorvexApp::InitInstance() {
    ku::install_qt_message_box();
    // Told from the program's loop once its frame shows: never during its
    // end, where a box would hold it, and never from inside the store.
    platform::set_store_not_written_hook([this](const std::string& path, const std::string& reason) {
        QMetaObject::invokeMethod(
            this,
            [this, path, reason] {
                store_not_written_ = {path, reason};
                TellStoreNotWritten();
            },
            Qt::QueuedConnection);
    });
    ku::install_dialog_placement();
    ku::install_gui_hooks();
    // The help follows the language: its file name is read at each call.
    help_ = std::make_unique<ku::HtmlHelp>([] { return help_file_path(); });
    ku::set_help_service(help_.get());
    ku::install_platform_help();
    ku::install_help_key();
    const bool ctrl = ctrl_held ? ctrl_held() : (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
    CommandLineOptions options = scan_command_line(args_);
    options.start_folder = start_folder_;
    if (!options.stop) {
        // Other instances find this one before any box of its start can show,
        // and are answered once it has started.
        instance_server_ = std::make_unique<CInstanceServer>(
            [this](uint32_t command) {
                // As a menu command: nothing when it is disabled (no recording runs).
                if (commands_.Evaluate(command).Enabled()) SendCommand(command);
            },
            [this] { return !frame_ || frame_->close(); }, this);
        instance_server_->Hold();
        instance_server_->Listen();
    }
    // A stopper needs no settings: a box about the store would hold the end
    // of the others until someone answered it.
    if (options.stop) {
        start_exit_code_ = stop_other_instances_and_say();
        return false;
    }
    // The user hears at the start that nothing of this session will be
    // kept; the writes that fail later say nothing more of it.
    platform::Registry::instance().check_writable();
    LoadRecentFileLists();

    frame_ = std::make_unique<CMainFrame>(commands_);
    if (!frame_->Create()) return false;
    take_frame_commands(*frame_, commands_, false);
    frame_->on_close_held = [this](bool held) {
        if (!instance_server_) return;
        if (held)
            instance_server_->Hold();
        else
            instance_server_->Release();
    };
    frame_->on_close_begins = [this] {
        ending_ = true;
        if (instance_server_) instance_server_->CloseBegins();
    };
    frame_->on_close_ends = [this](bool closes) {
        ending_ = closes;
        if (instance_server_) instance_server_->CloseEnded(closes);
        if (!closes) TellStoreNotWritten();
    };
    frame_->HoldClose();
    frame_->Bridge().SetPopupUpdate([this](ku::menus::MenuHandle popup) { UpdateRecentFileMenus(popup); });
    if (on_frame_created) on_frame_created(*frame_);
    placement_ = std::make_unique<CFramePlacement>(*frame_);
    auto& registry = platform::Registry::instance();
    read_start_settings(registry);
    frame_->NewMenu();
    apply_ui_language(kc::g_language, *frame_);

    const int64_t splash_shown = splash_now_ms();
    show_splash(1, frame_.get());
    kc::g_is_nt = 1;
    kc::set_frame_services(&frame_->Services());
    kc::acq_hooks().frame_placement = placement_.get();
    const int started = kc::acq_system_start();
    kc::acq_hooks().frame_placement = nullptr;
    if (started != kc::kAcqStartOk) {
        show_splash(0);
        return false;
    }
    started_ = true;
    korvex::shell::guard_the_end_without_display();
    close_splash_after_minimum(splash_shown);
    if (!frame_->isVisible()) frame_->show();
    take_frame_commands(*frame_, commands_, true);

    apply_start_options(options, ctrl, *frame_);
    commands_.UpdateAll();
    commands_.StartIdleUpdates(frame_.get());
    open_start_file(options, platform::program_dir(), [this](uint32_t command) { SendCommand(command); });
    instance_server_->Release();
    frame_->ReleaseClose();
    QMetaObject::invokeMethod(this, [this] { TellStoreNotWritten(); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, [this] { TellRecordingsLeftUnfinished(); }, Qt::QueuedConnection);
    return true;
}

void CKorvexApp::TellRecordingsLeftUnfinished() {
    if (!started_ || ending_ || !frame_) return;
    const std::string recording = korvex::shell::recording_runs() ? std::string(kc::g_signal_file_path) : std::string();
    std::string names;
    for (const std::string& file : recordings_left_unfinished(platform::Registry::instance(), recording))
        names += (names.empty() ? "" : "\n") + file;
    if (!names.empty()) korvex::shell::message(kMsgRecordingsAwaitRepair, names);
}

void CKorvexApp::TellStoreNotWritten() {
    if (!store_not_written_ || !started_ || ending_ || !frame_ || !frame_->isVisible()) return;
    const auto [path, reason] = *std::exchange(store_not_written_, std::nullopt);
    display_message(kMsgSettingsStoreNotWritten, reinterpret_cast<intptr_t>(path.c_str()),
                    reinterpret_cast<intptr_t>(reason.c_str()));
}

void CKorvexApp::SendCommand(uint32_t command) {
    if (send_command)
        send_command(command);
    else
        commands_.Execute(command);
}

int CKorvexApp::ExitInstance() {
    korvex::shell::program_ends_normally();
    instance_server_.reset();
    if (frame_ && frame_->StatusBar()) {  // created whole
        frame_->SaveToolbarLayout();
        destroy_main_frame(*frame_, platform::Registry::instance());
    }
    kc::set_frame_services(nullptr);
    frame_.reset();
    if (&ku::help_service() == help_.get()) ku::set_help_service(nullptr);
    platform::set_win_help_hook(nullptr);
    help_.reset();
    // The frame's handlers went with it.
    commands_.Frame() = ku::CommandTable{};
    placement_.reset();
    if (started_) kc::acq_system_stop();
    started_ = false;
    for (auto* list : {&recent_signal_, &recent_project_}) {
        if (*list) (*list)->WriteList(platform::Registry::instance());
        list->reset();
    }
    platform::set_message_box_hook(nullptr);
    return 0;
}

namespace {
constexpr uint32_t kFirstRecentSignal = 57616, kFirstRecentProject = 57624;
constexpr int kRecentEntries = 4;
// Each list owns a block of eight command ids; its entries use the first.
constexpr uint32_t kRecentIds = 8;
}  // namespace

void CKorvexApp::LoadRecentFileLists() {
    auto& registry = platform::Registry::instance();
    recent_signal_ = std::make_unique<CRecentFileListEx>(0, "Recent Signalfile List", "File%d", kRecentEntries, 30);
    recent_project_ = std::make_unique<CRecentFileListEx>(0, "Recent Project List", "File%d", kRecentEntries, 30);
    recent_signal_->ReadList(registry);
    recent_project_->ReadList(registry);
    const auto open = [this](uint32_t id) { OnOpenRecentFile(id); };
    commands_.App().OnRange(kFirstRecentSignal, kFirstRecentSignal + kRecentIds - 1, open);
    commands_.App().OnRange(kFirstRecentProject, kFirstRecentProject + kRecentIds - 1, open);
    for (uint32_t first : {kFirstRecentSignal, kFirstRecentProject}) {
        commands_.App().OnUpdate(first, [this, first](ku::CommandUI& ui) {
            CRecentFileListEx* list = first == kFirstRecentSignal ? recent_signal_.get() : recent_project_.get();
            ui.Enable(list && !(*list)[0].empty());
        });
    }
}

void CKorvexApp::UpdateRecentFileMenus(ku::menus::MenuHandle popup) {
    std::error_code error;
    const std::string current_dir = std::filesystem::current_path(error).string();
    for (const auto& [list, first] : {std::pair{recent_signal_.get(), kFirstRecentSignal},
                                      std::pair{recent_project_.get(), kFirstRecentProject}}) {
        if (!list) continue;
        const int count = ku::menus::GetMenuItemCount(popup);
        for (int pos = 0; pos < count; ++pos) {
            if (ku::menus::GetMenuItemID(popup, pos) != first) continue;
            RecentMenuItem item;
            item.menu = popup;
            item.index = pos;
            item.id = first;
            list->UpdateMenu(item, current_dir);
            break;
        }
    }
}

void CKorvexApp::AddToRecentFileList(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return;
    kc::SignalFileDirectory directory{};
    if (recent_signal_ && kc::is_signal_file(path, &directory)) recent_signal_->Add(path);
    if (recent_project_ && kc::is_project_file(path)) recent_project_->Add(path);
}

bool CKorvexApp::OpenDocumentFile(const std::string& path, bool from_signal_list) {
    kc::SignalFileDirectory directory{};
    const bool project = kc::is_project_file(path);
    // A listed recording that is gone, cut short or overwritten since is
    // the frame's to explain, as any file it is asked to open.
    if (kc::is_signal_file(path, &directory) || (from_signal_list && !project)) {
        if (!frame_) return false;
        // Signal windows closed just before are deleted first: until then
        // they still hold their places, and the file would go into them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return frame_->OpenSignalFile(path, 0, 0) != 0;
    }
    if (!project) {
        // A listed project that is gone or was overwritten since would
        // otherwise just vanish from the list; the open project stays.
        std::error_code error;
        korvex::shell::message(std::filesystem::exists(path, error) ? kMsgProjectDamaged : kMsgProjectCannotOpen, path);
        return false;
    }
    request_project_open(path);
    commands_.Execute(ku::cmd::kOpenProject);
    // Opened means this project opened: a refused open leaves the open
    // project open, and the entry stays in the list.
    return kc::g_project_open.load() != 0;
}

void CKorvexApp::OnOpenRecentFile(uint32_t id) {
    const bool signal = id < kFirstRecentProject;
    CRecentFileListEx* list = signal ? recent_signal_.get() : recent_project_.get();
    if (!list) return;
    const int index = static_cast<int>(id - (signal ? kFirstRecentSignal : kFirstRecentProject));
    const std::string path = (*list)[index];
    if (path.empty()) return;
    if (!OpenDocumentFile(path, signal)) list->Remove(index);
    list->WriteList(platform::Registry::instance());
}
