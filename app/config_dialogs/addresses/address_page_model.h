#pragma once
// The address page's logic without widgets: the driver choice, the symbol
// list of the selected driver, the address list of the current address set
// with the computed signals, the address sets, the page layout, the tips and
// the help table. Every change goes to the working copy of the project
// (g_project_config->edited()); computed signals live outside it and are
// changed under the values lock (the sheet puts them back on Cancel).
#include <QRect>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "korvex/abi.h"
#include "korvex/address_record.h"

namespace korvex::core {
class ProjectConfigRecord;
}  // namespace korvex::core

namespace korvex::config_dialogs {

// Ids of template 276 and what the page shows and asks.
namespace ai {
inline constexpr int kTemplate = 276;
inline constexpr int kSymbolList = 1000, kAddressList = 1001, kAdd = 1002, kDriverCombo = 1036;
inline constexpr int kNewSet = 1071, kNextAddress = 1073, kFormula = 1074, kSetList = 1093, kOnlineCombo = 1095;
inline constexpr int kDeleteSet = 1102, kDriverLabel = 1172, kOnlineLabel = 1176, kReplace = 1203;
inline constexpr int kAddressLabel = 1272, kSymbolLabel = 1273, kCommentLabel = 1274, kSetsLabel = 1279;
inline constexpr int kSetGroup = 1280, kDriverGroup = 1281, kSignalGroup = 1282, kSymbolsLabel = 1283;
inline constexpr int kSignalsLabel = 1284, kSetActive = 1288, kReloadSymbols = 1289;
inline constexpr int kAddressField = 1290, kSymbolField = 1291, kCommentField = 1292, kDelete = 1293;
// Context-menu commands; 1036 to 1038 over the set list.
inline constexpr int kCmdCopySet = 1036, kCmdPasteSet = 1037, kCmdRenameSet = 1038;
inline constexpr int kCmdRenameSignal = 1039, kCmdPasteAddresses = 1040;
// Tool ids of the three tip sets: base + line.
inline constexpr int kTipAddress = 2222, kTipSymbol = 2422, kTipComment = 2622;

inline constexpr uint32_t kStrAddress = 1, kStrSymbol = 2, kStrDriver = 3, kStrComment = 31, kStrCopyOf = 142,
                          kStrCopy = 171, kStrPaste = 172, kStrRename = 173, kStrNewSet = 260, kStrNoOnlineWindow = 261;
// A refused address is named with the reason; a symbol or comment that no
// line of the symbol table holds is named too. (0x20100101 speaks of the
// columns of an imported text file.)
inline constexpr unsigned kMsgAddressRefused = 0x2010FF32, kMsgNotInSymbolTable = 0x2010FF33;
// A reload with no symbol file to read says so; renewing the signals from
// no table would only set their symbols to their addresses.
inline constexpr unsigned kMsgNoSymbolFile = 0x0010FF34;
inline constexpr unsigned kMsgNoSet = 0x200103, kMsgTooMany = 0x200102,
                          kMsgAddFailed = 0x20100001, kMsgMoveToDriver = 0x2410121, kMsgRenewSymbols = 0x2410130,
                          kMsgSixteenthSet = 0x200104, kMsgOnlySet = 0x200105, kMsgDeleteSet = 0x2410101;
inline constexpr uint32_t kHelpTopic = 0x20084;
inline constexpr const char* kAddressWidthsValue = "AdrInputALHeaderWidth50";
inline constexpr const char* kSymbolWidthsValue = "AdrInputSLHeaderWidth50";
inline constexpr int kAddressColumnWidths[4] = {100, 100, 140, 100};
inline constexpr int kSymbolColumnWidths[3] = {100, 100, 140};
inline constexpr const char* kDefaultSetName = "Default Set";
// What the page takes from the language libraries (a test checks each).
inline constexpr uint32_t kUsedStrings[] = {kStrAddress, kStrSymbol, kStrDriver, kStrComment, kStrCopyOf,
                                            kStrCopy,    kStrPaste,  kStrRename, kStrNewSet,  kStrNoOnlineWindow};
inline constexpr int kTextControls[] = {kSetsLabel,   kNewSet,        kDeleteSet,    kSetGroup,     kSetActive,
                                        kOnlineLabel, kDriverGroup,   kDriverLabel,  kReloadSymbols, kSymbolsLabel,
                                        kAddressLabel, kSymbolLabel,  kCommentLabel, kAdd,          kSignalsLabel,
                                        kSignalGroup, kNextAddress,   kReplace,      kFormula,      kDelete};
inline constexpr unsigned kUsedMessages[] = {kMsgNoSet,        kMsgAddressRefused, kMsgNotInSymbolTable, kMsgTooMany,
                                             kMsgAddFailed,
                                             kMsgMoveToDriver, kMsgRenewSymbols, kMsgSixteenthSet, kMsgOnlySet,
                                             kMsgDeleteSet,    kMsgNoSymbolFile};
}  // namespace ai

// The index of the driver-combo entry chosen last; outlives the page.
extern int g_adr_input_driver_index;

// One row of a driver's symbol table as the runtime block holds it; the
// table ends with a row whose address is empty.
struct SymbolRow {
    char address[100];
    char symbol[150];
    char comment[150];
    uint16_t area_class;
};
static_assert(sizeof(SymbolRow) == 402);

// One line of the address list: a record of the working copy, or the record
// of a computed signal.
struct SignalLine {
    AddressRecord* record;
    bool computed;
    bool selected;
};

// Ask answers (6 Yes, 7 No) come from display_message.
class AddressPageModel {
public:
    // Where the page finds the loaded drivers; empty: the runtime's list.
    using DriverSource = std::function<std::vector<SoftDriverSlot*>()>;
    explicit AddressPageModel(DriverSource drivers = {});

