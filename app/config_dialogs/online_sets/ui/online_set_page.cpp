#include "config_dialogs/online_sets/ui/online_set_page.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QToolTip>
#include <algorithm>

#include "config_dialogs/online_sets/ui/online_member_list.h"
#include "config_dialogs/sheet/ui/up_down.h"
#include "core/config/program_settings.h"
#include "korvex/abi.h"
#include "core/config/project_config_record.h"
#include "core/services.h"
#include "ui/controls/multi_edit_list_ctrl.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/dialogs/help_service.h"
#include "ui/menus/bc_menu.h"
#include "ui/menus/menu_bridge.h"
#include "ui/pickers/color_combo_box.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"
#include "ui/system_colors.h"

namespace korvex::config_dialogs {

namespace {

using ui::text_of;
QString field_qtext(const char* text, size_t size) { return QString::fromUtf8(text, qsizetype(strnlen(text, size))); }

constexpr int kDragImageWidth = 300, kDragImageMax = 1000;

}  // namespace

// The signals that are not members, as the signal list shows them.
class OfferedListModel : public QAbstractTableModel {
public:
    OfferedListModel(OnlineSetPageModel& page, QObject* parent) : QAbstractTableModel(parent), page_(page) {}
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(page_.Offered().size());
    }
    int columnCount(const QModelIndex& = {}) const override { return 4; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole) return {};
        const OfferedSignal& o = page_.Offered()[size_t(index.row())];
        const AddressRecord& r = *o.record;
        switch (index.column()) {
            case 0: return field_qtext(r.address, sizeof r.address);
            case 1: return o.computed ? QString() : field_qtext(r.symbol, sizeof r.symbol);
            case 2: return !o.computed && r.comment ? QString::fromUtf8(r.comment) : QString();
            default: return !o.computed && r.driver ? field_qtext(r.driver->name, sizeof r.driver->name) : QString();
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        const uint32_t ids[] = {oi::kStrAddress, oi::kStrSymbol, oi::kStrComment, oi::kStrDriver};
        return text_of(ids[section]);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
    }

private:
    OnlineSetPageModel& page_;
};

namespace {

// The signal list: a drag of its lines is the page's own.
class SignalView : public QTableView {
public:
    using QTableView::QTableView;
    std::function<void()> on_begin_drag;
    std::function<void()> on_enter;

protected:
    void startDrag(Qt::DropActions) override {
        if (on_begin_drag) on_begin_drag();
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Enter adds nothing here; the sheet turns it into a command.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->ignore();
            return;
        }
        QTableView::keyPressEvent(event);
    }
};

}  // namespace

CAdrOnline50::CAdrOnline50(int first_set) : CSettingsPage(oi::kTemplate, oi::kHelpTopic), first_set_(first_set) {
    BuildControls();
    model_ = std::make_unique<OnlineSetPageModel>(members_->Logic(), first_set_);
    signal_model_ = new OfferedListModel(*model_, this);
    signals_->setModel(signal_model_);
    connect(signals_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (syncing_) return;
        std::vector<int> rows;
        for (const QModelIndex& i : signals_->selectionModel()->selectedRows()) rows.push_back(i.row());
        std::sort(rows.begin(), rows.end());
        model_->SelectSignals(rows);
        const QModelIndex current = signals_->selectionModel()->currentIndex();
        if (rows.size() == 1 && current.isValid()) {
            model_->ShowSignal(model_->Offered()[size_t(current.row())].record);
            ShowSymbolFields();
        }
    });
    connect(signals_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        model_->SortSignals(column);
        ShowSignalList();
    });
    FinishControls({});  // the page's own context menu offers the control help
}

// The lists show the page model's rows: they go before it does.
CAdrOnline50::~CAdrOnline50() {
    signals_->setModel(nullptr);
    delete signal_model_;
    signal_model_ = nullptr;
}

