#pragma once
// The program's command line: the options, each counting only where it
// begins an argument, and the file to open at the end of the start-up.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct CommandLineOptions {
    bool stop = false;            // "-stop" or "-STOP"
    bool auto_save = false;       // "-sa"
    int show_window_index = -1;   // "-oa" value
    bool no_message = false;      // "-no_message"
    bool run = false;             // "-run"
    bool keep_days_given = false; // "-d:"
    uint16_t keep_days = 0xFFFF;
    std::string check_ip;         // "-cip:" address, at most 15 characters
    bool watchdog = false;        // "-watchdog"
    bool timeout_given = false;   // "-timeout:"
    int timeout_minutes = 0;
    std::string file;             // the first argument that is neither an option nor its value
    std::string whole;            // the arguments joined by spaces
    // The folder the program was started from, against which a relative
    // file name is read (the start-up changes the current folder before it
    // opens the file); empty: the current folder.
    std::string start_folder;
};

// Scans the arguments (without the program's own name). "-stop" counts in
// exactly that case or all upper case, every other option in any case. A
// number is read right after its option, or from the next argument when
// the option's argument ends there ("-oa 2"); none reads as 0.
CommandLineOptions scan_command_line(const std::vector<std::string>& args);

// What the watchdog option asks for after the host check.
struct WatchdogPlan {
    bool arm_now = false;
    int timer_ms = 0;  // > 0: arm when the frame's watchdog timer fires after this
};
// Without "-watchdog", or with the Ctrl key held at start, nothing; else
// when the "-cip:" host does not answer within 1000 ms (`ping`), armed at
// once for a time-out of 1 minute or less (or none), otherwise after
// (minutes - 1) minutes.
WatchdogPlan plan_watchdog(const CommandLineOptions& options, bool ctrl_held,
                           const std::function<int(const char* address, uint32_t timeout_ms)>& ping);

// `other`: an existing file that is neither a project nor a signal file by
// its contents (a torn recording, a damaged or foreign file), opened as the
// open command opens any file, with its messages.
enum class StartFileKind { none, project, signal, other };
struct StartFile {
    StartFileKind kind = StartFileKind::none;
    std::string path;
};
// The file argument as the start-up opens it: an existing file as given,
// else the name with ".prj" when that is a project file, with ".sps" when
// that is a signal file, else the name in the program folder; then a
// project file, a signal file, another existing file, or none. A relative
// name is read in the start folder first.
StartFile resolve_start_file(const CommandLineOptions& options, const std::string& program_folder);
