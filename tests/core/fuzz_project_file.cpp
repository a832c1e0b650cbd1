// libFuzzer target for the project-file reader (scripts/fuzz.sh): the input
// is written as a project file and loaded, its comment read and rewritten.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/project_file.h"
#include "platform/file.h"

namespace {

using namespace korvex::core;

void load_project_input(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_project_file_" + std::to_string(::getpid()) + ".prj";
    if (!platform::write_file_atomic(path, data, size)) return;
    for (int allowed : {0, 3, 4}) {
        std::string error;
        const int r = project_file_load(path, allowed, &error);
        if (r != kProjectLoaded && error.empty()) std::abort();  // a refusal always says why
    }
    std::string comment;
    if (project_read_comment(path, comment)) project_write_comment(path, comment + "x");
    ::unlink(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    load_project_input(data, size);
    return 0;
}