void CAdrOnline50::BuildControls() {
    // Frames first: they stand behind the controls laid out over them.
    for (int id : {oi::kModeGroup, oi::kTimeGroup, 1272}) ui::with_id(new QGroupBox(this), id);
    for (int id : {1249, 1259, 1267, 1268, 1270, 1273, 1274, 1275, 1276, 1277}) ui::with_id(new QLabel(this), id);

    sets_ = ui::with_id(new ui::controls::CMultiEditListCtrl(this), oi::kSetList);
    sets_->SetEditLabels(false);  // renamed from the menu only
    sets_->setHeaderLabels({text_of(101)});
    sets_->setRootIsDecorated(false);
    sets_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(sets_, &QTreeWidget::itemSelectionChanged, this, [this] { OnSetListSelection(); });
    connect(sets_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (!syncing_) OnSetChecked(sets_->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
    });
    connect(sets_, &ui::controls::CMultiEditListCtrl::cellEdited, this, [this](int row, int, const QString& text) {
        model_->RenameSet(row, text.toStdString());
        ShowSetList();
    });
    sets_->installEventFilter(this);

    auto* view = ui::with_id(new SignalView(this), oi::kSignalList);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setShowGrid(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->horizontalHeader()->setHighlightSections(false);
    view->setWordWrap(false);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setDragEnabled(true);
    view->on_begin_drag = [this] { BeginSignalDrag(); };
    view->viewport()->installEventFilter(this);
    signals_ = view;

    members_ = new CAdrOnlineList(this);
    members_->SetNotifyHandler([this](int, int) { OnMemberListChange(); });
    members_->SetCommandHandler([this](int command) {
        if (command == oi::kRemoveSelected) OnRemoveSelected();
    });
    members_->viewport()->installEventFilter(this);
    members_->installEventFilter(this);
    // A click on any list's header sorts the signal list by that column.
    for (QHeaderView* header : {sets_->header(), members_->findChild<QHeaderView*>()})
        if (header) {
            header->setSectionsClickable(true);
            connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
                model_->SortSignals(column);
                ShowSignalList();
            });
        }

    const std::pair<int, void (CAdrOnline50::*)()> buttons[] = {
        {oi::kNewSet, &CAdrOnline50::OnNewSet},           {oi::kDeleteSet, &CAdrOnline50::OnDeleteSet},
        {oi::kAddSelected, &CAdrOnline50::OnAddSelected}, {oi::kAddAll, &CAdrOnline50::OnAddAll},
        {oi::kRemoveSelected, &CAdrOnline50::OnRemoveSelected}, {oi::kRemoveAll, &CAdrOnline50::OnRemoveAll},
    };
    for (const auto& [id, handler] : buttons) {
        auto* b = ui::with_id(new QPushButton(this), id);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, h = handler] { (this->*h)(); });
    }
    const std::pair<int, void (OnlineSetPageModel::*)()> member_buttons[] = {
        {oi::kDefaultHeights, &OnlineSetPageModel::DefaultHeights},
        {oi::kDefaultColours, &OnlineSetPageModel::DefaultColours},
        {oi::kStackRows, &OnlineSetPageModel::StackRows},
    };
    for (const auto& [id, handler] : member_buttons) {
        auto* b = ui::with_id(new QPushButton(this), id);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, h = handler] {
            ((*model_).*h)();
            AfterMembersChanged();
        });
    }
    auto* apply = ui::with_id(new QPushButton(this), oi::kApplySymbol);
    apply->setAutoDefault(false);
    connect(apply, &QPushButton::clicked, this, [this] {
        model_->symbol = symbol_->text().toStdString();
        model_->comment = comment_->text().toStdString();
        model_->ApplySymbol();
        signal_model_->Reset();
        ShowSymbolFields();
        RebuildTips();
    });

    auto* shown = ui::with_id(new QCheckBox(this), oi::kShown);
    connect(shown, &QCheckBox::clicked, this, [this](bool on) {
        model_->OnShownSwitch(on);
        ShowSetList();
    });
    for (int id : {oi::kGrid, oi::kBar, oi::kSamples}) {
        auto* box = ui::with_id(new QCheckBox(this), id);
        connect(box, &QCheckBox::clicked, this, [this, id](bool on) { model_->OnSwitch(id, on); });
    }
    auto* modes = new QButtonGroup(this);
    for (int id : {oi::kGraphic, oi::kText}) {
        auto* radio = ui::with_id(new QRadioButton(this), id);
        modes->addButton(radio);
        connect(radio, &QRadioButton::clicked, this, [this, id] {
            model_->OnDisplayMode(id == oi::kGraphic ? 1 : 2);
            ShowSetControls();
        });
    }

    time_value_ = ui::with_id(new QLineEdit(this), oi::kTimeValue);
    time_value_->setValidator(count_validator(2147483647, time_value_));
    time_unit_ = ui::with_id(new QLineEdit(this), oi::kTimeUnit);
    for (QLineEdit* e : {time_value_, time_unit_})
        connect(e, &QLineEdit::editingFinished, this, [this] { TakeTimeFields(); });
    auto* time_spin = ui::with_id(new CUpDown(this), oi::kTimeSpin);
    time_spin->on_delta = [this](int delta) {
        model_->OnTimeSpin(delta, time_value_->text().toUInt(), time_unit_->text().toStdString());
        ShowTime();
    };
    auto* unit_spin = ui::with_id(new CUpDown(this), oi::kUnitSpin);
    unit_spin->on_delta = [this](int delta) {
        model_->OnUnitSpin(delta, time_value_->text().toUInt(), time_unit_->text().toStdString());
        ShowTime();
    };

    combo_ = ui::with_id(new QComboBox(this), oi::kSignalCombo);
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int entry) {
        if (syncing_) return;
        model_->OnComboChanged(entry);
        ShowSymbolFields();
    });
    symbol_ = ui::with_id(new QLineEdit(this), oi::kSymbolField);
    comment_ = ui::with_id(new QLineEdit(this), oi::kCommentField);
    row_ = ui::with_id(new QLineEdit(this), oi::kRowField);
    height_ = ui::with_id(new QLineEdit(this), oi::kHeightField);
    for (QLineEdit* e : {row_, height_}) e->setReadOnly(true);
    auto* row_spin = ui::with_id(new CUpDown(this), oi::kRowSpin);
    row_spin->on_delta = [this](int delta) {
        model_->OnRowSpin(delta);
        AfterMembersChanged();
    };
    auto* height_spin = ui::with_id(new CUpDown(this), oi::kHeightSpin);
    height_spin->on_delta = [this](int delta) {
        model_->OnHeightSpin(delta);
        AfterMembersChanged();
    };
    colour_ = ui::with_id(new ui::CColorComboBox(this), oi::kColourBox);
    connect(colour_, &QComboBox::activated, this, [this] {
        model_->OnColour(colour_->GetSelectedColor());
        AfterMembersChanged();
    });
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) w->setContextMenuPolicy(Qt::NoContextMenu);

    drag_image_ = new QLabel(this);
    drag_image_->setAttribute(Qt::WA_TransparentForMouseEvents);
    drag_image_->hide();
}

