#include "config_dialogs/addresses/ui/address_page.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QStyle>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDrag>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolTip>

#include "config_dialogs/addresses/ui/formula_dialog.h"
#include "config_dialogs/addresses/ui/replace_address.h"
#include "ui/controls/multi_edit_list_ctrl.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/dialogs/help_service.h"
#include "ui/menus/bc_menu.h"
#include "ui/menus/menu_bridge.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

#include "core/services.h"
#include "ui/resources/resource_text.h"

namespace korvex::config_dialogs {

namespace {

constexpr const char* kSymbolRowsMime = "application/x-korvex-symbol-rows";

CAdrInput50::DialogHook g_formula_hook;
CAdrInput50::DialogHook g_replace_hook;

using ui::text_of;
QString qtext(const char* text, size_t size) { return QString::fromUtf8(text, qsizetype(strnlen(text, size))); }

// The tip of a list's row under a help event, shown or hidden.
template <class TipOf>
bool show_tip(QTableView* view, QEvent* event, TipOf tip_of) {
    if (event->type() != QEvent::ToolTip) return false;
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = view->indexAt(help->pos());
    const QString tip = index.isValid() ? tip_of(index) : QString();
    if (tip.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), tip, view->viewport());
    return true;
}

}  // namespace

// A list of the page as a table; shown anew after every change.
class PageTableModel : public QAbstractTableModel {
public:
    PageTableModel(AddressPageModel& page, QObject* parent) : QAbstractTableModel(parent), page_(page) {}
    void Reset() {
        beginResetModel();
        endResetModel();
    }

protected:
    AddressPageModel& page_;
};

// The address list's lines as the view shows them.
class AddressListModel : public PageTableModel {
public:
    using PageTableModel::PageTableModel;
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(page_.Lines().size());
    }
    int columnCount(const QModelIndex& = {}) const override { return 4; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
        const SignalLine& l = page_.Lines()[size_t(index.row())];
        switch (index.column()) {
            case 0: return qtext(l.record->address, sizeof l.record->address);
            case 1: return qtext(l.record->symbol, sizeof l.record->symbol);
            case 2: return l.record->comment ? QString::fromUtf8(l.record->comment) : QString();
            default: return !l.computed && l.record->driver ? qtext(l.record->driver->name, SOFTDRV_NAME_SIZE) : QString();
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        const uint32_t ids[] = {ai::kStrAddress, ai::kStrSymbol, ai::kStrComment, ai::kStrDriver};
        return text_of(ids[section]);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        const Qt::ItemFlags f = PageTableModel::flags(index) | Qt::ItemIsDropEnabled;
        return index.column() == 0 ? f | Qt::ItemIsEditable : f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || index.column() != 0) return false;
        // The list changes under the closing editor: renamed afterwards.
        on_rename(index.row(), value.toString());
        return true;
    }
    QStringList mimeTypes() const override { return {kSymbolRowsMime}; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    bool dropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) override {
        if (!data->hasFormat(kSymbolRowsMime)) return false;
        std::vector<int> rows;
        for (const QByteArray& row : data->data(kSymbolRowsMime).split(','))
            if (!row.isEmpty()) rows.push_back(row.toInt());
        on_drop(rows);
        return true;
    }
    std::function<void(int, QString)> on_rename;
    std::function<void(std::vector<int>)> on_drop;
};

