#pragma once
// What the S5 settings dialog shows and commits, without widgets:
// CS5SetupDlg only shows these members and forwards the user's actions.
#include <functional>
#include <string>
#include <vector>

#include "s5/s5_settings.h"

namespace drv::s5 {

// Control ids of the dialog (context help and tests name them).
enum S5SetupControl : int {
    kCtlContinuous = 1004,
    kCtlOnChange = 1005,
    kCtlCycleExact = 1006,
    kCtlSafetyStop = 1007,
    kCtlBlockEnd = 1008,
    kCtlIntervalCombo = 1010,
    kCtlIntervalLabel = 1011,
    kCtlPortLabel = 1012,
    kCtlTimestampGroup = 1013,
    kCtlPortCombo = 1015,
    kCtlName = 1026,
    kCtlSymbolPath = 1027,
    kCtlAddSymbol = 1028,
    kCtlRemoveSymbol = 1029,
    kCtlOk = 1,
    kCtlCancel = 2,
};

// What the dialog edits, copied from the driver instance when it opens.
struct S5SetupValues {
    S5Settings settings;
    std::string symbol_path;
};

class S5SetupLogic {
public:
    struct PortItem {
        std::string text;  // "COM<n>"
        int port;
    };
    enum class OkResult { closed, refused };

    // ports: the probed serial ports (1..16) that exist.
    S5SetupLogic(const S5SetupValues& current, int language_offset, const std::vector<int>& ports);

    // --- what the controls show ----------------------------------------
    std::string title() const;
    std::string text(int id) const;  // from the driver's string table
    std::vector<PortItem> port_items;
    int port_selection = -1;        // index into port_items
    bool cycle_exact = false;       // shown disabled
    bool safety_stop = false;
    bool block_end = false;
    bool options_enabled = false;   // 1007 and 1008
    bool continuous = false;        // else "nur bei Signaländerung"
    std::vector<std::string> interval_items;
    int interval_selection = -1;
    std::string interval_text;      // the combo's text
    std::string name;
    std::string symbol_path;
    std::string add_label() const;  // "Hinzufügen..." or "Ändern..."

    // --- actions ---------------------------------------------------------
    // The cycle-exact check box: the option boxes follow it and the combo
    // offers cycle dividers (checked) or scan intervals.
    void on_cycle_exact(bool checked);
    void on_remove_symbol_file() { symbol_path.clear(); }
    void on_symbol_file_chosen(const std::string& path) { symbol_path = path; }

    // OK: the dry run of every driver's connection, with this driver on the
    // chosen port, decides. On closed the committed values are in result();
    // on refused error_text() holds the message ("COM<n> ... belegt!") and
    // the dialog stays open.
    using DryRun = std::function<int(int port)>;
    OkResult on_ok(const DryRun& try_register_all_connections);
    const S5SetupValues& result() const { return result_; }
    std::string error_text() const { return error_; }
    std::string error_caption() const;

    // The popup-help context id of a control, 0 for one without help.
    static int help_context(int control);
    // "vexger.hlp" in German, "vexeng.hlp" otherwise.
    std::string help_file() const;

    // Scan-interval choices and cycle-divider texts of the combo.
    static const std::vector<std::pair<std::string, int>>& interval_choices();
    static std::string divider_text(int divider);
    // The divider a combo text names; 0 when it names none.
    static int divider_of_text(const std::string& text);

private:
    S5SetupValues current_;
    S5SetupValues result_;
    int language_;
    std::string error_;
};

}  // namespace drv::s5