void CAdrOnline50::OnInitDialog() {
    members_->InsertColumn(0, text_of(oi::kStrPosition), 0);
    members_->InsertColumn(1, text_of(oi::kStrSignal), 0);
    // The shares of the lists' client widths need the lists laid out: the
    // first layout and every later one set them, until stored widths or the
    // user's own take over.
    columns_by_share_ = true;
    for (QHeaderView* header : {signals_->horizontalHeader(), members_->findChild<QHeaderView*>()})
        if (header)
            connect(header, &QHeaderView::sectionResized, this, [this] {
                if (!setting_widths_) columns_by_share_ = false;
            });
    model_->EnsureOneSet();
    LoadColumnWidths();
}

bool CAdrOnline50::OnSetActive() {
    if (!initialised_) {
        initialised_ = true;
        Relayout(width(), height());
        OnInitDialog();
    }
    CSettingsPage::OnSetActive();
    if (ui::CPropertySheet* sheet = Sheet(); sheet && sheet->IsWizard())
        sheet->SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    Relayout(width(), height());
    ShowSet();
    return true;
}

bool CAdrOnline50::OnKillActive() {
    if (initialised_) {
        model_->WriteBack();
        SaveColumnWidths();
    }
    return true;
}

void CAdrOnline50::OnOK() {
    OnKillActive();
    model_->CommitDisplayModes();
}

