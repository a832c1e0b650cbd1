#pragma once
// The signal window's commands as plain rules: which command is enabled and
// checked in which window state, the command images, the help lookup over
// the time-axis bar, the context menu per place, the condition formula of a
// trigger, the tool-tip texts and the typed time scale. COnlineWnd feeds
// them from its state; tests drive them without a window.
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/signal_row.h"
#include "korvex/address_record.h"
#include "ui/commands/command_registry.h"

namespace korvex::core {
struct SignalMarker;
}

namespace korvex::sigwin {

// Command ids of the signal window.
namespace wcmd {
inline constexpr uint32_t kCursorTime = 1050, kTimeDifference = 1063, kFocusScale = 1066, kApplyScale = 1071,
                          kAbsoluteTime = 1160, kRelativeTimeButton = 1161, kInvalidate = 32793,
                          kNewTimeDifference = 32900, kSearchBitPattern = 32901, kSearchEdge = 32902,
                          kSearchTrigger = 32903, kSearchTime = 32904, kGrid = 32905, kHelp = 32906,
                          kSelection = 32907, kScaling = 32908, kSamplePoints = 32909, kSaveRange = 32910,
                          kFileInfo = 32911, kSignalColour = 32912, kResizePointer = 32913, kStatistics = 32914,
                          kDeleteMarker = 32915, kEditMarker = 32916, kSnapRows = 32917, kRowArrangement = 32918,
                          kDeleteTimeDifference = 32919, kMarkRange = 32920, kPrintRange = 32921,
                          kExportRange = 32922, kRelativeTime = 32923, kNewMarker = 33101, kSearchAnalog = 33102,
                          kCompare = 33103, kSearchMarker = 33105, kBitMeasurement = 33106;
// The frame's commands the window sends on.
inline constexpr uint32_t kFrameSelection = 32829, kFrameScaling = 32830, kFrameSaveRange = 32838,
                          kFramePrint = 57607, kFrameExport = 32786, kFrameDeleteMarkers = 32868;
}  // namespace wcmd

// The strings of the context menu and the tool tips.
inline constexpr uint32_t kWindowCommandStrings[] = {17,  44,  60,  61,  62,  64,  65,  92,  102, 112, 113,
                                                     115, 116, 117, 118, 119, 145, 147, 150, 152, 154, 174,
                                                     175, 177, 179, 180, 181, 182, 183, 184, 185};

// What the enabling rules read of a window and the program.
struct WindowCommandState {
    int recording_state = 0;  // g_recording_state
    int file_slot = -1;
    bool graphic = true;      // display mode 1
    bool cycle_exact = false;
    bool range_set = false;   // both range ends set
    bool bit_row = false;     // some row is a bit row
    bool has_signals = false; // the configuration holds a signal
    bool project_open = false;
    bool has_rows = false;
    bool has_markers = false;
    int open_slots = 0;       // file slots in use
    bool auto_arrangement = false;
    bool comparison = false;
    bool grid = false, sample_points = false, relative_time = false;
};

// Runs the rule of a window command on `ui`; false for a command without one.
bool window_command_rule(uint32_t id, const WindowCommandState& s, ui::CommandUI& ui);

// The image of a command in the program's strips: strip 230, 235 or 236
// and the index in it; nullopt for a command without one.
struct CommandImage {
    int strip;
    int index;
};
std::optional<CommandImage> command_image(uint32_t command);

// The controls of the time-axis bar with their help contexts, in the order
// they are tested; the name and value columns beside the signal area.
struct HelpControl {
    int control;
    uint32_t context;
};
inline constexpr HelpControl kHelpControls[] = {
    {1057, 65843}, {1050, 65843}, {1065, 65844}, {1063, 65844}, {1058, 65620}, {1035, 65620}, {1062, 65620},
    {1163, 65845}, {1162, 65845}, {1160, 65846}, {1161, 65846}, {1217, 65849}, {1190, 65856}, {1216, 65856},
};
inline constexpr uint32_t kHelpNameColumn = 65847, kHelpValueColumn = 65848;

// Screen geometry of the help lookup: the client area, the signal area's
// edges in client columns, and each control's rectangle (nullopt: none).
struct HelpGeometry {
    QRect client;
    int area_left = 0, area_right = 0;
    std::function<std::optional<QRect>(int control)> control_rect;
};
// Edges count as inside; the bottom 45 lines of the client belong to the bar.
uint32_t help_context_at(const QPoint& screen, bool graphic, const HelpGeometry& g);

// The context menu a place gets: items by string id and command, popups
// holding their own items, separators (command 0, no children).
struct MenuEntry {
    uint32_t string = 0;
    uint32_t command = 0;
    std::string suffix;  // appended to the string's text
    bool image = false;
    std::vector<MenuEntry> children;  // a popup when not empty
};
struct ContextMenuInput {
    bool in_signal_area = false;  // above the bar, between the area's edges
    bool in_name_column = false;  // the last mouse point left of the area, both coordinates above 0
    int recording_state = 0;
    bool marker_under_mouse = false;
    bool bit_measurement = false;
    int marker_count = 0;
    int name_hit = 0;             // 1 a recorded signal's label, 2 any other label, 0 none
    bool help_found = false;      // the help lookup found a control
};
// The plan; empty when nothing shows. `asks_help` says the place set the help point.
std::vector<MenuEntry> plan_context_menu(const ContextMenuInput& in, bool* asks_help);

// The condition formula of trigger `trigger` over the participating
// signals (reference count above 0), rows ORed as "v", cells ANDed as "^".
using ValueFormatter = std::function<std::string(double value, const AddressRecord* record)>;
std::string format_trigger_condition(const std::vector<const AddressRecord*>& signals, int trigger, bool symbols,
                                     const ValueFormatter& format);
// A name as a term shows it: blanks after its first blank removed.
std::string condition_name(const std::string& name);

// The parts of the signal tool tip.
struct SignalTipInput {
    std::string address, symbol, comment, driver;
    bool show_comment = true, show_driver = true, show_time = true, show_value = true, show_difference = false;
    bool stored = false;  // a stored file (not the project's slot) is shown
    bool second_cursor = false;
    std::string time_text;
    std::optional<std::string> value;       // at the cursor column
    std::string difference_label;           // string 60
    std::string time_difference;            // control 1063
    std::optional<std::string> difference;  // between the two cursors
};
std::string signal_tip_text(const SignalTipInput& in);

// The trigger event a tool tip names: the next one after t or the previous
// one before it, whichever lies closer (the next on a tie), when within
// three pixels at `scale`; nullopt otherwise.
struct TriggerEvent {
    int64_t time = 0;
    int trigger = -1;
};
std::optional<TriggerEvent> event_near(int64_t t, std::optional<TriggerEvent> next, std::optional<TriggerEvent> previous,
                                       float scale);
// Three pixels in 0.1 ms at the scale, in 64 bits.
int64_t event_tolerance(float scale);
std::string event_tip_text(const std::string& name, const std::string& time_text, const std::string& trigger_text,
                           const std::string& condition);

// The typed time scale: the value (commas as points) as time per pixel in
// the unit (in a view of `cycle_mode`: cycles per pixel in "ZP" and "mZP");
// 0 counts as 1. Nullopt for a text that is not a number, or a negative one.
double time_unit_factor(const std::string& unit, uint8_t cycle_mode);
std::optional<float> typed_time_scale(const std::string& value, const std::string& unit, uint8_t cycle_mode);

// Printed pages for a file from start to end when a page shows left..right.
uint64_t print_page_count(int64_t left, int64_t right, int64_t start, int64_t end);

// The row y of a trace for `value`, nullopt when it has none (a register
// row whose factor is 0).
std::optional<int> trace_y(const SignalRow& row, const AddressRecord& record, double value);
// The index of the y closest to `y` (the first of equal ones); -1 when no
// row has one.
int nearest_of(const std::vector<std::optional<int>>& ys, int y);

// The marker whose note box (edges included) holds row point (x, y), where
// `note_x` gives a note's column; -1 none.
int marker_at(const std::vector<core::SignalMarker>& markers, int x, int y,
              const std::function<int(int64_t)>& note_x);

}  // namespace korvex::sigwin
