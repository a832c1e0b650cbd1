// libFuzzer target for the readers of older signal and project files.
// Compiled only with KORVEX_FUZZ defined, so the core test executable that
// globs this folder gets an empty unit. Build by hand from the repository
// root (one line):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address -DKORVEX_FUZZ
//     -Iapp -Iinclude -Iplatform/include tests/core/fuzz_older_formats.cpp
//     app/core/older_formats.cpp platform/src/file.cpp -o fuzz_older_formats
#ifdef KORVEX_FUZZ
#include <cstdint>
#include <vector>

#include "core/older_formats.h"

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
#endif