    // Drivers, the selected driver, the sets (a "Default Set" for a project
    // without one) and the symbol list. Without a loaded driver the page
    // stays empty and every operation does nothing.
    void Init();
    bool Empty() const { return drivers_.empty(); }
    // The runtime's drivers are no longer those the page shows (a wizard's
    // driver page went back and forth): another slot, or a slot that now
    // holds another driver or names another connection under the same
    // address (a driver removed and another loaded into its slot).
    bool DriversChanged() const;
    const std::vector<SoftDriverSlot*>& Drivers() const { return drivers_; }
    SoftDriverSlot* SelectedDriver() const;

    // ---- symbol list ----
    const std::vector<const SymbolRow*>& Symbols() const { return symbols_; }
    void FillSymbolList();
    void SortSymbols(int column);
    // The first line (in the list's order) whose column starts with the
    // typed text, blanks left out on both sides; -1 when none.
    int FindTyped(int column, const std::string& typed) const;

    // ---- address list ----
    const std::vector<SignalLine>& Lines() const { return lines_; }
    void FillAddressList();
    void SortLines(int column);
    int CompareSignals(const SignalLine& a, const SignalLine& b, int column) const;
    void SetSelection(const std::vector<int>& rows);
    std::vector<int> Selection() const;
    // Only this line selected, and focused.
    void SelectLine(int line) { SelectOnly(line); }
    int GetFirstSelectedIndex() const;
    AddressRecord* GetFirstSelectedSignal() const;
    int FocusLine() const { return focus_; }
    bool NoSort() const { return no_sort_; }
    void SetNoSort(bool on) { no_sort_ = on; }

    // The three fields.
    std::string fields[3];

    // 0 added (or held already, or nothing given), else the negative store
    // result; `position` -1 appends.
    int AddAddress(const std::string& address, const std::string& symbol, const std::string& comment, int position,
                   bool quiet);
    // The fields' texts as a new address; the fields empty on success.
    int OnAdd();
    void OnNextAddress();
    void DeleteSelectedSignals();
    // The driver combo chose entry `index`.
    void OnDriverChanged(int index);
    void MoveSelectedToDriver(SoftDriverSlot* driver);
    // Clipboard text, line by line, quietly; one sort at the end.
    void PasteAddresses(const std::string& text);
    // Symbol lines (by index) dropped on the address list.
    void DropSymbols(const std::vector<int>& rows);
    void OnSymbolSelected(int row);
    // Text typed into field 0, 1 or 2; the row the symbol list scrolls to
    // (-1 none). `focused`: the field has the keyboard focus.
    int OnTyped(int field, const std::string& text, bool focused, bool symbol_list_focused);
    // Reloads the symbol file of driver-combo entry `index`.
    void OnReloadSymbols(int index);
    bool ButtonEnabled(int id) const;

    // ---- address sets ----
    void FillAddressSetList();
    int SetCount() const;
    int CurrentSet() const;
    std::string SetName(int set) const;
    bool SetOn(int set) const;
    // A new set named `name`; its index, or -1 after message 0x200104.
    int CreateAddressSet(const std::string& name);
    int OnNewAddressSet();
    void OnDeleteAddressSet();
    void SelectAddressSet(int set);
    void SetAddressSetOn(int set, bool on);
    void RenameAddressSet(int set, const std::string& name);
    void CopyAddressSet(int set);
    bool CanPasteAddressSet() const;
    // The new set's index, or -1.
    int PasteAddressSet();
    // The online-window combo: string 261, then the online sets.
    std::vector<std::string> OnlineWindowEntries() const;
    int OnlineWindowSelection() const;
    void OnOnlineWindowChanged(int entry);

    // ---- tips ----
    std::string AddressTip(int line) const;
    std::string SymbolTip(int row) const;
    std::string CommentTip(int row, int text_width, int room) const;

private:
    core::ProjectConfigRecord* record() const;
    void InsertLine(AddressRecord* record, bool computed, int position, bool select);
    void SelectOnly(int line);
    int ComputedIndex(const AddressRecord* record) const;
    void RemoveLine(int line);
    void MoveOne(SignalLine& line, SoftDriverSlot* driver);
    void SetFlag(int set, bool on);

    DriverSource driver_source_;
    std::vector<SoftDriverSlot*> drivers_;
    // Their names when the page took them.
    std::vector<std::string> driver_names_;
    std::vector<const SymbolRow*> symbols_;
    std::vector<SignalLine> lines_;
    int focus_ = -1;
    bool no_sort_ = false;
    bool batch_ = false;
    // The set remembered for paste, by index: a delete drops it or moves it
    // with its set, so it never names another set's entry.
    int copied_set_ = -1;
};

// Renaming an address line to `text`: in place when the driver accepts it
// with the same width, else the line goes and `text` is added as a new
// address at its row (the old one comes back when that fails). A computed
// signal takes the text as its name.
enum class RenameResult { kUnchanged, kInPlace, kNewLine, kRefused };
RenameResult rename_address(AddressPageModel& page, int line, const std::string& text);

// Control rectangles of the page for a client of w x h pixels and an edit
// height.
std::map<int, QRect> address_page_layout(int w, int h, int edit_height);
// The set list's one column.
int set_list_column_width(int w);

// The help topic of a control (0 none).
uint32_t address_page_help_id(int control);

// Clipboard text split into (address, symbol, comment) lines.
struct PastedLine {
    std::string address, symbol, comment;
};
std::vector<PastedLine> split_pasted_text(const std::string& text);

}  // namespace korvex::config_dialogs
