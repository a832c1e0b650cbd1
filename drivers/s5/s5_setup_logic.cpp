#include "s5/s5_setup_logic.h"

#include "s5/s5_strings.h"

#include <cstdio>

namespace drv::s5 {

namespace {

constexpr int kMaxDivider = 10;

}  // namespace

S5SetupLogic::S5SetupLogic(const S5SetupValues& current, int language_offset, const std::vector<int>& ports)
    : current_(current), result_(current), language_(language_offset) {
    const S5Settings& s = current.settings;
    name = s.display_name;
    symbol_path = current.symbol_path;
    continuous = s.same_data != 0;
    safety_stop = (s.options & 2) != 0;
    block_end = (s.options & 1) != 0;
    cycle_exact = s.mode == 1;
    const int port = serial_port(s.serial_flags);
    for (int p : ports) {
        if (port == p) port_selection = static_cast<int>(port_items.size());
        port_items.push_back(PortItem{"COM" + std::to_string(p), p});
    }
    on_cycle_exact(cycle_exact);
}

std::string S5SetupLogic::title() const { return text(kTextProperties); }

std::string S5SetupLogic::text(int id) const { return s5_text(language_, id); }

std::string S5SetupLogic::add_label() const { return text(symbol_path.empty() ? kTextAdd : kTextChange); }

std::string S5SetupLogic::error_caption() const { return text(kTextError); }

std::string S5SetupLogic::help_file() const {
    return language_ == kLanguageOffsetGerman ? "vexger.hlp" : "vexeng.hlp";
}

const std::vector<std::pair<std::string, int>>& S5SetupLogic::interval_choices() {
    static const std::vector<std::pair<std::string, int>> choices = {
        {"minimal", 0}, {"100 ms", 100}, {"200 ms", 200},  {"500 ms", 500},    {"1 s", 1000},
        {"2 s", 2000},  {"5 s", 5000},   {"10 s", 10000}, {"30 s", 30000}, {"1 min", 60000}};
    return choices;
}

std::string S5SetupLogic::divider_text(int divider) {
    if (divider <= 1) return "Jeden Zyklus";
    char buf[32];
    snprintf(buf, sizeof buf, "Jeden %d. Zyklus", divider);
    return buf;
}

int S5SetupLogic::divider_of_text(const std::string& text) {
    for (int d = 1; d <= kMaxDivider; ++d)
        if (text == divider_text(d)) return d;
    return 0;
}

void S5SetupLogic::on_cycle_exact(bool checked) {
    cycle_exact = checked;
    options_enabled = checked;
    interval_items.clear();
    interval_selection = -1;
    if (checked) {
        const int divider = current_.settings.cycle_divider;
        for (int d = 1; d <= kMaxDivider; ++d) interval_items.push_back(divider_text(d));
        interval_selection = (divider >= 2 && divider <= kMaxDivider) ? divider - 1 : 0;
    } else {
        const auto& choices = interval_choices();
        for (size_t i = 0; i < choices.size(); ++i) {
            interval_items.push_back(choices[i].first);
            if (choices[i].second == current_.settings.interval_ms) interval_selection = static_cast<int>(i);
        }
    }
    interval_text = interval_selection >= 0 ? interval_items[static_cast<size_t>(interval_selection)] : std::string();
}

S5SetupLogic::OkResult S5SetupLogic::on_ok(const DryRun& try_register_all_connections) {
    S5SetupValues next = current_;
    S5Settings& s = next.settings;
    s.options = static_cast<uint8_t>((block_end ? 1 : 0) | (safety_stop ? 2 : 0));
    // Without a port to choose the stored one stays.
    const int port = port_selection >= 0 ? port_items[static_cast<size_t>(port_selection)].port
                                         : serial_port(s.serial_flags);
    s.serial_flags = with_serial_port(s.serial_flags, port);
    s.same_data = continuous ? 1 : 0;
    s.mode = cycle_exact ? 1 : 0;
    set_display_name(s.display_name, name.c_str());
    next.symbol_path = symbol_path;

    if (try_register_all_connections(port) != 1) {
        char buf[256];
        snprintf(buf, sizeof buf, "COM%d %s\n", port, text(kTextPortInUse).c_str());
        error_ = buf;
        return OkResult::refused;
    }
    if (s.mode == 1) {
        const int divider = divider_of_text(interval_text);
        if (divider > 0) s.cycle_divider = static_cast<uint8_t>(divider);
    } else {
        // An interval the list does not know keeps the old one.
        for (const auto& [label, ms] : interval_choices())
            if (interval_text == label) s.interval_ms = ms;
    }
    error_.clear();
    result_ = next;
    return OkResult::closed;
}

int S5SetupLogic::help_context(int control) {
    switch (control) {
    case kCtlPortCombo: case kCtlPortLabel: return 0x10120;
    case kCtlTimestampGroup: return 0x10121;
    case kCtlIntervalLabel: return 0x10122;
    case kCtlCycleExact: return 0x10123;
    case kCtlSafetyStop: return 0x10124;
    case kCtlBlockEnd: return 0x10125;
    case kCtlOk: return 0x10100;
    case kCtlCancel: return 0x10101;
    default: return 0;
    }
}

}  // namespace drv::s5
