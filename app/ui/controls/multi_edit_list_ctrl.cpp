#include "ui/controls/multi_edit_list_ctrl.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "ui/dialogs/dialog_kit.h"
#include "ui/system_colors.h"

namespace korvex::ui::controls {

namespace {

// Enter, Esc, Delete and every key with Ctrl belong to the editor, never to
// the dialog's buttons or shortcuts.
bool editor_keeps(const QKeyEvent* key) {
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Delete:
            return true;
        default:
            return key->modifiers() & Qt::ControlModifier;
    }
}

// The list's own editing of the first column stores its text the same way
// as the in-place editor.
class LabelEditDelegate : public QStyledItemDelegate {
public:
    explicit LabelEditDelegate(CMultiEditListCtrl* list) : QStyledItemDelegate(list), list_(list) {}
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const QString text = line->text();
            list_->EndLabelEdit(index.row(), index.column(), &text);
        }
    }

private:
    CMultiEditListCtrl* list_;
};

}  // namespace

CInPlaceEdit::CInPlaceEdit(CMultiEditListCtrl* list, int row, int column, const QString& text)
    : QLineEdit(list->viewport()), list_(list), row_(row), column_(column) {
    with_id(this, kControlId);
    // A thin border and no padding: the box is only three pixels higher than
    // the row, and the text must fit inside.
    setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; padding: 0px; }")
                      .arg(sys_color(kColorWindowFrame).name()));
    setFont(list->font());
    setText(text);
}

void CInPlaceEdit::Finish() {
    if (ended_) return;
    ended_ = true;
    const QString text = this->text();
    hide();
    if (list_) list_->EndLabelEdit(row_, column_, cancelled_ ? nullptr : &text);
    deleteLater();
}

void CInPlaceEdit::Abandon() {
    ended_ = true;
    list_ = nullptr;
}

bool CInPlaceEdit::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && editor_keeps(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        cancelled_ = key == Qt::Key_Escape;
        if (list_) list_->setFocus(Qt::OtherFocusReason);
        Finish();  // also when the focus could not move (an inactive window)
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
    if (editor_keeps(event)) event->accept();
    if (!event->text().isEmpty()) GrowToText();
}

void CInPlaceEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The editor's own context menu takes the focus for a while only.
    if (event->reason() != Qt::PopupFocusReason) Finish();
}

void CInPlaceEdit::GrowToText() {
    if (!list_) return;
    const int text_width = QFontMetrics(list_->font()).horizontalAdvance(text());
    const int right = grown_editor_right(x(), x() + width(), text_width, list_->viewport()->width());
    resize(right - x(), height());
}

CMultiEditListCtrl::CMultiEditListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows scroll by whole rows, so the scroll position is the top row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setItemDelegateForColumn(0, new LabelEditDelegate(this));
    setColumnCount(0);
    header()->setSectionsMovable(false);
    header()->setMinimumSectionSize(0);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
}

CMultiEditListCtrl::~CMultiEditListCtrl() {
    // An editor still open when the list goes away must not store into a
    // list half destroyed, whatever focus change its end brings.
    if (editor_) editor_->Abandon();
}

Qt::Alignment CMultiEditListCtrl::ColumnAlignment(int column) const {
    return Qt::Alignment(headerItem()->textAlignment(column)) & Qt::AlignHorizontal_Mask;
}

int CMultiEditListCtrl::InsertColumn(int column, const QString& heading, int format, int width) {
    if (column < 0) return -1;
    column = std::min(column, columnCount());
    model()->insertColumn(column);
    const Qt::Alignment alignment = format == kFormatRight    ? Qt::AlignRight
                                    : format == kFormatCenter ? Qt::AlignHCenter
                                                              : Qt::AlignLeft;
    headerItem()->setText(column, heading);
    headerItem()->setTextAlignment(column, alignment | Qt::AlignVCenter);
    header()->resizeSection(column, width);
    return column;
}

int CMultiEditListCtrl::InsertItem(int row, const QString& text) {
    if (row < 0 || columnCount() == 0) return -1;
    row = std::min(row, topLevelItemCount());
    auto* item = new QTreeWidgetItem();
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    insertTopLevelItem(row, item);
    SetItemText(row, 0, text);
    return row;
}

bool CMultiEditListCtrl::SetItemText(int row, int column, const QString& text) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item || column < 0 || column >= columnCount()) return false;
    item->setText(column, text);
    item->setTextAlignment(column, ColumnAlignment(column) | Qt::AlignVCenter);
    return true;
}

