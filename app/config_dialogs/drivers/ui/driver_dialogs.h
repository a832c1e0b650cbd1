#pragma once
// The dialogs of the PLC drivers: the list of installed types to load one
// more instance of (template 163), the driver dialog of the main frame
// (template 148) and the symbol-file dialog (template 175). The driver work
// itself is DriverLoader's; these show it and forward what the user does.
#include <QDialog>
#include <string>
#include <vector>

#include "config_dialogs/drivers/driver_loader.h"
#include "ui/resources/resource_ids.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace korvex::config_dialogs {

inline constexpr uint32_t kDlgDriverDialog = 148, kDlgDriverList = 163, kDlgSymbolFile = 175;

inline constexpr unsigned kMsgRemoveDriver = 0x02410109;         // Yes/No
inline constexpr unsigned kMsgRemoveClosesProject = 0x0121010A;  // OK/Cancel
inline constexpr unsigned kMsgRemoveDriverSignals = 0x0121010B;  // OK/Cancel
inline constexpr unsigned kMsgRewriteSymbols = 0x0241011C;       // Yes/No, no signal file open
inline constexpr unsigned kMsgRewriteSymbolsFiles = 0x0241011D;  // Yes/No, signal files open
inline constexpr unsigned kMsgDriverStoreFailed = 0x2010FF61;    // the user's store refused the write

inline constexpr int kProjectSlot = 20;

// The texts these dialogs and the driver page take from the resources.
inline constexpr uint32_t kDriverStrings[] = {3, 56, 57, 158};
inline constexpr ui::res::DialogTextId kDriverDialogTexts[] = {
    {293, 1224}, {293, 1309}, {293, 1073}, {293, 1071}, {293, 1016}, {293, 1166}, {148, 0},
    {148, 1073}, {148, 1071}, {148, 1016}, {163, 0},    {163, 1172}, {175, 0},    {175, 1071},
    {175, 1126},
};

// The symbol-file path as the list shows it: whole below 31 characters,
// else head "..." tail, the tail from the last backslash (or slash) on.
std::string symbol_path_display(const std::string& path);

// Fills a list with the loaded drivers: display name, connection, version;
// each row's data its index among the loaded drivers.
void fill_loaded_driver_list(QTreeWidget* list);
// The driver of a list row, or null.
SoftDriverSlot* driver_of_row(QTreeWidget* list, int row);
// The list's focused row is also selected (Remove and Settings act on it).
bool row_selected_and_focused(QTreeWidget* list);
// The driver of the list's current row while that row is selected (its row
// in *row, else -1), or null.
SoftDriverSlot* selected_driver(QTreeWidget* list, int* row = nullptr);

// Removes a driver's signals from every address set of the live record in
// one edit transaction of its own.
void remove_driver_signals_from_project(const SoftDriverSlot* driver);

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

    DriverLoader loader_{NameStyle::Dashed};
    int remembered_slot_ = -1;
    QTreeWidget* list_;
    QLabel* description_;
    QPushButton* remove_;
    QPushButton* properties_;
    QPushButton* ok_;
};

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
