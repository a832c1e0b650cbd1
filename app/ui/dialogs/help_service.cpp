#include "ui/dialogs/help_service.h"

#include <QApplication>
#include <atomic>
#include <cstdio>

#include "platform/help.h"
#include "platform/message_box.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

namespace korvex::ui {

namespace {

class NoHelpFiles final : public HelpService {
public:
    void WinHelp(uint32_t data, int command) override {
        std::fprintf(stderr, "help: no help file for context 0x%X (command %d)\n", data, command);
    }
    bool Launch(uint32_t data, int command) override {
        WinHelp(data, command);
        return false;
    }
};

NoHelpFiles g_default;
std::atomic<HelpService*> g_help_service{&g_default};
std::atomic<unsigned> g_help_requests{0};

}  // namespace

void set_help_service(HelpService* service) { g_help_service.store(service ? service : &g_default); }
HelpService& help_service() { return *g_help_service.load(); }

unsigned help_requests() { return g_help_requests.load(); }

bool show_help(uint32_t data, int command, const std::string& file) {
    ++g_help_requests;
    const bool gui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (gui) QApplication::setOverrideCursor(Qt::WaitCursor);
    HelpService& help = help_service();
    const bool started = file.empty() ? help.Launch(data, command) : help.LaunchFile(file, data, command);
    if (gui) QApplication::restoreOverrideCursor();
    if (!started)
        platform::message_box(resource_string(res::kStrHelpFailed), resource_string(res::kStrProgramTitle),
                              platform::kMbOk, platform::kIconWarning);
    return started;
}

void install_platform_help() {
    platform::set_win_help_hook(
        [](const std::string& file, uint32_t context, int command) { return show_help(context, command, file); });
}

}  // namespace korvex::ui
