#include "shell/main_frame.h"
#include "shell/options/option_pages.h"
#include "shell/command_helpers.h"
#include "shell/config_commands.h"
#include "shell/project_commands.h"
#include "shell/analysis_commands.h"

#include <QApplication>
#include <QByteArray>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMetaObject>
#include <QProgressBar>
#include <QStyle>
#include <QToolBar>
#include <QWhatsThis>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/recording/signal_store.h"
#include "core/acquisition/timed_recording.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "shell/directories_dlg.h"
#include "shell/remote_modem.h"
#include "shell/progress.h"
#include "shell/project_defaults.h"
#include "shell/shell_state.h"
#include "shell/status_bar.h"
#include "shell/toolbars.h"
#include "shell/toolbars/toolbar_ex.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "shell/tools_customize_dlg.h"
#include "shell/tools_menu.h"
#include "ui/dialogs/help_service.h"
#include "ui/frame_link.h"
#include "ui/gui_thread.h"
#include "ui/menus/menu_images.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

namespace kc = korvex::core;
namespace ku = korvex::ui;

using namespace korvex::shell;

namespace {

// The framework's bar state of all seven bars, beside each bar's own key.
constexpr const char* kToolbarStateKey = "Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Toolbar\\-Summary";
constexpr const char* kToolbarStateValue = "BarState";

// The writer's errors show on the GUI thread without the writer waiting,
// in the current language when the string exists there.
void show_writer_error(int string_id, const std::string& fallback) {
    std::string text = resource_string(uint32_t(string_id));
    if (text.empty()) text = fallback;
    if (!QCoreApplication::instance()) {
        std::fprintf(stderr, "ERROR: %s\n", text.c_str());
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [text] { platform::message_box(text, korvex::core::error_caption(), platform::kMbOk, platform::kIconStop); },
        Qt::QueuedConnection);
}

// Qt's cascade gives each window its size hint, which a signal window does
// not have (120 x 28): the windows step down from the area's corner by a
// title bar's height, each as big as the steps leave room for (never under
// two thirds of the area; further windows start the steps again).
void cascade_windows(QMdiArea& area) {
    area.cascadeSubWindows();
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : area.subWindowList())
        if (w->isVisible() && !w->isMinimized()) windows.push_back(w);
    if (windows.empty()) return;
    // Qt's order, with the active window last: it stays in front.
    std::stable_sort(windows.begin(), windows.end(), [&area](QMdiSubWindow* a, QMdiSubWindow* b) {
        const bool a_active = a == area.activeSubWindow(), b_active = b == area.activeSubWindow();
        if (a_active != b_active) return b_active;
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    const QSize room = area.viewport()->size();
    const int step = std::max(1, windows.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.front()));
    const int most = std::max(1, std::min(room.width(), room.height()) / 3 / step + 1);
    const int steps = std::min(int(windows.size()), most);
    const QSize size(std::max(1, room.width() - (steps - 1) * step), std::max(1, room.height() - (steps - 1) * step));
    for (size_t i = 0; i < windows.size(); ++i) {
        const int at = int(i % size_t(steps)) * step;
        windows[i]->setGeometry(QRect(QPoint(at, at), size));
        windows[i]->raise();
    }
}

void append_recording_index(const kc::RecordingIndexEntry& e) {
    // The date is stored as (0, second, minute, hour, day, month, year).
    const kc::SystemTime date{e.start_date[6], e.start_date[5], e.start_date[4], e.start_date[3],
                              e.start_date[2], e.start_date[1], 0};
    kc::analysis_services().AppendRecordingIndex(kc::g_project_file, e.signal_file, date, e.start_time, e.end_time);
    note_recorded_signal_file(e.signal_file);
}

}  // namespace

// ---- services ----------------------------------------------------------------

int CMainFrameServices::ReportProgress(int percent, const std::string& text) {
    return report_progress(percent, text.c_str());
}
void CMainFrameServices::CloseProject() { ku::send_to_frame(ku::kWmCloseProject, 0, 0); }
void CMainFrameServices::StopRecording() { ku::send_to_frame(ku::kWmStopRecording, 0, 0); }
void CMainFrameServices::WinHelp(uint32_t data, int command) {
    ku::run_on_gui_thread([&] { frame_.WinHelp(data, command); });
}
void CMainFrameServices::PumpMessages() { ku::pump_messages(); }
int CMainFrameServices::ActiveWindow() { return frame_.ActiveWindowIndex(); }
void CMainFrameServices::ActivateWindow(int window) {
    ku::run_on_gui_thread([&] {
        if (QMdiSubWindow* w = frame_.SetWindow(window)) frame_.MdiArea()->setActiveSubWindow(w);
    });
}

