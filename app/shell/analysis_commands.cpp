#include "shell/analysis_commands.h"

#include <QMdiSubWindow>
#include <QPageLayout>
#include <QPrinter>
#include <algorithm>

#include "analysis/export/export_settings.h"
#include "core/config/language_library.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/services.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "korvex/abi.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "shell/main_frame.h"
#include "shell/progress.h"
#include "shell/takt_addon.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/frame_link.h"
#include "ui/pickers/print_dialog.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

namespace kc = korvex::core;
namespace ka = korvex::analysis;
namespace ku = korvex::ui;

namespace {

kc::SignalWindowServices& windows() { return kc::signal_window_services(); }

int window_slot(int window) {
    const kc::SignalWindowState* state = windows().Window(window);
    return state ? state->displayed_slot : -1;
}

bool range_marked(int window) {
    const kc::SignalWindowState* state = windows().Window(window);
    return state && state->mark_time_a != 0 && state->mark_time_b != 0;
}

// The print dialog's offer for a window of `pages` pages: the page range
// from 2 pages on, the selection when a range is marked; either preselected.
void offer_print_ranges(ku::CVEXPrintDialog& dialog, int pages, bool marked) {
    if (pages >= 2) {
        dialog.flags = (dialog.flags & ~ku::PD_NOPAGENUMS) | ku::PD_PAGENUMS;
        dialog.min_page = dialog.from_page = 1;
        dialog.max_page = dialog.to_page = pages;
    }
    if (marked) {
        dialog.flags = (dialog.flags & ~ku::PD_NOSELECTION) | ku::PD_SELECTION;
        dialog.range_available = 1;
    }
}

// The window's error, its job's error number or a text of its own, goes
// into the message as the text it is.
void show_print_error(const std::string& error) {
    display_message(kMsgPrintFailed, reinterpret_cast<intptr_t>(error.c_str()), 0);
}

// The five functions the add-on is handed, with C linkage and C types.
extern "C" int takt_time_range(int slot, int64_t* start, int64_t* end, uint16_t date[7]) {
    kc::SignalFileDate d{};
    const int r = kc::signal_slot_time_range(slot, start, end, date ? &d : nullptr);
    if (date) std::copy(d.begin(), d.end(), date);
    return r;
}
extern "C" int takt_seek_time(int slot, int64_t time, int64_t* next_time) {
    return kc::signal_slot_seek_time(slot, time, next_time);
}
extern "C" int takt_seek_time_active(int slot, int64_t time) { return kc::signal_slot_seek_time_active(slot, time); }
extern "C" int takt_update_values(int group) { return kc::channel_group_update_values(group); }
extern "C" int takt_set_channel_group(int group, int count, AddressRecord** records) {
    return kc::set_channel_group(group, count, records);
}

const TaktFunction kTaktFunctions[kTaktFunctionCount] = {
    reinterpret_cast<TaktFunction>(&takt_time_range),
    reinterpret_cast<TaktFunction>(&takt_seek_time),
    reinterpret_cast<TaktFunction>(&takt_seek_time_active),
    reinterpret_cast<TaktFunction>(&takt_update_values),
    reinterpret_cast<TaktFunction>(&takt_set_channel_group),
};

}  // namespace

bool export_text_range(uint32_t export_flag, int window, int64_t* from, int64_t* to) {
    *from = *to = 0;
    if (export_flag & ka::kExportWholeFile) return kc::signal_slot_time_range(window_slot(window), from, to, nullptr) == 1;
    if (export_flag & ka::kExportVisibleWindow) {
        int left = 0, right = 0;
        if (!windows().SignalAreaEdges(window, &left, &right)) return false;
        std::string text;
        *from = windows().FormatTime(window, left, &text);
        *to = windows().FormatTime(window, right, &text);
    } else {
        const kc::SignalWindowState* state = windows().Window(window);
        if (!state || !range_marked(window)) return false;
        *from = state->mark_time_a;
        *to = state->mark_time_b;
    }
    if (*from > *to) std::swap(*from, *to);
    return true;
}

std::vector<int> markers_to_delete(std::vector<int> selected, int marker_count) {
    std::erase_if(selected, [marker_count](int i) { return i < 0 || i >= marker_count; });
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    return selected;
}

std::string takt_library_path(const std::string& folder) {
    return (folder.empty() ? platform::program_dir() : folder) + "tarkova" + platform::kLibrarySuffix;
}

// ---- commands ------------------------------------------------------------------

void CMainFrame::OnPrint() {
    const int w = ActiveWindowIndex();
    if (w < 0) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    const int pages = windows().GetPrintPageCount(w);
    const bool marked = range_marked(w);
    // Nothing to print: no page and no marked range.
    if (pages < 1 && !marked) return;
    ku::CVEXPrintDialog dialog(false, kPrintDialogFlags, this, &printer);
    offer_print_ranges(dialog, pages, marked);
    if (dialog.DoModal() != ku::kIdOk) return;

    int from = 1, to = pages;
    if (dialog.flags & ku::PD_SELECTION) {
        from = to = -1;
    } else if (dialog.flags & ku::PD_PAGENUMS) {
        from = dialog.from_page;
        to = dialog.to_page;
    } else if (pages < 1) {
        return;
    }
    const std::string title = ku::ResourceSource::instance().String(ku::res::kStrProgramTitle);
    const std::string error = windows().Print(w, &printer, title, from, to, int(dialog.flags));
    if (QMdiSubWindow* child = SetWindow(w)) child->update();
    if (!error.empty()) show_print_error(error);
}

