// The modem library: takes its services, configures a modem record (the
// configuration marks the record as its own) and builds the connection.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "standin_log.h"

namespace {

struct ModemFunction {
    int32_t code;
    void* value;
};

}  // namespace

QUORVANT_EXPORT void set_modem_function(const ModemFunction* f) {
    char line[64];
    std::snprintf(line, sizeof line, "set_modem_function %d %s", f ? f->code : -1, f && f->value ? "value" : "null");
    quorvant::log_line(line);
}

#ifndef QUORVANT_WITHOUT_CONFIG
QUORVANT_EXPORT int config_modem(uint8_t* record) {
    quorvant::log_line("config_modem");
    quorvant::log_record(record);
    if (record) record[1300] = 'M';
    return 0;
}
#endif

QUORVANT_EXPORT int build_connection(uint8_t* record) {
    quorvant::log_line("build_connection");
    quorvant::log_record(record);
    const char* answer = std::getenv("QUORVANT_STANDIN_ANSWER");
    return answer ? int(std::strtoul(answer, nullptr, 0)) : 0;
}
