#pragma once
// What the trigger-event and analogue-value search dialogs decide, apart
// from their widgets: the lists they offer, the value they search for, and
// one search run over the window's file and the other files.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/search/signal_file_walk.h"

struct AddressRecord;

namespace korvex::analysis {

inline constexpr unsigned kMsgNoTriggerEvent = 0x00200306;
inline constexpr unsigned kMsgNoAnalogValue = 0x00200307;  // %s: signal, operator and value
// Found nothing in the other files either; the last %s names their folder.
inline constexpr unsigned kMsgNoTriggerEventInFolder = 0x00200309, kMsgNoAnalogValueInFolder = 0x0020030A,
                          kMsgNoPatternInFolder = 0x0020030B, kMsgNoEdgeInFolder = 0x0020030C;
inline constexpr unsigned kMsgValueNotReadable = 0x2010010D;  // %s: the signal's driver
// A value text that no driver of the file can read and that is no plain
// number of the signal's format.
inline constexpr unsigned kMsgValueNotOfFormat = 0x20100109;
inline constexpr int kAnalogChannelGroup = 49;

// The progress bar of a dialog while it walks other files.
struct SearchProgress {
    std::function<void(int range)> show;
    std::function<void(int position)> step;
};

// The message a search ends with: 0 none.
struct SearchOutcome {
    SearchOutcome(unsigned message_code = 0, std::string first_insert = {}, int shown = -1,
                  std::string folder_searched = {})
        : message(message_code), insert(std::move(first_insert)), window(shown), folder(std::move(folder_searched)) {}
    unsigned message;
    std::string insert;
    int window;          // the window that shows the result (another after a hit in another file)
    std::string folder;  // the folder of the other files searched; a second insert
};

// ---- Trigger events -----------------------------------------------------------

// `all_triggers` first, then the names of the configured triggers.
std::vector<std::string> trigger_search_items(const std::string& all_triggers);
// The trigger an item stands for: -1 (any) for the first item and for none.
inline int trigger_of_item(int item) { return item <= 0 ? -1 : item - 1; }

SearchOutcome run_trigger_search(int window, int trigger, bool other_files, const SearchProgress& progress);

// ---- Analogue values ----------------------------------------------------------

inline constexpr const char* kAnalogOperators[] = {"=", ">", "<", "<>"};

struct AnalogSearchItem {
    std::string text;
    AddressRecord* record = nullptr;
};
// The window's register rows, named after `display` (g_address_display),
// then the computed signals that are no bit signals.
std::vector<AnalogSearchItem> analog_search_items(int window, int display);
// Width of the signal list's drop-down: the widest text, and with more
// than four items room for a scroll bar and both edges.
int analog_drop_width(int widest_text, int items, int scroll_bar, int edge);

// The value text as searched and reported: every "," a ".".
std::string analog_value_text(std::string text);

// Converts the value through the signal's driver (a text it cannot read is
// reported with the driver's code and nothing is searched), then searches.
SearchOutcome run_analog_search(int window, const AnalogSearchItem& signal, const std::string& op,
                                const std::string& value_text, bool other_files, const SearchProgress& progress);

// ---- Bit patterns and edges -----------------------------------------------------

inline constexpr unsigned kMsgNoPattern = 0x00200304;
inline constexpr unsigned kMsgNoEdge = 0x00200305;
inline constexpr int kMaxSavedConditions = 1000;

// A row's condition byte and the place of its signal in the configuration,
// by which it is put back when another file has rebuilt the rows.
struct SavedCondition {
    int position;
    uint8_t byte;
};
std::vector<SavedCondition> save_conditions(int window);
void restore_conditions(int window, const std::vector<SavedCondition>& saved);

// Searches the window's file, then (when asked) the other files of its
// folder, offering to convert older ones; the user's conditions go with
// the search into every file. A window that cannot be searched ends
// without a message.
SearchOutcome run_pattern_search(int window, int mode, bool other_files, const SearchProgress& progress);

}  // namespace korvex::analysis