class SymbolListModel : public PageTableModel {
public:
    using PageTableModel::PageTableModel;
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(page_.Symbols().size());
    }
    int columnCount(const QModelIndex& = {}) const override { return 3; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole) return {};
        const SymbolRow* r = page_.Symbols()[size_t(index.row())];
        switch (index.column()) {
            case 0: return qtext(r->address, sizeof r->address);
            case 1: return qtext(r->symbol, sizeof r->symbol);
            default: return qtext(r->comment, sizeof r->comment);
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        const uint32_t ids[] = {ai::kStrAddress, ai::kStrSymbol, ai::kStrComment};
        return text_of(ids[section]);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return PageTableModel::flags(index) | Qt::ItemIsDragEnabled;
    }
    QStringList mimeTypes() const override { return {kSymbolRowsMime}; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override {
        std::vector<int> rows;
        for (const QModelIndex& i : indexes)
            if (std::find(rows.begin(), rows.end(), i.row()) == rows.end()) rows.push_back(i.row());
        std::sort(rows.begin(), rows.end());
        QByteArray bytes;
        for (int row : rows) bytes += QByteArray::number(row) + ',';
        auto* mime = new QMimeData;
        mime->setData(kSymbolRowsMime, bytes);
        return mime;
    }
};

namespace {

// A report list: whole rows, several selected, no grid.
template <class View>
View* report_view(QWidget* parent, int id) {
    auto* v = ui::with_id(new View(parent), id);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->setShowGrid(false);
    v->verticalHeader()->hide();
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 4);
    v->horizontalHeader()->setHighlightSections(false);
    v->horizontalHeader()->setSectionsClickable(true);
    v->setWordWrap(false);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return v;
}

// The symbol list: its drag shows the dragged lines.
class SymbolView : public QTableView {
public:
    using QTableView::QTableView;
    std::function<QString(const QModelIndex&)> tip;
    std::function<QString(int row)> drag_line;

protected:
    bool viewportEvent(QEvent* event) override {
        return show_tip(this, event, tip) || QTableView::viewportEvent(event);
    }
    void startDrag(Qt::DropActions actions) override {
        QModelIndexList rows = selectionModel()->selectedRows();
        if (rows.isEmpty()) return;
        std::sort(rows.begin(), rows.end());
        QDrag* drag = new QDrag(this);
        drag->setMimeData(model()->mimeData(rows));
        const int line = fontMetrics().height();
        QPixmap image(300, line * int(rows.size()));
        image.fill(palette().color(QPalette::Base));
        QPainter painter(&image);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::Text));
        for (int i = 0; i < rows.size(); ++i)
            painter.drawText(QRect(0, i * line, 300, line), Qt::AlignLeft | Qt::AlignVCenter, drag_line(rows[i].row()));
        painter.end();
        drag->setPixmap(image);
        drag->setHotSpot(QPoint(20, image.height() / 2));
        drag->exec(actions, Qt::CopyAction);
    }
};

// The address list: Del deletes, symbol lines may be dropped on it.
class AddressView : public QTableView {
public:
    using QTableView::QTableView;
    std::function<QString(const QModelIndex&)> tip;
    std::function<void()> on_delete;

protected:
    bool viewportEvent(QEvent* event) override {
        return show_tip(this, event, tip) || QTableView::viewportEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Delete && state() != EditingState) {
            on_delete();
            return;
        }
        QTableView::keyPressEvent(event);
    }
};

}  // namespace

void CAdrInput50::SetFormulaDialog(DialogHook hook) { g_formula_hook = std::move(hook); }
void CAdrInput50::SetReplaceDialog(DialogHook hook) { g_replace_hook = std::move(hook); }

CAdrInput50::CAdrInput50() : CSettingsPage(ai::kTemplate, ai::kHelpTopic) {
    BuildControls();
    FinishControls({});  // the page's own context menu offers the control help
}

CAdrInput50::~CAdrInput50() = default;

