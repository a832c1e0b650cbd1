#pragma once
// Recording inside the PLC: the binding of the PLC vendor's library, the
// installation of the recorder blocks, the thread that polls, uploads,
// decodes and hands back the completed DB, and the removal on disconnect.
#include <cstdint>
#include <string>
#include <vector>

#include "bl_mc7.h"
#include "korvex/abi.h"
#include "plc_vendor_api.h"

struct AddressRecord;

namespace dunmere {

inline constexpr int kCycleBufferBytes = 50000;
inline constexpr int kCycleBufferTimes = 6000;
inline constexpr int kMaxRecorderEntries = 1000;
// Bytes in front of the scans of a delivered block: stamp room and count.
inline constexpr int kBlockHead = 12;

// Registry key and values of the recorder settings.
inline constexpr const char* kRecorderKey = "Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Recorder";

struct RecorderSettings {
    int fc = 100;
    int db1 = 101;
    int db2 = 102;
    int ob = 1;
    int db_size = 2000;
    int repeat_limit = 0;  // 0: the largest limit whose blocks still fit the buffer
};
void load_recorder_settings(const char* driver_folder);
void set_recorder_settings(const RecorderSettings& s);
RecorderSettings recorder_settings();
// Where the vendor library is loaded from (the driver folder).
void set_vendor_library_path(const std::string& path);

// The nine entry points, the table of connection handles and the module.
struct VendorBinding {
#define VENDOR_MEMBER(name) name##_fn name = nullptr;
    PLC_VENDOR_FUNCTIONS(VENDOR_MEMBER)
#undef VENDOR_MEMBER
    int32_t handles[BL_MAX_CONNECTIONS]{};
    int current = 0;
    void* module = nullptr;
};
VendorBinding& vendor();
// Loads the library and opens a connection to `record`; 0 or an error.
int32_t bind_vendor(const BlConnection& record);
void unbind_vendor();
int32_t map_vendor_result(int32_t r);

// Block transfers through the binding.
int32_t download_block(uint16_t type, int number, const std::vector<uint8_t>& image);
int32_t activate_block(int ob, int db, int fc);
int32_t build_recorder_fc(const RecorderLayout& l, const AddressRecord* const* list, int n);
int32_t build_recorder_db(const RecorderLayout& l, int db, int n_recorded);
int32_t patch_ob_call(int fc, bool check, int ob);
int32_t restore_ob(int ob);
bool has_saved_ob();

// PLC variables of data blocks; width code 4 byte, 8 word, 16 double word.
bool read_plc_var(int width, int db, int offset, uint32_t* out);
bool write_plc_var(int width, int db, int offset, uint32_t value);

// Time codes of the recorded cycle times.
struct TimeCodeReader {
    const uint8_t* area;
    int length;
    int r = 0;
    bool nibble = false;
    int repeat = 0;
    int64_t previous = 0;  // 0.1 ms ticks
    // The delta of the next scan.
    int64_t next();
};

struct DecodedBlock {
    int scans = 0;
    int32_t cycle_difference = 0;
};
// Decodes one uploaded DB image into scans laid out like the driver's scan
// (list order, little-endian values, a zero byte per data-block byte at the
// end) and their running times. Stops before the buffers would overflow.
DecodedBlock decode_recorder_image(const uint8_t* image, int length, const RecorderLayout& l,
                                   const ScanListEntry* list, int entries, uint8_t* data, int data_size,
                                   int64_t* times, int time_count, bool timestamps);
// Bytes one decoded scan takes, with and without the padding.
int decoded_scan_size(const ScanListEntry* list, int entries, bool with_padding);

// The decoder's running state (first block, previous cycle counter, time).
void reset_decoder_state();

// The exports' recorder parts.
int32_t recorder_start_cycle(AddressRecord** list, int32_t n);
void recorder_stop();  // run flag cleared
// Waits (bounded) for the cycle thread to end after the run flag dropped.
bool recorder_wait_stopped();
void remove_recorder(bool stop_plc);
void close_and_wait();
bool recorder_installed();
RecorderLayout recorder_layout();

// The mode-1 read: a block of recorded scans from the cycle buffer (count
// in bytes 8..11, scans from byte 12), 0 scans when none came in time.
int32_t read_recorded_block(int32_t count, ScanListEntry* list, int32_t data_size, uint8_t* out);

}  // namespace dunmere
