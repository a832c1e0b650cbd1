#include "shell/startup.h"

#include <unistd.h>

#include <QMdiArea>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/acquisition/acquisition.h"
#include "core/recording/file_rotation.h"
#include "core/acquisition/host_check.h"
#include "core/config/program_state.h"
#include "core/config/project_file.h"
#include "core/shared_helpers.h"
#include "core/signal_files/signal_file_recovery.h"
#include "core/acquisition/watchdog.h"
#include "platform/registry.h"
#include "shell/instance_channel.h"
#include "shell/main_frame.h"
#include "shell/project_commands.h"
#include "shell/recording_commands.h"
#include "shell/shell_state.h"
#include "ui/commands/command_ids.h"

namespace kc = korvex::core;
namespace ku = korvex::ui;

std::string g_check_ip;

namespace {

constexpr uint32_t kSwShowMinimized = 2, kSwShowMaximized = 3, kSwShowNormal = 1;

// Cuts a path held in a settings field to its folder, keeping the separator.
void reduce_to_folder(char* field, size_t size) {
    const std::string path = field;
    const size_t cut = path.find_last_of('/');
    if (cut != std::string::npos) kc::copy_text_field(field, size, path.substr(0, cut + 1));
}

}  // namespace

void CFramePlacement::ShowMaximized() { frame_.showMaximized(); }

void CFramePlacement::ApplyPlacement(const kc::WindowPlacement& p) {
    if (p.right > p.left && p.bottom > p.top) frame_.setGeometry(p.left, p.top, p.right - p.left, p.bottom - p.top);
    if (p.show_command == kSwShowMaximized)
        frame_.showMaximized();
    else if (p.show_command == kSwShowMinimized)
        frame_.showMinimized();
    else
        frame_.showNormal();
}

void CFramePlacement::Update() { frame_.update(); }

bool CFramePlacement::GetPlacement(kc::WindowPlacement* p) {
    const QRect normal = frame_.normalGeometry().isValid() ? frame_.normalGeometry() : frame_.geometry();
    *p = kc::WindowPlacement{};
    p->length = sizeof(kc::WindowPlacement);
    p->show_command = frame_.isMaximized() ? kSwShowMaximized : frame_.isMinimized() ? kSwShowMinimized : kSwShowNormal;
    p->min_x = p->min_y = p->max_x = p->max_y = -1;
    p->left = normal.left();
    p->top = normal.top();
    p->right = normal.left() + normal.width();
    p->bottom = normal.top() + normal.height();
    return true;
}

void read_start_settings(platform::Registry& registry) {
    kc::g_last_project.clear();
    kc::g_language = 0;
    if (!registry.key_exists(kc::kSettingsKey)) return;
    kc::g_last_project = kc::registry_read_string(registry, kc::kSettingsKey, "LastProject", 260).value_or("");
    registry.set_string(kc::kSettingsKey, "LastProject", "");
    kc::g_language = kc::load_language_setting(registry);
}

void apply_start_options(const CommandLineOptions& o, bool ctrl_held, CMainFrame& frame,
                         const StartOptionSeams& seams) {
    kc::g_auto_save = o.auto_save ? 1 : 0;
    g_show_window_index = o.show_window_index;
    kc::g_program_start_time = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
    kc::g_no_message = o.no_message ? 1 : 0;
    kc::watchdog_trigger();
    if (o.keep_days_given) {
        kc::g_cmdline_keep_days = o.keep_days;
        kc::g_keep_days = int16_t(o.keep_days);
        kc::g_recording_mode = kc::kRecordingModeKeepDays;
    }
    g_check_ip = o.check_ip;
    // The watchdog decides the drivers' message suppression either way.
    kc::g_watchdog_mode = o.watchdog;
    kc::g_no_message = o.watchdog ? 1 : 0;
    const WatchdogPlan plan = plan_watchdog(o, ctrl_held, seams.ping ? seams.ping : kc::ping_host);
    if (plan.arm_now) kc::watchdog_enable();
    if (plan.timer_ms > 0) {
        auto* timer = new QTimer(&frame);
        timer->setObjectName(kWatchdogTimerName);
        QObject::connect(timer, &QTimer::timeout, &frame, [&frame] { frame.OnTimer(kWatchdogTimerId); });
        timer->start(plan.timer_ms);
    }
}

