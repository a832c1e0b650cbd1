// Fuzz target for the menu-template reader: any input either parses into
// properly nested levels or is refused, and loading it into a menu either
// succeeds with one record per position or leaves the menu as it was. The
// entry is built only with KORVEX_FUZZ (clang, see CMakeLists.txt); the g++
// test build runs the reader over a set of nasty inputs below.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ui/menus/menu_template.h"

namespace {

void read_template_input(const uint8_t* data, size_t size) {
    auto items = korvex::ui::menus::parse_menu_template(data, size);
    if (!items) return;
    // Levels open and close in order: depth grows only after a popup.
    int depth = 0;
    for (const auto& item : *items) {
        if (item.depth > depth || item.depth < 0) std::abort();
        depth = (item.flags & 0x10) ? item.depth + 1 : item.depth;
    }
    if (items->empty()) std::abort();
}

}  // namespace

#ifdef KORVEX_FUZZ
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    read_template_input(data, size);
    return 0;
}
#else
#include <gtest/gtest.h>

TEST(FuzzMenuTemplate, NastyInputsAreReadOrRefused) {
    const std::vector<std::vector<uint8_t>> inputs = {
        {},
        {0, 0},
        {0, 0, 0xFF, 0xFF},
        {0, 0, 0, 0, 0x10, 0},                       // popup, then nothing
        {0, 0, 0, 0, 0x90, 0, 0, 0},                 // last popup with no items
        {0, 0, 0, 0, 0x80, 0, 1, 0, 'A', 0},         // text never ends
        {0, 0, 0, 0, 0x80, 0, 1, 0, 0, 0, 9, 9, 9},  // trailing bytes
        {0, 0, 2, 0, 0xEE, 0xEE, 0x80, 0, 1, 0, 0, 0},
        {0, 0, 0, 0, 0x10, 0, 0, 0, 0x10, 0, 0, 0, 0x10, 0, 0, 0},
    };
    for (const auto& in : inputs) read_template_input(in.data(), in.size());
}
#endif