void CAdrInput50::BuildControls() {
    // Group boxes first: they stand behind the controls laid out over them.
    for (int id : {ai::kSetGroup, ai::kDriverGroup, ai::kSignalGroup}) ui::with_id(new QGroupBox(this), id);
    for (int id : {ai::kSetsLabel, ai::kOnlineLabel, ai::kDriverLabel, ai::kSymbolsLabel, ai::kSignalsLabel,
                   ai::kAddressLabel, ai::kSymbolLabel, ai::kCommentLabel})
        ui::with_id(new QLabel(this), id);

    sets_ = ui::with_id(new ui::controls::CMultiEditListCtrl(this), ai::kSetList);
    sets_->SetEditLabels(false);  // renamed from the menu only
    sets_->setHeaderLabels({text_of(101)});
    sets_->setRootIsDecorated(false);
    sets_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(sets_, &QTreeWidget::itemSelectionChanged, this, [this] { OnSetListChanged(); });
    connect(sets_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (syncing_) return;
        // A check mark switches its set, the selected one too, as 1288 does.
        const int set = sets_->indexOfTopLevelItem(item);
        model_.SetAddressSetOn(set, item->checkState(0) == Qt::Checked);
        FillOnlineWindowCombo();
    });
    connect(sets_, &ui::controls::CMultiEditListCtrl::cellEdited, this,
            [this](int row, int, const QString& text) { model_.RenameAddressSet(row, text.toStdString()); ShowSetList(); });

    auto* symbols = report_view<SymbolView>(this, ai::kSymbolList);
    symbols->tip = [this, symbols](const QModelIndex& i) {
        if (i.column() < 2) return QString::fromStdString(model_.SymbolTip(i.row()));
        const QString comment = i.data().toString();
        const int room = symbols->viewport()->width() - symbols->columnViewportPosition(2);
        return QString::fromStdString(model_.CommentTip(i.row(), symbols->fontMetrics().horizontalAdvance(comment) + 6, room));
    };
    symbols->drag_line = [this](int row) {
        const SymbolRow* r = model_.Symbols()[size_t(row)];
        return qtext(r->address, sizeof r->address) + "  " + qtext(r->symbol, sizeof r->symbol) + "  " +
               qtext(r->comment, sizeof r->comment);
    };
    symbols->setDragEnabled(true);
    symbols->setDragDropMode(QAbstractItemView::DragOnly);
    symbols_ = symbols;
    symbol_model_ = new SymbolListModel(model_, this);
    symbols_->setModel(symbol_model_);
    connect(symbols_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        if (syncing_ || !i.isValid()) return;
        model_.OnSymbolSelected(i.row());
        ShowFields();
    });
    connect(symbols_, &QTableView::doubleClicked, this, [this] { OnAdd(); });
    connect(symbols_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        model_.SortSymbols(column);
        symbol_model_->Reset();
    });

    auto* addresses = report_view<AddressView>(this, ai::kAddressList);
    addresses->tip = [this](const QModelIndex& i) {
        return QString::fromStdString(model_.AddressTip(i.row())).remove(QLatin1Char('\r')).trimmed();
    };
    addresses->on_delete = [this] { DeleteSelectedSignals(); };
    addresses->setAcceptDrops(true);
    addresses->setDragDropMode(QAbstractItemView::DropOnly);
    addresses->setDropIndicatorShown(false);
    addresses_ = addresses;
    address_model_ = new AddressListModel(model_, this);
    address_model_->on_rename = [this](int line, QString text) {
        QMetaObject::invokeMethod(this, [this, line, text] { OnEndEditSignal(line, text); }, Qt::QueuedConnection);
    };
    address_model_->on_drop = [this](std::vector<int> rows) { OnDropSymbols(rows); };
    addresses_->setModel(address_model_);
    connect(addresses_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnSignalSelChanged(); });
    connect(addresses_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        model_.SortLines(column);
        ShowAddressList();
    });

    drivers_ = ui::with_id(new QComboBox(this), ai::kDriverCombo);
    connect(drivers_, &QComboBox::activated, this, [this](int index) { OnDriverChanged(index); });
    online_ = ui::with_id(new QComboBox(this), ai::kOnlineCombo);
    connect(online_, &QComboBox::activated, this, [this](int index) { model_.OnOnlineWindowChanged(index); });
    active_ = ui::with_id(new QCheckBox(this), ai::kSetActive);
    connect(active_, &QCheckBox::clicked, this, [this] { OnAddressSetActive(); });
    for (int i = 0; i < 3; ++i) {
        edits_[i] = ui::with_id(new QLineEdit(this), ai::kAddressField + i);
        edits_[i]->setContextMenuPolicy(Qt::NoContextMenu);  // the page's menu offers the help
        connect(edits_[i], &QLineEdit::textEdited, this, [this, i](const QString& text) { OnTyped(i, text); });
    }
    drivers_->setContextMenuPolicy(Qt::NoContextMenu);
    online_->setContextMenuPolicy(Qt::NoContextMenu);

    const std::pair<int, void (CAdrInput50::*)()> buttons[] = {
        {ai::kAdd, &CAdrInput50::OnAdd},           {ai::kNextAddress, &CAdrInput50::OnNextAddress},
        {ai::kFormula, &CAdrInput50::OnFormula},   {ai::kReplace, &CAdrInput50::OnReplace},
        {ai::kDelete, &CAdrInput50::DeleteSelectedSignals}, {ai::kReloadSymbols, &CAdrInput50::OnReloadSymbols},
        {ai::kNewSet, &CAdrInput50::OnNewAddressSet}, {ai::kDeleteSet, &CAdrInput50::OnDeleteAddressSet},
    };
    for (const auto& [id, handler] : buttons) {
        auto* b = ui::with_id(new QPushButton(this), id);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, h = handler] { (this->*h)(); });
    }
    sets_->installEventFilter(this);
}

