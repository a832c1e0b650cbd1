#include "config_dialogs/drivers/ui/symbol_file_dialog.h"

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
#include "config_dialogs/drivers/ui/driver_dialogs.h"
#include "platform/registry.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"

namespace korvex::config_dialogs {

namespace {

using ui::text_of;

}  // namespace

CSymbolFileDialog::CSymbolFileDialog(QWidget* parent) : QDialog(parent) {
    list_ = make_list(this, 1041, {text_of(3), text_of(56)});
    load_ = make_button(this, 1071, "Laden...");
    remove_ = make_button(this, 1126, "Entfernen");
    auto* ok = make_button(this, ui::kIdOk, "OK");
    auto* cancel = make_button(this, ui::kIdCancel, "Abbrechen");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    auto* row = new QHBoxLayout;
    row->addWidget(load_);
    row->addWidget(remove_);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    ui::apply_dialog_texts(this, kDlgSymbolFile);
    resize(520, 280);
    list_->header()->setStretchLastSection(true);
    list_->header()->resizeSection(0, 110);
    new ui::ContextHelp(this, kDlgSymbolFile,
                        {{1126, 0x10012}, {1071, 0x10013}, {1041, 0x10014}, {1, 0x10100}, {2, 0x10101}});

    remove_->setEnabled(false);
    const std::vector<SoftDriverSlot*> drivers = loaded_drivers();
    for (size_t i = 0; i < drivers.size(); ++i) {
        saved_paths_.emplace_back(drivers[i]->symbol_file_path, strnlen(drivers[i]->symbol_file_path, SOFTDRV_PATH_SIZE));
        auto* item = new QTreeWidgetItem(list_);
        item->setData(0, Qt::UserRole, int(i));
        item->setText(0, QString::fromUtf8(drivers[i]->name, int(strnlen(drivers[i]->name, sizeof drivers[i]->name))));
        ShowPath(int(i));
        if (!saved_paths_.back().empty()) remove_->setEnabled(true);
    }
    load_->setEnabled(!drivers.empty());
    select_and_focus(list_, 0);

    connect(load_, &QPushButton::clicked, this, [this] { OnLoadSymbolFile(); });
    connect(remove_, &QPushButton::clicked, this, [this] { OnRemoveSymbolFile(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

int CSymbolFileDialog::DoModal() {
    const int result = ui::run_modal(*this);
    return result == ui::kIdOk ? ui::kIdOk : ui::kIdCancel;
}

void CSymbolFileDialog::ShowPath(int row) {
    SoftDriverSlot* driver = driver_of_row(list_, row);
    if (!driver) return;
    const std::string path(driver->symbol_file_path, strnlen(driver->symbol_file_path, SOFTDRV_PATH_SIZE));
    list_->topLevelItem(row)->setText(1, QString::fromUtf8(symbol_path_display(path)));
}

void CSymbolFileDialog::UpdateRemove() {
    bool any = false;
    for (SoftDriverSlot* d : loaded_drivers()) any = any || d->symbol_file_path[0];
    remove_->setEnabled(any);
}

void CSymbolFileDialog::OnLoadSymbolFile() {
    int row = -1;
    SoftDriverSlot* driver = selected_driver(list_, &row);
    if (!driver) return;
    changed_ = true;
    free_symbol_table(driver);
    int count = 0;  // the driver asks for the file first
    driver->symbol_table = driver->translate_symbol_file(driver->symbol_file_path, &count);
    driver->symbol_file_path[SOFTDRV_PATH_SIZE - 1] = '\0';
    ShowPath(row);
    remove_->setEnabled(true);
}

void CSymbolFileDialog::OnRemoveSymbolFile() {
    int row = -1;
    SoftDriverSlot* driver = selected_driver(list_, &row);
    if (!driver) return;
    if (driver->symbol_table) {
        changed_ = true;
        free_symbol_table(driver);
    }
    driver->symbol_file_path[0] = '\0';
    list_->topLevelItem(row)->setText(1, QString());
    UpdateRemove();
}

void CSymbolFileDialog::OnOK() {
    if (changed_) core::g_project_modified = 1;
    if (!core::store_driver_symbol_paths(platform::Registry::instance())) display_message(kMsgDriverStoreFailed, 0, 0);
    done(ui::kIdOk);
}

void CSymbolFileDialog::OnCancel() {
    const std::vector<SoftDriverSlot*> drivers = loaded_drivers();
    for (size_t i = 0; i < drivers.size() && i < saved_paths_.size(); ++i) {
        SoftDriverSlot* driver = drivers[i];
        core::copy_text_field(driver->symbol_file_path, SOFTDRV_PATH_SIZE, saved_paths_[i]);
        // A table that cannot be read again is dropped: keeping the new
        // file's table under the old path would mix the two.
        reread_symbol_table(driver);
    }
    done(ui::kIdCancel);
}

}  // namespace korvex::config_dialogs
