#include "shell/korvex_app.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/acquisition.h"
#include "core/language_library.h"
#include "core/program_settings.h"
#include "core/program_state.h"
#include "core/services.h"
#include "platform/message_box.h"
#include "shell/about_dlg.h"
#include "shell/main_frame.h"
#include "ui/frame_link.h"
#include "ui/message_box.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

namespace kc = korvex::core;
namespace ku = korvex::ui;

namespace {

// A local X display ":N" is there when its socket is; a remote one is
// trusted to be.
bool x_display_reachable(const std::string& display) {
    const size_t colon = display.find(':');
    if (colon == std::string::npos) return false;
    if (colon > 0 && display.compare(0, colon, "unix") != 0) return true;
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    return !number.empty() && std::filesystem::exists("/tmp/.X11-unix/X" + number);
}

bool wayland_display_reachable(const std::string& display) {
    if (!display.empty() && display[0] == '/') return std::filesystem::exists(display);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && std::filesystem::exists(std::string(runtime) + "/" + display);
}

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

bool gui_available() {
    if (!env("QT_QPA_PLATFORM").empty()) return true;
    const std::string wayland = env("WAYLAND_DISPLAY");
    const std::string x = env("DISPLAY");
    return (!wayland.empty() && wayland_display_reachable(wayland)) || (!x.empty() && x_display_reachable(x));
}

CKorvexApp::CKorvexApp(int& argc, char** argv) : QApplication(argc, argv) {
    register_about_command(commands_.App());
}

CKorvexApp::~CKorvexApp() {
    frame_.reset();
    ku::set_frame_window_proc(nullptr);
}

CKorvexApp* CKorvexApp::Instance() { return dynamic_cast<CKorvexApp*>(QCoreApplication::instance()); }

bool CKorvexApp::InitInstance() {
    ku::install_qt_message_box();
    ku::install_gui_hooks();
    frame_ = std::make_unique<CMainFrame>(commands_);
    if (kc::acq_system_start() != kc::kAcqStartOk) return false;
    started_ = true;
    kc::bind_language_library(kc::g_language);
    ku::ResourceSource::instance().FollowLanguageBinding();
    kc::g_is_nt = 1;
    kc::set_frame_services(&frame_->Services());
    if (!frame_->Create()) return false;
    frame_->NewMenu();
    commands_.UpdateAll();
    commands_.StartIdleUpdates(frame_.get());
    frame_->resize(800, 600);
    frame_->show();
    return true;
}

int CKorvexApp::ExitInstance() {
    kc::set_frame_services(nullptr);
    if (frame_ && frame_->StatusBar()) frame_->SaveToolbarLayout();  // created whole
    frame_.reset();
    if (started_) kc::acq_system_stop();
    started_ = false;
    platform::set_message_box_hook(nullptr);
    return 0;
}
