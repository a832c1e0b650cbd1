#pragma once
// The online-set page's logic without widgets: the online sets (new, copy,
// paste, rename, delete, the display switches, the staged display modes,
// the time scale) and the member editing of the current set over the
// member list's logic (the signal list, adding and removing members, the
// members' rows and colours, symbols and comments, the write-back). Every
// change goes to the record being edited; computed signals live outside it
// and are written under the values lock.
#include <QRect>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "config_dialogs/online_sets/member_list_logic.h"
#include "config_dialogs/online_sets/time_scale_field.h"
#include "core/services.h"

namespace korvex::core {
class ProjectConfigRecord;
struct OnlineSet;
}  // namespace korvex::core

namespace korvex::config_dialogs {

// Ids of template 268 and what the page shows and asks.
namespace oi {
inline constexpr int kTemplate = 268;
inline constexpr int kSetList = 1000, kSignalList = 1266, kMemberList = 1041, kNewSet = 1071, kDeleteSet = 1110;
inline constexpr int kAddSelected = 1073, kAddAll = 1260, kRemoveSelected = 1261, kRemoveAll = 1262;
inline constexpr int kShown = 1103, kGrid = 1104, kBar = 1105, kSamples = 1182, kGraphic = 1054, kText = 1055;
inline constexpr int kTimeValue = 1106, kTimeSpin = 1107, kTimeUnit = 1108, kUnitSpin = 1109;
inline constexpr int kSignalCombo = 1061, kSymbolField = 1063, kCommentField = 1062, kApplySymbol = 1203;
inline constexpr int kRowField = 1064, kRowSpin = 1035, kHeightField = 1065, kHeightSpin = 1036;
inline constexpr int kColourBox = 1095, kDefaultHeights = 1263, kDefaultColours = 1264, kStackRows = 1265;
inline constexpr int kColourLabel = 1249, kTimeGroup = 1269, kTimeLabel = 1270, kModeGroup = 1271;
inline constexpr int kLabels[] = {1249, 1259, 1267, 1268, 1269, 1270, 1271, 1272, 1273, 1274, 1275, 1276, 1277};
inline constexpr int kTipBase = 2222;

inline constexpr uint32_t kStrAddress = 1, kStrSymbol = 2, kStrDriver = 3, kStrComment = 31, kStrSetName = 132,
                          kStrPosition = 133, kStrSignal = 134, kStrCopyOf = 142, kStrCopy = 171, kStrPaste = 172,
                          kStrRename = 173;
inline constexpr unsigned kMsgTooManySets = 0x00200104, kMsgOnlySet = 0x00200106, kMsgDeleteSet = 0x02410103,
                          kMsgRowsFull = 0x00200108;
inline constexpr uint32_t kHelpTopic = 0x20085;
inline constexpr const char* kSignalWidthsValue = "AdrOnlineALHeaderWidth50";
inline constexpr const char* kMemberWidthsValue = "AdrOnlineOLHeaderWidth50";
inline constexpr int kMaxNewSets = 25;
inline constexpr size_t kNameLength = 49, kSymbolLength = 149;
inline constexpr uint32_t kUsedStrings[] = {kStrAddress,  kStrSymbol, kStrDriver, kStrComment, kStrSetName, kStrPosition,
                                            kStrSignal,   kStrCopyOf, kStrCopy,   kStrPaste,   kStrRename};
inline constexpr unsigned kUsedMessages[] = {kMsgTooManySets, kMsgOnlySet, kMsgDeleteSet, kMsgRowsFull};
inline constexpr int kTextControls[] = {kNewSet,  kDeleteSet, kAddSelected, kAddAll,  kRemoveSelected, kRemoveAll,
                                        kShown,   kGrid,      kBar,         kSamples, kGraphic,        kText,
                                        kApplySymbol, kDefaultHeights, kDefaultColours, kStackRows,
                                        1249, 1259, 1267, 1268, 1269, 1270, 1271, 1272, 1273, 1274, 1275, 1276, 1277};
}  // namespace oi

// One signal that is not a member of the current set.
struct OfferedSignal {
    AddressRecord* record;
    bool computed;
    bool selected;
};

// What the member list's selection has in common (-1 where it differs).
struct MemberSelection {
    int count = 0;
    int top = -1;     // content coordinates
    int height = -1;
    int64_t colour = -1;
    bool any_bit = false;
};

class OnlineSetPageModel {
public:
    // `members`: the member list's logic; `first_set`: the set selected
    // first (written into the record's current-set field).
    OnlineSetPageModel(MemberListLogic& members, int first_set);

    core::ProjectConfigRecord* Record() const;
    MemberListLogic& Members() { return members_; }

