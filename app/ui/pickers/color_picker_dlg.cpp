#include "ui/pickers/color_picker_dlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/dialogs/dialog_kit.h"
#include "ui/pickers/color_table.h"
#include "ui/pictures/pictures.h"

namespace korvex::ui {

namespace {
constexpr int kColumns = 8;
}  // namespace

CColorPickerDlg::CColorPickerDlg(uint32_t colorref, QWidget* parent) : QDialog(parent), colour(colorref) {
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    for (size_t i = 0; i < kPickerColorCount; ++i) {
        const PickerColor& c = kPickerColors[i];
        auto* button = with_id(new QToolButton(this), c.button);
        button->setIcon(picture_icon(c.icon));
        button->setIconSize(QSize(16, 16));
        button->setFixedSize(26, 26);
        button->setCheckable(true);
        button->setChecked(true);  // pressed
        button->setFocusPolicy(Qt::StrongFocus);
        button->setProperty("colorref", QVariant::fromValue(c.colorref));
        if (c.colorref == colour) current_ = button;
        connect(button, &QToolButton::clicked, this, [this, button] { OnColorButton(button); });
        grid->addWidget(button, int(i) / kColumns, int(i) % kColumns);
    }
    auto* ok = with_id(new QPushButton(this), kIdOk);
    auto* cancel = with_id(new QPushButton(this), kIdCancel);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);
    apply_dialog_texts(this, kDlgColorPicker);
    Mark(current_);
}

void CColorPickerDlg::Mark(QAbstractButton* button) {
    if (!button) return;
    button->setChecked(false);  // released
    button->setFocus();
}

void CColorPickerDlg::OnColorButton(QAbstractButton* button) {
    colour = button->property("colorref").toUInt();
    if (current_ && current_ != button) current_->setChecked(true);
    current_ = button;
    Mark(button);
}

void CColorPickerDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Mark(current_);
}

int CColorPickerDlg::DoModal() { return run_modal(*this) == QDialog::Accepted ? kIdOk : kIdCancel; }

}  // namespace korvex::ui
