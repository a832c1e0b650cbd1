#include "ui/dialogs/help_service.h"

#include <atomic>
#include <cstdio>

namespace korvex::ui {

namespace {

class NoHelpFiles final : public HelpService {
public:
    void WinHelp(uint32_t data, int command) override {
        std::fprintf(stderr, "help: no help file for context 0x%X (command %d)\n", data, command);
    }
};

NoHelpFiles g_default;
std::atomic<HelpService*> g_help_service{&g_default};

}  // namespace

void set_help_service(HelpService* service) { g_help_service.store(service ? service : &g_default); }
HelpService& help_service() { return *g_help_service.load(); }

}  // namespace korvex::ui