void CAdrInput50::OnInitDialog() {
    model_.Init();
    drivers_->clear();
    int widest = 0;
    for (SoftDriverSlot* d : model_.Drivers()) {
        const QString name = qtext(d->name, sizeof d->name);
        drivers_->addItem(name);
        widest = std::max(widest, drivers_->fontMetrics().horizontalAdvance(name));
    }
    if (model_.Empty()) return;
    drivers_->setCurrentIndex(g_adr_input_driver_index);
    const int scroll = model_.Drivers().size() > 4 ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 : 0;
    drivers_->view()->setMinimumWidth(widest + scroll + 16);
    ShowSetList();
    ShowSymbolList();
    for (QLineEdit* e : edits_) e->clear();
    LoadColumnWidths();
    UpdateButtons();
    edits_[0]->setFocus();
}

bool CAdrInput50::OnSetActive() {
    // Drivers loaded or unloaded meanwhile: the page starts again over them,
    // so it never calls into a slot that was let go.
    if (!initialised_ || model_.DriversChanged()) {
        initialised_ = true;
        OnInitDialog();
    }
    CSettingsPage::OnSetActive();
    Relayout(width(), height());
    FillOnlineWindowCombo();
    model_.FillAddressList();
    ShowAddressList();
    return true;
}

bool CAdrInput50::OnKillActive() {
    SaveColumnWidths();
    return true;
}

void CAdrInput50::OnOK() { SaveColumnWidths(); }

void CAdrInput50::hideEvent(QHideEvent* event) {
    if (initialised_) SaveColumnWidths();
    CSettingsPage::hideEvent(event);
}

bool CAdrInput50::OnCommand(int id) {
    if (id != ai::kAdd) return false;
    OnAdd();
    return true;
}

// ---- showing ------------------------------------------------------------------

void CAdrInput50::ShowAddressList() {
    syncing_ = true;
    address_model_->Reset();
    QItemSelection selection;
    for (int row : model_.Selection())
        selection.select(address_model_->index(row, 0), address_model_->index(row, 3));
    addresses_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (model_.FocusLine() >= 0) {
        const QModelIndex focus = address_model_->index(model_.FocusLine(), 0);
        addresses_->selectionModel()->setCurrentIndex(focus, QItemSelectionModel::NoUpdate);
        addresses_->scrollTo(focus);
    }
    syncing_ = false;
    UpdateButtons();
}

