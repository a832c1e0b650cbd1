// The frame's signal windows: creating them, bringing them in line with the
// online sets, binding them to an open file, and their titles.
#include "shell/signal_windows.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <cstdio>

#include "core/acquisition/acquisition.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/services.h"
#include "core/signal_files/signal_slots.h"
#include "core/window_rows.h"
#include "shell/command_helpers.h"
#include "shell/main_frame.h"
#include "shell/shell_state.h"
#include "ui/frame_link.h"
#include "ui/gui_thread.h"
#include "ui/resources/resource_ids.h"

namespace kc = korvex::core;
namespace ku = korvex::ui;

using namespace korvex::shell;

namespace korvex::shell {

void set_window_title(QMdiSubWindow* window, const core::OnlineSet& set, int slot) {
    if (!window) return;
    std::string title = set.name;
    if (slot != core::kProjectSlot) {
        char text[600];
        std::snprintf(text, sizeof text, "%s [%s]", set.name, file_name_part(core::signal_slot_file_name(slot)).c_str());
        title = text;
    }
    window->setWindowTitle(QString::fromStdString(title));
}

}  // namespace korvex::shell

namespace {

kc::StatusRowTexts status_row_texts() {
    kc::StatusRowTexts t;
    for (size_t l = 0; l < t.size(); ++l) t[l] = resource_string(uint32_t(ku::res::kStrStatusTrigger + l));
    return t;
}

constexpr uint32_t kShowMaximized = 3;  // the placement's show command of a maximised window

void show_by_placement(QMdiSubWindow* window, const kc::WindowPlacement& p) {
    window->setGeometry(p.left, p.top, std::max(1, p.right - p.left), std::max(1, p.bottom - p.top));
    if (p.show_command == kShowMaximized)
        window->showMaximized();
    else
        window->showNormal();  // a minimised placement is restored
}

}  // namespace

// ---- services ----------------------------------------------------------------

void CMainFrameServices::UpdateSignalWindows(int flags) {
    ku::run_on_gui_thread([&] { frame_.UpdateSignalWindows(flags); });
}

// ---- windows -------------------------------------------------------------------

QMdiSubWindow* CMainFrame::SetWindow(int set) const {
    if (!kc::g_project_config || set < 0 || set >= kWindowSlots) return nullptr;
    return static_cast<QMdiSubWindow*>(kc::g_project_config->live()->online_sets[size_t(set)].window);
}

QMdiSubWindow* CMainFrame::CreateSignalWindow(uint32_t style, const std::string& title) {
    for (int i = 0; i < kWindowSlots; ++i) {
        const kc::OnlineSet& s = live().online_sets[size_t(i)];
        if (s.window_index == -1 && !(s.flags_word & 1)) return CreateSignalWindowFor(i, style, title);
    }
    return nullptr;
}

QMdiSubWindow* CMainFrame::CreateSignalWindowFor(int set, uint32_t style, const std::string& title) {
    kc::OnlineSet& s = live().online_sets[size_t(set)];
    kc::g_creating_windows = 1;
    QMdiSubWindow* window = window_creator_ ? window_creator_(set) : create_stand_in_signal_window(set);
    if (!window) return nullptr;
    s.window_index = int16_t(set);
    mdi_->addSubWindow(window);
    window->setWindowTitle(QString::fromStdString(title));
    if (s.placement.length != 0)
        show_by_placement(window, s.placement);
    else if (style & kWsMaximize)
        window->showMaximized();
    else if (style & kWsMinimize)
        window->showMinimized();
    else
        window->showNormal();
    s.window = window;
    ++live().open_window_count;
    return window;
}

QMdiSubWindow* CMainFrame::ActiveChild() const {
    if (QMdiSubWindow* current = mdi_->currentSubWindow(); current && !current->isHidden()) return current;
    for (QMdiSubWindow* w : mdi_->subWindowList())
        if (!w->isHidden()) return w;
    return nullptr;
}

