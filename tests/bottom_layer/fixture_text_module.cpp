// Stands in for a loaded S7 driver: offers string id n as "text <n>".
#include <cstdio>

#include "korvex/abi.h"

extern "C" __attribute__((visibility("default"))) int32_t drv_load_string(int32_t id, char* out, int32_t size) {
    if (id == 999 || size <= 0) return -1;
    return std::snprintf(out, size_t(size), "text %d", id);
}
