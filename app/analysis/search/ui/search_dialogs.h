#pragma once
// The trigger-event search (template 177) and the analogue-value search
// (template 212): modal dialogs over a signal window that stay open for the
// next search; only the close button ends them.
#include <QDialog>
#include <vector>

#include "analysis/search/search_dialog_logic.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace korvex::analysis {

// Clears a dialog's busy flag on every way out of its search.
class BusyScope {
public:
    explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& flag_;
};

// Shows the message a search ended with, if any.
void show_outcome(const SearchOutcome& outcome);
QPushButton* search_button(QWidget* dialog, int id);

// The controls every search dialog has: direction buttons in a group,
// "search the other files", the progress bar of a walk, and the search and
// close buttons.
struct SearchDialogControls {
    QGroupBox* direction = nullptr;
    QRadioButton* forward = nullptr;
    QRadioButton* backward = nullptr;
    QCheckBox* other_files = nullptr;
    QProgressBar* progress = nullptr;

    // Builds them and the dialog's layout with `choice` (what the dialog
    // searches for) on top; close rejects the dialog. The search button.
    QPushButton* Build(QDialog* dialog, int group_id, int search_id, QLayout* choice, int close_id = 2);
    // The buttons as g_search_direction says; the bar hidden.
    void Init();
    SearchProgress Progress();
};

class CTriggerSearchDlg : public QDialog {
public:
    explicit CTriggerSearchDlg(int window, QWidget* parent = nullptr);

    void OnSearch();
    bool Busy() const { return busy_; }

private:
    void Build();
    void OnInitDialog();

    int window_;
    bool busy_ = false;
    QComboBox* triggers_ = nullptr;
    SearchDialogControls controls_;
};

class CAnalogSearchDlg : public QDialog {
public:
    explicit CAnalogSearchDlg(int window, QWidget* parent = nullptr);

    void OnOK();
    bool Busy() const { return busy_; }
    int DropDownWidth() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void OnInitDialog();
    void OnSignalTyped();

    int window_;
    bool busy_ = false;
    std::vector<AnalogSearchItem> items_;
    QComboBox* signals_ = nullptr;
    QComboBox* operators_ = nullptr;
    QLineEdit* value_ = nullptr;
    SearchDialogControls controls_;
};

}  // namespace korvex::analysis