void CAdrOnline50::hideEvent(QHideEvent* event) {
    OnKillActive();
    CSettingsPage::hideEvent(event);
}

bool CAdrOnline50::OnCommand(int id) {
    if (id != oi::kAddSelected) return false;
    OnAddSelected();
    return true;
}

// ---- showing ---------------------------------------------------------------------

void CAdrOnline50::ShowSet() {
    ShowSetList();
    members_->SetCurrentSet(int16_t(model_->CurrentSet()));
    model_->FillSignalList();
    model_->FillCombo();
    model_->FillMemberList();
    model_->ShowTime();
    ShowSetControls();
    ShowCombo();
    AfterMembersChanged();
}

void CAdrOnline50::ShowSetList() {
    syncing_ = true;
    sets_->clear();
    for (int s = 0; s < model_->SetCount(); ++s) {
        auto* item = new QTreeWidgetItem(sets_, {QString::fromStdString(model_->SetName(s))});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, model_->SetShown(s) ? Qt::Checked : Qt::Unchecked);
    }
    if (QTreeWidgetItem* current = sets_->topLevelItem(model_->CurrentSet())) sets_->setCurrentItem(current);
    syncing_ = false;
}

void CAdrOnline50::ShowSetControls() {
    for (int id : {oi::kShown, oi::kGrid, oi::kBar, oi::kSamples})
        if (auto* box = ui::find_control<QCheckBox>(this, id)) box->setChecked(model_->Switch(id));
    const bool graphic = model_->Graphic();
    ui::find_control<QRadioButton>(this, graphic ? oi::kGraphic : oi::kText)->setChecked(true);
    for (int id : {oi::kSamples, oi::kBar, oi::kGrid, oi::kTimeValue, oi::kTimeSpin, oi::kTimeUnit, oi::kUnitSpin})
        SetEnabledById(id, graphic);
    ShowTime();
}

void CAdrOnline50::ShowTime() {
    const TimeScaleText t = model_->TimeText();
    time_value_->setText(QString::number(t.value));
    time_unit_->setText(QString::fromStdString(model_->UnitText()));
}

void CAdrOnline50::ShowSignalList() {
    syncing_ = true;
    signal_model_->Reset();
    QItemSelection selection;
    for (int row : model_->SelectedSignals())
        selection.select(signal_model_->index(row, 0), signal_model_->index(row, 3));
    signals_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (model_->FocusSignal() >= 0) {
        const QModelIndex focus = signal_model_->index(model_->FocusSignal(), 0);
        signals_->selectionModel()->setCurrentIndex(focus, QItemSelectionModel::NoUpdate);
        signals_->scrollTo(focus);
    }
    syncing_ = false;
    UpdateButtons();
}

