// libFuzzer target for the stored driver configuration block. Compiled only
// with KORVEX_FUZZ defined, so the core test executable that globs this
// folder gets an empty unit. Build by hand from the repository root (one
// line):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address -DKORVEX_FUZZ
//     -Iapp -Iinclude -Iplatform/include -Iruntime tests/core/fuzz_driver_config.cpp
//     app/core/*.cpp platform/src/*.cpp runtime/binding/quellix_api.cpp -ldl -o fuzz_driver_config
// Without the runtime bound, a block the check accepts is walked but no
// driver is loaded; the sanitizer catches every read outside the input.
#ifdef KORVEX_FUZZ
#include <cstdint>
#include <vector>

#include "core/driver_config.h"

using namespace korvex::core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so reading one byte past the input is caught.
    std::vector<uint8_t> block(data, data + size);
    if (driver_configuration_is_valid(block.data(), block.size())) apply_driver_configuration(block.data(), block.size());
    return 0;
}
#endif
