// Start-up of korvex. With a display the GUI starts: the application object
// brings the acquisition system up and shows the frame with its menus.
// Without one the program brings the acquisition system up headless, says
// which drivers it found in the driver folder and which files it refused,
// shuts everything down again and ends with one line on standard error
// saying that no display could be opened, and a non-zero exit code.
// "-stop" needs no display: from a shell without one (an SSH session on the
// plant PC) it still tells the running instances to stop and close.
#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "core/acquisition/acquisition.h"
#include "core/core_version.h"
#include "core/acquisition/driver_types.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "program.h"
#include "shell/command_line.h"
#include "shell/instance_channel.h"
#include "shell/korvex_app.h"

namespace kc = korvex::core;

namespace {

int run_gui(int argc, char** argv) {
    KorvexProgram program(argc, argv, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    const int code = program.Start() ? program.App().exec() : program.App().StartExitCode();
    program.Finish();
    return code;
}

int run_headless(int argc, char** argv) {
    const char* title = ::core::program_title();
    std::printf("%s: starting\n", title);
    std::printf("  program folder:  %s\n", platform::program_dir().c_str());
    std::printf("  registry store:  %s\n", platform::Registry::instance().file_path().c_str());
    std::printf("  counter:         %lld ticks/s\n", static_cast<long long>(platform::perf_frequency()));
    for (int i = 1; i < argc; ++i) std::printf("  argument %d:      %s\n", i, argv[i]);

    const int started = kc::acq_system_start();
    if (started != kc::kAcqStartOk) {
        std::printf("%s: the acquisition system did not start (%d)\n", title, started);
        return 1;
    }
    kc::bind_language_library(kc::g_language);
    std::printf("  driver folder:   %s\n", kc::g_driver_path);
    std::printf("  drivers found:   %d\n", kc::g_installed_driver_count);
    for (int i = 0; i < kc::g_installed_driver_total; ++i) {
        const DriverTypeRecord& t = kc::g_installed_drivers[i];
        std::printf("    %-28s type %5d  version %d.%d  %s%s\n", t.display_name, t.type_id, (t.version >> 16) & 0xFF,
                    (t.version >> 8) & 0xFF, t.base_path, i >= kc::g_installed_driver_count ? "  (placeholder)" : "");
    }
    for (const kc::DriverRefusal& r : kc::acq_refused_drivers())
        std::printf("  refused:         %s: %s\n", r.path.c_str(), r.reason.c_str());

    kc::acq_system_stop();
    std::printf("%s: acquisition system stopped\n", title);
    std::fprintf(stderr, "%s: no display to open (neither X11 nor Wayland is reachable)\n", title);
    return 1;
}

int run_stop_headless(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return stop_other_instances_and_say();
}

}  // namespace

int main(int argc, char** argv) {
    if (gui_available()) return run_gui(argc, argv);
    if (scan_command_line(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc)).stop)
        return run_stop_headless(argc, argv);
    return run_headless(argc, argv);
}
