#pragma once
// CReplaceAddress (template 277): find and replace over the address list of
// the address page, so a group of signals moves to other PLC addresses in
// one step. ReplaceAddressLogic does it on the page's model, without
// widgets; each replacement goes to the record the page edits at once.
#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <string>

class QLineEdit;

namespace korvex::config_dialogs {

class AddressPageModel;
class CAdrInput50;

namespace ra {
inline constexpr uint32_t kTemplate = 277;
inline constexpr int kFind = 1050, kReplaceWith = 1051, kFindNext = 1071, kReplace = 1203, kReplaceAll = 1073;
inline constexpr int kClose = 2, kFindLabel = 0xFFF1, kReplaceLabel = 0xFFF2;
inline constexpr unsigned kMsgNotFound = 0x00810120;
// Replace all stops here, so a replace text holding the find text ends.
inline constexpr int kMaxReplacements = 1000;
// What the dialog takes from the language libraries (a test checks each).
inline constexpr int kTextControls[] = {0, kFindLabel, kReplaceLabel, kFindNext, kReplace, kReplaceAll, kClose};
inline constexpr unsigned kUsedMessages[] = {kMsgNotFound};
}  // namespace ra

// Messages go through display_message.
class ReplaceAddressLogic {
public:
    explicit ReplaceAddressLogic(AddressPageModel& page) : page_(page) {}

    // The find text from the page's selected signal; the search stands on
    // the selected row, row 0 when none is selected.
    void Init();
    std::string find, replace;
    int CurrentRow() const { return current_row_; }

    // The row's address text holds the text (case-sensitive; an empty text
    // is held by every row). Addresses compare without blanks and without a
    // point before a letter, so "DB10.DBW" finds "DB   10DBW    0".
    bool RowMatches(int row, const std::string& text) const;
    // Every occurrence of the find text replaced; unless the case is kept (a
    // computed signal's name), in the address's compared form, upper-cased.
    std::string ReplacedText(const std::string& text, bool keep_case) const;
    // The next matching row after the current one, wrapping, at most once
    // round the list; selected on the page. False when none matches.
    bool FindNext();
    // A computed signal is renamed, case kept; any other signal takes the
    // upper-cased text as its address, in place or re-created at its row.
    // A result the address field cannot hold, or an empty one, leaves the
    // row as it is.
    void ReplaceRow(int row);
    // The address text (a computed signal's name) of a row.
    std::string RowText(int row) const;

    // The buttons. Replace all ends after 1000 replacements, or when the
    // search comes back to a row it had to leave as it was.
    void OnFindNext();
    void OnReplace();
    void OnReplaceAll();

private:
    AddressPageModel& page_;
    int current_row_ = 0;
};

// Top-left of the dialog: its right edge 5 pixels left of the list, its
// vertical centre on the list's.
QPoint replace_dialog_position(const QRect& list, const QSize& dialog);

class CReplaceAddress : public QDialog {
public:
    explicit CReplaceAddress(CAdrInput50& page);

    ReplaceAddressLogic& Logic() { return logic_; }
    void OnFindNext();
    void OnReplace();
    void OnReplaceAll();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ReadEdits();
    // The page's list shows what the logic did.
    void ShowPage();

    CAdrInput50& page_;
    ReplaceAddressLogic logic_;
    QLineEdit* find_ = nullptr;
    QLineEdit* replace_ = nullptr;
};

// Runs the dialog modally over the page (the page's button 1203).
int run_replace_dialog(CAdrInput50& page);

}  // namespace korvex::config_dialogs
