#include "ui/controls/multi_column_combo_box.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStylePainter>
#include <algorithm>
#include <cstring>

#include "core/config/program_settings.h"
#include "ui/system_colors.h"

namespace korvex::ui::controls {

namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;

QRect to_qrect(const CellRect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

void draw_text(QPainter& painter, const QRect& rect, const std::string& text) {
    painter.drawText(rect, kTextFlags, QString::fromUtf8(text));
}

int copy_to_buffer(char* buffer, int size, const std::string& text) {
    if (!buffer || size <= 0) return 0;
    core::copy_text_field(buffer, size_t(size), text);
    return int(std::strlen(buffer));
}

}  // namespace

// Draws the drop-down's rows through the box, each the item height high.
class MultiColumnDelegate : public QAbstractItemDelegate {
public:
    explicit MultiColumnDelegate(CMultiColumnComboBox* box) : QAbstractItemDelegate(box), box_(box) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool highlighted = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        box_->PaintItem(*painter, option.rect, index.row(), highlighted, false, option.widget);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(box_->GetDroppedWidth(), box_->ItemHeight());
    }

private:
    CMultiColumnComboBox* box_;
};

CMultiColumnComboEdit::CMultiColumnComboEdit(CMultiColumnComboBox* box) : QLineEdit(box), box_(box) {
    setFont(QApplication::font());
    // A disabled field keeps its text colour on the face colour, so it stays
    // readable.
    QPalette colors = palette();
    colors.setColor(QPalette::Disabled, QPalette::Text, colors.color(QPalette::Active, QPalette::Text));
    colors.setColor(QPalette::Disabled, QPalette::Base, sys_color(kColorBtnFace));
    setPalette(colors);
}

void CMultiColumnComboEdit::SetWindowText(const char* text) {
    std::string shown = text ? text : "";
    if (box_->edit_attached_) {
        const std::string* display = box_->rows_.KeyToDisplay(shown);
        shown = display ? *display : std::string();
    }
    setText(QString::fromUtf8(shown));
}

std::string CMultiColumnComboEdit::KeyText() const {
    const std::string shown = text().toStdString();
    if (!box_->edit_attached_) return shown;
    return box_->rows_.DisplayToKey(shown).value_or(shown);
}

int CMultiColumnComboEdit::GetWindowText(char* buffer, int size) const { return copy_to_buffer(buffer, size, KeyText()); }

int CMultiColumnComboEdit::GetWindowTextLength() const {
    const std::string shown = text().toStdString();
    size_t length = shown.size();
    if (box_->edit_attached_)
        if (const auto key = box_->rows_.DisplayToKey(shown)) length = std::max(length, key->size());
    return int(length) + 1;
}

CMultiColumnComboBox::CMultiColumnComboBox(Style style, bool sorted, QWidget* parent)
    : QComboBox(parent), style_(style), sorted_(sorted), grid_pen_(sys_color(kColor3dLight), 1) {
    setInsertPolicy(QComboBox::NoInsert);
    setItemDelegate(new MultiColumnDelegate(this));
    if (style_ == Style::DropDown) {
        setEditable(true);
        edit_ = new CMultiColumnComboEdit(this);
        setLineEdit(edit_);
        setCompleter(nullptr);
    }
    KeepRowsInStep();
    // The box puts a chosen row's key into the field; the field shows it
    // translated.
    connect(this, &QComboBox::currentIndexChanged, this, &CMultiColumnComboBox::ShowRowInEdit);
    connect(this, &QComboBox::activated, this, &CMultiColumnComboBox::ShowRowInEdit);
}

// The rows model outlives this part of the box; it must not reach the
// column lists once they are gone.
CMultiColumnComboBox::~CMultiColumnComboBox() { disconnect(model(), nullptr, this, nullptr); }

void CMultiColumnComboBox::KeepRowsInStep() {
    QAbstractItemModel* rows = model();
    connect(rows, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        if (adding_) return;
        for (int row = first; row <= last; ++row) rows_.InsertRow(row, KeyOnlyTexts(row));
    });
    connect(rows, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { rows_.RemoveRows(first, last); });
    connect(rows, &QAbstractItemModel::modelReset, this, [this] { rows_.Clear(); });
}

bool CMultiColumnComboBox::SetColumns(int count, int key_column, int display_column) {
    if (!rows_.SetColumns(count, key_column, display_column)) return false;
    for (int row = 0; row < this->count(); ++row) rows_.InsertRow(row, KeyOnlyTexts(row));
    const InitialColumnWidths initial = initial_column_widths(count, GetDroppedWidth());
    rows_.SetWidths(std::vector<int>(size_t(count), initial.column_width));
    SetDroppedWidth(initial.drop_down_width);
    if (edit_) edit_attached_ = true;
    item_height_ = combo_item_height(QFontMetrics(font()).height());
    view()->doItemsLayout();
    update();
    return true;
}

bool CMultiColumnComboBox::SetColumnWidths(const std::vector<int>& widths) {
    if (!rows_.SetWidths(widths)) return false;
    SetDroppedWidth(drop_down_width_for(rows_.Widths()));
    update();
    return true;
}

