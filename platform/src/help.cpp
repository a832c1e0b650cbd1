#include "platform/help.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/paths.h"
#include "process_entry.h"

namespace platform {

namespace {
std::mutex g_win_help_mutex;
WinHelpHook g_win_help_hook;

bool local_win_help(const std::string& file, uint32_t context, int command) {
    WinHelpHook hook;
    {
        std::lock_guard lk(g_win_help_mutex);
        hook = g_win_help_hook;
    }
    if (hook) return hook(file, context, command);
    std::fprintf(stderr, "help: no help for context 0x%X (command %d)\n", context, command);
    return false;
}
}  // namespace

}  // namespace platform

// Every module links its own copy of this layer; the program exports this
// entry and the other copies forward to it, as they do for message boxes.
extern "C" __attribute__((visibility("default"))) int korvex_process_win_help(const char* file, uint32_t context,
                                                                               int command) {
    return platform::local_win_help(file ? file : "", context, command) ? 1 : 0;
}

namespace platform {

namespace {
using ProcessWinHelp = int (*)(const char*, uint32_t, int);

ProcessWinHelp process_win_help() {
    static const auto found = reinterpret_cast<ProcessWinHelp>(
        detail::program_entry("korvex_process_win_help", reinterpret_cast<const void*>(&korvex_process_win_help)));
    return found;
}
}  // namespace

void set_win_help_hook(WinHelpHook hook) {
    std::lock_guard lk(g_win_help_mutex);
    g_win_help_hook = std::move(hook);
}

bool win_help(const std::string& file, uint32_t context, int command) {
    bool own_hook;
    {
        std::lock_guard lk(g_win_help_mutex);
        own_hook = bool(g_win_help_hook);
    }
    if (!own_hook)
        if (ProcessWinHelp forward = process_win_help()) return forward(file.c_str(), context, command) != 0;
    return local_win_help(file, context, command);
}

std::string help_dir() {
    const char* v = std::getenv("KORVEX_HELP_DIR");
    if (v && *v) return std::string(v) + (std::string(v).back() == '/' ? "" : "/");
    return program_dir();
}

}  // namespace platform
