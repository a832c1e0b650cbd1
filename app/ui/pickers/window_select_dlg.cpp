#include "ui/pickers/window_select_dlg.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <QVBoxLayout>

#include "core/config/project_config.h"
#include "core/services.h"
#include "ui/dialogs/dialog_kit.h"

namespace korvex::ui {

std::vector<WindowChoice> window_choices(int calling_window) {
    std::vector<WindowChoice> out;
    if (!core::g_project_config) return out;
    const core::ProjectConfigRecord* live = core::g_project_config->live();
    for (int i = 0; i < core::kWindowCount; ++i) {
        const core::OnlineSet& set = live->online_sets[size_t(i)];
        if (!set.window || i == calling_window) continue;
        const core::SignalWindowState* state = core::signal_window_services().Window(i);
        if (!state || state->displayed_slot == -1) continue;
        out.push_back({set.window_index, set.window});
    }
    return out;
}

CWindowSelectDlg::CWindowSelectDlg(int calling_window, QWidget* parent) : QDialog(parent) {
    list_ = with_id(new QListWidget(this), kIdWindowList);
    auto* ok = with_id(new QPushButton(this), kIdOk);
    auto* cancel = with_id(new QPushButton(this), kIdCancel);
    ok->setDefault(true);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* main = new QHBoxLayout(this);
    main->addWidget(list_, 1);
    main->addLayout(buttons);
    resize(320, 180);
    apply_dialog_texts(this, kDlgWindowSelect);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    int widest = 0;
    for (const WindowChoice& c : window_choices(calling_window)) {
        auto* item = new QListWidgetItem(static_cast<QWidget*>(c.window)->windowTitle(), list_);
        item->setData(Qt::UserRole, c.window_index);
        widest = std::max(widest, list_->fontMetrics().horizontalAdvance(item->text()));
    }
    // Titles of one day's recordings differ only at their end: each is
    // shown whole, as far as the screen allows.
    const int margins = 2 * list_->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() * 3 / 4 : widest + margins;
    list_->setMinimumWidth(std::min(widest + margins, room));
    // One entry is marked from the start, so OK always chooses a window.
    if (list_->count() > 0) list_->setCurrentRow(0);
}

void CWindowSelectDlg::OnOK() {
    QListWidgetItem* item = list_->currentItem();
    result = item && item->isSelected() ? item->data(Qt::UserRole).toInt() : -1;
    accept();
}

int CWindowSelectDlg::DoModal() { return run_modal(*this) == QDialog::Accepted ? kIdOk : kIdCancel; }

}  // namespace korvex::ui
