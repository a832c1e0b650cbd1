#pragma once
// What the S7 settings dialog CS7SetupDlg edits and commits, without
// widgets: its values, which controls are enabled, the choices of the
// interval combo and the checks of OK. The widget class only shows it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "s7/s7_settings.h"
#include "s7/s7_strings.h"

namespace drv::s7 {

// Control ids of dialog template 1004.
enum S7SetupControl : int {
    kCtlName = 1026,
    kCtlStation = 1003,
    kCtlSegment = 1004,
    kCtlSlot = 1005,
    kCtlRack = 1006,
    kCtlCycleExact = 1020,
    kCtlCycleExactLabel = 1037,
    kCtlTimestamps = 1012,
    kCtlPlcStop = 1002,
    kCtlCheckBeb = 1007,
    kCtlTimestampGroup = 1025,
    kCtlOnlyOnChange = 1001,
    kCtlContinuous = 1000,
    kCtlInterval = 1010,
    kCtlIntervalLabel = 1011,
    kCtlTimingGroup = 1036,
    kCtlSymbolGroup = 1034,
    kCtlProjectPath = 1031,
    kCtlSymbolSet = 1027,
    kCtlProjectPathLabel = 1032,
    kCtlSymbolSetLabel = 1033,
    kCtlAddSymbols = 1028,
    kCtlRemoveSymbols = 1029,
    kCtlStationLabel = 1021,
    kCtlSegmentLabel = 1022,
    kCtlSlotLabel = 1023,
    kCtlRackLabel = 1024,
    kCtlOk = 1,
    kCtlCancel = 2,
};

struct IntervalChoice {
    const char* text;
    int32_t ms;
};
const std::vector<IntervalChoice>& interval_choices();
// Index of the choice with this interval; -1 shows an empty selection.
int interval_choice_index(int32_t ms);

// The popup-help context id of a control; 0 when it has none.
uint32_t s7_help_context(int control);

class S7SetupModel {
public:
    // Every text the dialog shows comes from the driver's table in the
    // language of `language_offset`.
    S7SetupModel(const S7Settings& current, bool connected, int language_offset, const std::string& symbol_path);

    // The edited values, as the controls hold them.
    std::string name, station, segment, slot, rack, interval_text;
    bool cycle_exact = false, timestamps = false, plc_stop = false, check_beb = false;
    bool continuous = true;  // radio "&kontinuierlich"; else "nur bei &Signaländerung"
    std::string symbol_path;

    bool connection_editable() const { return !connected_; }
    bool interval_enabled() const { return !cycle_exact; }
    bool options_enabled() const { return cycle_exact; }

    // The symbol file's texts and the label of the add/change button.
    std::string project_text() const;
    std::string symbol_set_text() const;
    std::string add_button_text() const;
    void remove_symbol_file() { symbol_path.clear(); }
    // A path the chooser returned.
    void choose_symbol_file(const std::string& path) { symbol_path = path; }

    std::string text(int k) const { return s7_text(offset_, k); }
    int language_offset() const { return offset_; }

    enum class Commit { kOk, kBadNumber, kInvalidStation, kEmptyStation, kInUse };
    struct CommitResult {
        Commit result = Commit::kOk;
        std::string message, caption;  // the message box of a refusal
        S7Settings settings;           // what OK applies
    };
    // OK: reads the values into settings and asks `try_register` (the
    // runtime's dry run of every driver's connection, with this record in
    // place) whether the connection fits. Nothing is applied unless kOk.
    CommitResult commit(const std::function<int(const BlConnection&)>& try_register) const;

private:
    S7Settings current_;
    bool connected_;
    int offset_;
};

}  // namespace drv::s7
