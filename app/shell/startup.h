#pragma once
// The steps of the program's start-up and exit that the application object
// runs around the main frame: the frame's placement for the stored
// settings, the settings read at start, the command line's options, the
// file opened at the end, and what the frame stores when it goes.
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/config/program_settings.h"
#include "shell/command_line.h"

class CMainFrame;

namespace platform {
class Registry;
}

// "-cip:": the host the watchdog checks; empty without it.
extern std::string g_check_ip;
// The frame's watchdog timer, id 12344321.
inline constexpr const char* kWatchdogTimerName = "watchdogTimer";

// The main frame as the stored settings place and show it.
class CFramePlacement final : public korvex::core::MainFramePlacement {
public:
    explicit CFramePlacement(CMainFrame& frame) : frame_(frame) {}
    void ShowMaximized() override;
    void ApplyPlacement(const korvex::core::WindowPlacement& placement) override;
    void Update() override;
    bool GetPlacement(korvex::core::WindowPlacement* placement) override;

private:
    CMainFrame& frame_;
};

// "LastProject" into g_last_project and cleared in the store, so that
// only an orderly close names a project for the next start; "Language"
// into g_language. Without the settings key: language 0, no last project.
void read_start_settings(platform::Registry& registry);

// The options in their order: auto-save, window, the start time, message
// suppression, one watchdog pulse, keep days, the checked host and the
// watchdog (armed now or by the frame's timer).
struct StartOptionSeams {
    std::function<int(const char* address, uint32_t timeout_ms)> ping;  // empty: ping_host
};
void apply_start_options(const CommandLineOptions& options, bool ctrl_held, CMainFrame& frame,
                         const StartOptionSeams& seams = {});

// The file of the command line, else the last project, opened through the
// frame's commands (`send`); with "-run" a named file's recording starts.
void open_start_file(const CommandLineOptions& options, const std::string& program_folder,
                     const std::function<void(uint32_t command)>& send);

// A running recording's folder, kept in the settings store until the
// recording ends in order, one entry per recording instance: after a crash
// the next start looks there.
void note_recording_folder(platform::Registry& registry, const std::string& signal_file);
void forget_recording_folder(platform::Registry& registry);
// The recordings a crash left unfinished, each awaiting the repair its
// opening makes: in the folder of every recording that did not end in
// order, beside the project opened and in the signal-file folder. A file
// another instance still records is none of them; `recording` is the file
// this program records now. A noted folder that holds none, of an instance
// that no longer runs, is forgotten.
std::vector<std::string> recordings_left_unfinished(platform::Registry& registry, const std::string& recording);

// The frame's going: its placement and the driver folder stored, the
// folders reduced to folders, every window closed, the acquisition stopped.
void destroy_main_frame(CMainFrame& frame, platform::Registry& registry);
