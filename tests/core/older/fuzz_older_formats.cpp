// libFuzzer target for the readers of older signal and project files
// (scripts/fuzz.sh).
#include <cstdint>
#include <vector>

#include "core/older/older_formats.h"

using namespace korvex::core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    old_signal_file_version(data, size);
    OldSignalFile s;
    read_old_signal_file(file, s);
    OldProjectFile p;
    read_old_project_file(file, p);
    return 0;
}