// ---- construction --------------------------------------------------------------

CMainFrame::CMainFrame(ku::CommandRegistry& commands)
    : commands_(commands), bridge_(&commands), mdi_(new QMdiArea(this)) {
    setObjectName(QStringLiteral("mainFrame"));
    setCentralWidget(mdi_);
    kc::g_project_modified = 0;
    set_program_defaults();
    reset_online_sets();
    kc::WriterFrameHooks hooks;
    hooks.project_open = [] { return kc::g_project_open != 0; };
    hooks.append_recording_index = append_recording_index;
    hooks.show_error = show_writer_error;
    kc::signal_store_set_frame_hooks(std::move(hooks));
    // The timed recording's end and a failed write of the recording (both
    // on a thread of their own) stop it through the frame.
    kc::timed_recording_hooks().stop_request = [] { ku::send_to_frame(ku::kWmStopRecording, 0, 0); };
    on_stop_recording = [this] {
        // A late request after the recording ended by hand reopens nothing.
        if ((kc::g_recording_state >= 1 && kc::g_recording_state <= 3) ||
            recording_command_ == RecordingCommand::start)
            OnStopRecording();
    };
    // Until a signal window is plugged in, the stand-in windows answer.
    kc::set_signal_window_services(&stand_in_windows_);
    RegisterCommands();
}

CMainFrame::~CMainFrame() {
    if (g_main_frame_hwnd == this) {
        ku::set_frame_window_proc(nullptr);
        g_main_frame_hwnd = nullptr;
    }
    if (&kc::frame_services() == &services_) kc::set_frame_services(nullptr);
    if (&kc::signal_window_services() == &stand_in_windows_) kc::set_signal_window_services(nullptr);
    kc::signal_store_set_frame_hooks({});
    kc::timed_recording_hooks().stop_request = nullptr;
}

bool CMainFrame::Create() {
    for (int index : kToolbarCreationOrder) {
        const ToolbarInfo& info = kToolbarTable[index];
        QToolBar* bar = toolbar_factory()(info, commands_, this);
        if (!bar) return false;
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        bars_[size_t(index)] = bar;
    }
    addToolBar(Qt::TopToolBarArea, bars_[0]);
    for (size_t i = 1; i < bars_.size(); ++i) DockBarBeside(bars_[i], bars_[i - 1]);
    // Flat bars: the frame draws none of their buttons itself and lets
    // every button come and go.
    for (QToolBar* bar : bars_)
        if (auto* flat = dynamic_cast<CToolBarEx*>(bar)) {
            flat->custom_draw = [](const ToolbarCustomDraw&) { return 0; };
            flat->query_edit = [this, id = flat->BarId()](int code, int, const ToolButton&) {
                return QueryToolbarEdit(id, code == kTbnQueryInsertCode ? kTbnQueryInsert : kTbnQueryDelete);
            };
        }
    EnableFlatDocking(*this, Qt::AllToolBarAreas);

    status_bar_ = new CStatusBar(this);
    setStatusBar(status_bar_);
    commands_.ApplyAccelerators(ku::ResourceSource::instance().Accelerators(ku::res::kAcceleratorsMain), this);
    LoadToolbarLayout();

    g_main_frame_hwnd = this;
    ku::set_frame_window_proc([this](unsigned m, intptr_t w, intptr_t l) { return WindowProc(m, w, l); });
    setWindowTitle(QString::fromStdString(resource_string(ku::res::kStrProgramTitle)));
    return true;
}

bool CMainFrame::NewMenu() {
    if (!menu_.LoadMenu(ku::res::kMenuMain)) return false;
    // The items show the images of the seven toolbars' buttons.
    ku::menus::BCMenu::SetImageRegistry(&ku::menus::menu_image_registry());
    static constexpr int kMenuToolbars[] = {230, 231, 232, 233, 234, 235, 236};
    menu_.LoadToolbars(kMenuToolbars, int(std::size(kMenuToolbars)));
    rebuild_tools_menu(menu_, platform::Registry::instance());
    bridge_.BindMenuBar(menu_, menuBar());
    return true;
}

// ---- messages ------------------------------------------------------------------

