// libFuzzer target for the stored driver configuration block
// (scripts/fuzz.sh).
// Without the runtime bound, a block the check accepts is walked but no
// driver is loaded; the sanitizer catches every read outside the input.
#include <cstdint>
#include <vector>

#include "core/acquisition/driver_config.h"

using namespace korvex::core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so reading one byte past the input is caught.
    std::vector<uint8_t> block(data, data + size);
    if (driver_configuration_is_valid(block.data(), block.size())) apply_driver_configuration(block.data(), block.size());
    return 0;
}
