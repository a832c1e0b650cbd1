#include "config_dialogs/drivers/ui/driver_dialogs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstring>
#include <mutex>

#include "core/acquisition/acq_locks.h"
#include "core/acquisition/driver_config.h"
#include "core/acquisition/driver_states.h"
#include "core/acquisition/driver_types.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/services.h"
#include "core/signal_files/signal_slots.h"
#include "platform/registry.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"

namespace korvex::config_dialogs {

QTreeWidget* make_list(QWidget* parent, int id, const QStringList& titles) {
    auto* list = ui::with_id(new QTreeWidget(parent), id);
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setColumnCount(int(titles.size()));
    list->setHeaderLabels(titles);
    return list;
}

// Column `stretched` takes what the fixed widths of the others leave of the
// list's client width.
void stretch_column(QTreeWidget* list, int stretched, std::initializer_list<int> others) {
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(stretched, QHeaderView::Stretch);
    int column = stretched + 1;
    for (int width : others) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column++, width);
    }
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QPushButton* make_button(QWidget* parent, int id, const char* fallback) {
    return ui::with_id(new QPushButton(QString::fromUtf8(fallback), parent), id);
}

void select_and_focus(QTreeWidget* list, int row) {
    if (row < 0 || row >= list->topLevelItemCount()) return;
    QTreeWidgetItem* item = list->topLevelItem(row);
    list->setCurrentItem(item);
    item->setSelected(true);
}

std::string symbol_path_display(const std::string& path) {
    if (path.size() < 31) return path;
    const size_t cut = path.find_last_of("\\/");
    const std::string tail = cut == std::string::npos ? path : path.substr(cut);
    const std::string head = tail.size() >= 30 ? std::string() : path.substr(0, 30 - tail.size());
    return head + "..." + tail;
}

void fill_loaded_driver_list(QTreeWidget* list) {
    list->clear();
    const std::vector<SoftDriverSlot*> drivers = loaded_drivers();
    for (size_t i = 0; i < drivers.size(); ++i) {
        auto* item = new QTreeWidgetItem(list);
        item->setData(0, Qt::UserRole, int(i));
        item->setText(0, QString::fromUtf8(driver_display_name(*drivers[i])));
        item->setText(1, QString::fromUtf8(driver_connection_text(*drivers[i])));
        item->setText(2, QString::fromUtf8(driver_version_text(*drivers[i])));
        item->setData(0, kDriverCommentRole, QString::fromUtf8(driver_comment_text(*drivers[i])));
        item->setTextAlignment(2, Qt::AlignCenter);
    }
}

SoftDriverSlot* driver_of_row(QTreeWidget* list, int row) {
    if (row < 0 || row >= list->topLevelItemCount()) return nullptr;
    const int index = list->topLevelItem(row)->data(0, Qt::UserRole).toInt();
    const std::vector<SoftDriverSlot*> drivers = loaded_drivers();
    return index >= 0 && size_t(index) < drivers.size() ? drivers[size_t(index)] : nullptr;
}

bool row_selected_and_focused(QTreeWidget* list) {
    QTreeWidgetItem* item = list->currentItem();
    return item && item->isSelected();
}

SoftDriverSlot* selected_driver(QTreeWidget* list, int* row) {
    QTreeWidgetItem* item = list->currentItem();
    const int r = row_selected_and_focused(list) ? list->indexOfTopLevelItem(item) : -1;
    if (row) *row = r;
    return driver_of_row(list, r);
}

void remove_driver_signals_from_project(const SoftDriverSlot* driver) {
    core::CProjectConfig* config = core::g_project_config;
    if (!config || !config->valid() || config->working()) return;
    config->BeginEdit();
    core::save_driver_states();
    config->RemoveDriverSignals(driver);
    config->EndEdit(true);
    core::free_driver_states();
}

}  // namespace korvex::config_dialogs
