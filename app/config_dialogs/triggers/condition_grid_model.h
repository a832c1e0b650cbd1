#pragma once
// The conditions of one trigger as the condition grid shows and edits
// them: single conditions (one row each) and AND groups (one row each),
// the last group always empty as the slot of a new group; the selection
// and its keys; the box geometry and the hit test; the iterator the page
// stores the cells from. No widgets: CAdrTriggerList draws it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct AddressRecord;

namespace korvex::config_dialogs {

inline constexpr int kMaxConditionRows = 15;

struct ConditionTexts {
    std::string op;         // "<", "=", ">", "<>"
    std::string value;      // as the signal's driver writes it
    std::string tolerance;  // empty for a bit signal
};

struct ConditionEntry {
    AddressRecord* signal = nullptr;
    ConditionTexts texts;
};

struct GridRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const GridRect&) const = default;
};

enum GridHitKind { kHitNone = 0, kHitSingle = 1, kHitGroup = 2 };
struct GridHit {
    int kind = kHitNone;
    int group = -1;  // -1 for the single conditions
    int index = -1;  // slot 0..count; the last slot is the empty one
    bool operator==(const GridHit&) const = default;
};

// One condition as the iterator hands it to the page.
struct ConditionValue {
    int row = 0;
    char op = 0;  // 'u' for "<>"
    double value = 0;
    double tolerance = 0;
    GridRect box;
};

class ConditionGridModel {
public:
    // Asks the user for a condition's texts in the value dialogs, starting
    // from those given; false when the user cancels.
    using AskCondition = std::function<bool(AddressRecord* signal, ConditionTexts* texts)>;
    using TextWidth = std::function<int(const std::string& text)>;

    ConditionGridModel();

    void SetAsk(AskCondition ask) { ask_ = std::move(ask); }
    void SetTextWidth(TextWidth width) { text_width_ = std::move(width); }
    void SetTitle(const std::string& title) { title_ = title; }
    const std::string& Title() const { return title_; }

    // ---- the lists ----
    void RemoveAll();
    // Without texts the value dialog asks for them; a cancelled dialog adds
    // nothing. Refused (0) when the grid would get a 16th row.
    int AddSingle(AddressRecord* signal, const ConditionTexts* texts = nullptr);
    // Refused (0) when group g does not exist or already holds the signal.
    // The empty last group becomes a group and a new empty one follows.
    int AddToGroup(int g, AddressRecord* signal, const ConditionTexts* texts = nullptr);
    // A new signal in an entry, with the value dialog; a cancelled dialog
    // or a signal the group holds elsewhere leaves the entry as it was.
    int ReplaceSingle(int k, AddressRecord* signal);
    int ReplaceGroupEntry(int g, int k, AddressRecord* signal);
    void AddGroup();
    void RemoveGroup(int g);
    void RemoveGroupEntry(int g, int k);  // the group goes when it empties
    void RemoveSingle(int k);

    int SingleCount() const { return int(singles_.size()); }
    int GroupCount() const { return int(groups_.size()); }  // with the empty last group
    int GroupSize(int g) const { return g >= 0 && g < GroupCount() ? int(groups_[size_t(g)].size()) : 0; }
    const ConditionEntry* Entry(int group, int index) const;
    int GetConditionCount() const;
    // Rows the trigger's cells need: singles plus the filled groups.
    int RowCount() const { return SingleCount() + GroupCount() - 1; }

    // ---- the iterator: singles, then the filled groups' entries ----
    void GetFirstCondition() { iterator_ = 0; }
    // The next entry whose driver is loaded, or null at the end.
    AddressRecord* GetNextCondition(ConditionValue* out);

    // ---- selection ----
    GridHit Selection() const { return {selected_group_ < 0 ? kHitSingle : kHitGroup, selected_group_, selected_index_}; }
    // Kind 1 a single slot, kind 2 a group slot, any other clears the
    // index only. True when the selection changed.
    bool Select(int kind, int group, int index);
    const ConditionEntry* GetSelectedEntry() const { return Entry(selected_group_, selected_index_); }
    AddressRecord* GetSelectedSignal() const;
    void KeyUp();
    void KeyDown();
    bool DeleteSelected();
    // The drop slot chooses only the list: the entry goes to its end and
    // stays selected there. Refused (0) as adding is, or without selection.
    int MoveSelectedToGroup(int g, int k);
    int MoveSelectedToSingles(int k);
    // The value dialog on an existing entry; true when the user took it.
    bool EditEntry(int group, int index);

    // ---- geometry, content coordinates ----
    // The widest box text: name, operator and value.
    int TextWidthMax() const;
    int BoxRight() const;    // 90, or T + 20 for texts of 70 pixels or more
    int AndBlockX() const;   // 100, or T + 30
    int OrBlockX() const { return AndBlockX() + 45; }
    int GroupTop(int g) const;
    GridRect GetSingleRect(int k) const;
    GridRect GetGroupEntryRect(int g, int k) const;
    GridRect AndBlockRect(int g) const;
    GridRect OrBlockRect() const;  // its bottom is the vertical scroll maximum
    int TitleX() const { return OrBlockX() + 45; }
    GridHit HitTest(int x, int y) const;
    std::string BoxText(const ConditionEntry& entry) const;

private:
    std::vector<ConditionEntry>* List(int group);
    bool GroupHolds(int g, const AddressRecord* signal, int except = -1) const;
    int RowsAfterMove(int target_group) const;
    bool Ask(AddressRecord* signal, ConditionTexts* texts) const;
    ConditionTexts NewTexts(AddressRecord* signal) const;
    void Append(int group, ConditionEntry entry);

    std::string title_;
    std::vector<ConditionEntry> singles_;
    std::vector<std::vector<ConditionEntry>> groups_;
    int selected_group_ = -1, selected_index_ = 0;
    size_t iterator_ = 0;
    AskCondition ask_;
    TextWidth text_width_;
};

}  // namespace korvex::config_dialogs