void CAdrInput50::ShowSymbolList() {
    syncing_ = true;
    symbol_model_->Reset();
    if (!model_.Symbols().empty()) {
        const QModelIndex first = symbol_model_->index(0, 0);
        symbols_->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    syncing_ = false;
    ShowFields();
}

void CAdrInput50::ShowSetList() {
    syncing_ = true;
    sets_->clear();
    for (int s = 0; s < model_.SetCount(); ++s) {
        auto* item = new QTreeWidgetItem(sets_, {QString::fromStdString(model_.SetName(s))});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, model_.SetOn(s) ? Qt::Checked : Qt::Unchecked);
    }
    if (QTreeWidgetItem* current = sets_->topLevelItem(model_.CurrentSet())) sets_->setCurrentItem(current);
    syncing_ = false;
}

void CAdrInput50::FillOnlineWindowCombo() {
    online_->clear();
    for (const std::string& entry : model_.OnlineWindowEntries()) online_->addItem(QString::fromStdString(entry));
    online_->setCurrentIndex(model_.OnlineWindowSelection());
    active_->setChecked(model_.SetOn(model_.CurrentSet()));
}

void CAdrInput50::UpdateButtons() {
    for (int id : {ai::kNextAddress, ai::kFormula, ai::kReplace, ai::kDelete})
        if (QWidget* b = ui::find_control(this, id)) b->setEnabled(model_.ButtonEnabled(id));
}

void CAdrInput50::ReadFields() {
    for (int i = 0; i < 3; ++i) model_.fields[i] = edits_[i]->text().toStdString();
}

void CAdrInput50::ShowFields() {
    for (int i = 0; i < 3; ++i) {
        const QString text = QString::fromStdString(model_.fields[i]);
        if (edits_[i]->text() != text) edits_[i]->setText(text);
    }
}

// ---- signals --------------------------------------------------------------------

int CAdrInput50::AddAddress(const std::string& address, const std::string& symbol, const std::string& comment,
                            int position, bool quiet) {
    const int result = model_.AddAddress(address, symbol, comment, position, quiet);
    ShowAddressList();
    return result;
}

void CAdrInput50::DeleteSelectedSignals() {
    model_.DeleteSelectedSignals();
    ShowAddressList();
}

void CAdrInput50::OnAdd() {
    ReadFields();
    model_.OnAdd();
    ShowFields();
    ShowAddressList();
}

void CAdrInput50::OnNextAddress() {
    ReadFields();
    model_.OnNextAddress();
    ShowFields();
    ShowAddressList();
}

void CAdrInput50::OnFormula() {
    if (g_formula_hook) g_formula_hook(*this);
    else run_formula_dialog(*this);
    model_.FillAddressList();
    ShowAddressList();
}

void CAdrInput50::OnReplace() {
    model_.SetNoSort(true);
    if (g_replace_hook) g_replace_hook(*this);
    else run_replace_dialog(*this);
    model_.SetNoSort(false);
    model_.FillAddressList();
    ShowAddressList();
}

void CAdrInput50::OnReloadSymbols() {
    model_.OnReloadSymbols(drivers_->currentIndex());
    ShowSymbolList();
    ShowAddressList();
}

void CAdrInput50::OnDriverChanged(int index) {
    drivers_->setCurrentIndex(index);
    model_.OnDriverChanged(index);
    ShowSymbolList();
    ShowAddressList();
}

void CAdrInput50::OnRenameSignal() {
    const int line = model_.GetFirstSelectedIndex();
    if (line >= 0) addresses_->edit(address_model_->index(line, 0));
}

void CAdrInput50::OnEndEditSignal(int line, const QString& text) {
    rename_address(model_, line, text.toStdString());
    ShowAddressList();
}

void CAdrInput50::OnPasteAddresses() {
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    model_.PasteAddresses(text.toStdString());
    ShowAddressList();
}

void CAdrInput50::OnDropSymbols(const std::vector<int>& rows) {
    model_.DropSymbols(rows);
    ShowFields();
    ShowAddressList();
}

