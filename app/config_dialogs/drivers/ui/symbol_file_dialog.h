#pragma once
// The symbol-file dialog (template 175): a symbol table per loaded driver,
// loaded or removed.
#include <QDialog>
#include <string>
#include <vector>

#include "config_dialogs/drivers/ui/driver_dialogs.h"

class QPushButton;
class QTreeWidget;

namespace korvex::config_dialogs {

class CSymbolFileDialog : public QDialog {
public:
    explicit CSymbolFileDialog(QWidget* parent = nullptr);
    int DoModal();
    bool Changed() const { return changed_; }

    void OnLoadSymbolFile();
    void OnRemoveSymbolFile();
    void OnOK();
    void OnCancel();

protected:
    void reject() override { OnCancel(); }

private:
    void ShowPath(int row);
    void UpdateRemove();

    bool changed_ = false;
    std::vector<std::string> saved_paths_;
    QTreeWidget* list_;
    QPushButton* load_;
    QPushButton* remove_;
};

}  // namespace korvex::config_dialogs
