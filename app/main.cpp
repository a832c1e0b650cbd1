// Start-up of korvex. Until the application shell exists, the program only
// brings the platform layer up and down and says what it found.
#include <cstdio>

#include "core/core_version.h"
#include "platform/clock.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "platform/registry.h"

int main(int argc, char** argv) {
    std::string dir = platform::program_dir();
    std::printf("%s: platform layer started\n", core::program_title());
    std::printf("  program folder:  %s\n", dir.c_str());
    std::printf("  registry store:  %s\n", platform::Registry::instance().file_path().c_str());
    std::printf("  counter:         %lld ticks/s\n", static_cast<long long>(platform::perf_frequency()));

    platform::DynLib runtime;
    std::string runtime_path = dir + "quellix" + platform::kLibrarySuffix;
    if (runtime.open(runtime_path))
        std::printf("  runtime:         %s loaded\n", runtime_path.c_str());
    else
        std::printf("  runtime:         %s\n", runtime.error().c_str());
    for (int i = 1; i < argc; ++i) std::printf("  argument %d:      %s\n", i, argv[i]);

    std::printf("%s: the application shell is not built yet; platform layer stopped\n", core::program_title());
    return 0;
}
