#pragma once
// The bit-pattern and edge search (template 176), modal over a signal
// window; it stays open for the next search until closed.
#include <QDialog>
#include <array>
#include <string>

#include "analysis/search/pattern_conditions.h"
#include "analysis/search/ui/search_dialogs.h"
#include "analysis/search/ui/step_spin.h"

class QLabel;
class QLineEdit;
class QScrollBar;

namespace korvex::analysis {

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

}  // namespace korvex::analysis