int CMainFrame::ActiveWindowSlot() const {
    const int w = ActiveWindowIndex();
    const kc::SignalWindowState* state = w >= 0 ? kc::signal_window_services().Window(w) : nullptr;
    return state ? state->displayed_slot : -1;
}

int CMainFrame::CloseAllWindows() {
    for (int i = 0; i < kWindowSlots; ++i)
        if (kc::SignalWindowState* w = kc::signal_window_services().Window(i)) w->closing = 1;
    QMdiSubWindow* previous = nullptr;
    while (QMdiSubWindow* child = ActiveChild()) {
        if (child == previous) return 0;
        previous = child;
        child->close();
    }
    return 1;
}

void CMainFrame::StartLiveDisplay() {
    for (int i = 0; i < kWindowSlots; ++i) {
        // A window showing a file has no live display: started, it wiped
        // the file's traces (after a settings OK, once anything had been
        // recorded) and nothing drew them again.
        const kc::SignalWindowState* w = kc::signal_window_services().Window(i);
        if (w && valid_file_slot(w->displayed_slot)) continue;
        if (SetWindow(i) && live().online_sets[size_t(i)].window_index >= 0)
            kc::signal_window_services().StartLiveDisplay(i);
    }
    live_display = 1;
}

// ---- binding files -------------------------------------------------------------

int CMainFrame::ShowFileInWindows(int slot, int flags) {
    kc::acq_set_shown_state(kc::kStateShowingStoredFile);
    kc::ProjectConfigRecord& r = live();
    kc::SignalWindowServices& windows = kc::signal_window_services();
    const kc::StatusRowTexts texts = status_row_texts();
    int created = 0, skipped = 0;
    QMdiSubWindow* last = nullptr;
    for (int i = 0; i < kWindowSlots && i < r.online_set_count + skipped; ++i) {
        kc::SignalWindowState* w = nullptr;
        if (flags & kShowExistingOnly) {
            w = kc::next_signal_window(&i, false);
            if (!w) break;
        } else {
            w = windows.Window(i);
            if (!w) {
                // A set another file or the project holds is not the file's
                // to show, even without a window of its own.
                const int owner = r.online_sets[size_t(i)].owner_key;
                if ((flags & kShowProjectWindowsTake) || owner != slot) {
                    if (owner != slot) ++skipped;
                    continue;
                }
                CreateSignalWindowFor(i, (flags & kShowMaximised) ? kWsMaximize : 0, r.online_sets[size_t(i)].name);
                created = 1;
                // A set whose window was closed before is shown again: so it
                // is written, or the next day leaves its window out.
                kc::OnlineSet& opened = r.online_sets[size_t(i)];
                if ((opened.flags_word & 3) == 1) opened.flags_word = 2;
                w = windows.Window(i);
                if (!w) continue;
            }
        }
        kc::OnlineSet& s = r.online_sets[size_t(i)];
        w->updating = 1;
        const int shown = w->displayed_slot;
        if (shown == -1 || shown == slot || (shown == kc::kProjectSlot && (flags & kShowProjectWindowsTake))) {
            w->displayed_slot = -1;
            // The rows name the file's own signals: its configuration is the
            // live one while they are built, whichever window was active
            // (files of other configurations, an import, show otherwise
            // under the names of another file).
            if (valid_file_slot(slot) && kc::signal_slot_active() != slot) kc::signal_slot_activate(slot, 0);
            kc::build_window_signal_rows(i, skipped, 0, texts);
            s.owner_key = slot;
            set_window_title(SetWindow(i), s, slot);
            w->displayed_slot = slot;
            w->fit_due = 1;
        } else {
            ++skipped;
        }
        w->updating = 0;
        last = SetWindow(i);
    }
    if (last) mdi_->setActiveSubWindow(last);
    // The file's own sets stop naming the project's slot; the project's
    // sets, wherever they lie, keep it.
    if (!(flags & (kShowProjectWindowsTake | kShowKeepSetFlags))) {
        for (kc::OnlineSet& s : r.online_sets)
            if (s.owner_key == slot && s.file_placed) s.set_flags &= ~1;
    }
    // A fit pumps events: the windows bound here and not yet fitted are
    // painted meanwhile, and stay due until their own fit.
    for (int i = 0; i < kWindowSlots; ++i) {
        kc::SignalWindowState* w = windows.Window(i);
        if (!w) continue;
        w->fit_due = 0;
        if (w->displayed_slot == slot) windows.FitTimeAxis(i, (flags & kShowFitWhole) != 0);
    }
    kc::g_creating_windows = 0;
    if (flags & kShowTile) mdi_->tileSubWindows();
    return created;
}

