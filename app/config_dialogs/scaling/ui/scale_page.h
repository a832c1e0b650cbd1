#pragma once
// CAdrScale50 (template 275): how each signal's raw value becomes the value
// shown. The page shows a ScalingModel (the list of signals and the
// selected signal's scaling) and forwards what the user does.
#include <string>

#include "config_dialogs/scaling/scaling_model.h"
#include "config_dialogs/sheet/ui/settings_page.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableView;

namespace korvex::config_dialogs {

class CUpDown;
class ScaleListModel;

class CAdrScale50 : public CSettingsPage {
public:
    CAdrScale50();
    ~CAdrScale50() override;

    ScalingModel& Model() { return model_; }
    bool OnSetActive() override;
    bool OnKillActive() override;
    void OnOK() override;

    // Without a page (the status report asks for the name).
    static std::string GetFormatName(AddressRecord* signal) { return format_name(signal); }
    static uint8_t GetFormatCategory(AddressRecord* signal) { return format_category(signal); }

    void FillList();
    void SaveColumnWidths() const;
    void LoadColumnWidths();

protected:
    void Relayout(int width, int height) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ShowList();
    void ShowRows();
    void ShowFields();
    void EnableControls();
    void OnListSelection(int row);
    void OnValueTyped(ValueField field, QLineEdit* edit, const QString& text);
    void OnValueLeft(ValueField field, QLineEdit* edit);
    void OnUnitTyped(const QString& text);
    template <class F>
    void Forward(F&& action) {
        if (syncing_) return;
        action();
        ShowRows();
        ShowFields();
    }

    ScalingModel model_;
    bool syncing_ = false;
    bool leaving_ = false;
    QTableView* list_ = nullptr;
    ScaleListModel* list_model_ = nullptr;
    QComboBox* format_ = nullptr;
    QLineEdit* decimals_ = nullptr;
    CUpDown* decimals_up_down_ = nullptr;
    QCheckBox* exponent_ = nullptr;
    QLineEdit* values_[4] = {};  // by ValueField
    QLineEdit* unit_ = nullptr;
    QComboBox* ignored_bits_ = nullptr;
    QButtonGroup* drawing_ = nullptr;
    QButtonGroup* range_ = nullptr;
};

}  // namespace korvex::config_dialogs
