#pragma once
// CAdrInput50 (template 276): which PLC addresses the project records. The
// page shows an AddressPageModel in three lists side by side (address sets,
// the selected driver's symbols, the current set's addresses with the
// computed signals) and forwards what the user does.
#include <QPoint>
#include <functional>
#include <string>
#include <vector>

#include "config_dialogs/addresses/address_page_model.h"
#include "config_dialogs/sheet/ui/settings_page.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableView;

namespace korvex::ui::controls {
class CMultiEditListCtrl;
}

namespace korvex::config_dialogs {

class AddressListModel;
class SymbolListModel;

class CAdrInput50 : public CSettingsPage {
public:
    CAdrInput50();
    ~CAdrInput50() override;

    // The formula and replacement dialogs, run modally with the page as
    // their parent; without a hook the page runs CFormelDlg and
    // CReplaceAddress.
    using DialogHook = std::function<int(CAdrInput50& page)>;
    static void SetFormulaDialog(DialogHook hook);
    static void SetReplaceDialog(DialogHook hook);

    AddressPageModel& Model() { return model_; }
    bool OnSetActive() override;
    bool OnKillActive() override;
    void OnOK() override;
    bool OnCommand(int id) override;

    // What the replacement dialog calls.
    int GetFirstSelectedIndex() const { return model_.GetFirstSelectedIndex(); }
    AddressRecord* GetFirstSelectedSignal() const { return model_.GetFirstSelectedSignal(); }
    int AddAddress(const std::string& address, const std::string& symbol, const std::string& comment, int position,
                   bool quiet);
    void DeleteSelectedSignals();
    // The address list shows the model again.
    void ShowAddressList();

    // The user's doings the widgets forward.
    void OnAdd();
    void OnNextAddress();
    void OnFormula();
    void OnReplace();
    void OnReloadSymbols();
    void OnDriverChanged(int index);
    void OnRenameSignal();
    void OnEndEditSignal(int line, const QString& text);
    void OnPasteAddresses();
    void OnDropSymbols(const std::vector<int>& rows);
    void OnNewAddressSet();
    void OnDeleteAddressSet();
    void OnCopyAddressSet();
    void OnPasteAddressSet();
    void OnRenameAddressSet();
    void OnAddressSetActive();
    // The context menu at a screen point; the chosen command runs.
    void OnContextMenu(const QPoint& global);
    void OnContextHelp();
    // The help topic of the control under a screen point (0 none).
    uint32_t GetHelpIdAt(const QPoint& global) const;

    void SaveColumnWidths() const;
    void LoadColumnWidths();

protected:
    void Relayout(int width, int height) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog();
    void ShowSymbolList();
    void ShowSetList();
    void FillOnlineWindowCombo();
    void UpdateButtons();
    void ReadFields();
    void ShowFields();
    void OnTyped(int field, const QString& text);
    void OnSignalSelChanged();
    void OnSetListChanged();

    AddressPageModel model_;
    bool initialised_ = false;
    bool syncing_ = false;
    QPoint menu_point_;
    bool menu_point_set_ = false;
    ui::controls::CMultiEditListCtrl* sets_ = nullptr;
    QTableView* symbols_ = nullptr;
    QTableView* addresses_ = nullptr;
    AddressListModel* address_model_ = nullptr;
    SymbolListModel* symbol_model_ = nullptr;
    QComboBox* drivers_ = nullptr;
    QComboBox* online_ = nullptr;
    QCheckBox* active_ = nullptr;
    QLineEdit* edits_[3] = {};
};

}  // namespace korvex::config_dialogs
