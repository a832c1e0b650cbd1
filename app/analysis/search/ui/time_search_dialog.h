#pragma once
// The time jump (template 162), modal over a signal window; it stays open
// for the next search until closed.
#include <QDialog>
#include <memory>

#include "analysis/search/time_entry.h"
#include "analysis/search/ui/step_spin.h"

class QLabel;
class QLineEdit;

namespace korvex::analysis {

class CTimeSearchDlg : public QDialog {
public:
    CTimeSearchDlg(int window, bool absolute, QWidget* parent = nullptr);
    ~CTimeSearchDlg() override;

    void OnSearch();
    // The spin of the time (or date) field, with the caret where it is.
    void StepField(int delta, bool date);
    const TimeEntry& Entry() const { return *entry_; }

private:
    void Build();
    void OnInitDialog();
    // Checks the time (message 0x20100301 outside the file) and shows the fields.
    bool FormatEntry();

    int window_;
    bool absolute_;
    std::unique_ptr<TimeEntry> entry_;
    QLineEdit* time_ = nullptr;
    QLineEdit* date_ = nullptr;
    StepSpin* time_spin_ = nullptr;
    StepSpin* date_spin_ = nullptr;
    QLabel* label_ = nullptr;
};

}  // namespace korvex::analysis
