// The tool's language library: its message function logs the code it shows.
#include <cstdint>
#include <cstdio>

#include "standin_log.h"

QUORVANT_EXPORT int DisplayMessage(uint32_t code, int, int) {
    char line[64];
    std::snprintf(line, sizeof line, "DisplayMessage %s 0x%08X", QUORVANT_LANGUAGE, code);
    quorvant::log_line(line);
    return 1;
}
