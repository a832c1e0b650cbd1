#include "ui/pickers/color_combo_box.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include "ui/dialogs/dialog_kit.h"
#include "ui/pickers/color_table.h"
#include "ui/system_colors.h"

namespace korvex::ui {

namespace {

constexpr int kColorRole = Qt::UserRole;

// A rectangle's pixels outlined with `pen` and filled with `fill`.
void outlined(QPainter& p, const QRect& r, const QColor& pen, const QColor& fill) {
    if (r.width() <= 0 || r.height() <= 0) return;
    p.setPen(pen);
    p.setBrush(fill);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

class ColorItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        draw_color_item(*painter, option.rect, index.data(kColorRole).toUInt(),
                        option.state & QStyle::State_Selected, option.state & QStyle::State_Enabled);
    }
};

}  // namespace

void draw_color_item(QPainter& p, const QRect& item, uint32_t colorref, bool selected, bool enabled) {
    p.save();
    p.fillRect(item, sys_color(selected ? kColorHighlight : kColorWindow));
    const QColor swatch = enabled ? colorref_to_qcolor(colorref) : sys_color(kColorGrayText);
    if (selected) outlined(p, item.adjusted(1, 1, -1, -1), Qt::white, swatch);
    outlined(p, item.adjusted(2, 2, -2, -2), selected ? Qt::white : Qt::black, swatch);
    p.restore();
}

CColorComboBox::CColorComboBox(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new ColorItemDelegate(this));
    for (uint32_t c : kComboColors) AddColor(QString(), c);
    setCurrentIndex(0);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) { OnSelChange(index); });
}

void CColorComboBox::SelectColor(uint32_t colorref) {
    blank = 0;
    for (int i = 0; i < count(); ++i)
        if (itemData(i, kColorRole).toUInt() == colorref) {
            setCurrentIndex(i);
            return;
        }
    const int custom = findText(QStringLiteral("Custom"), Qt::MatchStartsWith);
    if (custom >= 0) {
        setItemData(custom, colorref, kColorRole);
        setCurrentIndex(custom);
        return;
    }
    setCurrentIndex(0);
}

uint32_t CColorComboBox::GetSelectedColor() {
    blank = 0;
    const int i = currentIndex();
    return i >= 0 ? itemData(i, kColorRole).toUInt() : 0;
}

int CColorComboBox::AddColor(const QString& text, uint32_t colorref) {
    addItem(text, QVariant::fromValue(colorref));
    return count() - 1;
}

void CColorComboBox::OnSelChange(int index) {
    if (index < 0 || itemText(index).compare(QStringLiteral("Custom"), Qt::CaseInsensitive) != 0) return;
    QColorDialog dialog(colorref_to_qcolor(itemData(index, kColorRole).toUInt()), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (run_modal(dialog) == QDialog::Accepted) setItemData(index, qcolor_to_colorref(dialog.currentColor()), kColorRole);
}

void CColorComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    if (blank) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (currentIndex() >= 0)
        draw_color_item(painter, field, itemData(currentIndex(), kColorRole).toUInt(), hasFocus(), isEnabled());
}

}  // namespace korvex::ui
