// Stand-in for the speech library: spools each text or wave file to
// speech.txt.
#include <cstdint>
#include <cstring>
#include <string>

#include "spool.h"

namespace {

// The settings block: voice name up to byte 260, int32 rate, int32 wave
// flag, wave file path (260 bytes), then the text's length and a pointer slot.
constexpr size_t kVoice = 0, kVoiceSize = 260, kRate = 260, kWavePath = 268, kWavePathSize = 260;

int32_t read_i32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

NOTIFY_EXPORT int ConfigSpeech(void* settings) {
    if (!settings) return 0;
    auto* block = static_cast<uint8_t*>(settings);
    block[kVoice + kVoiceSize - 1] = 0;
    block[kWavePath + kWavePathSize - 1] = 0;
    return 1;
}

// Speaks synchronously here, so the flag is cleared before the return.
NOTIFY_EXPORT int Speak(const void* settings, const char* text, int32_t* speaking) {
    notify::Fields f;
    if (settings) {
        const auto* block = static_cast<const uint8_t*>(settings);
        const char* voice = reinterpret_cast<const char*>(block + kVoice);
        f.push_back({"voice", std::string(voice, strnlen(voice, kVoiceSize))});
        f.push_back({"rate", notify::decimal(read_i32(block + kRate))});
    }
    f.push_back({"text", notify::text(text)});
    const int ok = notify::spool_append("speech.txt", "Speak", f) ? 1 : 0;
    if (speaking) __atomic_store_n(speaking, 0, __ATOMIC_RELEASE);
    return ok;
}

NOTIFY_EXPORT int PlayWav(const char* path) {
    return notify::spool_append("speech.txt", "PlayWav", {{"file", notify::text(path)}}) ? 1 : 0;
}
