#include "standin_log.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quorvant {

namespace {
const char* log_path() { return std::getenv("QUORVANT_STANDIN_LOG"); }
}  // namespace

void log_line(const char* text) {
    const char* path = log_path();
    if (!path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", text);
        std::fclose(f);
    }
}

void log_record(const uint8_t* record) {
    const char* path = log_path();
    if (!path || !record) return;
    if (FILE* f = std::fopen((std::string(path) + ".record").c_str(), "wb")) {
        std::fwrite(record, 1, kModemRecordSize, f);
        std::fclose(f);
    }
}

}  // namespace quorvant
