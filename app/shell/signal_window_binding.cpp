// The frame as the signal windows' host, and plugging the windows in.
#include "shell/signal_window_binding.h"

#include <QMdiArea>
#include <memory>

#include "core/services.h"
#include "shell/main_frame.h"
#include "signal_window/window/window_registry.h"
#include "ui/commands/command_registry.h"
#include "ui/pickers/window_select_dlg.h"

namespace kc = korvex::core;
namespace sw = korvex::sigwin;

void CFrameSignalWindowHost::SendFrameCommand(int command) { frame_.Commands().Execute(uint32_t(command)); }

int CFrameSignalWindowHost::ChooseSignalWindow(int calling_window) {
    korvex::ui::CWindowSelectDlg chooser(calling_window, &frame_);
    return chooser.DoModal() == kc::kIdOk ? chooser.result : -1;
}

namespace {
std::unique_ptr<CFrameSignalWindowHost> g_frame_host;
}

void plug_in_signal_windows(CMainFrame& frame) {
    frame.SetSignalWindowCreator([&frame](int window_index) -> QMdiSubWindow* {
        sw::COnlineWnd* w = sw::create_signal_window(window_index);
        // Without a stored placement a window takes most of the area, as a
        // new child window does by default.
        if (w) w->resize(frame.MdiArea()->size() * 3 / 4);
        // A window that goes takes its commands with it. The registry is
        // the application's: windows also go while the frame is destroyed,
        // when it is no frame any more.
        if (w)
            QObject::connect(w, &QObject::destroyed, &frame, [commands = &frame.Commands(), table = &w->Commands()] {
                if (commands->ActiveWindow() == table) commands->SetActiveWindow(nullptr);
            });
        return w;
    });
    // The commands go to the active signal window first.
    QObject::connect(frame.MdiArea(), &QMdiArea::subWindowActivated, &frame,
                     [commands = &frame.Commands()](QMdiSubWindow* sub) {
                         auto* w = dynamic_cast<sw::COnlineWnd*>(sub);
                         commands->SetActiveWindow(w ? &w->Commands() : nullptr);
                     });
    kc::set_signal_window_services(&sw::signal_window_registry());
    g_frame_host = std::make_unique<CFrameSignalWindowHost>(frame);
    sw::set_signal_window_host(g_frame_host.get());
}

void unplug_signal_windows() {
    sw::set_signal_window_host(nullptr);
    g_frame_host.reset();
    if (&kc::signal_window_services() == &sw::signal_window_registry()) kc::set_signal_window_services(nullptr);
}
