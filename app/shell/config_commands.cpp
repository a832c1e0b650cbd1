#include "shell/config_commands.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <cstring>
#include <string>

#include "core/config/config_commit.h"
#include "core/acquisition/driver_config.h"
#include "core/acquisition/driver_states.h"
#include "core/config/language_library.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/services.h"
#include "core/signal_files/signal_slots.h"
#include "platform/message_box.h"
#include "shell/command_helpers.h"
#include "shell/main_frame.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"

namespace kc = korvex::core;
namespace ku = korvex::ui;

using namespace korvex::shell;

namespace {

// Holds the drawing semaphore for a command's dialog and commit, so the
// live windows skip their value drawing meanwhile.
struct DrawHold {
    DrawHold() { kc::g_draw_semaphore.wait(); }
    ~DrawHold() { kc::g_draw_semaphore.release(); }
    DrawHold(const DrawHold&) = delete;
    DrawHold& operator=(const DrawHold&) = delete;
};

void run_single_page_sheet(CMainFrame* frame, kc::ConfigPage page) {
    if (!live().selected_driver) {
        display_message(kMsgNoDriverSelected, 0, 0);
        return;
    }
    DrawHold hold;
    kc::SettingsSheetRequest request;
    request.caption_string_id = kStringSignalFile;
    request.pages = {page};
    request.first_online_set = page == kc::ConfigPage::AdrOnline50 ? signal_selection_page(live(), frame->ActiveWindowIndex()) : 0;
    run_config_sheet(request, [frame] { frame->UpdateSignalWindows(8); });
}

}  // namespace

void activate_slot(int slot) {
    if (slot == -1 || kc::signal_slot_is_valid(slot)) kc::signal_slot_activate(slot, 0);
}

bool run_config_sheet(const kc::SettingsSheetRequest& request, const std::function<void()>& bookkeeping,
                      int commit_answer) {
    kc::g_project_config->WaitStable();
    kc::g_project_config->BeginEdit();
    kc::save_driver_states();
    const bool committed = kc::config_dialog_services().RunSettingsSheet(request) == commit_answer;
    if (committed)
        kc::commit_config_edit(bookkeeping);
    else
        kc::cancel_config_edit();
    kc::signal_window_services().ConfigEditEnded();
    return committed;
}

int signal_selection_page(const kc::ProjectConfigRecord& r, int window_set) {
    if (window_set < 0 || window_set >= kc::kMaxOnlineSets) return 0;
    const int32_t slot = r.online_sets[size_t(window_set)].owner_key;
    int n = 0;
    for (int i = 0; i < window_set; ++i)
        if (r.online_sets[size_t(i)].owner_key == slot) ++n;
    return std::max(0, std::min(n, r.online_set_count - 1));
}

void refresh_symbols_and_comments(kc::ProjectConfigRecord& r) {
    // The engine reads these texts while it records.
    kc::acq_lock_values();
    r.for_each_used([](int, AddressRecord& a) {
        char symbol[sizeof a.symbol] = {};
        if (kc::CProjectConfig::LookupSymbolOfAddress(symbol, a.address, a.driver))
            std::memcpy(a.symbol, symbol, sizeof a.symbol);
        else
            std::snprintf(a.symbol, sizeof a.symbol, "%.*s", int(strnlen(a.address, sizeof a.address)), a.address);
        char comment[150] = {};
        kc::address_set_comment(a, kc::CProjectConfig::LookupCommentOfAddress(comment, a.address, a.driver) ? comment
                                                                                                         : nullptr);
    });
    kc::acq_unlock_values();
}

