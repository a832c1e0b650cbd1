#include "shell/signal_window_seam.h"

#include <QCloseEvent>
#include <QLabel>

#include "core/config/project_config.h"

namespace kc = korvex::core;

CStandInSignalWindow::CStandInSignalWindow(int window_index) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(new QLabel(QStringLiteral("signals")));
    state.window_index = int16_t(window_index);
    state.displayed_slot = -1;
}

void CStandInSignalWindow::closeEvent(QCloseEvent* event) {
    if (refuse_close) {
        event->ignore();
        return;
    }
    const int i = state.window_index;
    if (kc::g_project_config && i >= 0 && i < kc::kMaxOnlineSets) {
        kc::ProjectConfigRecord& live = *kc::g_project_config->live();
        kc::OnlineSet& set = live.online_sets[size_t(i)];
        if (set.window == this) {
            set.window = nullptr;
            set.window_index = -1;
            if (live.open_window_count > 0) --live.open_window_count;
        }
    }
    QMdiSubWindow::closeEvent(event);
}

kc::SignalWindowState* StandInSignalWindows::Window(int window) {
    if (!kc::g_project_config || window < 0 || window >= kc::kMaxOnlineSets) return nullptr;
    auto* child = static_cast<QMdiSubWindow*>(kc::g_project_config->live()->online_sets[size_t(window)].window);
    auto* stand_in = dynamic_cast<CStandInSignalWindow*>(child);
    return stand_in ? &stand_in->state : nullptr;
}

QMdiSubWindow* create_stand_in_signal_window(int window_index) { return new CStandInSignalWindow(window_index); }
