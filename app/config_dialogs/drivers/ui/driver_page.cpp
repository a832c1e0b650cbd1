#include "config_dialogs/drivers/ui/driver_page.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "config_dialogs/drivers/ui/driver_dialogs.h"
#include "config_dialogs/drivers/ui/driver_list_dialog.h"
#include "config_dialogs/sheet/resource_ids.h"
#include "core/acquisition/driver_config.h"
#include "core/acquisition/driver_states.h"
#include "core/config/language_library.h"
#include "core/config/project_config.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"

namespace korvex::config_dialogs {

namespace {

constexpr int kPageAnswerOk = 1;

using ui::text_of;

}  // namespace

std::map<int, QRect> driver_page_layout(int w, int h, int rh, QSize button) {
    const PageMargins m = page_margins(w);
    const int mx = m.x, my = m.y;
    const int width = std::max(0, w - 2 * mx);
    std::map<int, QRect> r;
    r[1224] = QRect(mx, mx, width, rh);
    r[1309] = QRect(mx, 4 * mx, width, rh);
    r[1069] = QRect(mx, r[1309].bottom() + 1 + my, width, 2 * h / 5);
    const int by = r[1069].bottom() + 1 + mx;
    const int bw = button.width();
    r[1073] = QRect(mx, by, bw, button.height());
    r[1071] = QRect(my + bw + mx, by, bw, button.height());
    r[1016] = QRect(mx + 2 * bw + 2 * my, by, bw, button.height());
    const int gy = by + button.height() + mx;
    r[1166] = QRect(mx, gy, width, std::max(0, h - my - gy));
    const int dy = gy + my + mx;
    r[1098] = QRect(mx + 2 * my, dy, std::max(0, w - 2 * mx - 4 * my), std::max(0, r[1166].bottom() - my - dy));
    return r;
}

CAdrDriver50::CAdrDriver50() : CSettingsPage(res::kDlgDriver, kDriverPageHelpTopic) {
    ui::with_id(new QLabel(this), 1224)->setWordWrap(true);
    ui::with_id(new QLabel(this), 1309)->setWordWrap(true);
    list_ = ui::with_id(new QTreeWidget(this), 1069);
    list_->setRootIsDecorated(false);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHeaderLabels({text_of(57), text_of(158), QStringLiteral("Version")});
    add_ = ui::with_id(new QPushButton(QStringLiteral("Hinzufügen..."), this), 1073);
    remove_ = ui::with_id(new QPushButton(QStringLiteral("Entfernen"), this), 1071);
    settings_ = ui::with_id(new QPushButton(QStringLiteral("Einstellungen..."), this), 1016);
    ui::with_id(new QGroupBox(this), 1166);
    description_ = ui::with_id(new QLabel(this), 1098);
    description_->setWordWrap(true);
    description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FinishControls({{1069, 0x10001}, {1073, 0x10002}, {1071, 0x10003}, {1016, 0x10004}, {1166, 0x10005},
                    {1203, 0x10013}});

    FillDriverList();
    description_->clear();
    SelectRow(0);
    UpdateButtons();
    list_->installEventFilter(this);

    connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove_, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(settings_, &QPushButton::clicked, this, [this] { OnSettings(); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        ShowDescription();
        UpdateButtons();
    });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
}

bool CAdrDriver50::OnSetActive() {
    if (ui::CPropertySheet* sheet = Sheet(); sheet && sheet->IsWizard())
        sheet->SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    Relayout(width(), height());
    return true;
}

bool CAdrDriver50::OnCommand(int id) {
    if (id != 1073) return false;
    OnAdd();
    return true;
}

void CAdrDriver50::Relayout(int w, int h) {
    const QSize button(std::max(add_->sizeHint().width(), 100), add_->sizeHint().height());
    const auto rects = driver_page_layout(w, h, QFontMetrics(font()).height() + 4, button);
    for (const auto& [id, rect] : rects)
        if (QWidget* control = ui::find_control(this, id)) control->setGeometry(rect);
    const int lw = rects.at(1069).width();
    list_->header()->resizeSection(0, std::max(0, lw - 200));
    list_->header()->resizeSection(1, 100);
    list_->header()->resizeSection(2, 96);
}

bool CAdrDriver50::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnRemove();
        return true;
    }
    if (watched == list_ && event->type() == QEvent::FocusIn) UpdateButtons();
    return CSettingsPage::eventFilter(watched, event);
}

void CAdrDriver50::FillDriverList() { fill_loaded_driver_list(list_); }

SoftDriverSlot* CAdrDriver50::SelectedDriver(int* row) const { return selected_driver(list_, row); }

void CAdrDriver50::UpdateButtons() {
    const bool on = row_selected_and_focused(list_);
    remove_->setEnabled(on);
    settings_->setEnabled(on);
}

void CAdrDriver50::ShowDescription() {
    if (SoftDriverSlot* driver = SelectedDriver()) description_->setText(QString::fromUtf8(driver_comment_text(*driver)));
}

void CAdrDriver50::SelectRow(int row) {
    if (row < 0 || row >= list_->topLevelItemCount()) return;
    QTreeWidgetItem* item = list_->topLevelItem(row);
    list_->setCurrentItem(item);
    item->setSelected(true);
    ShowDescription();
}

void CAdrDriver50::OnAdd() {
    CDriverListDialog chooser(this);
    if (chooser.DoModal() != ui::kIdOk) return;
    AddDriver(chooser.GetSelectedType());
}

void CAdrDriver50::AddDriver(int type_index) {
    loader_.Load(type_index);
    FillDriverList();
    UpdateButtons();
    list_->setFocus();
    SelectRow(list_->topLevelItemCount() - 1);
}

void CAdrDriver50::OnRemove() {
    if (SoftDriverSlot* driver = SelectedDriver()) {
        // The working copy lets go of the driver's signals first, or they
        // would name a slot that no longer holds it.
        core::CProjectConfig* config = core::g_project_config;
        const bool named = config && core::driver_signal_count(*config->edited(), driver) > 0;
        if (named && display_message(kMsgRemoveDriverSignals, 0, 0) != kPageAnswerOk) return;
        if (named) config->RemoveDriverSignals(driver);
        loader_.Remove(driver);
        FillDriverList();
        UpdateButtons();
    }
    if (list_->topLevelItemCount() > 0)
        SelectRow(0);
    else
        description_->clear();
}

void CAdrDriver50::OnSettings() {
    int row = -1;
    SoftDriverSlot* driver = SelectedDriver(&row);
    if (!driver) return;
    loader_.Settings(driver);
    core::driver_description_text(driver);
    FillDriverList();
    SelectRow(row);
}

bool CAdrDriver50::MayLeave() {
    if (!driver_modes_allowed()) return false;
    if (loaded_drivers().empty()) {
        display_message(kMsgNoDriver, 0, 0);
        return false;
    }
    return true;
}

int CAdrDriver50::OnWizardNext() {
    if (!MayLeave()) return -1;
    // The opener writes this snapshot back into the slots after the wizard.
    core::save_driver_states();
    return 0;
}

int CAdrDriver50::OnWizardBack() { return MayLeave() ? 0 : -1; }

}  // namespace korvex::config_dialogs