void CMainFrame::OnSettings() {
    if (kc::g_window_fit_busy) return;
    kc::ProjectConfigRecord& r = live();
    if (!r.selected_driver) {
        display_message(kMsgNoDriverSelected, 0, 0);
        return;
    }
    DrawHold hold;
    activate_slot(kc::kProjectSlot);
    // Sets shown in windows ahead of the project's window give up their
    // place; those in use are remembered to get it back after the commit.
    // A cancelled sheet gives every set back what it had.
    struct Passed {
        int set;
        int32_t in_use, set_flags;
    };
    std::vector<Passed> passed;
    std::vector<int> remembered;
    for (int w = 0; w < kc::kMaxOnlineSets; ++w) {
        QMdiSubWindow* window = SetWindow(w);
        if (!window) continue;
        kc::OnlineSet& set = r.online_sets[size_t(w)];
        // Which file a window shows is its own to say: the set at its place
        // is the project's now and names the project's slot also for the
        // project's window that shows a recording, whose activation would
        // load that recording's configuration in place of the project's.
        const kc::SignalWindowState* state = kc::signal_window_services().Window(w);
        const bool shows_project = state && state->displayed_slot == kc::kProjectSlot;
        if (shows_project || (set.set_flags & 1)) {
            if (shows_project) mdi_->setActiveSubWindow(window);
            break;
        }
        passed.push_back({w, set.in_use, set.set_flags});
        if (set.in_use != 0 && remembered.size() < 50) remembered.push_back(w);
        set.in_use = 0;
        set.set_flags &= ~1;
    }
    kc::SettingsSheetRequest request;
    request.caption_string_id = kStringProjectSettings;
    request.pages = {kc::ConfigPage::AdrInput50, kc::ConfigPage::AdrOnline50, kc::ConfigPage::AdrScale50,
                     kc::ConfigPage::AdrTrigger50, kc::ConfigPage::AdrRecordMode50};
    const bool committed = run_config_sheet(request, [this, &remembered] {
        kc::ProjectConfigRecord& after = live();
        size_t extra = 0;
        for (int j = 0; j < after.online_set_count && j < kc::kMaxOnlineSets; ++j) {
            int index;
            if (size_t(j) < remembered.size()) {
                index = remembered[size_t(j)];
            } else {
                index = after.open_window_count + int(extra++);
            }
            if (index < 0 || index >= kc::kMaxOnlineSets) continue;
            after.online_sets[size_t(index)].in_use = 1;
            after.online_sets[size_t(index)].set_flags |= 1;
        }
        const int active = kc::signal_slot_active();
        if (active == kc::kProjectSlot || active == -1) UpdateSignalWindows(3);
    });
    if (!committed)
        for (const Passed& p : passed) {
            live().online_sets[size_t(p.set)].in_use = p.in_use;
            live().online_sets[size_t(p.set)].set_flags = p.set_flags;
        }
    if (const int w = ActiveWindowIndex(); w >= 0) {
        if (const int slot = ActiveWindowSlot(); slot >= 0) activate_slot(slot);
        kc::signal_window_services().Reattach(w);
    }
}

void CMainFrame::OnSignalSelection() { run_single_page_sheet(this, kc::ConfigPage::AdrOnline50); }

void CMainFrame::OnSignalScaling() { run_single_page_sheet(this, kc::ConfigPage::AdrScale50); }

void CMainFrame::OnDriverDialog() {
    if (kc::g_window_fit_busy) return;
    kc::config_dialog_services().RunDriverDialog();
}

void CMainFrame::OnLoadSymbols() {
    bool changed = false;
    if (kc::config_dialog_services().RunSymbolFileDialog(&changed) != kc::kIdOk || !changed) return;
    if (kc::signal_slot_count() > 0 && display_message(kMsgRefreshOpenFileSymbols, 0, 0) == platform::kIdYes)
        refresh_symbols_and_comments(live());
    if (!kc::g_project_open || display_message(kMsgRefreshProjectSymbols, 0, 0) != platform::kIdYes) return;
    const int remembered = kc::signal_slot_active();
    std::vector<std::string> paths;
    for (SoftDriverSlot* d : kc::loaded_driver_slots()) paths.emplace_back(d->symbol_file_path, strnlen(d->symbol_file_path, sizeof d->symbol_file_path));
    // The project's driver configuration comes with its slot (the drivers
    // may be loaded anew, in the same order); the paths the dialog chose win.
    activate_slot(kc::kProjectSlot);
    const std::vector<SoftDriverSlot*> drivers = kc::loaded_driver_slots();
    for (size_t i = 0; i < drivers.size() && i < paths.size(); ++i) {
        if (paths[i].empty())
            drivers[i]->symbol_file_path[0] = '\0';
        else
            kc::load_driver_symbol_table(drivers[i], paths[i]);
    }
    refresh_symbols_and_comments(live());
    if (remembered != kc::kProjectSlot) activate_slot(remembered);
    if (ActiveWindowIndex() >= 0) UpdateSignalWindows(8);
}

void register_config_commands(ku::CommandTable& f, CMainFrame* frame) {
    f.On(ku::cmd::kProjectSettings, [frame](uint32_t) { frame->OnSettings(); });
    f.On(ku::cmd::kSignalSelection, [frame](uint32_t) { frame->OnSignalSelection(); });
    f.On(ku::cmd::kSignalScaling, [frame](uint32_t) { frame->OnSignalScaling(); });
    f.On(ku::cmd::kLoadSymbols, [frame](uint32_t) { frame->OnLoadSymbols(); });
    f.On(ku::cmd::kPlcConnection, [frame](uint32_t) { frame->OnDriverDialog(); });
}
