#include "shell/korvex_app.h"

#include <QMainWindow>
#include <QMenuBar>
#include <cstdlib>

#include "core/acquisition.h"
#include "core/language_library.h"
#include "core/program_settings.h"
#include "platform/message_box.h"
#include "ui/commands/command_ids.h"
#include "ui/frame_link.h"
#include "ui/message_box.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

namespace kc = korvex::core;
namespace ku = korvex::ui;

bool gui_available() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

CKorvexApp::CKorvexApp(int& argc, char** argv) : QApplication(argc, argv) {}

CKorvexApp::~CKorvexApp() {
    frame_.reset();
    ku::set_frame_window_proc(nullptr);
}

CKorvexApp* CKorvexApp::Instance() { return dynamic_cast<CKorvexApp*>(QCoreApplication::instance()); }

bool CKorvexApp::InitInstance() {
    ku::install_qt_message_box();
    ku::install_gui_hooks();
    if (kc::acq_system_start() != kc::kAcqStartOk) return false;
    started_ = true;
    kc::bind_language_library(kc::g_language);
    ku::ResourceSource::instance().FollowLanguageBinding();
    CreateFrame();
    return true;
}

// Until the main frame is built, a plain window carries the menu bar of
// menu 191 and the keys of accelerator table 128.
void CKorvexApp::CreateFrame() {
    frame_ = std::make_unique<QMainWindow>();
    frame_->setObjectName(QStringLiteral("mainFrame"));
    frame_->setWindowTitle(QString::fromStdString(ku::ResourceSource::instance().String(ku::res::kStrProgramTitle)));
    commands_.App().On(ku::cmd::kExit, [this](uint32_t) { frame_->close(); });
    if (menu_.LoadMenu(ku::res::kMenuMain)) bridge_.BindMenuBar(menu_, frame_->menuBar());
    commands_.ApplyAccelerators(ku::ResourceSource::instance().Accelerators(ku::res::kAcceleratorsMain), frame_.get());
    commands_.StartIdleUpdates(frame_.get());
    frame_->resize(800, 600);
    frame_->show();
}

int CKorvexApp::ExitInstance() {
    frame_.reset();
    if (started_) kc::acq_system_stop();
    started_ = false;
    platform::set_message_box_hook(nullptr);
    return 0;
}