void open_start_file(const CommandLineOptions& o, const std::string& program_folder,
                     const std::function<void(uint32_t)>& send) {
    const StartFile file = resolve_start_file(o, program_folder);
    if (file.kind == StartFileKind::project) {
        request_project_open(file.path);
        send(ku::cmd::kOpenProject);
        if (o.run) send(ku::cmd::kStartRecording);
    } else if (file.kind == StartFileKind::signal) {
        g_signal_file_to_open = file.path;
        g_open_request = 1;
        send(ku::cmd::kOpenSignalFile);
        if (o.run) send(ku::cmd::kStartRecording);
    } else if (file.kind == StartFileKind::other) {
        // As the open commands take it: repaired, converted or refused with
        // their messages. Nothing is recorded on a file that did not open.
        if (has_project_extension(file.path)) {
            request_project_open(file.path);
            send(ku::cmd::kOpenProject);
        } else {
            g_signal_file_to_open = file.path;
            g_open_request = 1;
            send(ku::cmd::kOpenSignalFile);
        }
    } else if (!kc::g_last_project.empty()) {
        request_project_open(kc::g_last_project);
        send(ku::cmd::kOpenProject);
    }
}

namespace {

// Each recording instance notes its folder under a value of its own, named
// with its process id: a second instance neither overwrites the first's
// note nor removes it at its own stop.
constexpr char kRecordingFolderValue[] = "RecordingFolder";

std::string own_recording_folder_value() {
    return std::string(kRecordingFolderValue) + " " + std::to_string(::getpid());
}

// The instance that noted a value still runs. The value of an older
// program, without a process id, has none that runs.
bool noting_instance_runs(const std::string& value) {
    const size_t prefix = std::size(kRecordingFolderValue) - 1;
    if (value.size() <= prefix + 1) return false;
    const std::string pid = value.substr(prefix + 1);
    if (pid.find_first_not_of("0123456789") != std::string::npos) return false;
    std::error_code ec;
    return std::filesystem::exists("/proc/" + pid, ec);
}

bool is_recording_folder_value(const std::string& value) {
    const std::string prefix = std::string(kRecordingFolderValue) + " ";
    return value == kRecordingFolderValue || value.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void note_recording_folder(platform::Registry& registry, const std::string& signal_file) {
    registry.set_string(kc::kSettingsKey, own_recording_folder_value(), kc::path_directory_part(signal_file));
}

void forget_recording_folder(platform::Registry& registry) {
    registry.delete_value(kc::kSettingsKey, own_recording_folder_value());
}

std::vector<std::string> recordings_left_unfinished(platform::Registry& registry, const std::string& recording) {
    // Folders with the value that noted each (none for the project's and the
    // signal-file folder).
    std::vector<std::pair<std::string, std::string>> folders;
    for (const std::string& value : registry.value_names(kc::kSettingsKey))
        if (is_recording_folder_value(value))
            folders.push_back({registry.get_string(kc::kSettingsKey, value).value_or(""), value});
    folders.push_back({kc::g_project_open ? kc::path_directory_part(kc::g_project_file) : std::string(), {}});
    folders.push_back({kc::path_directory_part(kc::g_signal_file_path), {}});
    std::vector<std::string> out;
    std::error_code ec;
    for (size_t i = 0; i < folders.size(); ++i) {
        const auto& [folder, value] = folders[i];
        // A recording another instance still writes holds its file's lock
        // and awaits no repair.
        const std::vector<std::string> torn = kc::recordings_awaiting_repair(folder, recording);
        // A folder stays noted while its instance records or a torn file waits there.
        if (!value.empty() && torn.empty() && !noting_instance_runs(value))
            registry.delete_value(kc::kSettingsKey, value);
        bool seen = false;
        for (size_t k = 0; k < i && !seen; ++k)
            seen = !folders[k].first.empty() && std::filesystem::equivalent(folders[k].first, folder, ec);
        if (!seen) out.insert(out.end(), torn.begin(), torn.end());
    }
    return out;
}

void destroy_main_frame(CMainFrame& frame, platform::Registry& registry) {
    CFramePlacement placement(frame);
    kc::WindowPlacement p{};
    placement.GetPlacement(&p);
    reduce_to_folder(kc::g_project_path, sizeof kc::g_project_path);
    reduce_to_folder(kc::g_signal_file_path, sizeof kc::g_signal_file_path);
    uint8_t stored[44];
    kc::encode_window_placement(p, stored);
    if (!registry.set_binary(kc::kSettingsKey, "WindowPos", stored, sizeof stored) ||
        !registry.set_string(kc::kSettingsKey, "DriverPath", kc::g_driver_path))
        std::fprintf(stderr, "the frame's placement could not be stored\n");
    frame.CloseAllWindows();
    kc::acq_system_stop();
}