void CAdrInput50::OnTyped(int field, const QString& text) {
    ReadFields();
    const int row = model_.OnTyped(field, text.toStdString(), edits_[field]->hasFocus(), symbols_->hasFocus());
    ShowFields();
    if (row >= 0) symbols_->scrollTo(symbol_model_->index(row, 0), QAbstractItemView::PositionAtTop);
}

void CAdrInput50::OnSignalSelChanged() {
    if (syncing_) return;
    std::vector<int> rows;
    for (const QModelIndex& i : addresses_->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    model_.SetSelection(rows);
    // The combo shows the driver of the line; the selected driver stays.
    const QModelIndex current = addresses_->selectionModel()->currentIndex();
    if (current.isValid()) {
        const SignalLine& line = model_.Lines()[size_t(current.row())];
        if (!line.computed && line.record->driver) {
            const int entry = drivers_->findText(qtext(line.record->driver->name, SOFTDRV_NAME_SIZE));
            if (entry >= 0) drivers_->setCurrentIndex(entry);
        }
    }
    UpdateButtons();
}

// ---- sets ---------------------------------------------------------------------------

void CAdrInput50::OnSetListChanged() {
    if (syncing_) return;
    const int set = sets_->indexOfTopLevelItem(sets_->currentItem());
    if (set < 0 || set == model_.CurrentSet()) return;
    model_.SelectAddressSet(set);
    ShowAddressList();
    FillOnlineWindowCombo();
}

void CAdrInput50::OnNewAddressSet() {
    if (model_.OnNewAddressSet() < 0) return;
    ShowSetList();
    ShowAddressList();
    FillOnlineWindowCombo();
    sets_->setFocus();
    sets_->EditCell(model_.SetCount() - 1, 0);
}

void CAdrInput50::OnDeleteAddressSet() {
    model_.OnDeleteAddressSet();
    ShowSetList();
    ShowAddressList();
    FillOnlineWindowCombo();
}

void CAdrInput50::OnCopyAddressSet() {
    if (QTreeWidgetItem* item = sets_->currentItem(); item && item->isSelected())
        model_.CopyAddressSet(sets_->indexOfTopLevelItem(item));
}

void CAdrInput50::OnPasteAddressSet() {
    if (model_.PasteAddressSet() < 0) return;
    ShowSetList();
    ShowAddressList();
    FillOnlineWindowCombo();
}

void CAdrInput50::OnRenameAddressSet() {
    if (model_.CurrentSet() >= 0) sets_->EditCell(model_.CurrentSet(), 0);
}

void CAdrInput50::OnAddressSetActive() {
    const int set = model_.CurrentSet();
    model_.SetAddressSetOn(set, active_->isChecked());
    syncing_ = true;
    if (QTreeWidgetItem* item = sets_->topLevelItem(set))
        item->setCheckState(0, active_->isChecked() ? Qt::Checked : Qt::Unchecked);
    syncing_ = false;
}

// ---- layout, menu, help, widths -------------------------------------------------

void CAdrInput50::Relayout(int width, int height) {
    const int edit_height = edits_[0]->sizeHint().height();
    for (const auto& [id, rect] : address_page_layout(width, height, edit_height))
        if (QWidget* control = ui::find_control(this, id)) control->setGeometry(rect);
    sets_->setColumnWidth(0, set_list_column_width(width));
}

bool CAdrInput50::eventFilter(QObject* watched, QEvent* event) {
    // Del in the set list deletes the current set.
    if (watched == sets_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && !sets_->Editor()) {
        OnDeleteAddressSet();
        return true;
    }
    return CSettingsPage::eventFilter(watched, event);
}

void CAdrInput50::contextMenuEvent(QContextMenuEvent* event) { OnContextMenu(event->globalPos()); }

void CAdrInput50::OnContextMenu(const QPoint& global) {
    menu_point_ = global;
    menu_point_set_ = true;
    const int control = control_at(this, global);
    const auto caption = [this](int id) {
        auto* b = ui::find_control<QPushButton>(this, id);
        return b ? b->text().toStdString() : std::string();
    };
    const auto str = ui::resource_string;
    ui::menus::BCMenu menu;
    menu.CreatePopupMenu();
    auto item = [&](const std::string& text, uint32_t flags, int id) {
        menu.AppendItemNarrow(text.c_str(), flags, uintptr_t(id));
    };
    constexpr uint32_t kSeparator = 0x800;
    if (control == ai::kAddressList) {
        if (!QGuiApplication::clipboard()->text().isEmpty()) {
            item(str(ai::kStrPaste), 0, ai::kCmdPasteAddresses);
            item("", kSeparator, 0);
        }
        if (!model_.Lines().empty()) {
            item(str(ai::kStrRename), 0, ai::kCmdRenameSignal);
            item(caption(ai::kDelete), 0, ai::kDelete);
            item("", kSeparator, 0);
        }
    } else if (control == ai::kSetList) {
        append_set_list_items(menu, this, ai::kNewSet, ai::kDeleteSet, model_.CanPasteAddressSet());
    }
    append_help_item(menu, address_page_help_id(control));
    if (menu.RecordCount() == 0) return;
    ui::menus::MenuBridge bridge(nullptr);
    switch (bridge.TrackPopupMenu(menu, global, this)) {
        case ai::kCmdPasteAddresses: OnPasteAddresses(); break;
        case ai::kCmdRenameSignal: OnRenameSignal(); break;
        case ai::kDelete: DeleteSelectedSignals(); break;
        case ai::kNewSet: OnNewAddressSet(); break;
        case ai::kCmdCopySet: OnCopyAddressSet(); break;
        case ai::kCmdPasteSet: OnPasteAddressSet(); break;
        case ai::kDeleteSet: OnDeleteAddressSet(); break;
        case ai::kCmdRenameSet: OnRenameAddressSet(); break;
        case int(ui::kCmdHelp): OnContextHelp(); break;
        default: break;
    }
}

uint32_t CAdrInput50::GetHelpIdAt(const QPoint& global) const { return address_page_help_id(control_at(this, global)); }

void CAdrInput50::OnContextHelp() {
    open_context_help(menu_point_set_ ? GetHelpIdAt(menu_point_) : 0, ai::kHelpTopic);
    menu_point_set_ = false;
}

void CAdrInput50::SaveColumnWidths() const {
    std::vector<int> widths;
    for (int c = 0; c < 4; ++c) widths.push_back(addresses_->columnWidth(c));
    save_column_widths(ai::kAddressWidthsValue, widths);
    widths.clear();
    for (int c = 0; c < 3; ++c) widths.push_back(symbols_->columnWidth(c));
    save_column_widths(ai::kSymbolWidthsValue, widths);
}

void CAdrInput50::LoadColumnWidths() {
    const std::vector<int> a = load_column_widths(ai::kAddressWidthsValue, 4);
    for (int c = 0; c < 4; ++c) addresses_->setColumnWidth(c, a.empty() ? ai::kAddressColumnWidths[c] : a[size_t(c)] & 0xFFFF);
    // The driver column shows every driver's name whole: they all begin
    // alike ("SIMATIC S...") and would be told apart by nothing.
    int widest_driver = 0;
    for (int i = 0; i < drivers_->count(); ++i)
        widest_driver = std::max(widest_driver, addresses_->fontMetrics().horizontalAdvance(drivers_->itemText(i)));
    if (widest_driver > 0 && addresses_->columnWidth(3) < widest_driver + 12)
        addresses_->setColumnWidth(3, widest_driver + 12);
    const std::vector<int> s = load_column_widths(ai::kSymbolWidthsValue, 3);
    for (int c = 0; c < 3; ++c) symbols_->setColumnWidth(c, s.empty() ? ai::kSymbolColumnWidths[c] : s[size_t(c)] & 0xFFFF);
}

}  // namespace korvex::config_dialogs
