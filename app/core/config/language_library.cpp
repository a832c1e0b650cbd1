#include "core/config/language_library.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/dynlib.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace korvex::core {

namespace {

std::atomic<DisplayMessageFn> g_display_message{nullptr};
std::atomic<FatalExitFn> g_fatal_exit{nullptr};
std::atomic<void*> g_bound_handle{nullptr};

std::mutex g_libraries_mutex;
std::vector<void*> g_libraries;  // never closed, see bind_language_library

using HostMessageBox = int (*)(const char* text, const char* caption, int buttons, int icon);

// Hands the library our message box, so it reaches the GUI's hook (or the
// scripted answer of a test) instead of its own copy of the platform layer.
int host_message_box(const char* text, const char* caption, int buttons, int icon) {
    return platform::message_box(text ? text : "", caption ? caption : "", buttons, icon);
}

std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

const char* language_library_name(int language) {
    switch (language) {
        case 0: return "talmuna_de.so";
        case 1: return "talmuna_en.so";
        case 3: return "talmuna_fr.so";
        default: return nullptr;
    }
}

LanguageBindResult bind_language_library(int language, const std::string& folder) {
    const char* name = language_library_name(language);
    if (!name) return kLanguageNoLibrary;
    std::string dir = folder.empty() ? platform::program_dir() : folder;
    if (!dir.empty() && dir.back() != '/') dir += '/';

    void* handle = platform::dynlib_open((dir + name).c_str(), nullptr);
    if (!handle) return kLanguageNotLoaded;
    auto fn = reinterpret_cast<DisplayMessageFn>(platform::dynlib_symbol(handle, "display_message", nullptr));
    if (!fn) fatal_exit((std::string("Error in ") + name).c_str());

    if (auto set_box = reinterpret_cast<void (*)(HostMessageBox)>(
            platform::dynlib_symbol(handle, "set_message_box_function", nullptr)))
        set_box(&host_message_box);
    {
        // Another thread may be inside the previous library's display_message
        // right now, so no library is ever unloaded.
        std::lock_guard lk(g_libraries_mutex);
        g_libraries.push_back(handle);
    }
    g_bound_handle.store(handle);
    g_display_message.store(fn);
    return kLanguageBound;
}

DisplayMessageFn bound_display_message() { return g_display_message.load(); }

void* bound_language_handle() { return g_display_message.load() ? g_bound_handle.load() : nullptr; }

void unbind_language_library() {
    g_display_message.store(nullptr);
    g_bound_handle.store(nullptr);
}

int message_buttons(unsigned code) {
    switch ((code >> 24) & 0x0F) {
        case 1: return platform::kMbOkCancel;
        case 2: return platform::kMbYesNo;
        case 4: return platform::kMbYesNoCancel;
        default: return platform::kMbOk;
    }
}

int message_icon(unsigned code) {
    if (code & 0x20000000u) return platform::kIconStop;
    if ((code >> 24) == 0x40) return platform::kIconWarning;
    if (message_buttons(code) != platform::kMbOk) return platform::kIconQuestion;
    return platform::kIconInfo;
}

int builtin_display_message(unsigned code, intptr_t a, intptr_t b) {
    // The values may be numbers or text pointers; without the library's
    // table we cannot tell, so both are shown as numbers.
    char text[128];
    std::snprintf(text, sizeof text, "Meldung 0x%08X\n(0x%llX, 0x%llX)", code,
                  static_cast<unsigned long long>(static_cast<uintptr_t>(a)),
                  static_cast<unsigned long long>(static_cast<uintptr_t>(b)));
    return platform::message_box(text, (code & 0x20000000u) ? "Fehler" : "Meldung", message_buttons(code),
                                 message_icon(code));
}

std::string error_caption() {
    using StringFn = const char* (*)(unsigned id);
    if (void* library = bound_language_handle())
        if (auto fn = reinterpret_cast<StringFn>(platform::dynlib_symbol(library, "talmuna_string", nullptr)))
            if (const char* text = fn(kErrorCaptionString); text && *text) return text;
    return "Fehler";
}

void set_fatal_exit(FatalExitFn fn) { g_fatal_exit.store(fn); }

void fatal_exit(const char* message) {
    if (FatalExitFn fn = g_fatal_exit.load()) fn(message ? message : "");
    // A replacement that returns must not let the caller run on.
    default_fatal_exit(message ? message : "");
}

void default_fatal_exit(const char* message) {
    std::string text = std::string(message ? message : "") + "\n\nDas Programm wird beendet!";
    // Appended, never truncated; without a writable file only the box shows.
    if (std::FILE* f = std::fopen(platform::error_file_path().c_str(), "ab")) {
        std::string line = with_crlf(text);
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
    platform::message_box(text, error_caption(), platform::kMbOk, platform::kIconStop);
    // Other threads keep running; static destructors must not run under them.
    std::fflush(nullptr);
    std::_Exit(1);
}

NumberMarks number_marks(int language) {
    switch (language) {
        case 1: return {'.', ","};
        case 3: return {',', "\u00A0"};
        default: return {',', "."};
    }
}

std::string with_decimal_mark(std::string text, char decimal) {
    for (char& c : text)
        if (c == '.') c = decimal;
    return text;
}

std::string value_text_for_person(uint16_t value_format, std::string text, int language) {
    // The drivers' decimal format numbers.
    constexpr int kUnsigned = 3, kSigned = 4, kReal = 7;
    const int format = value_format & 0xFF;
    if (format != kUnsigned && format != kSigned && format != kReal) return text;
    return with_decimal_mark(std::move(text), number_marks(language).decimal);
}

}  // namespace korvex::core

int display_message(unsigned code, intptr_t a, intptr_t b) {
    if (korvex::core::DisplayMessageFn fn = korvex::core::bound_display_message()) return fn(code, a, b);
    return korvex::core::builtin_display_message(code, a, b);
}
