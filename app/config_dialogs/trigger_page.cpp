#include "config_dialogs/trigger_page.h"

#include <korvex/address_record.h>
#include <korvex/abi.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>

#include "config_dialogs/adr_trigger_list.h"
#include "config_dialogs/resource_ids.h"
#include "config_dialogs/trigger_event_dialog.h"
#include "config_dialogs/up_down.h"
#include "core/project_config_record.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"

namespace korvex::config_dialogs {

namespace {

enum : int {
    kTriggerLabel = 1273, kTriggerList = 1096, kNew = 1071, kDelete = 1111, kCommentLabel = 1246, kComment = 1063,
    kEnabled = 1112, kDelayLabel = 1183, kRecordsData = 1272, kPreLabel = 1184, kPostLabel = 1185, kStart = 1270,
    kStop = 1271, kWindow = 1278, kFrame = 1274, kNotifications = 1268, kSignalLabel = 1267, kSignalList = 1269,
    kGridLabel = 1171, kGrid = 1017,
};
// Value edit, its up-down, unit edit, its up-down, by time field.
constexpr int kTimeRows[3][4] = {{1049, 1083, 1061, 1064}, {1048, 1041, 1051, 1065}, {1052, 1043, 1053, 1062}};

}  // namespace

CAdrTrigger50::CAdrTrigger50() : CSettingsPage(res::kDlgTrigger, 0x20086) {
    BuildControls();
    FinishControls({{kNew, 0x10066}, {kDelete, 0x10067}, {kEnabled, 0x10074}, {kDelayLabel, 0x10076},
                    {1049, 0x10076}, {1061, 0x10076}, {kPreLabel, 0x10077}, {1048, 0x10077}, {1051, 0x10077},
                    {kPostLabel, 0x10078}, {1052, 0x10078}, {1053, 0x10078}});
}

CAdrTrigger50::~CAdrTrigger50() = default;

void CAdrTrigger50::BuildControls() {
    ui::with_id(new QGroupBox(this), kFrame);
    for (int id : {kTriggerLabel, kCommentLabel, kDelayLabel, kPreLabel, kPostLabel, kSignalLabel, kGridLabel})
        ui::with_id(new QLabel(this), id);

    triggers_ = ui::with_id(new QListWidget(this), kTriggerList);
    triggers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(triggers_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (syncing_ || row < 0) return;
        TakeFields();
        model_.SwitchTo(row);
        ShowTriggerFields();
    });
    connect(triggers_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (syncing_) return;
        const int row = triggers_->row(item);
        if (item->text().toStdString() != model_.Trigger(row)->name) {
            if (!model_.RenameTrigger(row, item->text().toStdString())) triggers_->editItem(item);
            FillTriggerList();
            return;
        }
        model_.SetEnabled(row, item->checkState() == Qt::Checked);
        ShowTriggerFields();
    });

    auto button = [this](int id, auto action) {
        connect(ui::with_id(new QPushButton(this), id), &QPushButton::clicked, this, action);
    };
    button(kNew, [this] {
        TakeFields();
        if (model_.NewTrigger()) {
            FillTriggerList();
            triggers_->editItem(triggers_->item(triggers_->count() - 1));
        }
    });
    button(kDelete, [this] {
        if (model_.DeleteTrigger()) {
            model_.ShowTriggerFields();
            FillTriggerList();
        }
    });
    button(kNotifications, [this] {
        TakeFields();
        if (core::TriggerConfig* t = model_.CurrentTrigger()) {
            CTriggerEvent50 dialog(t, nullptr, model_.Record());
            dialog.DoModal();
        }
        ShowTriggerFields();
    });

    auto check = [this](int id, auto action) {
        connect(ui::with_id(new QCheckBox(this), id), &QCheckBox::clicked, this, [this, action](bool on) {
            action(on);
            ShowTriggerFields();
        });
    };
    check(kEnabled, [this](bool on) {
        model_.SetEnabled(model_.Current(), on);
        FillTriggerList();
    });
    check(kRecordsData, [this](bool on) { model_.SetRecordsData(on); });
    check(kStart, [this](bool on) { model_.SetFlag(kTriggerStart, on); });
    check(kStop, [this](bool on) { model_.SetFlag(kTriggerStop, on); });
    check(kWindow, [this](bool on) { model_.SetFlag(kTriggerWindowFlag, on); });

    for (int f = 0; f < 3; ++f) {
        for (int part = 0; part < 2; ++part) {
            QLineEdit* edit = ui::with_id(new QLineEdit(this), kTimeRows[f][part * 2]);
            time_edits_[f][part] = edit;
            connect(edit, &QLineEdit::editingFinished, this, [this, f] {
                TakeFields();
                model_.StoreTime(TimeField(f));
                ShowTriggerFields();
            });
            auto* spin = ui::with_id(new CUpDown(this), kTimeRows[f][part * 2 + 1]);
            spin->on_delta = [this, f, part](int delta) {
                TakeFields();
                model_.Spin(TimeField(f), part == 0 ? delta : 0, part == 1 ? delta : 0);
                ShowTriggerFields();
            };
        }
    }
    comment_ = ui::with_id(new QPlainTextEdit(this), kComment);
    connect(comment_, &QPlainTextEdit::textChanged, this, [this] {
        if (syncing_) return;
        // The trigger keeps 299 characters; longer text does not get in.
        const std::string text = comment_->toPlainText().toStdString();
        model_.EditComment(text);
        if (text.size() != model_.Comment().size()) {
            syncing_ = true;
            comment_->setPlainText(QString::fromStdString(model_.Comment()));
            syncing_ = false;
        }
    });

    signals_list_ = ui::with_id(new QTreeWidget(this), kSignalList);
    signals_list_->setRootIsDecorated(false);
    signals_list_->setColumnCount(4);
    QStringList headers;
    for (uint32_t id : {1u, 2u, 31u, 3u}) headers << QString::fromStdString(ui::ResourceSource::instance().String(id));
    signals_list_->setHeaderLabels(headers);
    connect(signals_list_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OnAddressDblClk(signals_list_->indexOfTopLevelItem(item)); });

    grid_ = ui::with_id(new CAdrTriggerList(this), kGrid);
    model_.SetGrid(&grid_->Model());
}