void CMainFrame::UpdateSignalWindows(int flags) {
    kc::ProjectConfigRecord& r = live();
    kc::SignalWindowServices& windows = kc::signal_window_services();
    const kc::StatusRowTexts texts = status_row_texts();
    const int active = r.window_slot_key;
    int skipped = 0;
    bool bound = false;
    QMdiSubWindow* last = nullptr;
    for (int i = 0; i < kWindowSlots && i < r.online_set_count + skipped; ++i) {
        kc::OnlineSet& s = r.online_sets[size_t(i)];
        kc::SignalWindowState* w = windows.Window(i);
        if (!w) {
            s.window_index = -1;
            if (s.flags_word & 2)
                CreateSignalWindowFor(i, kWsMaximize, s.name);
            else if ((s.flags_word & 5) == 4)
                CreateSignalWindowFor(i, kWsMinimize, s.name);
            w = windows.Window(i);
        } else if (w->displayed_slot != active) {
            ++skipped;
            continue;
        }
        if (w) w->updating = 1;
        if (i == r.online_set_count + skipped - 1 && r.open_window_count > 1 && (flags & kUpdateTile))
            mdi_->tileSubWindows();
        // A file's window is built from its file's configuration only: with
        // the project's loaded for a dialog, the set at its place names the
        // project, and the window would get the project's rows and be bound
        // to the project's recording in place of its file.
        const bool other_file = w && valid_file_slot(w->displayed_slot) && w->displayed_slot != kc::signal_slot_active();
        // A window of the shown file's set made after the file was bound
        // (the project's second window at the start) is bound as well: it
        // would show the set's names without the file's data.
        const bool unbound_of_file = bound && w && w->displayed_slot == -1 && valid_file_slot(s.owner_key);
        if ((s.flags_word & 2) && (!bound || unbound_of_file) && w && !other_file) {
            kc::build_window_signal_rows(i, skipped, 1, texts);
            if (recording_runs()) windows.FinishLiveDisplay(i);
            windows.Paint(i);
            if (valid_file_slot(s.owner_key)) {
                ShowFileInWindows(s.owner_key, flags | kShowFitWhole);
                bound = true;
            } else if ((flags & kUpdateBindProject) && (s.owner_key == -1 || s.owner_key == kc::kProjectSlot)) {
                w->displayed_slot = kc::kProjectSlot;
                s.owner_key = kc::kProjectSlot;
                r.window_slot_key = kc::kProjectSlot;
            }
        }
        if ((s.flags_word & 1) && !(s.flags_word & 2) && SetWindow(i)) {
            if (w) w->closing = 1;
            SetWindow(i)->close();
            ku::pump_messages();
        }
        if (kc::SignalWindowState* still = windows.Window(i)) {
            still->updating = 0;
            last = SetWindow(i);
        } else if ((s.flags_word & 1) && s.owner_key != active &&
                   kc::g_project_config->FindOnlineSetOfSlot(active).first != 0) {
            ++skipped;
        }
    }
    kc::g_creating_windows = 0;
    if (last) {
        mdi_->setActiveSubWindow(last);
        if (last->isMaximized()) last->showMaximized();
    }
    if (g_show_window_index >= 0) {
        int index = g_show_window_index;
        g_show_window_index = -1;
        if (kc::next_signal_window(&index, false))
            if (QMdiSubWindow* window = SetWindow(index)) window->showMaximized();
    } else if ((flags & kUpdateRestartLive) && live_display) {
        StartLiveDisplay();
    }
}
