#include "ui/frame_link.h"

#include <QCoreApplication>
#include <mutex>

#include "core/acquisition/acquisition.h"
#include "ui/gui_thread.h"
#include "ui/status/status.h"

namespace korvex::ui {

namespace {
std::mutex g_proc_mutex;
FrameWindowProc g_proc;
}  // namespace

void set_frame_window_proc(FrameWindowProc proc) {
    std::lock_guard lk(g_proc_mutex);
    g_proc = std::move(proc);
}

intptr_t send_to_frame(unsigned message, intptr_t wparam, intptr_t lparam) {
    intptr_t result = 0;
    run_on_gui_thread([&] {
        FrameWindowProc proc;
        {
            std::lock_guard lk(g_proc_mutex);
            proc = g_proc;
        }
        if (proc) result = proc(message, wparam, lparam);
    });
    return result;
}

void pump_messages() {
    if (QCoreApplication::instance() && on_gui_thread()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void install_gui_hooks() {
    core::AcquisitionHooks& h = core::acq_hooks();
    h.pump_messages = [] { pump_messages(); };
    h.status_open = [](int string_id, bool show) { status_window_open(string_id, show); };
    h.status_close = [] { status_window_close(); };
}

}  // namespace korvex::ui