int CMultiColumnComboBox::AddRow(const std::vector<std::string>& texts) {
    if (rows_.ColumnCount() == 0) return -1;
    const size_t key_column = size_t(rows_.KeyColumn());
    const std::string key = key_column < texts.size() ? texts[key_column] : std::string();
    const int row = rows_.InsertIndex(key, sorted_);
    rows_.InsertRow(row, texts);
    const int chosen = currentIndex();
    adding_ = true;
    insertItem(row, QString::fromUtf8(key));
    adding_ = false;
    // Adding a row chooses none, also in an empty box.
    if (chosen == -1 && currentIndex() != -1) setCurrentIndex(-1);
    return row;
}

void CMultiColumnComboBox::SetDroppedWidth(int width) { dropped_width_ = std::max(0, width); }

int CMultiColumnComboBox::GetDroppedWidth() const { return std::max(dropped_width_, width()); }

const char* CMultiColumnComboBox::KeyToDisplay(const char* key) const {
    if (!key) return nullptr;
    const std::string* display = rows_.KeyToDisplay(key);
    return display ? display->c_str() : nullptr;
}

int CMultiColumnComboBox::DisplayToKey(int size, char* buffer) const {
    if (!buffer || size <= 0) return 0;
    const auto key = rows_.DisplayToKey(std::string(buffer, strnlen(buffer, size_t(size))));
    if (!key) return 0;
    copy_to_buffer(buffer, size, *key);
    return 1;
}

std::vector<std::string> CMultiColumnComboBox::KeyOnlyTexts(int row) const {
    std::vector<std::string> texts(size_t(rows_.ColumnCount()));
    if (!texts.empty()) texts[size_t(rows_.KeyColumn())] = itemText(row).toStdString();
    return texts;
}

std::string CMultiColumnComboBox::KeyOf(int row) const {
    if (row < 0 || row >= count()) return {};
    return rows_.ColumnCount() ? rows_.Text(row, rows_.KeyColumn()) : itemText(row).toStdString();
}

void CMultiColumnComboBox::ShowRowInEdit(int row) {
    if (edit_ && edit_attached_ && row >= 0) edit_->SetWindowText(KeyOf(row).c_str());
}

void CMultiColumnComboBox::SetWindowText(const char* text) {
    if (edit_) {
        edit_->SetWindowText(text);
        return;
    }
    const std::string key = text ? text : "";
    int chosen = -1;
    for (int row = 0; row < count() && chosen < 0; ++row)
        if (KeyOf(row) == key) chosen = row;
    setCurrentIndex(chosen);
}

int CMultiColumnComboBox::GetWindowText(char* buffer, int size) const {
    if (edit_) return edit_->GetWindowText(buffer, size);
    return copy_to_buffer(buffer, size, KeyOf(currentIndex()));
}

int CMultiColumnComboBox::GetWindowTextLength() const {
    if (edit_) return edit_->GetWindowTextLength();
    return int(KeyOf(currentIndex()).size()) + 1;
}

std::string CMultiColumnComboBox::FieldText() const {
    const int row = currentIndex();
    if (rows_.ColumnCount() == 0) return KeyOf(row);
    return rows_.Text(row, rows_.FieldColumn());
}

void CMultiColumnComboBox::showPopup() {
    QComboBox::showPopup();
    QWidget* drop_down = view()->window();
    if (drop_down == window()) return;
    const int width = GetDroppedWidth();
    const QRect screen_area = screen()->geometry();
    QRect area = drop_down->geometry();
    area.setWidth(width);
    area.moveLeft(popup_left(mapToGlobal(QPoint(0, 0)).x(), width, screen_area.x() + screen_area.width()));
    drop_down->setGeometry(area);
}

void CMultiColumnComboBox::paintEvent(QPaintEvent* event) {
    if (edit_) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    PaintItem(painter, field, currentIndex(), hasFocus(), true, nullptr);
}

void CMultiColumnComboBox::PaintItem(QPainter& painter, const QRect& rect, int row, bool highlighted, bool in_field,
                                     const QWidget* drop_down) const {
    const bool enabled = isEnabled();
    const QColor text = sys_color(highlighted && enabled ? kColorHighlightText : kColorWindowText);
    const QColor back = sys_color(!enabled ? kColorBtnFace : highlighted ? kColorHighlight : kColorWindow);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect, back);
    if (highlighted) {
        // A dotted focus frame just inside the item, in the text colour.
        painter.setPen(QPen(text, 1, Qt::DotLine));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    if (row < 0) {
        painter.restore();
        return;
    }
    if (in_field || rows_.ColumnCount() == 0) {
        painter.setPen(text);
        draw_text(painter, rect.adjusted(1, 0, 0, 0), in_field ? FieldText() : KeyOf(row));
        painter.restore();
        return;
    }
    int scroll_bar = 0;
    if (const auto* list = qobject_cast<const QAbstractScrollArea*>(drop_down))
        if (list->verticalScrollBar()->isVisibleTo(list)) scroll_bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const CellRect bounds{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
    const PopupRowLayout layout = popup_row_layout(rows_.Widths(), bounds, scroll_bar);
    if (!highlighted) {
        painter.setPen(grid_pen_);
        painter.drawLine(bounds.left, layout.line_y, bounds.right - 1, layout.line_y);
        for (int x : layout.grid_x) painter.drawLine(x, bounds.top, x, bounds.bottom - 1);
    }
    painter.setPen(text);
    for (const PopupCell& cell : layout.cells) draw_text(painter, to_qrect(cell.text), rows_.Text(row, cell.column));
    painter.restore();
}

}  // namespace korvex::ui::controls