    // ---- sets ----
    int SetCount() const;
    int CurrentSet() const;
    std::string SetName(int set) const;
    bool SetShown(int set) const;
    const core::OnlineSet* Set(int set) const;
    // The display mode the page stages for a set (1 graphic, 2 text).
    int DisplayMode(int set) const;
    bool Graphic() const { return DisplayMode(CurrentSet()) % 2 == 1; }
    // A record without a set gets one, named as New names it.
    void EnsureOneSet();
    // Writes the members back, takes the time fields, makes `set` current
    // and fills the lists for it.
    void SwitchTo(int set);
    // The new set's index, or -1 (message 0x00200104 shown).
    int NewSet();
    void CopySet() { copied_set_ = CurrentSet(); }
    int CopiedSet() const { return copied_set_; }
    bool CanPaste() const { return copied_set_ >= 0 && copied_set_ < SetCount(); }
    int PasteSet();
    void RenameSet(int set, const std::string& name);
    // True when a set was deleted.
    bool DeleteSet();
    // The check box of a set in the set list (1103 for the current one,
    // which also marks the project modified).
    void SetShownFlag(int set, bool shown);
    void OnShownSwitch(bool shown);
    // 1104, 1105, 1182.
    void OnSwitch(int id, bool on);
    bool Switch(int id) const;
    void OnDisplayMode(int mode);
    // The page's OK handling (OK and Finish): the staged display modes.
    void CommitDisplayModes() const;

    // ---- time fields ----
    TimeScaleText TimeText() const { return time_; }
    std::string UnitText() const { return TimeScaleField::UnitText(time_.unit); }
    void ShowTime();
    void OnTimeSpin(int change, uint32_t typed_value, const std::string& typed_unit);
    void OnUnitSpin(int change, uint32_t typed_value, const std::string& typed_unit);
    // The fields' contents on leaving them; false: the value is refused
    // (not a whole number, or 0) and the scale kept.
    bool TakeTyped(const std::string& value_text, const std::string& unit_text);

    // ---- signal list ----
    const std::vector<OfferedSignal>& Offered() const { return offered_; }
    void FillSignalList();
    void SortSignals(int column);
    int SortColumn() const { return sort_column_; }
    int CompareSignals(const AddressRecord& a, const AddressRecord& b, int column) const;
    void SelectSignals(const std::vector<int>& rows);
    std::vector<int> SelectedSignals() const;
    int FocusSignal() const { return focus_; }
    // The drop-down 1061: every used signal, then the used computed ones.
    const std::vector<AddressRecord*>& ComboEntries() const { return combo_; }
    void FillCombo();

    // ---- members ----
    void FillMemberList();
    // Adds signal-list rows in order; `tops` (stored tops), when given, one
    // per row. Stops before a row would pass the stored range (message
    // 0x00200108); the number added.
    int AddSignals(std::vector<int> rows, const std::vector<int>* tops = nullptr);
    int AddSelected();
    int AddAll();
    void RemoveSelected();
    void RemoveAll();
    // The stored tops of signals dropped at client y of the member list.
    std::vector<int> DropTops(const std::vector<int>& rows, int client_y) const;
    void DropSignals(const std::vector<int>& rows, int client_y);
    // Members dragged out of the list, released inside it or not.
    void DropMembers(bool inside);
    // Into the record: rows in stored form, colours and order numbers.
    void WriteBack();
    // The member list reported a change.
    MemberSelection OnMembersChanged();
    MemberSelection Selection() const;
    void OnRowSpin(int change);
    void OnHeightSpin(int change);
    void OnColour(uint32_t colour);
    void DefaultHeights();
    void DefaultColours();
    void StackRows();

    // ---- symbol and comment ----
    std::string symbol, comment;
    int combo_selection = -1;
    bool apply_enabled = false;
    void ShowSignal(const AddressRecord* record);
    void OnComboChanged(int entry);
    void ApplySymbol();

    // The tip of a member.
    std::string MemberTip(const OnlineListMember& m) const;

    bool IsComputed(const AddressRecord* record) const;

private:
    core::OnlineSet* CurrentRecord() const;
    int ComputedIndex(const AddressRecord* record) const;
    bool Offerable(int computed_index) const;
    void Place(AddressRecord* record, bool member);
    void InsertOffered(AddressRecord* record, bool computed);
    int DefaultHeight(const AddressRecord* record) const;
    void StoreMember(const OnlineListMember& m, int order);
    void SnapAndLanes(bool keep_heights);
    int AddOne(int row, int top);

    MemberListLogic& members_;
    int copied_set_ = -1;
    int sort_column_ = 0;
    TimeScaleText time_{20, kUnitMilli};
    std::array<uint8_t, core::kWindowCount> modes_{};
    std::vector<OfferedSignal> offered_;
    std::vector<AddressRecord*> combo_;
    int focus_ = -1;
    int filled_set_ = -1;  // the set the member list holds
};

// Control rectangles of the page for a client of w x h pixels and a row
// height.
std::map<int, QRect> online_set_page_layout(int w, int h, int row_height);

uint32_t online_set_page_help_id(int control);

}  // namespace korvex::config_dialogs
