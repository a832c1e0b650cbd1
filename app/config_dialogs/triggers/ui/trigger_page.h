#pragma once
// CAdrTrigger50 (template 269): the triggers of the configuration being
// edited, the current trigger's fields and its conditions in the condition
// grid. The page shows a TriggerPageModel and forwards what the user does.
#include "config_dialogs/sheet/ui/settings_page.h"
#include "config_dialogs/triggers/trigger_page_model.h"

class QCheckBox;
class QLabel;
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
    void OnNewTrigger();
    void OnDeleteTrigger();

    // Drags from the signal list or of the grid's selected entry, carried
    // by the page with the mouse captured; the release drops at a screen
    // point and stores the conditions.
    enum class DragFrom { None, Signals, Grid };
    void BeginDrag(DragFrom from, const QPoint& global);
    void OnMouseMove(const QPoint& global);
    void OnLButtonUp(const QPoint& global);
    DragFrom Dragging() const { return dragging_; }
    // What the drag shows: 300 x 50 pixels, the signal's name at (5, 5).
    QPixmap DragImage(DragFrom from) const;

    void OnContextMenu(const QPoint& global);
    uint32_t GetControlHelpId(const QPoint& global) const;
    void UpdateConditionTips();
    const std::vector<ConditionTip>& ConditionTips() const { return tips_; }

protected:
    void Relayout(int width, int height) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FillTriggerList();
    void FillAddressList();
    void ShowTriggerFields();
    void EnableControls();
    void TakeFields();
    void Leave();
    AddressRecord* SelectedListSignal() const;
    void GridChanged();
    void OnContextHelp();
    void SaveColumnWidths() const;
    bool LoadColumnWidths();

    TriggerPageModel model_;
    QListWidget* triggers_ = nullptr;
    QTreeWidget* signals_list_ = nullptr;
    CAdrTriggerList* grid_ = nullptr;
    QLineEdit* time_edits_[3][2] = {};
    QPlainTextEdit* comment_ = nullptr;
    bool syncing_ = false;
    bool widths_set_ = false;
    DragFrom dragging_ = DragFrom::None;
    QLabel* drag_image_ = nullptr;
    QPoint list_press_;
    bool list_pressed_ = false;
    std::vector<ConditionTip> tips_;
    QPoint menu_point_;
    bool menu_point_set_ = false;
};

}  // namespace korvex::config_dialogs
