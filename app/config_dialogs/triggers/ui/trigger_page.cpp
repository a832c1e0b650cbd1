#include "config_dialogs/triggers/ui/trigger_page.h"

#include <korvex/address_record.h>
#include <korvex/abi.h>

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolTip>
#include <QTreeWidget>
#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

#include "config_dialogs/triggers/ui/adr_trigger_list.h"
#include "config_dialogs/sheet/resource_ids.h"
#include "config_dialogs/triggers/ui/trigger_event_dialog.h"
#include "config_dialogs/sheet/ui/up_down.h"
#include "core/config/program_settings.h"
#include "core/config/project_config_record.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/menus/bc_menu.h"
#include "ui/menus/menu_bridge.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"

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
constexpr int kCmdDeleteCondition = 1039;
constexpr uint32_t kStrDeleteCondition = 112, kHelpTopic = 0x20086;
constexpr const char* kWidthsValue = "AdrTriggerHeaderWidth50";
constexpr int kSignalColumns = 4;
const QPoint kDragHotSpot(20, 10);

std::map<int, uint32_t> help_ids() {
    std::map<int, uint32_t> ids;
    for (int id : {1071, 1111, 1112, 1183, 1184, 1185})
        if (const uint32_t help = trigger_page_help_id(id)) ids[id] = help;
    for (const auto& row : kTimeRows)
        for (int id : row) ids[id] = trigger_page_help_id(id);
    return ids;
}

}  // namespace

CAdrTrigger50::CAdrTrigger50() : CSettingsPage(res::kDlgTrigger, kHelpTopic) {
    BuildControls();
    FinishControls(help_ids());
    widths_set_ = LoadColumnWidths();
}

CAdrTrigger50::~CAdrTrigger50() {
    if (dragging_ != DragFrom::None) releaseMouse();
}

void CAdrTrigger50::BuildControls() {
    ui::with_id(new QGroupBox(this), kFrame);
    for (int id : {kTriggerLabel, kCommentLabel, kDelayLabel, kPreLabel, kPostLabel, kSignalLabel, kGridLabel})
        ui::with_id(new QLabel(this), id);

    triggers_ = ui::with_id(new QListWidget(this), kTriggerList);
    triggers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    use_check_icons(triggers_);
    triggers_->installEventFilter(this);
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
    button(kNew, [this] { OnNewTrigger(); });
    button(kDelete, [this] { OnDeleteTrigger(); });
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
            edit->setContextMenuPolicy(Qt::NoContextMenu);  // the page's menu offers the help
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
    for (uint32_t id : {1u, 2u, 31u, 3u}) headers << ui::text_of(id);
    signals_list_->setHeaderLabels(headers);
    signals_list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(signals_list_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OnAddressDblClk(signals_list_->indexOfTopLevelItem(item)); });
    signals_list_->viewport()->installEventFilter(this);

    grid_ = ui::with_id(new CAdrTriggerList(this), kGrid);
    model_.SetGrid(&grid_->Model());
    grid_->on_begin_drag = [this](QPoint p) { BeginDrag(DragFrom::Grid, grid_->viewport()->mapToGlobal(p)); };
    grid_->on_deleted = [this] { UpdateConditionTips(); };
    grid_->viewport()->installEventFilter(this);
}

bool CAdrTrigger50::OnSetActive() {
    CSettingsPage::OnSetActive();
    Relayout(width(), height());
    model_.FillTriggerList();
    model_.ShowTriggerFields();
    FillTriggerList();
    FillAddressList();
    model_.LoadConditions();
    GridChanged();
    return true;
}

void CAdrTrigger50::Leave() {
    SaveColumnWidths();
    TakeFields();
    model_.StoreFields();
    model_.StoreConditions();
}

void CAdrTrigger50::hideEvent(QHideEvent* event) {
    SaveColumnWidths();
    CSettingsPage::hideEvent(event);
}

void CAdrTrigger50::OnNewTrigger() {
    TakeFields();
    if (!model_.NewTrigger()) return;
    FillTriggerList();
    GridChanged();
    triggers_->setFocus();
    triggers_->editItem(triggers_->item(triggers_->count() - 1));
}

void CAdrTrigger50::OnDeleteTrigger() {
    if (!model_.DeleteTrigger()) return;
    model_.ShowTriggerFields();
    FillTriggerList();
    GridChanged();
}