void CMainFrame::OnExport() {
    const int w = ActiveWindowIndex();
    if (w < 0) return;
    const int cycle_mode = windows().GetCycleMode(w, false);
    if (kc::analysis_services().RunExportDialog(range_marked(w), cycle_mode == 1 || cycle_mode == 2) != kc::kIdOk)
        return;
    const std::string path = kc::g_export_file;
    // A dialog that left no target has nothing to write to.
    if (path.empty()) return;
    // Both marks on one time leave nothing between them to export.
    const bool marked_wanted = !(kc::g_export_flag & (ka::kExportWholeFile | ka::kExportVisibleWindow));
    if (const kc::SignalWindowState* state = windows().Window(w);
        marked_wanted && state && range_marked(w) && state->mark_time_a == state->mark_time_b) {
        display_message(kMsgMarkedRangeEmpty, 0, 0);
        return;
    }
    if (kc::g_export_flag & ka::kExportHtml) {
        // An index over pages that were not written would only lead nowhere.
        if (windows().ExportHtml(w, path)) kc::analysis_services().WriteHtmlIndexPage(path);
    } else if (kc::g_export_flag & ka::kExportPicture) {
        windows().ExportPicture(w, path);
    } else {
        int64_t from = 0, to = 0;
        if (!export_text_range(kc::g_export_flag, w, &from, &to)) {
            display_message(marked_wanted ? kMsgNothingMarked : kc::kMsgWindowGivesNoRange, 0, 0);
            return;
        }
        ku::pump_messages();
        kc::analysis_services().ExportText(from, to, int(kc::g_export_flag & ka::kExportHeader), kc::g_export_interval);
    }
}

void CMainFrame::OnImport() {
    std::string signal_file;
    const int result = kc::analysis_services().RunTextImport(&signal_file);
    if (result == 0) {
        OpenSignalFile(signal_file, 0, 0);
    } else if (result != -11) {
        const SoftDriverSlot* driver = kc::g_project_config ? kc::g_project_config->live()->selected_driver : nullptr;
        const std::string name = driver ? driver->name : "";
        display_message(unsigned(result), reinterpret_cast<intptr_t>(name.c_str()), 0);
    }
    report_progress(101, nullptr);
}

void CMainFrame::OnStatusReport() { kc::analysis_services().RunProjectStatusReport(kc::g_project_file); }

void CMainFrame::OnSearch(kc::SearchDialog kind) {
    const int w = ActiveWindowIndex();
    if (w < 0) return;
    if (kind != kc::SearchDialog::Marker && kc::g_window_fit_busy) return;
    const bool absolute = kind == kc::SearchDialog::Time && windows().IsAbsoluteTime(w);
    kc::analysis_services().RunSearchDialog(kind, w, absolute);
}

void CMainFrame::OnDeleteMarkers() {
    const int w = ActiveWindowIndex();
    if (w < 0) return;
    const int count = int(kc::g_project_config->live()->online_sets[size_t(w)].markers.size());
    if (count == 1) {
        windows().DeleteMarker(w, 0, true);
        return;
    }
    std::vector<int> selected;
    if (kc::analysis_services().RunMarkerList(w, 2, &selected) != kc::kIdOk) return;
    const std::vector<int> doomed = markers_to_delete(std::move(selected), count);
    for (size_t i = 0; i < doomed.size(); ++i) windows().DeleteMarker(w, doomed[i], i + 1 == doomed.size());
}

void CMainFrame::OnTaktWindow() {
    const int w = ActiveWindowIndex();
    if (w < 0) return;
    platform::DynLib addon;  // unloaded when the command ends, whatever happened
    if (!addon.open(takt_library_path(takt_folder))) return;
    auto transfer = reinterpret_cast<TaktTransferFunctionFn>(addon.symbol("TransferFunction"));
    auto show = reinterpret_cast<TaktShowWindowFn>(addon.symbol("ShowTaktWindow"));
    if (!transfer || !show) return;
    for (int i = 0; i < kTaktFunctionCount; ++i) transfer(i, kTaktFunctions[i]);
    show(kc::g_project_config, window_slot(w));
}

void register_analysis_commands(ku::CommandTable& f, CMainFrame* frame) {
    namespace cmd = ku::cmd;
    using kc::SearchDialog;
    f.On(cmd::kPrint, [frame](uint32_t) { frame->OnPrint(); });
    f.On(cmd::kExport, [frame](uint32_t) { frame->OnExport(); });
    f.On(cmd::kImport, [frame](uint32_t) { frame->OnImport(); });
    f.On(cmd::kStatusReport, [frame](uint32_t) { frame->OnStatusReport(); });
    const std::pair<uint32_t, SearchDialog> searches[] = {
        {cmd::kSearchBitPattern, SearchDialog::BitPattern}, {cmd::kSearchEdge, SearchDialog::Edge},
        {cmd::kSearchTrigger, SearchDialog::Trigger},       {cmd::kSearchTime, SearchDialog::Time},
        {cmd::kSearchAnalog, SearchDialog::Analog},         {cmd::kSearchMarker, SearchDialog::Marker},
    };
    for (const auto& [id, kind] : searches) f.On(id, [frame, kind = kind](uint32_t) { frame->OnSearch(kind); });
    f.On(cmd::kDeleteMarkers, [frame](uint32_t) { frame->OnDeleteMarkers(); });
    f.On(cmd::kCycleTime, [frame](uint32_t) { frame->OnTaktWindow(); });
}
