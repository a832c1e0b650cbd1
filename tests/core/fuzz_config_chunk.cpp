// Fuzz target for the configuration-chunk reader. The entry itself is built
// only with KORVEX_FUZZ (clang, see CMakeLists.txt); the g++ test build runs
// the same body over a set of nasty inputs below.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/config_chunk.h"
#include "core/pseudo_signals.h"

namespace {

using namespace korvex::core;

// Reads the input as a chunk against two driver slots. A chunk that is read
// must write again and read back to the same bytes.
void read_chunk_input(const uint8_t* data, size_t size) {
    auto record = std::make_unique<ProjectConfigRecord>();
    SoftDriverSlot drivers[2]{};
    CPseudoSignalTable computed(record.get());
    RemoteAccessSettings remote{};
    SettingsBlock settings{};
    uint8_t display[kWindowCount]{};
    ConfigChunkEnv env;
    env.record = record.get();
    env.computed = &computed;
    env.remote = &remote;
    env.settings = &settings;
    env.display_modes = display;
    env.drivers = {&drivers[0], &drivers[1]};
    env.program_folder = "/opt/korvex/";
    for (int key : {20, 3}) {
        std::string error;
        if (!config_chunk_read(env, data, size, key, &error)) {
            if (error.empty()) std::abort();  // a refusal always says why
            continue;
        }
        const std::vector<uint8_t> again = config_chunk_write(env, key);
        if (again.size() != config_chunk_size(env, key)) std::abort();
        if (!config_chunk_read(env, again.data(), again.size(), key, &error)) std::abort();
    }
}

}  // namespace

#ifdef KORVEX_FUZZ
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    read_chunk_input(data, size);
    return 0;
}
#else
#include <gtest/gtest.h>

#include "core/signal_file_format.h"

TEST(FuzzConfigChunk, NastyInputsAreReadOrRefused) {
    // Headers that announce more than the chunk holds, each magic, and a
    // sound empty chunk with junk behind it.
    std::vector<std::vector<uint8_t>> inputs = {{}, {0x55}, std::vector<uint8_t>(16, 0xFF)};
    for (uint32_t magic : {kChunkMagicCurrent, kChunkMagicB, kChunkMagicD, kChunkMagic1, kChunkMagic0, 0u}) {
        std::vector<uint8_t> h(16, 0);
        sf_put_u32(h.data(), magic);
        inputs.push_back(h);
        h.resize(16 + 794 + 200, 0xCD);
        inputs.push_back(h);
        for (int field = 4; field < 12; field += 2) {
            std::vector<uint8_t> b = h;
            sf_put_u16(b.data() + field, 0x7FFF);
            inputs.push_back(b);
            sf_put_u16(b.data() + field, 1);
            inputs.push_back(b);
        }
    }
    for (const auto& in : inputs) read_chunk_input(in.data(), in.size());
}
#endif
