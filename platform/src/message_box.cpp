#include "platform/message_box.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "process_entry.h"

namespace platform {

namespace {
std::mutex g_hook_mutex;
MessageBoxHook g_hook;
std::atomic<int> g_scripted{0};

// The button that changes nothing: a question no one can see must not be
// taken as consent.
int safe_button(int buttons) {
    switch (buttons) {
        case kMbYesNo: return kIdNo;
        case kMbOkCancel:
        case kMbYesNoCancel: return kIdCancel;
        default: return kIdOk;
    }
}

int headless_answer(const std::string& text, const std::string& caption, int buttons) {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    int answer = g_scripted.load();
    if (answer == 0) {
        const char* env = std::getenv("KORVEX_MSGBOX_ANSWER");
        if (env && *env) answer = std::atoi(env);
    }
    return answer != 0 ? answer : safe_button(buttons);
}

// This copy's own hook or headless answer.
int local_message_box(const std::string& text, const std::string& caption, int buttons, int icon) {
    MessageBoxHook hook;
    {
        std::lock_guard lk(g_hook_mutex);
        hook = g_hook;
    }
    if (hook) return hook(text, caption, buttons, icon);
    return headless_answer(text, caption, buttons);
}
}  // namespace

}  // namespace platform

// Every module (drivers, bottom layer, language libraries, runtime) links a
// copy of this layer of its own and is loaded privately, so it cannot see the
// hook the GUI installs in the program's copy. The program exports this entry
// (see the platform's link options) and the other copies forward to it.
extern "C" __attribute__((visibility("default"))) int korvex_process_message_box(const char* text,
                                                                                  const char* caption,
                                                                                  int buttons, int icon) {
    return platform::local_message_box(text ? text : "", caption ? caption : "", buttons, icon);
}

namespace platform {

namespace {
using ProcessMessageBox = int (*)(const char*, const char*, int, int);

// The program's copy, or null when this is it (or it exports none).
ProcessMessageBox process_copy() {
    static const auto found = reinterpret_cast<ProcessMessageBox>(
        detail::program_entry("korvex_process_message_box", reinterpret_cast<const void*>(&korvex_process_message_box)));
    return found;
}
}  // namespace

void set_message_box_hook(MessageBoxHook hook) {
    std::lock_guard lk(g_hook_mutex);
    g_hook = std::move(hook);
}

void set_scripted_answer(int answer) { g_scripted.store(answer); }

int message_box(const std::string& text, const std::string& caption, int buttons, int icon) {
    bool own_hook;
    {
        std::lock_guard lk(g_hook_mutex);
        own_hook = bool(g_hook);
    }
    if (!own_hook)
        if (ProcessMessageBox forward = process_copy()) return forward(text.c_str(), caption.c_str(), buttons, icon);
    return local_message_box(text, caption, buttons, icon);
}

}  // namespace platform
