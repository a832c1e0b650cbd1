#include "shell/command_line.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/signal_files/signal_slots.h"

namespace fs = std::filesystem;
namespace kc = korvex::core;

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// As the C runtime's integer conversion reads a text: blanks, a sign,
// digits; whether it read a digit at all.
bool read_number(const std::string& text, long* value) {
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos) i = text.size();
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) {
        *value = 0;
        return false;
    }
    long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        v = std::min(v * 10 + (text[i] - '0'), 1L << 31);
    *value = negative ? -v : v;
    return true;
}

// The address of "-cip:": up to 15 characters, cut at the first one that is
// neither a digit nor '.'.
std::string address_prefix(const std::string& text) {
    std::string out;
    for (char c : text.substr(0, 15)) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') break;
        out += c;
    }
    return out;
}

bool is_project(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) && kc::is_project_file(path);
}
bool is_signal(const std::string& path) {
    std::error_code error;
    kc::SignalFileDirectory directory{};
    return fs::is_regular_file(path, error) && kc::is_signal_file(path, &directory);
}

}  // namespace

CommandLineOptions scan_command_line(const std::vector<std::string>& args) {
    CommandLineOptions o;
    std::vector<bool> used(args.size(), false);
    // The value of the option ending argument i: the argument's rest, or
    // the next argument when the rest is empty and the next one has a value.
    auto number_after = [&](size_t i, size_t option_length) {
        long value = 0;
        const std::string rest = args[i].substr(option_length);
        if (rest.find_first_not_of(" \t") != std::string::npos || i + 1 >= args.size()) {
            read_number(rest, &value);
        } else if (read_number(args[i + 1], &value)) {
            used[i + 1] = true;
        }
        return value;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        if (used[i]) continue;
        const std::string& arg = args[i];
        const std::string low = lower(arg);
        bool option = true;
        if (starts_with(arg, "-stop") || starts_with(arg, "-STOP")) {
            o.stop = true;
        } else if (starts_with(low, "-sa")) {
            o.auto_save = true;
        } else if (starts_with(low, "-oa")) {
            o.show_window_index = int(number_after(i, 3));
        } else if (starts_with(low, "-no_message")) {
            o.no_message = true;
        } else if (starts_with(low, "-run")) {
            o.run = true;
        } else if (starts_with(low, "-d:")) {
            o.keep_days_given = true;
            o.keep_days = uint16_t(number_after(i, 3));
        } else if (starts_with(low, "-cip:")) {
            std::string rest = arg.substr(5);
            if (rest.empty() && i + 1 < args.size() && !address_prefix(args[i + 1]).empty()) {
                rest = args[i + 1];
                used[i + 1] = true;
            }
            o.check_ip = address_prefix(rest);
        } else if (starts_with(low, "-watchdog")) {
            o.watchdog = true;
        } else if (starts_with(low, "-timeout:")) {
            o.timeout_given = true;
            o.timeout_minutes = int(number_after(i, 9));
        } else {
            option = arg.empty() || arg[0] == '-';  // unknown options are ignored
        }
        if (!option && o.file.empty()) o.file = arg;
    }
    for (const std::string& arg : args) o.whole += (o.whole.empty() ? "" : " ") + arg;
    return o;
}

WatchdogPlan plan_watchdog(const CommandLineOptions& o, bool ctrl_held,
                           const std::function<int(const char*, uint32_t)>& ping) {
    WatchdogPlan plan;
    if (!o.watchdog || ctrl_held) return plan;
    if (ping(o.check_ip.c_str(), 1000)) return plan;
    if (!o.timeout_given || o.timeout_minutes <= 1)
        plan.arm_now = true;
    else
        plan.timer_ms = (o.timeout_minutes - 1) * 60000;
    return plan;
}

StartFile resolve_start_file(const CommandLineOptions& o, const std::string& program_folder) {
    StartFile out;
    if (o.file.empty()) return out;
    std::error_code error;
    const auto in_start_folder = [&o](const std::string& n) {
        return o.start_folder.empty() ? n : (fs::path(o.start_folder) / n).string();
    };
    // A name with blanks given without quotes arrives as several arguments.
    const std::string whole = in_start_folder(o.whole);
    std::string name = fs::is_regular_file(whole, error) ? whole : in_start_folder(o.file);
    if (!fs::exists(name, error)) {
        if (is_project(name + ".prj") || is_project(name + ".PRJ"))
            name += is_project(name + ".prj") ? ".prj" : ".PRJ";
        else if (is_signal(name + ".sps") || is_signal(name + ".SPS"))
            name += is_signal(name + ".sps") ? ".sps" : ".SPS";
        else
            name = program_folder + o.file;
    }
    if (is_project(name)) {
        out = {StartFileKind::project, name};
    } else if (is_project(name + ".prj")) {
        out = {StartFileKind::project, name + ".prj"};
    } else if (is_signal(name)) {
        out = {StartFileKind::signal, name};
    } else if (is_signal(name + ".sps")) {
        out = {StartFileKind::signal, name + ".sps"};
    } else if (fs::is_regular_file(name, error)) {
        out = {StartFileKind::other, name};
    }
    return out;
}
