// libFuzzer target for the project-file reader (scripts/fuzz.sh): the input
// is written as a project file and loaded, its comment read and rewritten.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/config/project_file.h"
#include "platform/file.h"

namespace {

using namespace korvex::core;

// In memory where there is a tmpfs, and written plainly: a durable write
// (two syncs) would cost more than the load it feeds.
const std::string& scratch_file() {
    static const std::string path = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                    "/fuzz_project_file_" + std::to_string(::getpid()) + ".prj";
    return path;
}

void load_project_input(const uint8_t* data, size_t size) {
    const std::string& path = scratch_file();
    platform::File f;
    const bool written = f.open(path, platform::File::kCreate) && f.pwrite(data, size, 0) == size;
    f.close();
    if (!written) {
        ::unlink(path.c_str());
        return;
    }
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
