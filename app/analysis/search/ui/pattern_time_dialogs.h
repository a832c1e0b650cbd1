#pragma once
// The bit-pattern and edge search (template 176) and the time jump
// (template 162), modal over a signal window; both stay open for the next
// search until closed.
#include <QAbstractSpinBox>
#include <QDialog>
#include <array>
#include <functional>
#include <memory>

#include "analysis/search/pattern_conditions.h"
#include "analysis/search/time_entry.h"
#include "analysis/search/ui/search_dialogs.h"

class QLabel;
class QLineEdit;
class QScrollBar;

namespace korvex::analysis {

// Spin arrows alone: each step goes to `on_step` (+1 up, -1 down).
class StepSpin : public QAbstractSpinBox {
public:
    StepSpin(QWidget* parent, std::function<void(int)> on_step);
    void stepBy(int steps) override { on_step_(steps); }

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
    std::function<void(int)> on_step_;
};

class CPatternSearchDlg : public QDialog {
public:
    CPatternSearchDlg(int mode, int window, QWidget* parent = nullptr);

    void OnSearch();
    // Shows bit signals from `offset` on in the ten rows.
    void ScrollTo(int offset);
    int ScrollOffset() const { return offset_; }
    bool Busy() const { return busy_; }

private:
    void Build();
    void OnInitDialog();
    void ShowRows();
    void OnFieldChanged(int row);
    void OnSpin(int row, int delta);
    void SetRowCondition(const std::string& text, int bit_signal);
    std::string GetRowConditionText(int bit_signal) const;
    SignalRow* BitRow(int bit_signal) const;
    int BitSignalCount() const;

    int window_;
    int mode_;
    int offset_ = 0;
    bool busy_ = false;
    bool filling_ = false;
    PatternConditions conditions_;
    std::array<QLabel*, kPatternRowsShown> labels_{};
    std::array<QLineEdit*, kPatternRowsShown> fields_{};
    std::array<StepSpin*, kPatternRowsShown> spins_{};
    QScrollBar* scroll_ = nullptr;
    SearchDialogControls controls_;
};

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
