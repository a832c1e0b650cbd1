// Fuzz target for the project-file reader: the input is written as a
// project file and loaded, its comment read and rewritten. The entry is
// built only with KORVEX_FUZZ (clang, see CMakeLists.txt); the g++ test
// build runs the same body over a set of nasty inputs below.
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

#ifdef KORVEX_FUZZ
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    load_project_input(data, size);
    return 0;
}
#else
#include <gtest/gtest.h>

#include "core/project_config.h"
#include "core/signal_file_format.h"

TEST(FuzzProjectFile, NastyInputsAreLoadedOrRefused) {
    std::vector<std::vector<uint8_t>> inputs = {{}, std::vector<uint8_t>(12, 0)};
    const auto with_trailer = [](std::vector<uint8_t> body, uint32_t magic, uint32_t version, uint32_t first) {
        const size_t t = body.size();
        body.resize(t + 12);
        sf_put_u32(&body[t], magic);
        sf_put_u32(&body[t + 4], version);
        sf_put_u32(&body[t + 8], first);
        return body;
    };
    std::vector<uint8_t> head(kProjectHeaderText, kProjectHeaderText + kProjectHeaderTextSize);
    head.resize(539, 0);
    for (uint32_t first : {0u, 12u, 539u, 540u, 0xFFFFFFF0u}) {
        inputs.push_back(with_trailer(head, kProjectFileMagic, kProjectFileVersion, first));
        // Blocks 1 and 3 empty, block 2 announcing a huge chunk.
        std::vector<uint8_t> b = head;
        b.insert(b.end(), {1, 0, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0x7F, 3, 0, 0, 0, 0});
        inputs.push_back(with_trailer(b, kProjectFileMagic, kProjectFileVersion, first));
        // Block 2 with a chunk header alone.
        b = head;
        b.insert(b.end(), {1, 0, 0, 0, 0, 2, 16, 0, 0, 0, 0x55, 0x55, 0x55, 0x55, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                           3, 8, 0, 0, 0, 5, 0, 0, 0, 20, 0, 0, 0});
        inputs.push_back(with_trailer(b, kProjectFileMagic, 0x00040000, first));
    }
    auto saved = std::make_unique<ProjectConfigRecord>(*g_project_config->live());
    for (const auto& in : inputs) load_project_input(in.data(), in.size());
    *g_project_config->live() = *saved;
}
#endif