void CAdrOnline50::ShowCombo() {
    syncing_ = true;
    combo_->clear();
    int widest = 0;
    for (AddressRecord* r : model_->ComboEntries()) {
        const QString text = field_qtext(r->address, sizeof r->address);
        combo_->addItem(text);
        widest = std::max(widest, combo_->fontMetrics().horizontalAdvance(text));
    }
    combo_->view()->setMinimumWidth(widest + 2 * 2 + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    combo_->setCurrentIndex(-1);
    syncing_ = false;
    model_->ShowSignal(nullptr);
    ShowSymbolFields();
}

void CAdrOnline50::ShowSymbolFields() {
    syncing_ = true;
    combo_->setCurrentIndex(model_->combo_selection);
    syncing_ = false;
    symbol_->setText(QString::fromStdString(model_->symbol));
    comment_->setText(QString::fromStdString(model_->comment));
    SetEnabledById(oi::kApplySymbol, model_->apply_enabled);
}

void CAdrOnline50::ShowSelection(const MemberSelection& s) {
    const core::RowGrid& g = members_->Logic().Layout().Grid();
    row_->setText(s.top >= 0 ? QString::number(s.top - g.gap - kMemberHeaderBand) : QString());
    height_->setText(s.height >= 0 ? QString::number(s.height + g.gap) : QString());
    SetEnabledById(oi::kHeightField, !s.any_bit);
    SetEnabledById(oi::kHeightSpin, !s.any_bit);
    if (s.colour >= 0) {
        colour_->SelectColor(uint32_t(s.colour));
    } else {
        colour_->blank = 1;
    }
    colour_->update();
    if (s.top >= 0) ShowSymbolFields();
}

void CAdrOnline50::UpdateButtons() {
    const bool offered = !model_->Offered().empty(), members = members_->GetMemberCount() > 0;
    SetEnabledById(oi::kAddSelected, offered);
    SetEnabledById(oi::kAddAll, offered);
    SetEnabledById(oi::kRemoveSelected, members);
    SetEnabledById(oi::kRemoveAll, members);
}

void CAdrOnline50::SetEnabledById(int id, bool on) {
    if (QWidget* w = ui::find_control(this, id)) w->setEnabled(on);
}

// After the model changed members: the lists, the fields, the tips.
void CAdrOnline50::AfterMembersChanged() {
    if (members_->GetMemberCount() > 0 && members_->ColumnWidth(0) < members_->Logic().Layout().Column0Width())
        members_->SetColumnWidth(0, members_->Logic().Layout().Column0Width());
    members_->viewport()->update();
    ShowSignalList();
    ShowSelection(model_->Selection());
    RebuildTips();
}

void CAdrOnline50::OnMemberListChange() { ShowSelection(model_->OnMembersChanged()); }

void CAdrOnline50::RebuildTips() {
    members_->Render();  // the label boxes' right edges as painted
    std::vector<Tip> tips;
    const int s = members_->VerticalOffset(), h = members_->HorizontalOffset();
    int id = oi::kTipBase;
    for (OnlineListMember* m = members_->GetFirstMember(); m; m = members_->GetNextMember(m)) {
        const LabelBox& b = m->label_box;
        const int right = b.right < b.left ? b.left + 100 : b.right;
        tips.push_back({id++, QRect(QPoint(b.left - h, b.top - s), QPoint(right - h, b.bottom - s)),
                        QString::fromStdString(model_->MemberTip(*m))});
    }
    tips_ = std::move(tips);
}

// ---- sets ------------------------------------------------------------------------------

void CAdrOnline50::TakeTimeFields() {
    model_->TakeTyped(time_value_->text().toStdString(), time_unit_->text().toStdString());
    ShowTime();
}

void CAdrOnline50::OnSetListSelection() {
    if (syncing_) return;
    const int set = sets_->indexOfTopLevelItem(sets_->currentItem());
    if (set < 0 || set == model_->CurrentSet()) return;
    TakeTimeFields();
    model_->SwitchTo(set);
    members_->SetCurrentSet(int16_t(set));
    ShowSetControls();
    AfterMembersChanged();
}

void CAdrOnline50::OnSetChecked(int set, bool checked) {
    model_->SetShownFlag(set, checked);
    ShowSetControls();
}

void CAdrOnline50::OnNewSet() {
    if (model_->NewSet() < 0) return;
    ShowSet();
    sets_->setFocus();
    sets_->EditCell(model_->CurrentSet(), 0);
}

void CAdrOnline50::OnDeleteSet() {
    if (!model_->DeleteSet()) return;
    ShowSet();
}

void CAdrOnline50::OnCopySet() { model_->CopySet(); }

void CAdrOnline50::OnPasteSet() {
    if (model_->PasteSet() < 0) return;
    ShowSet();
}

void CAdrOnline50::OnRenameSet() {
    sets_->setFocus();
    sets_->EditCell(model_->CurrentSet(), 0);
}

// ---- members -----------------------------------------------------------------------------

void CAdrOnline50::OnAddSelected() {
    model_->AddSelected();
    AfterMembersChanged();
}

void CAdrOnline50::OnAddAll() {
    model_->AddAll();
    AfterMembersChanged();
}

void CAdrOnline50::OnRemoveSelected() {
    model_->RemoveSelected();
    AfterMembersChanged();
}

void CAdrOnline50::OnRemoveAll() {
    model_->RemoveAll();
    AfterMembersChanged();
}

// ---- drags ----------------------------------------------------------------------------------

void CAdrOnline50::BeginSignalDrag() {
    drag_rows_ = model_->SelectedSignals();
    if (drag_rows_.empty()) return;
    drag_ = DragKind::kSignals;
    const QPixmap image = SignalDragImage(drag_rows_);
    hot_spot_ = QPoint(20, image.height() / 2);
    drag_image_->setPixmap(image);
    drag_image_->resize(image.size());
    drag_image_->raise();
    drag_image_->show();
    MoveDrag(QCursor::pos());
}

void CAdrOnline50::BeginMemberDrag(const QPoint& global) {
    members_->ClearMoveMode();
    drag_ = DragKind::kMembers;
    const QPixmap image = MemberDragImage();
    members_->SetHideSelection(true);
    hot_spot_ = QPoint(members_->Logic().Layout().Grid().gap,
                       members_->viewport()->mapFromGlobal(global).y() + members_->VerticalOffset());
    drag_image_->setPixmap(image);
    drag_image_->resize(image.size());
    drag_image_->raise();
    drag_image_->show();
    MoveDrag(global);
}

void CAdrOnline50::MoveDrag(const QPoint& global) { drag_image_->move(mapFromGlobal(global) - hot_spot_); }

void CAdrOnline50::EndDrag(const QPoint& global) {
    const DragKind kind = drag_;
    drag_ = DragKind::kNone;
    drag_image_->hide();
    const QPoint at = members_->viewport()->mapFromGlobal(global);
    const bool inside = members_->viewport()->rect().contains(at);
    if (kind == DragKind::kSignals) {
        if (inside) model_->DropSignals(drag_rows_, at.y());
    } else if (kind == DragKind::kMembers) {
        model_->DropMembers(inside);
    }
    drag_rows_.clear();
    AfterMembersChanged();
}

QPixmap CAdrOnline50::SignalDragImage(const std::vector<int>& rows) const {
    const MemberLayout& layout = members_->Logic().Layout();
    const int gap = layout.Grid().gap;
    int height = 0;
    for (int row : rows)
        height += (model_->Offered()[size_t(row)].record->type & kAddrTypeBit ? layout.BinDefault() : layout.RegDefault()) + gap;
    QPixmap image(kDragImageWidth, std::clamp(height, 1, kDragImageMax));
    image.fill(ui::sys_color(ui::kColorWindow));
    QPainter p(&image);
    p.setFont(font());
    int y = 0;
    for (int row : rows) {
        const AddressRecord& r = *model_->Offered()[size_t(row)].record;
        const int h = r.type & kAddrTypeBit ? layout.BinDefault() : layout.RegDefault() - gap;
        p.fillRect(3, y, 2, h, Qt::black);
        p.fillRect(1, y, 8, 2, Qt::black);
        p.fillRect(1, y + h - 2, 8, 2, Qt::black);
        p.setPen(Qt::black);
        p.drawText(QRect(40, y, kDragImageWidth - 40, h), Qt::AlignLeft | Qt::AlignVCenter, signal_display_name(r));
        y += h + gap;
    }
    return image;
}

QPixmap CAdrOnline50::MemberDragImage() const {
    const MemberLayout& layout = members_->Logic().Layout();
    const int s = members_->VerticalOffset();
    int lowest = 1;
    for (OnlineListMember* m = layout.FirstSelected(); m; m = layout.NextSelected(m)) lowest = std::max(lowest, m->bottom - s);
    QPixmap image(kDragImageWidth, std::min(lowest, kDragImageMax));
    image.fill(ui::sys_color(ui::kColorWindow));
    QPainter p(&image);
    p.setFont(font());
    for (OnlineListMember* m = layout.FirstSelected(); m; m = layout.NextSelected(m)) {
        const QColor c = ui::colorref_to_qcolor(m->colour);
        p.fillRect(m->bracket_x - 1, m->top - s, 2, m->bottom - m->top, c);
        p.fillRect(m->bracket_x - 4, m->top - s, 8, 2, c);
        p.fillRect(m->bracket_x - 4, m->bottom - s - 2, 8, 2, c);
        p.setPen(Qt::black);
        p.drawText(QPoint(m->label_box.left, m->label_box.bottom - s - 3), QString::fromUtf8(m->label.c_str()));
    }
    return image;
}

bool CAdrOnline50::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
    if (drag_ != DragKind::kNone && mouse) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (type == QEvent::MouseMove) MoveDrag(e->globalPosition().toPoint());
        else if (e->button() == Qt::LeftButton) EndDrag(e->globalPosition().toPoint());
        return true;
    }
    if (watched == members_->viewport()) {
        if (type == QEvent::MouseMove && members_->DragMode() == MemberDrag::kMove) {
            // The mouse left the list with the members held: they are
            // carried out as the page's drag.
            auto* e = static_cast<QMouseEvent*>(event);
            if ((e->buttons() & Qt::LeftButton) && !members_->viewport()->rect().contains(e->position().toPoint())) {
                BeginMemberDrag(e->globalPosition().toPoint());
                return true;
            }
        }
        if (type == QEvent::ToolTip) {
            RebuildTips();  // the list may have scrolled by its bar meanwhile
            auto* help = static_cast<QHelpEvent*>(event);
            for (const Tip& tip : tips_)
                if (tip.rect.contains(help->pos())) {
                    QToolTip::showText(help->globalPos(), tip.text.trimmed(), members_->viewport(), tip.rect);
                    return true;
                }
            QToolTip::hideText();
            return true;
        }
        if (type == QEvent::MouseButtonRelease || type == QEvent::Wheel) QMetaObject::invokeMethod(this, [this] { RebuildTips(); }, Qt::QueuedConnection);
    }
    if (watched == members_ && type == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) RebuildTips();
    }
    // Del in the set list deletes the current set.
    if (watched == sets_ && type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
        !sets_->Editor()) {
        OnDeleteSet();
        return true;
    }
    return CSettingsPage::eventFilter(watched, event);
}

