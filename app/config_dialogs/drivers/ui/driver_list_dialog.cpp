#include "config_dialogs/drivers/ui/driver_list_dialog.h"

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

CDriverListDialog::CDriverListDialog(QWidget* parent) : QDialog(parent) {
    list_ = make_list(this, 1077, {text_of(3), QStringLiteral("Version")});
    ok_ = make_button(this, ui::kIdOk, "OK");
    auto* cancel = make_button(this, ui::kIdCancel, "Abbrechen");
    auto* note = ui::with_id(new QLabel(this), 1172);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    ui::apply_dialog_texts(this, kDlgDriverList);
    resize(360, 260);
    stretch_column(list_, 0, {80});
    new ui::ContextHelp(this, kDlgDriverList, {{1172, 0x10116}, {1077, 0x10116}, {1, 0x10117}, {2, 0x10101}});

    FillList();
    select_and_focus(list_, 0);
    if (list_->topLevelItemCount() > 0) chosen_ = list_->topLevelItem(0)->data(0, Qt::UserRole).toInt();
    ok_->setEnabled(list_->topLevelItemCount() > 0);
    ok_->setDefault(true);

    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) chosen_ = item->data(0, Qt::UserRole).toInt();
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        chosen_ = item->data(0, Qt::UserRole).toInt();
        ok_->click();
    });
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (chosen_ >= 0) done(ui::kIdOk);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(ui::kIdCancel); });
}

void CDriverListDialog::FillList() {
    list_->clear();
    for (int type : types_with_free_instance()) {
        const DriverTypeRecord& record = core::g_installed_drivers[type];
        auto* item = new QTreeWidgetItem(list_);
        item->setData(0, Qt::UserRole, type);
        item->setText(0, QString::fromUtf8(record.display_name, int(strnlen(record.display_name, sizeof record.display_name))));
        item->setText(1, QString::fromUtf8(format_packed_version(record.version)));
        item->setTextAlignment(1, Qt::AlignCenter);
    }
}

int CDriverListDialog::DoModal() {
    const int result = ui::run_modal(*this);
    return result == ui::kIdOk ? ui::kIdOk : ui::kIdCancel;
}

}  // namespace korvex::config_dialogs
