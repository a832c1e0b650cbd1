#pragma once
// CExportTextProperties: the text export properties dialog (template 285).
// Its logic is ExportTextPropertiesLogic; the dialog shows and forwards.
#include <QDialog>
#include <QWidget>
#include <functional>

#include "analysis/export/text_properties.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;

namespace platform {
class Registry;
}

namespace korvex::analysis {

// Group boxes of template 285 (static texts: separator, interval).
inline constexpr int kIdSeparatorGroup = 2850;
inline constexpr int kIdIntervalGroup = 2851;
// The estimate of rows and bytes under the interval.
inline constexpr int kIdExportEstimate = 2852;

// An up-down control: its arrows report the step as a Win32 up-down does
// (UDN_DELTAPOS): up -1, down +1.
class CSpinButton : public QWidget {
public:
    explicit CSpinButton(QWidget* parent = nullptr);
    QAbstractButton* UpButton() const { return up_; }
    QAbstractButton* DownButton() const { return down_; }
    std::function<void(int delta)> on_delta_pos;

private:
    QAbstractButton* up_;
    QAbstractButton* down_;
};

class CExportTextProperties : public QDialog {
public:
    // `cycle_units`: the window's recording counts cycles (mode 1 or 2).
    explicit CExportTextProperties(bool cycle_units, QWidget* parent = nullptr);

    // The globals on show; the controls from ExportFlag and ExportInterval.
    void OnInitDialog();
    // Spin 1219 and 1221.
    void OnDeltaPosValue(int delta);
    void OnDeltaPosUnit(int delta);
    void OnFixedInterval();
    void OnOwnInterval();
    // Stores the settings (when the store takes them) and closes with OK.
    void OnOK();
    void SetRegistry(platform::Registry* registry) { registry_ = registry; }
    // What the estimate is computed over; without it the estimate stays empty.
    void SetExtent(const TextExportExtent& extent);
    QString EstimateText() const;

    const ExportTextPropertiesLogic& Logic() const { return logic_; }

private:
    void Build();
    void UpdateData(bool save);
    void EnableInterval(bool on);
    void ShowEstimate();

    ExportTextPropertiesLogic logic_;
    platform::Registry* registry_ = nullptr;  // null: the per-user store
    QButtonGroup* separators_ = nullptr;
    QButtonGroup* modes_ = nullptr;
    QCheckBox* header_ = nullptr;
    QLineEdit* value_ = nullptr;
    QLineEdit* unit_ = nullptr;
    CSpinButton* value_spin_ = nullptr;
    CSpinButton* unit_spin_ = nullptr;
    QLabel* estimate_ = nullptr;
    TextExportExtent extent_;
};

// Runs the dialog through the dialog runner: IDOK or IDCANCEL.
int run_export_text_properties(bool cycle_units, QWidget* parent);

}  // namespace korvex::analysis
