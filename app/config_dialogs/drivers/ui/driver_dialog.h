#pragma once
// The driver dialog of the main frame (template 148): the loaded drivers,
// adding one, removing one, and a driver's own settings.
#include <QDialog>

#include "config_dialogs/drivers/ui/driver_dialogs.h"

class QLabel;
class QPoint;
class QPushButton;
class QTreeWidget;

namespace korvex::ui {
class ContextHelp;
}

namespace korvex::config_dialogs {

class CDriverDialog : public QDialog {
public:
    explicit CDriverDialog(QWidget* parent = nullptr);
    ~CDriverDialog() override;
    int DoModal();

    void OnAdd();
    void LoadDriverType(int type_index);
    void OnProperties();
    void RemoveSelected();
    void OnOK();
    // The list's context menu: "Entfernen" and "Eigenschaften" do what
    // their buttons do; "Direkthilfe" opens the list's popup help.
    void OnListContextMenu(const QPoint& global);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillDriverList();
    void UpdateButtons();
    void ShowDriverComment();
    void SelectRow(int row);
    void EnterProjectSlot();
    void RestoreSlot();
    bool AskForDriverSignals(SoftDriverSlot* driver);

    DriverLoader loader_;
    ui::ContextHelp* help_ = nullptr;
    int remembered_slot_ = -1;
    QTreeWidget* list_;
    QLabel* description_;
    QPushButton* remove_;
    QPushButton* properties_;
    QPushButton* ok_;
};

}  // namespace korvex::config_dialogs