QString CMultiEditListCtrl::GetItemText(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item && column >= 0 && column < columnCount() ? item->text(column) : QString();
}

ListLayout CMultiEditListCtrl::Layout() const {
    ListLayout layout;
    layout.item_count = topLevelItemCount();
    for (int column = 0; column < columnCount(); ++column)
        layout.column_widths.push_back(header()->isSectionHidden(column) ? 0 : header()->sectionSize(column));
    layout.left = -header()->offset();
    if (layout.item_count == 0) return layout;
    layout.top_row = std::clamp(verticalScrollBar()->value(), 0, layout.item_count - 1);
    const QRect top = visualRect(model()->index(layout.top_row, 0));
    layout.top_row_y = top.top();
    layout.row_height = top.height();
    layout.rows_per_page = layout.row_height > 0 ? viewport()->height() / layout.row_height : 0;
    return layout;
}

int CMultiEditListCtrl::HitTestCell(const QPoint& point, int* column) const {
    int ignored = 0;
    return hit_test_cell(Layout(), point.x(), point.y(), column ? column : &ignored);
}

void CMultiEditListCtrl::MakeRowVisible(int row) {
    const ListLayout layout = Layout();
    CellRect bounds;
    if (!row_bounds(layout, row, &bounds)) return;
    // Partly visible is enough; only the rows move, never the columns.
    if (bounds.bottom <= 0) verticalScrollBar()->setValue(row);
    else if (bounds.top >= viewport()->height())
        verticalScrollBar()->setValue(row - std::max(layout.rows_per_page, 1) + 1);
}

CInPlaceEdit* CMultiEditListCtrl::EditCell(int row, int column) {
    if (row < 0 || row >= topLevelItemCount()) return nullptr;
    // A row appended just now needs the scroll range that takes it.
    executeDelayedItemsLayout();
    MakeRowVisible(row);
    const int client_right = viewport()->width();
    const ListLayout before = Layout();
    const EditorPlacement placement = place_editor(before.column_widths, column, before.left, client_right);
    if (!placement.editable) return nullptr;
    if (placement.scroll_by != 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + placement.scroll_by);
    // The bounds after scrolling: the scroll bar may have stopped short.
    CellRect bounds;
    if (!row_bounds(Layout(), row, &bounds)) return nullptr;
    const CellRect rect = editor_rect(bounds, placement.offset, before.column_widths[size_t(column)], client_right);
    EndOpenEditor();
    auto* editor = new CInPlaceEdit(this, row, column, GetItemText(row, column));
    editor->setAlignment(ColumnAlignment(column) | Qt::AlignVCenter);
    editor->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    editor->selectAll();
    editor_ = editor;
    return editor;
}

CInPlaceEdit* CMultiEditListCtrl::Editor() const { return editor_ && !editor_->Ended() ? editor_.data() : nullptr; }

void CMultiEditListCtrl::EndLabelEdit(int row, int column, const QString* text) {
    if (!text || !SetItemText(row, column, *text)) return;
    emit cellEdited(row, column, *text);
}

void CMultiEditListCtrl::EndOpenEditor() {
    if (editor_) editor_->Finish();
}

void CMultiEditListCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    int column = 0;
    const int row = HitTestCell(point, &column);
    // Whether the row had the focus before this press gave it.
    const bool focused = row >= 0 && currentIndex().isValid() && currentIndex().row() == row;
    QTreeWidget::mousePressEvent(event);
    if (row < 0) return;
    if (focused && column > 0 && edit_labels_) {
        EditCell(row, column);
        return;
    }
    if (row < topLevelItemCount())
        selectionModel()->setCurrentIndex(model()->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void CMultiEditListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    emit clickedAt(event->position().toPoint());
}

void CMultiEditListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidget::mouseDoubleClickEvent(event);
    emit doubleClickedAt(event->position().toPoint());
}

void CMultiEditListCtrl::scrollContentsBy(int dx, int dy) {
    // An open editor ends with its text before the cells move.
    if (!hasFocus()) setFocus(Qt::OtherFocusReason);
    EndOpenEditor();
    QTreeWidget::scrollContentsBy(dx, dy);
}

bool CMultiEditListCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Only the first column has the list's own label editing.
    if (!edit_labels_ || index.column() != 0) return false;
    return QTreeWidget::edit(index, trigger, event);
}

}  // namespace korvex::ui::controls
