#include "config_dialogs/drivers/ui/driver_dialog.h"

#include <QContextMenuEvent>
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
#include "config_dialogs/drivers/ui/driver_list_dialog.h"
#include "platform/registry.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/dialogs/help_service.h"
#include "ui/menus/bc_menu.h"
#include "ui/menus/menu_bridge.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"

namespace korvex::config_dialogs {

namespace {

constexpr int kAnswerOk = 1;
constexpr int kAnswerYes = 6;

// Every used signal of the live record takes its symbol and comment from
// its driver's table again (its address text when the table has none).
void rewrite_symbols() {
    if (!core::g_project_config) return;
    std::lock_guard lock(core::g_acq_values_lock);
    core::g_project_config->live()->for_each_used([](int, AddressRecord& rec) {
        if (!core::CProjectConfig::LookupSymbolOfAddress(rec.symbol, rec.address, rec.driver))
            core::copy_text_field(rec.symbol, sizeof rec.symbol, rec.address);
        char comment[150];
        core::address_set_comment(rec, core::CProjectConfig::LookupCommentOfAddress(comment, rec.address, rec.driver)
                                     ? comment
                                     : nullptr);
    });
}

// Member counts of the online sets: used signals placed in each.
void recount_online_sets() {
    if (!core::g_project_config) return;
    core::ProjectConfigRecord& r = *core::g_project_config->live();
    for (int s = 0; s < core::kMaxOnlineSets; ++s) {
        int count = 0;
        r.for_each_used([&](int, AddressRecord& rec) { count += rec.positions[s] > 0; });
        r.online_sets[size_t(s)].member_count = int16_t(count);
    }
}

int live_signals_of(const SoftDriverSlot* driver) {
    return core::g_project_config ? core::driver_signal_count(*core::g_project_config->live(), driver) : 0;
}

using ui::text_of;

}  // namespace

CDriverDialog::CDriverDialog(QWidget* parent) : QDialog(parent) {
    list_ = make_list(this, 1069, {text_of(57), text_of(158), QStringLiteral("Version")});
    auto* add = make_button(this, 1073, "Hinzufügen...");
    remove_ = make_button(this, 1071, "Entfernen");
    properties_ = make_button(this, 1016, "Eigenschaften...");
    ok_ = make_button(this, ui::kIdOk, "OK");
    auto* group = ui::with_id(new QPushButton(this), 1166);  // the frame around the description
    group->setFlat(true);
    group->setEnabled(false);
    group->hide();
    description_ = ui::with_id(new QLabel(this), 1098);
    description_->setWordWrap(true);
    description_->setMinimumHeight(40);
    description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    auto* row = new QHBoxLayout;
    row->addWidget(add);
    row->addWidget(remove_);
    row->addWidget(properties_);
    row->addStretch();
    layout->addLayout(row);
    layout->addWidget(description_);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ok_);
    layout->addLayout(bottom);
    ui::apply_dialog_texts(this, kDlgDriverDialog);
    resize(520, 340);
    stretch_column(list_, 0, {100, 80});
    help_ = new ui::ContextHelp(this, kDlgDriverDialog,
                        {{1069, 0x10001}, {1073, 0x10002}, {1071, 0x10003}, {1016, 0x10004}, {1166, 0x10005},
                         {1, 0x10100}});

    remembered_slot_ = core::signal_slot_active();
    FillDriverList();
    description_->clear();
    SelectRow(0);
    UpdateButtons();
    // After the context help's filters, so the list's menu comes first.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);

    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove_, &QPushButton::clicked, this, [this] { RemoveSelected(); });
    connect(properties_, &QPushButton::clicked, this, [this] { OnProperties(); });
    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        ShowDriverComment();
        UpdateButtons();
    });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
}

CDriverDialog::~CDriverDialog() { RestoreSlot(); }

