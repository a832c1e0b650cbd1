#include "shell/config_commands.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <cstring>
#include <string>

#include "core/config_commit.h"
#include "core/driver_states.h"
#include "core/language_library.h"
#include "core/packet_consumer.h"
#include "core/program_state.h"
#include "core/project_config.h"
#include "core/runtime_api.h"
#include "core/services.h"
#include "core/signal_slots.h"
#include "platform/message_box.h"
#include "shell/main_frame.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"

namespace kc = korvex::core;
namespace ku = korvex::ui;

namespace {

kc::ProjectConfigRecord& live() { return *kc::g_project_config->live(); }

// Holds the drawing semaphore for a command's dialog and commit, so the
// live windows skip their value drawing meanwhile.
struct DrawHold {
    DrawHold() { kc::g_draw_semaphore.wait(); }
    ~DrawHold() { kc::g_draw_semaphore.release(); }
    DrawHold(const DrawHold&) = delete;
    DrawHold& operator=(const DrawHold&) = delete;
};

void begin_edit() {
    kc::g_project_config->WaitStable();
    kc::g_project_config->BeginEdit();
    kc::save_driver_states();
}

// Runs the sheet over the working copy and commits or drops it.
void run_sheet(const kc::SettingsSheetRequest& request, const std::function<void()>& bookkeeping) {
    if (kc::config_dialog_services().RunSettingsSheet(request) == kc::kIdOk)
        kc::commit_config_edit(bookkeeping);
    else
        kc::cancel_config_edit();
}

void run_single_page_sheet(CMainFrame* frame, kc::ConfigPage page) {
    if (!live().selected_driver) {
        display_message(kMsgNoDriverSelected, 0, 0);
        return;
    }
    DrawHold hold;
    begin_edit();
    kc::SettingsSheetRequest request;
    request.caption_string_id = kStringSignalFile;
    request.pages = {page};
    request.first_online_set = page == kc::ConfigPage::AdrOnline50 ? signal_selection_page(live(), frame->ActiveWindowIndex()) : 0;
    run_sheet(request, [frame] { frame->UpdateSignalWindows(8); });
}

std::vector<SoftDriverSlot*> loaded_drivers() {
    std::vector<SoftDriverSlot*> out;
    if (!kc::runtime_bound()) return out;
    int count = 0;
    SoftDriverSlot** slots = kc::g_quellix_api.get_all_loaded_softdrivers(&count);
    for (int i = 0; i < count; ++i) out.push_back(slots[i]);
    kc::runtime_free(slots);
    return out;
}

}  // namespace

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
    kc::signal_slot_activate(kc::kProjectSlot, 0);
    // Sets shown in windows ahead of the project's window give up their
    // place; those in use are remembered to get it back after the commit.
    std::vector<int> remembered;
    for (int w = 0; w < kc::kMaxOnlineSets; ++w) {
        QMdiSubWindow* window = SetWindow(w);
        if (!window) continue;
        kc::OnlineSet& set = r.online_sets[size_t(w)];
        if (set.owner_key == kc::kProjectSlot || (set.set_flags & 1)) {
            if (set.owner_key == kc::kProjectSlot) mdi_->setActiveSubWindow(window);
            break;
        }
        if (set.in_use != 0 && remembered.size() < 50) remembered.push_back(w);
        set.in_use = 0;
        set.set_flags &= ~1;
    }
    begin_edit();
    kc::SettingsSheetRequest request;
    request.caption_string_id = kStringProjectSettings;
    request.pages = {kc::ConfigPage::AdrInput50, kc::ConfigPage::AdrOnline50, kc::ConfigPage::AdrScale50,
                     kc::ConfigPage::AdrTrigger50, kc::ConfigPage::AdrRecordMode50};
    run_sheet(request, [this, &remembered] {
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
    if (const int w = ActiveWindowIndex(); w >= 0) {
        const int slot = live().online_sets[size_t(w)].owner_key;
        if (slot >= 0) kc::signal_slot_activate(slot, 0);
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
    std::vector<SoftDriverSlot*> drivers = loaded_drivers();
    std::vector<std::string> paths;
    for (SoftDriverSlot* d : drivers) paths.emplace_back(d->symbol_file_path, strnlen(d->symbol_file_path, sizeof d->symbol_file_path));
    kc::signal_slot_activate(kc::kProjectSlot, 0);
    for (size_t i = 0; i < drivers.size(); ++i) {
        SoftDriverSlot* d = drivers[i];
        std::snprintf(d->symbol_file_path, sizeof d->symbol_file_path, "%s", paths[i].c_str());
        if (paths[i].empty() || !d->translate_symbol_file) continue;
        int count = 0;
        SymbolEntry* table = d->translate_symbol_file(d->symbol_file_path, &count);
        kc::acq_lock_values();
        SymbolEntry* old = d->symbol_table;
        d->symbol_table = table;
        kc::acq_unlock_values();
        if (old) kc::runtime_free(old);
    }
    refresh_symbols_and_comments(live());
    if (remembered != kc::kProjectSlot) kc::signal_slot_activate(remembered, 0);
    if (ActiveWindowIndex() >= 0) UpdateSignalWindows(8);
}

void register_config_commands(ku::CommandTable& f, CMainFrame* frame) {
    f.On(ku::cmd::kProjectSettings, [frame](uint32_t) { frame->OnSettings(); });
    f.On(ku::cmd::kSignalSelection, [frame](uint32_t) { frame->OnSignalSelection(); });
    f.On(ku::cmd::kSignalScaling, [frame](uint32_t) { frame->OnSignalScaling(); });
    f.On(ku::cmd::kLoadSymbols, [frame](uint32_t) { frame->OnLoadSymbols(); });
    f.On(ku::cmd::kPlcConnection, [frame](uint32_t) { frame->OnDriverDialog(); });
}