bool CAdrTrigger50::OnSetActive() {
    CSettingsPage::OnSetActive();
    Relayout(width(), height());
    model_.FillTriggerList();
    model_.ShowTriggerFields();
    FillTriggerList();
    FillAddressList();
    model_.LoadConditions();
    grid_->Changed();
    return true;
}

void CAdrTrigger50::Leave() {
    TakeFields();
    model_.StoreFields();
    model_.StoreConditions();
}

bool CAdrTrigger50::OnKillActive() {
    Leave();
    return true;
}

void CAdrTrigger50::OnOK() { Leave(); }

bool CAdrTrigger50::OnWizardFinish() {
    Leave();
    return true;
}

void CAdrTrigger50::OnAddressDblClk(int row) {
    QTreeWidgetItem* item = signals_list_->topLevelItem(row);
    auto* signal = item ? static_cast<AddressRecord*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
    if (!signal) return;
    model_.PutIntoSelectedSlot(signal);
    grid_->Changed();
    model_.StoreConditions();
}

void CAdrTrigger50::FillTriggerList() {
    syncing_ = true;
    triggers_->clear();
    for (int i = 0; i < model_.Count(); ++i) {
        auto* item = new QListWidgetItem(QString::fromUtf8(model_.Trigger(i)->name), triggers_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        item->setCheckState(model_.Trigger(i)->enabled ? Qt::Checked : Qt::Unchecked);
    }
    triggers_->setCurrentRow(model_.Current());
    syncing_ = false;
    grid_->SetTitle(model_.CurrentTrigger() ? model_.CurrentTrigger()->name : "");
    ShowTriggerFields();
}

void CAdrTrigger50::FillAddressList() {
    core::ProjectConfigRecord* r = model_.Record();
    if (!r || r->signal_count <= 0) return;
    signals_list_->clear();
    for (AddressRecord* signal : model_.ListedSignals()) {
        auto* item = new QTreeWidgetItem(signals_list_);
        item->setText(0, QString::fromUtf8(signal->address));
        item->setText(1, QString::fromUtf8(signal->symbol));
        if (signal->comment) item->setText(2, QString::fromUtf8(signal->comment));
        if (signal->driver) item->setText(3, QString::fromUtf8(signal->driver->name));
        item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(signal));
    }
    if (signals_list_->topLevelItemCount() > 0) signals_list_->setCurrentItem(signals_list_->topLevelItem(0));
}

void CAdrTrigger50::ShowTriggerFields() {
    syncing_ = true;
    const uint16_t flags = model_.Flags();
    const core::TriggerConfig* t = model_.CurrentTrigger();
    ui::find_control<QCheckBox>(this, kRecordsData)->setChecked(!(flags & kTriggerRecordsNone));
    ui::find_control<QCheckBox>(this, kEnabled)->setChecked(t && t->enabled);
    ui::find_control<QCheckBox>(this, kStart)->setChecked(flags & kTriggerStart);
    ui::find_control<QCheckBox>(this, kStop)->setChecked(flags & kTriggerStop);
    ui::find_control<QCheckBox>(this, kWindow)->setChecked(flags & kTriggerWindowFlag);
    for (int f = 0; f < 3; ++f) {
        const TimeTexts& time = model_.Time(TimeField(f));
        time_edits_[f][0]->setText(QString::fromStdString(time.value));
        time_edits_[f][1]->setText(QString::fromStdString(time.unit));
    }
    if (comment_->toPlainText().toStdString() != model_.Comment())
        comment_->setPlainText(QString::fromStdString(model_.Comment()));
    EnableControls();
    syncing_ = false;
}