// ---- layout, menu, help, widths -----------------------------------------------------------

// A list's client width as the geometry just set it (a viewport follows
// only with the next layout pass).
static int online_list_client_width(const QAbstractScrollArea* list) {
    const int bar = list->verticalScrollBar()->isVisible() ? list->verticalScrollBar()->width() : 0;
    return std::max(list->contentsRect().width() - bar, 0);
}

void CAdrOnline50::Relayout(int width, int height) {
    const int rh = time_value_->sizeHint().height();
    for (const auto& [id, rect] : online_set_page_layout(width, height, rh))
        if (QWidget* control = ui::find_control(this, id)) control->setGeometry(rect);
    // The one column spans the list: a set's name shows whole before the
    // page was ever shown (the wizard lays it out hidden).
    sets_->setColumnWidth(0, std::max(online_list_client_width(sets_), 10));
    if (columns_by_share_) ApplyColumnShares();
}

void CAdrOnline50::ApplyColumnShares() {
    const auto client = online_list_client_width;
    const int signal_width = client(signals_), member_width = client(members_);
    if (signal_width <= 0 || member_width <= 0) return;
    setting_widths_ = true;
    const int widths[4] = {signal_width * 27 / 100, signal_width * 27 / 100, signal_width * 35 / 100,
                           signal_width - signal_width * 35 / 100};
    for (int c = 0; c < 4; ++c) signals_->setColumnWidth(c, widths[c]);
    members_->SetColumnWidth(0, member_width * 30 / 100);
    members_->SetColumnWidth(1, member_width * 70 / 100);
    setting_widths_ = false;
}

