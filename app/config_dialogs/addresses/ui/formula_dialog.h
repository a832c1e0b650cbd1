#pragma once
// CFormelDlg (template 287): the computed signals defined by formula. The
// dialog edits a working list of the computed-signal table (trigger-state
// entries kept in it unseen) and writes it back at OK; Cancel writes
// nothing. FormulaWorkingList holds that list without widgets, the keypad
// (FormulaKeypad) the formula text.
#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config_dialogs/addresses/formula_keypad.h"
#include "core/triggers/pseudo_signals.h"

class QComboBox;
class QLineEdit;

namespace korvex::ui {
class ContextHelp;
namespace controls {
class CMultiEditListCtrl;
}
}  // namespace korvex::ui

namespace korvex::config_dialogs {

class CAdrInput50;

namespace fd {
inline constexpr uint32_t kTemplate = 287;
inline constexpr int kList = 1041, kFormula = 1050, kSignals = 1304, kInsert = 1203, kNew = 1073, kDelete = 1098;
// "0" to "9".
inline constexpr int kDigits[10] = {1090, 1082, 1083, 1084, 1078, 1079, 1080, 1071, 1075, 1076};
inline constexpr int kPlus = 1093, kMinus = 1085, kTimes = 1081, kDivide = 1077, kPoint = 1092, kSign = 1091;
inline constexpr int kOpen = 1095, kClose = 1096, kBackspace = 1094, kClear = 1097, kHelp = 9;
inline constexpr int kListLabel = 0xFFF1, kFormulaLabel = 0xFFF2, kSignalLabel = 0xFFF3;
inline constexpr unsigned kMsgTooMany = 0x2010FF13, kMsgNameTaken = 0x2010FF14, kMsgDelete = 0x02410127,
                          kMsgNotCompiled = 0x2010FF1D;
inline constexpr uint32_t kHelpTopic = 0x2011F;
inline constexpr int kMaxEntries = 20;
// A name is also the address text of the entry's record, which lookups by
// name compare.
inline constexpr size_t kMaxNameBytes = 99;
inline constexpr const char* kNewName = "Pseudo %d";
// What the dialog takes from the language libraries (a test checks each).
inline constexpr int kTextControls[] = {0,      1,      2,        kHelp,    kNew,    kDelete,   kInsert, kListLabel,
                                        kFormulaLabel, kSignalLabel, kPlus, kMinus, kTimes, kDivide, kPoint,
                                        kSign,  kOpen,  kClose,   kBackspace, kClear, 1090,     1082,    1083,
                                        1084,   1078,   1079,     1080,     1071,    1075,      1076};
inline constexpr unsigned kUsedMessages[] = {kMsgTooMany, kMsgNameTaken, kMsgDelete, kMsgNotCompiled};
}  // namespace fd

// One computed signal as the dialog edits it.
struct FormulaWorkEntry {
    std::string name;  // the list row's text; unused for a trigger-state entry
    std::string text;  // the formula as the edit box shows it
    uint8_t compiled[core::kFormulaCompiledSize] = {};
    int length = 0;        // compiled bytes; 0 while the text does not compile
    int table_index = 0;   // 1 + the table entry it was loaded from; 0 new
    bool trigger_state = false;
};

// Messages go through display_message (6 Yes, 7 No).
class FormulaWorkingList {
public:
    FormulaWorkingList(core::CPseudoSignalTable* table, const core::ProjectConfigRecord* record, int display_mode);

    // Every table entry in order, also beyond the 20 the dialog adds up to.
    void Fill();
    int Rows() const { return int(rows_.size()); }
    const std::string& Name(int row) const { return entry(row).name; }
    const std::string& Text(int row) const { return entry(row).text; }
    const FormulaWorkEntry& Entry(int row) const { return entry(row); }
    int EntryCount() const { return int(entries_.size()); }
    int HiddenCount() const { return EntryCount() - Rows(); }
    bool KeypadOn() const { return Rows() > 0; }

    // "Pseudo n" with the smallest n no row carries.
    std::string ProposedName() const;
    // A new row at the end (its index), or -1 after message 0x2010FF13.
    int NewSignal();
    // False after message 0x2010FF14 (a name some row carries, its own
    // included); an empty name changes nothing. Names are cut to 99 bytes.
    bool Rename(int row, const std::string& name);
    struct Deleted {
        bool deleted;
        int select;  // the row to select afterwards, -1 none
    };
    // Asks with 0x02410127 first.
    Deleted Delete(int row);
    // The formula text of a row, compiled at once.
    void Compile(int row, const std::string& text);

    // OK: -1 when the table took the list; else the first row whose formula
    // does not compile, after message 0x2010FF1D (nothing written).
    int Commit();

    // The names a formula can use, in record order.
    std::vector<std::string> SignalNames() const;
    const core::ProjectConfigRecord* Record() const { return record_; }
    int DisplayMode() const { return display_mode_; }

private:
    FormulaWorkEntry& entry(int row) { return entries_[size_t(rows_[size_t(row)])]; }
    const FormulaWorkEntry& entry(int row) const { return entries_[size_t(rows_[size_t(row)])]; }
    bool NameTaken(const std::string& name) const;
    void IndexRows();

    core::CPseudoSignalTable* table_;
    const core::ProjectConfigRecord* record_;
    int display_mode_;
    std::vector<FormulaWorkEntry> entries_;
    std::vector<int> rows_;  // entry of each row
};

class CFormelDlg : public QDialog {
public:
    // Over the live computed-signal table and the record being edited
    // unless others are given.
    explicit CFormelDlg(QWidget* parent, core::CPseudoSignalTable* table = nullptr,
                        const core::ProjectConfigRecord* record = nullptr);
    ~CFormelDlg() override;

    FormulaWorkingList& Logic() { return logic_; }
    const FormulaKeypad& Keypad() const { return keypad_; }
    void accept() override;

    // The user's doings the widgets forward.
    void OnNewSignal();
    void OnDeleteSignal();
    void OnInsertSignal();
    void OnFormulaChanged();
    void OnItemChanged();
    void OnEndLabelEdit(int row, const QString& text);

private:
    void BuildControls();
    void FillList();
    void FillSignalCombo();
    void EnableKeypad(bool on);
    int CurrentRow() const;
    void SelectRow(int row);
    void ShowCurrent();
    void CompileCurrent();
    // A key changed the text: shown and compiled.
    void AfterKey(bool changed);

    FormulaWorkingList logic_;
    FormulaKeypad keypad_;
    int remembered_row_ = -1;
    bool filling_ = false;
    ui::controls::CMultiEditListCtrl* list_ = nullptr;
    QLineEdit* formula_ = nullptr;
    QComboBox* signals_ = nullptr;
    ui::ContextHelp* help_ = nullptr;
};

// Runs the dialog modally over the page (the page's button 1074).
int run_formula_dialog(CAdrInput50& page);

}  // namespace korvex::config_dialogs
