#pragma once
// A report list whose cells are edited in place: a press on a cell of the
// row that already has the focus opens a small edit box over the cell;
// Enter or leaving the box stores its text in the cell, Esc drops it.
// GUI thread only.
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QTreeWidget>

#include "ui/controls/edit_list_layout.h"

namespace korvex::ui::controls {

class CMultiEditListCtrl;

// The edit box over one cell. It lives until it loses the focus, then
// hands its text (none when cancelled) to the list and deletes itself.
class CInPlaceEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kControlId = 12345;

    CInPlaceEdit(CMultiEditListCtrl* list, int row, int column, const QString& text);

    int Row() const { return row_; }
    int Column() const { return column_; }
    bool Cancelled() const { return cancelled_; }
    bool Ended() const { return ended_; }
    // Ends the edit once: the list stores the text unless cancelled.
    void Finish();
    // Ends the edit without a word to the list (the list is going away).
    void Abandon();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void GrowToText();

    QPointer<CMultiEditListCtrl> list_;
    int row_;
    int column_;
    bool cancelled_ = false;
    bool ended_ = false;
};

class CMultiEditListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    // Column formats as the list's columns take them.
    enum ColumnFormat { kFormatLeft = 0, kFormatRight = 1, kFormatCenter = 2 };

    explicit CMultiEditListCtrl(QWidget* parent = nullptr);
    ~CMultiEditListCtrl() override;

    int InsertColumn(int column, const QString& heading, int format, int width);
    // Inserts a row with its first cell's text; its index, or -1.
    int InsertItem(int row, const QString& text);
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    int GetItemCount() const { return topLevelItemCount(); }
    // Cells are edited on a click only while this is on (the default).
    void SetEditLabels(bool on) { edit_labels_ = on; }
    bool EditLabels() const { return edit_labels_; }

    // The row under a point of the rows' area and its column; a point
    // below the last row gives the item count. -1 when none.
    int HitTestCell(const QPoint& point, int* column) const;
    // Opens the editor over a cell of an existing row; null for no such
    // row or column, or a column 4 px wide or less. The pointer is valid
    // until the editor loses the focus.
    CInPlaceEdit* EditCell(int row, int column);
    // The open editor; null when none is open.
    CInPlaceEdit* Editor() const;

    // The end of an edit: a text stores it in the cell; null changes nothing.
    void EndLabelEdit(int row, int column, const QString* text);

    ListLayout Layout() const;
    using QTreeWidget::edit;

Q_SIGNALS:
    // A cell was stored from an editor (also with an unchanged text).
    void cellEdited(int row, int column, const QString& text);
    // The list was clicked or double-clicked at a point of the rows' area.
    void clickedAt(const QPoint& point);
    void doubleClickedAt(const QPoint& point);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    void MakeRowVisible(int row);
    void EndOpenEditor();
    Qt::Alignment ColumnAlignment(int column) const;

    bool edit_labels_ = true;
    QPointer<CInPlaceEdit> editor_;
};

}  // namespace korvex::ui::controls
