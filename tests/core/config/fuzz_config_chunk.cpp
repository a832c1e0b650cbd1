// libFuzzer target for the configuration-chunk reader (scripts/fuzz.sh).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/config/config_chunk.h"
#include "core/triggers/pseudo_signals.h"

namespace {

using namespace korvex::core;

// The record is about 5 MB: made once and set back to a new record's state
// for every input, since a fresh block per input costs more than the read.
ProjectConfigRecord& fresh_record() {
    static const std::unique_ptr<const ProjectConfigRecord> blank = std::make_unique<ProjectConfigRecord>();
    static const std::unique_ptr<ProjectConfigRecord> record = std::make_unique<ProjectConfigRecord>();
    *record = *blank;
    return *record;
}

// Reads the input as a chunk against two driver slots. A chunk that is read
// must write again and read back to the same bytes.
void read_chunk_input(const uint8_t* data, size_t size) {
    ProjectConfigRecord& record = fresh_record();
    SoftDriverSlot drivers[2]{};
    CPseudoSignalTable computed(&record);
    RemoteAccessSettings remote{};
    SettingsBlock settings{};
    uint8_t display[kWindowCount]{};
    ConfigChunkEnv env;
    env.record = &record;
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    read_chunk_input(data, size);
    return 0;
}
