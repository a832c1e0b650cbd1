#pragma once
// CAdrTrigger50 (template 269): the triggers of the configuration being
// edited, the current trigger's fields and its conditions in the condition
// grid. The page shows a TriggerPageModel and forwards what the user does.
#include "config_dialogs/settings_page.h"
#include "config_dialogs/trigger_page_model.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QTreeWidget;

namespace korvex::config_dialogs {

class CAdrTriggerList;

class CAdrTrigger50 : public CSettingsPage {
public:
    CAdrTrigger50();
    ~CAdrTrigger50() override;

    TriggerPageModel& Model() { return model_; }
    bool OnSetActive() override;
    bool OnKillActive() override;
    void OnOK() override;
    bool OnWizardFinish() override;

    // The signal list's row into the grid's selected slot.
    void OnAddressDblClk(int row);

protected:
    void Relayout(int width, int height) override;

private:
    void BuildControls();
    void FillTriggerList();
    void FillAddressList();
    void ShowTriggerFields();
    void EnableControls();
    void TakeFields();
    void Leave();

    TriggerPageModel model_;
    QListWidget* triggers_ = nullptr;
    QTreeWidget* signals_list_ = nullptr;
    CAdrTriggerList* grid_ = nullptr;
    QLineEdit* time_edits_[3][2] = {};
    QPlainTextEdit* comment_ = nullptr;
    bool syncing_ = false;
};

}  // namespace korvex::config_dialogs