intptr_t CMainFrame::WindowProc(unsigned message, intptr_t wparam, intptr_t lparam) {
    switch (message) {
        case ku::kWmStopRecording:
            if (on_stop_recording) on_stop_recording();
            break;
        case ku::kWmShowProgress:
            OnProgress(int(std::clamp<intptr_t>(wparam, -1, 1000)), reinterpret_cast<const char*>(lparam));
            break;
        case ku::kWmCloseProject:
            if (on_close_project) on_close_project();
            break;
        default:
            break;
    }
    return 0;
}

void CMainFrame::OnProgress(int percent, const char* text) {
    if (percent < 0 || !status_bar_) return;
    QProgressBar* progress = status_bar_->Progress();
    if (percent < 100 && !progress_shown_) {
        status_bar_->SetIndicators(1);
        status_bar_->SetPaneText(0, text ? QString::fromUtf8(text) : QString());
        progress_shown_ = 1;
        progress->show();
        progress->raise();
    } else if (percent > 100 && progress_shown_) {
        status_bar_->SetIndicators(1);
        progress_shown_ = 0;
        progress->hide();
    }
    if (progress_shown_) progress->setValue(std::min(percent, 100));
}

void CMainFrame::WinHelp(uint32_t data, int command) {
    if ((data & 0xFFFF) == kCmdContextHelp) return;
    ku::show_help(data, command);
}

void CMainFrame::OnCommandHelp() { WinHelp(0, kc::kHelpFinder); }

int CMainFrame::QueryToolbarEdit(int bar_id, int code) const {
    return find_toolbar(bar_id) && (code == kTbnQueryDelete || code == kTbnQueryInsert) ? 1 : 0;
}

// ---- toolbars ------------------------------------------------------------------

void CMainFrame::DockBarBeside(QToolBar* bar, QToolBar* left) {
    if (!bar) return;
    Qt::ToolBarArea area = left ? toolBarArea(left) : Qt::NoToolBarArea;
    if (area == Qt::NoToolBarArea) area = Qt::TopToolBarArea;
    // Added behind the bars of the area's last row, which `left` ends while
    // the frame lays out its row.
    addToolBar(area, bar);
}

bool CMainFrame::AnyToolbarVisible() const {
    return std::any_of(bars_.begin(), bars_.end(), [](QToolBar* b) { return b && !b->isHidden(); });
}

void CMainFrame::ShowToolbars(bool show) {
    for (QToolBar* bar : bars_)
        if (bar) bar->setVisible(show);
}

void CMainFrame::SaveToolbarLayout() {
    for (QToolBar* bar : bars_)
        if (auto* own = dynamic_cast<ToolbarLayoutStore*>(bar)) own->SaveButtonLayout();
    const QByteArray state = saveState();
    platform::Registry::instance().set_binary(kToolbarStateKey, kToolbarStateValue, state.constData(),
                                              size_t(state.size()));
}

void CMainFrame::LoadToolbarLayout() {
    // Project, project file, signal file, search, display, driver, help.
    for (int index : {2, 0, 1, 3, 4, 5, 6})
        if (auto* own = dynamic_cast<ToolbarLayoutStore*>(bars_[size_t(index)])) own->LoadButtonLayout();
    const auto state = platform::Registry::instance().get_binary(kToolbarStateKey, kToolbarStateValue);
    if (state && !state->empty())
        restoreState(QByteArray(reinterpret_cast<const char*>(state->data()), qsizetype(state->size())));
}

// ---- commands ------------------------------------------------------------------

int CMainFrame::ActiveWindowIndex() const {
    QMdiSubWindow* active = mdi_->currentSubWindow();
    if (!active || !kc::g_project_config) return -1;
    const kc::ProjectConfigRecord* live = kc::g_project_config->live();
    for (int i = 0; i < kc::kMaxOnlineSets; ++i)
        if (live->online_sets[size_t(i)].window == active) return i;
    return -1;
}

CommandState CMainFrame::GatherCommandState() const {
    CommandState s;
    gather_command_state(s, ActiveWindowIndex());
    s.toolbars_visible = AnyToolbarVisible();
    s.status_bar_visible = status_bar_ && !status_bar_->isHidden();
    return s;
}

void CMainFrame::ForwardToWindow(uint32_t window_command) {
    if (ActiveWindowIndex() >= 0) commands_.Execute(window_command);
}

