#pragma once
// The list of installed driver types to load one more instance of
// (template 163).
#include <QDialog>

#include "config_dialogs/drivers/ui/driver_dialogs.h"

class QPushButton;
class QTreeWidget;

namespace korvex::config_dialogs {

class CDriverListDialog : public QDialog {
public:
    explicit CDriverListDialog(QWidget* parent = nullptr);
    int DoModal();  // IDOK when a type was chosen
    int GetSelectedType() const { return chosen_; }

private:
    void FillList();

    QTreeWidget* list_;
    QPushButton* ok_;
    int chosen_ = -1;
};

}  // namespace korvex::config_dialogs
