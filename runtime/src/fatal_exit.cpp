// The fatal-error exit every module ends the process through.
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "exports.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "xmem_internal.h"

namespace {

std::string format_message(const char* format, va_list args) {
    if (!format) return std::string();
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    std::string text;
    if (n > 0) {
        std::vector<char> buf(size_t(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, again);
        text.assign(buf.data(), size_t(n));
    }
    va_end(again);
    return text;
}

// The file was written in text mode: every line end is CR LF.
void append_to_error_file(const std::string& text) {
    std::FILE* f = std::fopen(platform::error_file_path().c_str(), "ab");
    if (!f) return;
    std::string crlf;
    crlf.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    std::fwrite(crlf.data(), 1, crlf.size(), f);
    std::fclose(f);
}

}  // namespace

namespace quellix {

void out_of_memory(int64_t bytes) { xexit("Out of memory error! (Can't get %" PRId64 " bytes.)\n", bytes); }

}  // namespace quellix

extern "C" void xexit(const char* format, ...) {
    static std::atomic<bool> exiting{false};
    // A fatal error inside the exit itself (the message-box hook) ends at once.
    static thread_local bool in_exit = false;
    if (in_exit) _exit(1);
    in_exit = true;
    va_list args;
    va_start(args, format);
    std::string text = format_message(format, args);
    va_end(args);
    text += "\n\nDas Programm wird beendet!";
    // A second fatal error while the first is being shown waits for that
    // exit instead of showing a box of its own.
    if (exiting.exchange(true)) {
        for (;;) pause();
    }
    append_to_error_file(text);
    try {
        platform::message_box(text, "ERROR", platform::kMbOk, platform::kIconStop);
    } catch (...) {
    }
    std::fflush(nullptr);
    // Other threads keep running; static destructors must not run under them.
    _exit(1);
}
