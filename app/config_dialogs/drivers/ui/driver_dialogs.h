#pragma once
// What the dialogs of the PLC drivers share (the list of installed types,
// template 163; the driver dialog, 148; the symbol-file dialog, 175) and
// the wizard's driver page with them: their ids, messages and texts, and
// the lists of loaded drivers they build alike. The driver work itself is
// DriverLoader's; the dialogs show it and forward what the user does.
#include <QStringList>
#include <initializer_list>
#include <string>

#include "config_dialogs/drivers/driver_loader.h"
#include "ui/resources/resource_ids.h"

class QPushButton;
class QTreeWidget;
class QWidget;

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
inline constexpr uint32_t kStrRemoveItem = 15, kStrPropertiesItem = 16;  // the driver list's context menu
inline constexpr uint32_t kDriverStrings[] = {3, 56, 57, 158, kStrRemoveItem, kStrPropertiesItem};
inline constexpr ui::res::DialogTextId kDriverDialogTexts[] = {
    {293, 1224}, {293, 1309}, {293, 1073}, {293, 1071}, {293, 1016}, {293, 1166}, {148, 0},
    {148, 1073}, {148, 1071}, {148, 1016}, {163, 0},    {163, 1172}, {175, 0},    {175, 1071},
    {175, 1126},
};

// The symbol-file path as the list shows it: whole below 31 characters,
// else head "..." tail, the tail from the last backslash (or slash) on.
std::string symbol_path_display(const std::string& path);

// Fills a list with the loaded drivers: display name, connection, version;
// each row's data its index among the loaded drivers, and under
// kDriverCommentRole the driver's comment.
inline constexpr int kDriverCommentRole = Qt::UserRole + 1;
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

// A single-selection list with one column per title, control `id`.
QTreeWidget* make_list(QWidget* parent, int id, const QStringList& titles);
// Column `stretched` takes what the fixed widths of the others leave of the
// list's client width.
void stretch_column(QTreeWidget* list, int stretched, std::initializer_list<int> others);
// A button with its control id; `fallback` shows until the template's text comes.
QPushButton* make_button(QWidget* parent, int id, const char* fallback);
// Makes `row` the current, selected row; nothing for a row the list lacks.
void select_and_focus(QTreeWidget* list, int row);

}  // namespace korvex::config_dialogs
