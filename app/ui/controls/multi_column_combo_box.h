#pragma once
// A combo box whose rows have several columns, drawn side by side with grid
// lines in the drop-down. The key column's texts are the box's own strings
// and the value read and written as its text; the field shows the display
// column's text of the chosen row. GUI thread only.
#include <QComboBox>
#include <QLineEdit>
#include <QPen>
#include <string>
#include <vector>

#include "ui/controls/multi_column_layout.h"

class QPainter;
class QRect;

namespace korvex::ui::controls {

class CMultiColumnComboBox;

// The edit field of a drop-down box: set with a key it shows the key's
// display text, read back it gives the key again.
class CMultiColumnComboEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CMultiColumnComboEdit(CMultiColumnComboBox* box);

    // A text that is no key of any row empties the field; null is empty.
    void SetWindowText(const char* text);
    // The field's text as its key (the text itself when no row shows it),
    // at most size - 1 bytes cut at a character boundary and a terminating
    // zero; returns the bytes written. Nothing is written for a size of 0.
    int GetWindowText(char* buffer, int size) const;
    // Room for either text, the terminating zero included.
    int GetWindowTextLength() const;
    // The field's text translated to its key, whole.
    std::string KeyText() const;

private:
    CMultiColumnComboBox* box_;
};

class CMultiColumnComboBox : public QComboBox {
    Q_OBJECT
public:
    // A drop-down has an edit field; a drop-down list only the drawn field.
    enum class Style { DropDown, DropDownList };
    explicit CMultiColumnComboBox(Style style = Style::DropDownList, bool sorted = false, QWidget* parent = nullptr);
    ~CMultiColumnComboBox() override;

    // False (nothing changed) for no columns or a key or display column
    // outside them. Rows already in the box keep only their keys.
    bool SetColumns(int count, int key_column, int display_column);
    // One width per column; false (nothing changed) for fewer.
    bool SetColumnWidths(const std::vector<int>& widths);
    // One text per column (missing ones empty); the row's index, or -1
    // before the columns are set.
    int AddRow(const std::vector<std::string>& texts);

    // The drop-down is at least this wide, never narrower than the box.
    void SetDroppedWidth(int width);
    int GetDroppedWidth() const;
    int ItemHeight() const { return item_height_; }

    // The display text of the first row whose key is exactly `key`; null
    // when none (valid until the rows change).
    const char* KeyToDisplay(const char* key) const;
    // Replaces a display text in `buffer` (at most `size` bytes are read) by
    // its row's key, regardless of case, in at most size - 1 bytes and a
    // terminating zero: 1; 0 with the buffer unchanged when no row shows it.
    int DisplayToKey(int size, char* buffer) const;

    // The box's text: the edit field's (as its key) for a drop-down, the
    // chosen row's key for a drop-down list.
    void SetWindowText(const char* text);
    int GetWindowText(char* buffer, int size) const;
    int GetWindowTextLength() const;

    const MultiColumnRows& Rows() const { return rows_; }
    // The text the selection field of a drop-down list shows.
    std::string FieldText() const;
    CMultiColumnComboEdit* Edit() const { return edit_; }

    // Opens the drop-down at its own width, moved left to end at the
    // screen's right edge when it would pass it.
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class MultiColumnDelegate;
    friend class CMultiColumnComboEdit;
    // Paints one row into `rect`, in the field or in the drop-down.
    void PaintItem(QPainter& painter, const QRect& rect, int row, bool highlighted, bool in_field,
                   const QWidget* drop_down) const;
    void KeepRowsInStep();
    void ShowRowInEdit(int row);
    std::string KeyOf(int row) const;
    // A row of the box known only by its key (added by the box's own calls).
    std::vector<std::string> KeyOnlyTexts(int row) const;

    Style style_;
    bool sorted_;
    CMultiColumnComboEdit* edit_ = nullptr;
    bool edit_attached_ = false;
    int item_height_ = 12;
    int dropped_width_ = 0;
    bool adding_ = false;
    QPen grid_pen_;
    MultiColumnRows rows_;
};

}  // namespace korvex::ui::controls