void CAdrTrigger50::GridChanged() {
    grid_->Changed();
    UpdateConditionTips();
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
    GridChanged();
    model_.StoreConditions();
}

// ---- drag and drop -------------------------------------------------------------

AddressRecord* CAdrTrigger50::SelectedListSignal() const {
    QTreeWidgetItem* first = nullptr;
    int first_row = INT_MAX;
    for (QTreeWidgetItem* item : signals_list_->selectedItems())
        if (const int row = signals_list_->indexOfTopLevelItem(item); row < first_row) first_row = row, first = item;
    return first ? static_cast<AddressRecord*>(first->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

QPixmap CAdrTrigger50::DragImage(DragFrom from) const {
    QPixmap image(300, 50);
    image.fill(palette().color(QPalette::Base));
    const AddressRecord* signal = from == DragFrom::Grid ? grid_->Model().GetSelectedSignal() : SelectedListSignal();
    if (signal) {
        QPainter p(&image);
        p.setFont(signals_list_->font());
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QRect(5, 5, 295, 45), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   QString::fromStdString(drag_text(*signal, core::g_address_display)));
    }
    return image;
}

void CAdrTrigger50::BeginDrag(DragFrom from, const QPoint& global) {
    if (from == DragFrom::None || dragging_ != DragFrom::None) return;
    delete drag_image_;
    drag_image_ = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    drag_image_->setPixmap(DragImage(from));
    drag_image_->resize(300, 50);
    drag_image_->move(global - kDragHotSpot);
    drag_image_->show();
    dragging_ = from;
    grabMouse();
}

void CAdrTrigger50::OnMouseMove(const QPoint& global) {
    if (drag_image_) drag_image_->move(global - kDragHotSpot);
}

void CAdrTrigger50::OnLButtonUp(const QPoint& global) {
    if (const DragFrom from = dragging_; from != DragFrom::None) {
        dragging_ = DragFrom::None;
        releaseMouse();
        delete drag_image_;
        drag_image_ = nullptr;
        if (from == DragFrom::Grid) grid_->EndDrag();
        const bool inside = grid_->rect().contains(grid_->mapFromGlobal(global));
        const GridHit hit = inside ? grid_->HitTest(grid_->viewport()->mapFromGlobal(global)) : GridHit{};
        if (from == DragFrom::Grid) model_.DropEntry(hit, inside);
        else if (AddressRecord* signal = SelectedListSignal(); signal && inside) model_.DropSignal(hit, signal);
        GridChanged();
    }
    // Every release that reaches the page stores: it also keeps what double
    // clicks and the value dialogs changed in the grid.
    model_.StoreConditions();
}

void CAdrTrigger50::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ != DragFrom::None) OnMouseMove(event->globalPosition().toPoint());
    CSettingsPage::mouseMoveEvent(event);
}

void CAdrTrigger50::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonUp(event->globalPosition().toPoint());
    CSettingsPage::mouseReleaseEvent(event);
}

bool CAdrTrigger50::eventFilter(QObject* watched, QEvent* event) {
    if (watched == triggers_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {  // an open label editor takes its own keys
        if (model_.Editable()) OnDeleteTrigger();
        return true;
    }
    if (watched == signals_list_->viewport()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonRelease) list_pressed_ = false;
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (type == QEvent::MouseButtonPress) {
                list_pressed_ = mouse->button() == Qt::LeftButton;
                list_press_ = mouse->position().toPoint();
            } else if (list_pressed_ && (mouse->buttons() & Qt::LeftButton) &&
                       (mouse->position().toPoint() - list_press_).manhattanLength() >=
                           QApplication::startDragDistance()) {
                list_pressed_ = false;
                BeginDrag(DragFrom::Signals, mouse->globalPosition().toPoint());
                return true;
            }
        }
    }
    if (watched == grid_->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        UpdateConditionTips();
        const auto tip = std::find_if(tips_.begin(), tips_.end(),
                                      [&](const ConditionTip& t) { return t.box.contains(help->x(), help->y()); });
        if (tip == tips_.end()) {
            QToolTip::hideText();
        } else {
            const GridRect& b = tip->box;
            QToolTip::showText(help->globalPos(), QString::fromStdString(tip->text).remove(QLatin1Char('\r')),
                               grid_->viewport(), QRect(b.left, b.top, b.right - b.left, b.bottom - b.top), 10000);
        }
        return true;
    }
    return CSettingsPage::eventFilter(watched, event);
}

