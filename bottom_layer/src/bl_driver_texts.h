#pragma once
// The bottom layer has no texts of its own: it takes them from the loaded
// S7 driver module (the first instance copy of brisel, else of its Ethernet
// sibling tavrin) through the driver's string export.
#include <cstdint>
#include <string>

namespace dunmere {

// Base names of the modules asked, in this order.
inline constexpr const char* kTextModules[] = {"brisel_1.so", "tavrin_1.so"};

bool driver_module_loaded();
// False, and an empty text, when no such module is loaded or it lacks the
// string.
bool load_driver_string(int32_t id, std::string& out);

}  // namespace dunmere