void CAdrOnline50::contextMenuEvent(QContextMenuEvent* event) { OnContextMenu(event->globalPos()); }

void CAdrOnline50::OnContextMenu(const QPoint& global) {
    menu_point_ = global;
    menu_point_set_ = true;
    const int control = control_at(this, global);
    ui::menus::BCMenu menu;
    menu.CreatePopupMenu();
    if (control == oi::kSetList) append_set_list_items(menu, this, oi::kNewSet, oi::kDeleteSet, model_->CanPaste());
    append_help_item(menu, online_set_page_help_id(control));
    if (menu.RecordCount() == 0) return;
    ui::menus::MenuBridge bridge(nullptr);
    switch (bridge.TrackPopupMenu(menu, global, this)) {
        case oi::kNewSet: OnNewSet(); break;
        case kCmdCopySet: OnCopySet(); break;
        case kCmdPasteSet: OnPasteSet(); break;
        case oi::kDeleteSet: OnDeleteSet(); break;
        case kCmdRenameSet: OnRenameSet(); break;
        case int(ui::kCmdHelp): OnContextHelp(); break;
        default: break;
    }
}

uint32_t CAdrOnline50::GetHelpIdAt(const QPoint& global) const { return online_set_page_help_id(control_at(this, global)); }

void CAdrOnline50::OnContextHelp() {
    open_context_help(menu_point_set_ ? GetHelpIdAt(menu_point_) : 0, oi::kHelpTopic);
    menu_point_set_ = false;
}

