#include "analysis/file_info/file_info_texts.h"

#include <cstdio>
#include <vector>

#include "analysis/calendar/calendar.h"
#include "analysis/import/import_text.h"
#include "core/config/project_config.h"
#include "core/shared_helpers.h"
#include "core/signal_files/file_services.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"

namespace korvex::analysis {

namespace {

// A name stored on Windows ("C:\..." or "\\server\...") also parts at "\".
bool is_windows_path(const std::string& name) {
    return (name.size() >= 3 && name[1] == ':' && name[2] == '\\') || name.rfind("\\\\", 0) == 0;
}

}  // namespace

std::string shortened_file_name(const std::string& name) {
    constexpr size_t kWhole = 60, kTail = 55, kHead = 3;
    const size_t characters = core::utf8_length(name);
    if (characters <= kWhole) return name;
    const char* separators = is_windows_path(name) ? "/\\" : "/";
    size_t tail = core::utf8_prefix(name, characters - kTail).size();
    const size_t separator = name.find_first_of(separators, tail);
    if (separator != std::string::npos) tail = separator;
    return core::utf8_prefix(name, kHead) + "..." + name.substr(tail);
}

std::string file_size_text(int64_t size) {
    if (size < 0) return {};
    char text[40];
    if (size < 10000)
        std::snprintf(text, sizeof text, "%d Bytes", int(size));
    else if (size < 10000000)
        std::snprintf(text, sizeof text, "%d KB", int(size / 1024));
    else
        std::snprintf(text, sizeof text, "%lld MB", static_cast<long long>(size / 1024 / 1024));
    return text;
}

std::string duration_text(int64_t d) {
    if (d < 0) d = 0;
    char text[48];
    std::snprintf(text, sizeof text, "%.2lld:%.2d:%.2d,%.3d", static_cast<long long>(d / 36000000),
                  int(d / 600000 % 60), int(d / 10000 % 60), int(d / 10 % 1000));
    return text;
}

std::string date_text(const SystemTime& t) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2d.%.2d.%.4d  %.2d:%.2d:%.2d", t.day, t.month, t.year, t.hour, t.minute,
                  t.second);
    return text;
}

std::optional<SystemTime> add_duration_to_date(const SystemTime& start, int64_t ms) {
    SystemTime whole = start;
    whole.milliseconds = 0;
    const int64_t from = system_time_to_filetime(whole);
    if (from < 0) return std::nullopt;
    const int64_t to = from + ms / 1000 * 10000000;
    if (to < 0) return std::nullopt;
    return filetime_to_system_time(to);
}

int count_slot_events(int slot) {
    int count = 0;
    int64_t time = core::kBeforeFirstEvent;
    for (;;) {
        const int step = core::signal_slot_next_event(slot, time);
        if (step == 0) break;
        ++count;
        core::signal_slot_event_time(slot, &time);
        if (step != 1) break;
    }
    return count;
}

SignalFileInfoTexts compute_signal_file_info(int slot) {
    SignalFileInfoTexts t;
    const std::string file = core::signal_slot_file_name(slot);
    t.name = shortened_file_name(file);
    t.size = file_size_text(core::get_file_size64(file));

    int64_t start = 0, end = 0;
    core::SignalFileDate date{};
    if (core::signal_slot_time_range(slot, &start, &end, &date)) {
        // Stored as millisecond, second, minute, hour, day, month, year.
        const SystemTime first{date[6], date[5], date[4], date[3], date[2], date[1], date[0]};
        // A stored date that is no date shows no start rather than a wrong one.
        if (const auto shown = add_duration_to_date(first, start / 10)) t.start = date_text(*shown);
        t.duration = duration_text(end - start);
    }

    char number[16];
    std::snprintf(number, sizeof number, "%d", count_slot_events(slot) + core::signal_slot_block_firings(slot));
    t.event_count = number;
    const int signals = core::g_project_config && core::g_project_config->valid()
                            ? core::g_project_config->live()->signal_count
                            : 0;
    std::snprintf(number, sizeof number, "%d", signals);
    t.signal_count = number;
    return t;
}

std::string read_file_comment(const std::string& file) {
    std::string comment;
    if (!core::signal_file_read_comment(file, comment)) return {};
    return import_text_as_utf8(comment);
}

int write_file_comment(const std::string& file, const std::string& comment) {
    return core::signal_file_write_comment(file, core::utf8_prefix(comment, kMaxFileCommentChars));
}

}  // namespace korvex::analysis
