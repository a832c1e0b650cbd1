#pragma once
// The simulated PLC behind the read functions: one value store shared by
// every driver copy, stepped on each read, and the two read functions the
// bottom layer hands out (get_next_scan, and mix_read for long lists).
#include <cstdint>

#include "korvex/abi.h"

namespace dunmere {

inline constexpr int kSimStoreSize = 500;
inline constexpr int kMixReadGroup = 19;
inline constexpr uint32_t kDefaultReadDelayMs = 35;
inline constexpr uint32_t kDefaultSeed = 1;

// Registry key and values of the simulation's settings.
inline constexpr const char* kSimulationKey = "Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Simulation";
inline constexpr const char* kReadDelayValue = "ReadDelay";  // DWORD, ms per read
inline constexpr const char* kSeedValue = "Seed";            // DWORD

// The generator of the C library the values were first drawn with, so that
// a seed gives the same sequence everywhere.
class SimRandom {
public:
    explicit SimRandom(uint32_t seed = kDefaultSeed) : state_(seed) {}
    virtual ~SimRandom() = default;
    virtual int next() {  // 0 .. 32767
        state_ = state_ * 214013u + 2531011u;
        return int((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_;
};

// Bytes one scan of the list takes in the store; -1 when a width letter is
// unknown (its letter goes to *bad_width).
int simulated_scan_size(const ScanListEntry* list, char* bad_width);

// Steps the store for one read of the list (terminated by area 0) and
// returns the bytes used; the caller has checked the size.
int simulate_scan(uint8_t* store, const ScanListEntry* list, uint32_t call_counter, SimRandom& rnd);

// Reads the delay and seed from the settings (first bl_init) and resets the
// store and the call counter.
void load_simulation_settings();
// For tests and tools: the same without the settings store.
void set_simulation(uint32_t read_delay_ms, uint32_t seed);
uint32_t call_counter();

// The two BlReadFn implementations.
int32_t get_next_scan(int32_t connection, int32_t count, ScanListEntry* list, int32_t data_size, uint8_t* out);
int32_t mix_read(int32_t connection, int32_t count, ScanListEntry* list, int32_t data_size, uint8_t* out);
BlReadFn read_function_for(int32_t n);

}  // namespace dunmere