int CDriverDialog::DoModal() {
    const int result = ui::run_modal(*this);
    RestoreSlot();
    return result == ui::kIdOk ? ui::kIdOk : ui::kIdCancel;
}

bool CDriverDialog::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == list_ || watched == list_->viewport()) && event->type() == QEvent::ContextMenu) {
        OnListContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (watched == list_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        RemoveSelected();
        return true;
    }
    if (watched == list_ && event->type() == QEvent::FocusIn) UpdateButtons();
    return QDialog::eventFilter(watched, event);
}

void CDriverDialog::OnListContextMenu(const QPoint& global) {
    constexpr uint32_t kGrayed = 0x1, kSeparator = 0x800;
    const uint32_t row_items = remove_->isEnabled() ? 0 : kGrayed;
    ui::menus::BCMenu menu;
    menu.CreatePopupMenu();
    menu.AppendItemNarrow(ui::resource_string(kStrRemoveItem).c_str(), row_items, 1071);
    menu.AppendItemNarrow(ui::resource_string(kStrPropertiesItem).c_str(), row_items, 1016);
    menu.AppendItemNarrow("", kSeparator, 0);
    const uint32_t popup_id = help_->PopupIdAt(global);
    if (popup_id)
        menu.AppendItemNarrow(ui::resource_string(ui::res::kStrContextHelp).c_str(), 0, ui::kCmdHelp);
    ui::menus::MenuBridge bridge(nullptr);
    switch (bridge.TrackPopupMenu(menu, global, this)) {
        case 1071: RemoveSelected(); break;
        case 1016: OnProperties(); break;
        case int(ui::kCmdHelp): ui::show_help(popup_id, core::kHelpContextPopup); break;
        default: break;
    }
}

void CDriverDialog::EnterProjectSlot() {
    if (core::g_project_open) core::signal_slot_activate(kProjectSlot, 0);
}

void CDriverDialog::RestoreSlot() {
    if (core::g_project_open && remembered_slot_ >= 0) core::signal_slot_activate(remembered_slot_, 0);
}

// The dialog edits the project's drivers, so it lists them, their
// connections included, even while a window shows a file whose slot (and
// drivers, as that file recorded them) is the active one.
void CDriverDialog::FillDriverList() {
    const int shown = core::signal_slot_active();
    EnterProjectSlot();
    fill_loaded_driver_list(list_);
    if (core::g_project_open && shown >= 0) core::signal_slot_activate(shown, 0);
}

void CDriverDialog::UpdateButtons() {
    const bool on = row_selected_and_focused(list_);
    remove_->setEnabled(on);
    properties_->setEnabled(on);
}

void CDriverDialog::ShowDriverComment() {
    // The comment the row was listed with: the drivers loaded now may be the
    // shown file's.
    if (row_selected_and_focused(list_))
        description_->setText(list_->currentItem()->data(0, kDriverCommentRole).toString());
}

void CDriverDialog::SelectRow(int row) {
    if (list_->topLevelItemCount() == 0) {
        description_->clear();
        return;
    }
    select_and_focus(list_, row);
    ShowDriverComment();
}

void CDriverDialog::OnAdd() {
    CDriverListDialog chooser(this);
    if (chooser.DoModal() != ui::kIdOk) return;
    LoadDriverType(chooser.GetSelectedType());
    list_->setFocus();
    SelectRow(list_->topLevelItemCount() - 1);
    UpdateButtons();
}

void CDriverDialog::LoadDriverType(int type_index) {
    EnterProjectSlot();
    if (core::g_project_open) core::g_project_modified = 1;
    const LoadResult result = loader_.Load(type_index);
    const bool no_instance = !result.slot && result.unloaded == Unloaded::No;
    if (!no_instance) {  // a failed load leaves the list as it was
        if (result.slot && result.init_result == DRV_INIT_OK_SHOW_SETUP) {
            if (core::g_project_open) core::project_slot_open();
            ok_->setDefault(true);
            ok_->setFocus();
        }
        FillDriverList();
        UpdateButtons();
    }
    RestoreSlot();
}