void CAdrTrigger50::UpdateConditionTips() { tips_ = condition_tips(grid_->Model(), grid_->ScrollX(), grid_->ScrollY()); }

// ---- context menu and help -------------------------------------------------------

void CAdrTrigger50::contextMenuEvent(QContextMenuEvent* event) { OnContextMenu(event->globalPos()); }

void CAdrTrigger50::OnContextMenu(const QPoint& global) {
    menu_point_ = global;
    menu_point_set_ = true;
    ui::menus::BCMenu menu;
    menu.CreatePopupMenu();
    const int control = control_at(this, global);
    const bool editable = model_.Editable();
    if (control == kTriggerList && editable) {
        append_set_list_items(menu, this, kNew, kDelete, model_.CanPaste());
    } else if (control == kGrid && editable) {
        const GridHit hit = grid_->HitTest(grid_->viewport()->mapFromGlobal(global));
        if (hit.kind != kHitNone && grid_->Model().Entry(hit.group, hit.index)) {
            grid_->Select(hit.kind, hit.group, hit.index);
            menu.AppendItemNarrow(ui::ResourceSource::instance().String(kStrDeleteCondition).c_str(), 0,
                                  uintptr_t(kCmdDeleteCondition));
        }
    }
    append_help_item(menu, GetControlHelpId(global));
    if (menu.RecordCount() == 0) return;
    ui::menus::MenuBridge bridge(nullptr);
    switch (bridge.TrackPopupMenu(menu, global, this)) {
        case kNew: OnNewTrigger(); break;
        case kCmdCopySet: model_.CopyTrigger(); break;
        case kCmdPasteSet:
            TakeFields();
            if (model_.PasteTrigger()) {
                FillTriggerList();
                GridChanged();
            }
            break;
        case kDelete: OnDeleteTrigger(); break;
        case kCmdRenameSet:
            triggers_->setFocus();
            if (QListWidgetItem* item = triggers_->item(model_.Current())) triggers_->editItem(item);
            break;
        case kCmdDeleteCondition:
            if (grid_->Model().DeleteSelected()) {
                GridChanged();
                model_.StoreConditions();
            }
            break;
        case int(ui::kCmdHelp): OnContextHelp(); break;
        default: break;
    }
}

uint32_t CAdrTrigger50::GetControlHelpId(const QPoint& global) const {
    return trigger_page_help_id(control_at(this, global));
}

void CAdrTrigger50::OnContextHelp() {
    open_context_help(menu_point_set_ ? GetControlHelpId(menu_point_) : 0, kHelpTopic);
    menu_point_set_ = false;
}

// ---- column widths --------------------------------------------------------------

void CAdrTrigger50::SaveColumnWidths() const {
    std::vector<int> widths;
    for (int c = 0; c < kSignalColumns; ++c) widths.push_back(signals_list_->columnWidth(c));
    save_column_widths(kWidthsValue, widths);
}

bool CAdrTrigger50::LoadColumnWidths() {
    const std::vector<int> widths = load_column_widths(kWidthsValue, kSignalColumns);
    for (size_t c = 0; c < widths.size(); ++c) signals_list_->setColumnWidth(int(c), widths[c] & 0xFFFF);
    return !widths.empty();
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
    int b = w <= 800 ? 6 * w / 16 : w <= 1000 ? 5 * w / 16 : 4 * w / 15;
    const int c = w <= 800 ? 11 * w / 16 : 10 * w / 16 + w / 100;
    // The left column is wide enough for the pre- and post-trigger labels
    // side by side in every language; the signal list gives way.
    int labels = 0;
    for (int id : {kPreLabel, kPostLabel})
        if (QWidget* label = ui::find_control(this, id)) labels = std::max(labels, label->sizeHint().width());
    b = std::min(std::max(b, 2 * (labels + m) + 2 * m), c - 100);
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

    if (!widths_set_ && signals_list_->isVisible()) {
        // First sight without saved widths: shares of the list's client width.
        const int client = signals_list_->viewport()->width();
        const int third = client * 35 / 100;
        for (int col = 0; col < 2; ++col) signals_list_->setColumnWidth(col, client * 27 / 100);
        signals_list_->setColumnWidth(2, third);
        signals_list_->setColumnWidth(3, client - third);
        widths_set_ = true;
    }
}

}  // namespace korvex::config_dialogs