void CMainFrame::RegisterCommands() {
    ku::CommandTable& f = commands_.Frame();
    for (size_t i = 0; i < kCommandRuleCount; ++i) {
        const uint32_t id = kCommandRules[i].id;
        const CommandRule rule = kCommandRules[i].rule;
        f.OnUpdate(id, [this, id, rule](ku::CommandUI& ui) {
            const RuleResult r = rule(GatherCommandState());
            ui.Enable(r.enabled);
            if (r.check >= 0) ui.SetCheck(r.check);
            if (id == ku::cmd::kToolbars) toolbars_shown = r.check;
            if (id == ku::cmd::kStatusBar) status_bar_shown = r.check;
        });
    }
    for (const ForwardedCommand& fw : kForwardedToWindow)
        f.On(fw.command, [this, target = fw.window_command](uint32_t) { ForwardToWindow(target); });

    f.On(ku::cmd::kBarDisplay, [this](uint32_t) {
        const int w = ActiveWindowIndex();
        if (w < 0) return;
        kc::OnlineSet& set = kc::g_project_config->live()->online_sets[size_t(w)];
        set.bar_display = set.bar_display ? 0 : 1;
        kc::signal_window_services().RelayoutAndRedraw(w);
        kc::signal_window_services().Paint(w);
    });
    f.On(ku::cmd::kGraphic, [this](uint32_t) {
        if (const int w = ActiveWindowIndex(); w >= 0) kc::signal_window_services().SetDisplayMode(w, 1);
    });
    f.On(ku::cmd::kText, [this](uint32_t) {
        if (const int w = ActiveWindowIndex(); w >= 0) kc::signal_window_services().SetDisplayMode(w, 2);
    });
    f.On(ku::cmd::kStartRecording, [this](uint32_t) { OnStartRecording(); });
    f.On(ku::cmd::kStopRecording, [this](uint32_t) { OnStopRecording(); });
    f.On(ku::cmd::kOpenSignalFile, [this](uint32_t) { OnOpenSignalFile(); });
    f.On(ku::cmd::kCloseSignalFile, [this](uint32_t) { OnCloseSignalFile(); });
    f.On(ku::cmd::kSaveSignalFile, [this](uint32_t) { OnSaveSignalFile(); });
    f.On(ku::cmd::kSaveSignalFileAs, [this](uint32_t) { OnSaveSignalFileAs(); });
    f.On(ku::cmd::kSaveSection, [this](uint32_t) { OnSaveSection(); });
    f.On(ku::cmd::kCascade, [this](uint32_t) { cascade_windows(*mdi_); });
    f.On(ku::cmd::kTile, [this](uint32_t) { mdi_->tileSubWindows(); });
    // The flags say what the rules last showed; the command does the opposite.
    f.On(ku::cmd::kToolbars, [this](uint32_t) {
        toolbars_shown = AnyToolbarVisible() ? 1 : 0;
        ShowToolbars(!toolbars_shown);
    });
    f.On(ku::cmd::kStatusBar, [this](uint32_t) {
        if (!status_bar_) return;
        status_bar_shown = status_bar_->isHidden() ? 0 : 1;
        status_bar_->setVisible(!status_bar_shown);
    });
    f.On(ku::cmd::kSalesInfo, [this](uint32_t) { WinHelp(kSalesInfoHelpContext, kc::kHelpContext); });
    f.On(ku::cmd::kExit, [this](uint32_t) { close(); });
    f.On(ku::cmd::kHelpFinder, [this](uint32_t) { WinHelp(0, kc::kHelpFinder); });
    f.On(ku::cmd::kDefaultHelp, [this](uint32_t) { WinHelp(0, kc::kHelpFinder); });
    f.On(ku::cmd::kHelp, [this](uint32_t) { OnCommandHelp(); });
    f.On(ku::cmd::kContextHelp, [](uint32_t) { QWhatsThis::enterWhatsThisMode(); });
    register_directories_command(f, this);
    f.OnRange(ku::cmd::kFirstTool, ku::cmd::kLastTool, [](uint32_t id) {
        run_program(platform::Registry::instance(), static_cast<int>(id - ku::cmd::kFirstTool));
    });
    register_customize_tools_command(f, this, [this] { rebuild_tools_menu(menu_, platform::Registry::instance()); });
    register_config_commands(f, this);
    register_remote_access(f, this, [this] {
        const CommandState s = GatherCommandState();
        return !s.project_open && s.files == 0;
    });
    register_project_commands(f, this);
    register_analysis_commands(f, this);
    register_options_command(f, this);
}