bool CDriverDialog::AskForDriverSignals(SoftDriverSlot* driver) {
    const std::vector<SoftDriverSlot*> drivers = loaded_drivers();
    const bool only = drivers.size() == 1;
    const bool has_signals = live_signals_of(driver) > 0;
    const int active = core::signal_slot_active();
    if ((has_signals || only) && active >= 0) {
        if (only || active != kProjectSlot) {
            if (display_message(kMsgRemoveClosesProject, 0, 0) != kAnswerOk) return false;
            core::frame_services().CloseProject();
            remembered_slot_ = -1;
        } else {
            if (display_message(kMsgRemoveDriverSignals, 0, 0) != kAnswerOk) return false;
            remove_driver_signals_from_project(driver);
            RestoreSlot();
            core::frame_services().UpdateSignalWindows(8);
            EnterProjectSlot();
        }
    } else if (has_signals) {
        // No slot is active, yet the record names the driver: it lets go of
        // it first, as with the project's slot.
        if (display_message(kMsgRemoveDriverSignals, 0, 0) != kAnswerOk) return false;
    }
    // Whatever closed or changed above, no record may name the driver once
    // it is unloaded.
    if (live_signals_of(driver) > 0) remove_driver_signals_from_project(driver);
    return true;
}

void CDriverDialog::RemoveSelected() {
    auto finish = [this] {
        if (list_->topLevelItemCount() > 0)
            SelectRow(0);
        else
            description_->clear();
        UpdateButtons();
        RestoreSlot();
    };
    if (display_message(kMsgRemoveDriver, 0, 0) != kAnswerYes) return finish();
    if (core::g_project_open) {
        EnterProjectSlot();
        core::g_project_modified = 1;
    }
    SoftDriverSlot* driver = selected_driver(list_);
    if (!driver) return finish();
    if (!AskForDriverSignals(driver)) return finish();
    loader_.Remove(driver);
    FillDriverList();
    finish();
}

void CDriverDialog::OnProperties() {
    int row = -1;
    EnterProjectSlot();
    SoftDriverSlot* driver = selected_driver(list_, &row);
    if (!driver) return RestoreSlot();
    const std::vector<uint8_t> stored = loaded_driver_configuration();
    const bool changed = loader_.Settings(driver);
    // A station or any other setting the dialog confirmed is the project's
    // change: the end asks about it like any other.
    if (core::g_project_open && loaded_driver_configuration() != stored) core::g_project_modified = 1;
    // Named while it is still the project's driver that is loaded.
    core::driver_description_text(driver);
    auto rewrite = [] {
        rewrite_symbols();
        recount_online_sets();
        core::frame_services().UpdateSignalWindows(8);
    };
    if (core::g_project_open) {
        core::project_slot_open();
        RestoreSlot();
        if (changed) {
            const unsigned question = core::signal_slot_count() != 0 ? kMsgRewriteSymbolsFiles : kMsgRewriteSymbols;
            if (display_message(question, 0, 0) == kAnswerYes) rewrite_symbols();
        }
        recount_online_sets();
        core::frame_services().UpdateSignalWindows(8);
    } else if (changed && core::signal_slot_count() != 0) {
        if (display_message(kMsgRewriteSymbolsFiles, 0, 0) == kAnswerYes) {
            RestoreSlot();
            rewrite();
        }
    }
    FillDriverList();
    SelectRow(row);
    UpdateButtons();
}

void CDriverDialog::OnOK() {
    EnterProjectSlot();
    if (!driver_modes_allowed()) {
        RestoreSlot();
        return;
    }
    if (!core::store_driver_registry_settings(platform::Registry::instance()))
        display_message(kMsgDriverStoreFailed, 0, 0);
    RestoreSlot();
    done(ui::kIdOk);
}

}  // namespace korvex::config_dialogs
