#pragma once
// CAdrOnline50 (template 268): the project's online sets, one per signal
// window, and the members of the current set. The page shows an
// OnlineSetPageModel: the set list, the set's switches and time scale, the
// signals that are not members, and the member list CAdrOnlineList; it
// forwards what the user does, and carries signals into the member list and
// members out of it as drags of its own.
#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

#include "config_dialogs/online_sets/online_set_page_model.h"
#include "config_dialogs/sheet/ui/settings_page.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace korvex::ui {
class CColorComboBox;
}
namespace korvex::ui::controls {
class CMultiEditListCtrl;
}

namespace korvex::config_dialogs {

class CAdrOnlineList;
class CUpDown;
class OfferedListModel;

class CAdrOnline50 : public CSettingsPage {
public:
    // `first_set`: the online set selected first.
    explicit CAdrOnline50(int first_set = 0);
    ~CAdrOnline50() override;

    OnlineSetPageModel& Model() { return *model_; }
    CAdrOnlineList* MemberList() const { return members_; }

    bool OnSetActive() override;
    bool OnKillActive() override;
    void OnOK() override;
    bool OnCommand(int id) override;

    // One tool of the member list's tips: id 2222 + n, the label box in the
    // list's client coordinates, the text.
    struct Tip {
        int id;
        QRect rect;
        QString text;
    };
    const std::vector<Tip>& Tips() const { return tips_; }
    void RebuildTips();

    // The user's doings the widgets forward.
    void OnNewSet();
    void OnDeleteSet();
    void OnCopySet();
    void OnPasteSet();
    void OnRenameSet();
    void OnAddSelected();
    void OnAddAll();
    void OnRemoveSelected();
    void OnRemoveAll();
    void OnMemberListChange();
    void OnContextMenu(const QPoint& global);
    void OnContextHelp();
    uint32_t GetHelpIdAt(const QPoint& global) const;
    bool Dragging() const { return drag_ != DragKind::kNone; }

    void SaveColumnWidths() const;
    void LoadColumnWidths();

protected:
    void Relayout(int width, int height) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class DragKind { kNone, kSignals, kMembers };

    void BuildControls();
    void OnInitDialog();
    void ApplyColumnShares();
    void ShowSet();
    void ShowSetList();
    void ShowSetControls();
    void ShowSignalList();
    void ShowCombo();
    void ShowSymbolFields();
    void ShowTime();
    void ShowSelection(const MemberSelection& s);
    void UpdateButtons();
    void AfterMembersChanged();
    void TakeTimeFields();
    void OnSetListSelection();
    void OnSetChecked(int set, bool checked);
    void SetEnabledById(int id, bool on);
    // The page-internal drags.
    void BeginSignalDrag();
    void BeginMemberDrag(const QPoint& global);
    void MoveDrag(const QPoint& global);
    void EndDrag(const QPoint& global);
    QPixmap SignalDragImage(const std::vector<int>& rows) const;
    QPixmap MemberDragImage() const;

    CAdrOnlineList* members_ = nullptr;
    std::unique_ptr<OnlineSetPageModel> model_;
    int first_set_;
    bool initialised_ = false;
    bool columns_by_share_ = false;  // the column widths follow the lists' widths
    bool setting_widths_ = false;
    bool syncing_ = false;
    QPoint menu_point_;
    bool menu_point_set_ = false;
    std::vector<Tip> tips_;
    DragKind drag_ = DragKind::kNone;
    std::vector<int> drag_rows_;
    QPoint hot_spot_;
    QLabel* drag_image_ = nullptr;

    ui::controls::CMultiEditListCtrl* sets_ = nullptr;
    QTableView* signals_ = nullptr;
    OfferedListModel* signal_model_ = nullptr;
    QComboBox* combo_ = nullptr;
    ui::CColorComboBox* colour_ = nullptr;
    QLineEdit* time_value_ = nullptr;
    QLineEdit* time_unit_ = nullptr;
    QLineEdit* symbol_ = nullptr;
    QLineEdit* comment_ = nullptr;
    QLineEdit* row_ = nullptr;
    QLineEdit* height_ = nullptr;
};

}  // namespace korvex::config_dialogs