void CAdrOnline50::SaveColumnWidths() const {
    std::vector<int> widths;
    for (int c = 0; c < 4; ++c) widths.push_back(signals_->columnWidth(c));
    save_column_widths(oi::kSignalWidthsValue, widths);
    widths = {members_->ColumnWidth(0), members_->ColumnWidth(1)};
    save_column_widths(oi::kMemberWidthsValue, widths);
}

void CAdrOnline50::LoadColumnWidths() {
    // A stored width too narrow to read its heading (an earlier version
    // stored widths taken before the page was laid out) is not taken: the
    // shares stay, and the next hide stores them.
    auto readable = [](const std::vector<int>& widths, auto&& heading_width) {
        if (widths.empty()) return false;
        for (size_t c = 0; c < widths.size(); ++c)
            if ((widths[c] & 0xFFFF) < heading_width(int(c))) return false;
        return true;
    };
    const std::vector<int> a = load_column_widths(oi::kSignalWidthsValue, 4);
    const std::vector<int> o = load_column_widths(oi::kMemberWidthsValue, 2);
    const bool take_a = readable(a, [this](int c) {
        return ui::heading_width(signals_, signal_model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    });
    const bool take_o = readable(o, [this](int c) {
        return ui::heading_width(members_, text_of(c == 0 ? oi::kStrPosition : oi::kStrSignal));
    });
    setting_widths_ = true;
    if (take_a)
        for (size_t c = 0; c < a.size(); ++c) signals_->setColumnWidth(int(c), a[c] & 0xFFFF);
    if (take_o)
        for (size_t c = 0; c < o.size(); ++c) members_->SetColumnWidth(int(c), o[c] & 0xFFFF);
    setting_widths_ = false;
    if (take_a && take_o) columns_by_share_ = false;
}

}  // namespace korvex::config_dialogs
