#include "s7/s7_setup_model.h"

#include <charconv>

#include "common/symbol_table.h"
#include "s7/s7_strings.h"

namespace drv::s7 {

namespace {

bool parse_byte(const std::string& text, uint8_t& out) {
    size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
    if (b == std::string::npos) return false;
    int v = -1;
    const auto r = std::from_chars(text.data() + b, text.data() + e + 1, v);
    if (r.ec != std::errc() || r.ptr != text.data() + e + 1 || v < 0 || v > 255) return false;
    out = uint8_t(v);
    return true;
}

}  // namespace

const std::vector<IntervalChoice>& interval_choices() {
    static const std::vector<IntervalChoice> choices = {
        {"minimal", 0},  {"100 ms", 100}, {"200 ms", 200}, {"500 ms", 500},   {"1 s", 1000},
        {"2 s", 2000},   {"5 s", 5000},   {"10 s", 10000}, {"30 s", 30000},   {"1 min", 60000},
    };
    return choices;
}

int interval_choice_index(int32_t ms) {
    const auto& c = interval_choices();
    for (size_t i = 0; i < c.size(); ++i)
        if (c[i].ms == ms) return int(i);
    return -1;
}

uint32_t s7_help_context(int control) {
    switch (control) {
    case kCtlTimestampGroup: return 0x10121;
    case kCtlIntervalLabel: return 0x10122;
    case kCtlStationLabel: return 0x10127;
    case kCtlSlotLabel: return 0x10128;
    case kCtlSegmentLabel: return 0x10129;
    case kCtlRackLabel: return 0x10130;
    case kCtlOk: return 0x10100;
    case kCtlCancel: return 0x10101;
    default: return 0;
    }
}

S7SetupModel::S7SetupModel(const S7Settings& current, bool connected, int language_offset,
                           const std::string& path)
    : symbol_path(path), current_(current), connected_(connected), offset_(language_offset) {
    name = current.display_name;
    station = current.connection.station;
    segment = std::to_string(current.connection.segment_id);
    slot = std::to_string(current.connection.slot);
    rack = std::to_string(current.connection.rack);
    const int i = interval_choice_index(current.interval_ms);
    interval_text = i >= 0 ? interval_choices()[size_t(i)].text : "";
    cycle_exact = current.mode == 1;
    check_beb = cycle_exact && (current.options & 1);
    plc_stop = cycle_exact && (current.options & 2);
    timestamps = cycle_exact && (current.options & 4);
    continuous = current.same_data != 0;
}

std::string S7SetupModel::project_text() const { return symbol_path.empty() ? "" : project_of_path(symbol_path); }
std::string S7SetupModel::symbol_set_text() const {
    return symbol_path.empty() ? "" : symbol_set_of_path(symbol_path);
}
std::string S7SetupModel::add_button_text() const { return text(project_text().empty() ? 39 : 41); }

S7SetupModel::CommitResult S7SetupModel::commit(const std::function<int(const BlConnection&)>& try_register) const {
    CommitResult r;
    S7Settings& s = r.settings;
    s = current_;
    BlConnection c{};
    if (!parse_byte(segment, c.segment_id) || !parse_byte(slot, c.slot) || !parse_byte(rack, c.rack)) {
        r.result = Commit::kBadNumber;
        r.message = "Please enter an integer between 0 and 255.";
        r.caption = text(8);
        return r;
    }
    copy_text_field(c.station, sizeof c.station, station.c_str());
    s.connection = connected_ ? current_.connection : c;
    s.options = uint8_t((check_beb ? 1 : 0) | (plc_stop ? 2 : 0) | (timestamps ? 4 : 0));
    s.mode = cycle_exact ? 1 : 0;
    if (cycle_exact || interval_text == "minimal") {
        s.interval_ms = 0;
    } else {
        for (const IntervalChoice& ch : interval_choices())
            if (interval_text == ch.text) s.interval_ms = ch.ms;
    }
    s.same_data = continuous ? 1 : 0;
    copy_text_field(s.display_name, sizeof s.display_name, name.c_str());

    const std::string st = s.connection.station;
    if (!try_register || try_register(s.connection) != 1) {
        r.result = Commit::kInUse;
        r.message = text(29);
    } else if (st.size() > 3) {
        r.result = Commit::kInvalidStation;
        r.message = text(32);
    } else if (st.empty()) {
        r.result = Commit::kEmptyStation;
        r.message = text(30);
    }
    if (r.result != Commit::kOk) r.caption = text(8);
    return r;
}

}  // namespace drv::s7