void CAdrTrigger50::TakeFields() {
    for (int f = 0; f < 3; ++f)
        model_.EditTime(TimeField(f), time_edits_[f][0]->text().toStdString(), time_edits_[f][1]->text().toStdString());
}

void CAdrTrigger50::EnableControls() {
    const TriggerControlStates s = model_.ControlStates();
    auto enable = [this](std::initializer_list<int> ids, bool on) {
        for (int id : ids) ui::find_control(this, id)->setEnabled(on);
    };
    enable({kTriggerList, kSignalList}, s.list);
    grid_->EnableGrid(s.list);
    enable({kNew, kDelete}, s.new_delete);
    enable({kEnabled}, s.enabled_box);
    enable({kRecordsData}, s.records_data);
    enable({kComment}, s.comment);
    enable({kStart, kStop, kWindow}, s.start_stop_window);
    enable({kNotifications}, s.notifications);
    const bool rows[3] = {s.delay_row, s.pre_row, s.post_row};
    for (int f = 0; f < 3; ++f)
        for (int id : kTimeRows[f]) ui::find_control(this, id)->setEnabled(rows[f]);
}

void CAdrTrigger50::Relayout(int w, int h) {
    const int m = w <= 800 ? 12 : 20, v = w <= 800 ? 7 : 9, e = w > 1000 ? 7 : 0;
    const int b = w <= 800 ? 6 * w / 16 : w <= 1000 ? 5 * w / 16 : 4 * w / 15;
    const int c = w <= 800 ? 11 * w / 16 : 10 * w / 16 + w / 100;
    const int row = fontMetrics().height() + 6, gap = v + e / 2;
    auto place = [this](int id, int x, int y, int cx, int cy) {
        if (QWidget* wdg = ui::find_control(this, id)) wdg->setGeometry(x, y, std::max(cx, 0), std::max(cy, 0));
    };
    const int lw = b - 2 * m;
    int y = v;
    place(kTriggerLabel, m, y, lw, row);
    y += row + 2;
    place(kTriggerList, m, y, lw, h / 4);
    y += h / 4 + gap;
    place(kNew, m, y, 100, 28);
    place(kDelete, b - m - 100, y, 100, 28);
    y += 28 + gap;
    place(kCommentLabel, m, y, lw, row);
    y += row;
    place(kComment, m, y, lw, 3 * row);
    y += 3 * row + gap;
    place(kEnabled, m, y, lw, row);
    y += row + gap;
    const int spin = 16, ew = std::max((b - 4 * spin - m) / 6, 36);
    auto time_row = [&](int label, int f, int x, int label_w, int yy) {
        place(label, x, yy, label_w, row);
        int xx = x + label_w + 2;
        for (int i = 0; i < 4; ++i) {
            const int cw = i % 2 ? spin : ew;
            place(kTimeRows[f][i], xx, yy, cw, row);
            xx += cw + 2;
        }
    };
    time_row(kDelayLabel, 0, 2 * m, lw - 2 * (ew + spin + 4) - m, y);
    y += row + gap;
    const int frame_top = y;
    y += row + 2;  // below the frame's title
    place(kRecordsData, m + m / 2, y, lw - m, row);
    y += row + gap;
    const int half = lw / 2;
    place(kPreLabel, m + m / 2, y, half - m, row);
    place(kPostLabel, m + half, y, half - m, row);
    y += row + 2;
    for (int f = 1; f < 3; ++f) {
        const int x = m + m / 2 + (f - 1) * half;
        int xx = x;
        for (int i = 0; i < 4; ++i) {
            const int cw = i % 2 ? spin : std::min(ew, (half - 2 * spin - m) / 2);
            place(kTimeRows[f][i], xx, y, cw, row);
            xx += cw + 2;
        }
    }
    y += row + gap;
    for (int id : {kStart, kStop, kWindow}) {
        place(id, m + m / 2, y, lw - m, row);
        y += row + 2;
    }
    place(kFrame, m, frame_top, lw, y - frame_top + v);
    y += v + gap;
    place(kNotifications, m, y, lw, 28);

    place(kSignalLabel, b, v, c - m - b, row);
    place(kSignalList, b, v + row + 2, c - m - b, h - m - (v + row + 2));
    place(kGridLabel, c, v, w - m - c, row);
    place(kGrid, c, v + row + 2, w - m - c, h - m - (v + row + 2));
}

}  // namespace korvex::config_dialogs
