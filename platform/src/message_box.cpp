#include "platform/message_box.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {
std::mutex g_hook_mutex;
MessageBoxHook g_hook;
std::atomic<int> g_scripted{0};

int first_button(int buttons) {
    switch (buttons) {
        case kMbYesNo:
        case kMbYesNoCancel: return kIdYes;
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
    return answer != 0 ? answer : first_button(buttons);
}
}  // namespace

void set_message_box_hook(MessageBoxHook hook) {
    std::lock_guard lk(g_hook_mutex);
    g_hook = std::move(hook);
}

void set_scripted_answer(int answer) { g_scripted.store(answer); }

int message_box(const std::string& text, const std::string& caption, int buttons, int icon) {
    MessageBoxHook hook;
    {
        std::lock_guard lk(g_hook_mutex);
        hook = g_hook;
    }
    if (hook) return hook(text, caption, buttons, icon);
    return headless_answer(text, caption, buttons);
}

}  // namespace platform
