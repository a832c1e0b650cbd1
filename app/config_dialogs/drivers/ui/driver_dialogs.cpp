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
#include "ui/resources/resource_text.h"

namespace korvex::config_dialogs {

namespace {

constexpr int kAnswerOk = 1;
constexpr int kAnswerYes = 6;

using ui::text_of;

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

}  // namespace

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

// ---- installed-driver list --------------------------------------------------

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

// ---- driver dialog --------------------------------------------------------------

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
    new ui::ContextHelp(this, kDlgDriverDialog,
                        {{1069, 0x10001}, {1073, 0x10002}, {1071, 0x10003}, {1016, 0x10004}, {1166, 0x10005},
                         {1, 0x10100}});

    remembered_slot_ = core::signal_slot_active();
    FillDriverList();
    description_->clear();
    SelectRow(0);
    UpdateButtons();
    list_->installEventFilter(this);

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
    if (watched == list_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        RemoveSelected();
        return true;
    }
    if (watched == list_ && event->type() == QEvent::FocusIn) UpdateButtons();
    return QDialog::eventFilter(watched, event);
}

void CDriverDialog::EnterProjectSlot() {
    if (core::g_project_open) core::signal_slot_activate(kProjectSlot, 0);
}

void CDriverDialog::RestoreSlot() {
    if (core::g_project_open && remembered_slot_ >= 0) core::signal_slot_activate(remembered_slot_, 0);
}

void CDriverDialog::FillDriverList() { fill_loaded_driver_list(list_); }

void CDriverDialog::UpdateButtons() {
    const bool on = row_selected_and_focused(list_);
    remove_->setEnabled(on);
    properties_->setEnabled(on);
}

void CDriverDialog::ShowDriverComment() {
    if (SoftDriverSlot* driver = selected_driver(list_))
        description_->setText(QString::fromUtf8(driver_comment_text(*driver)));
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
    SoftDriverSlot* driver = selected_driver(list_, &row);
    if (!driver) return;
    EnterProjectSlot();
    const bool changed = loader_.Settings(driver);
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
    core::driver_description_text(driver);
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

// ---- symbol files ---------------------------------------------------------------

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
