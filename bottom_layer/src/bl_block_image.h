#pragma once
// Block images as the PLC vendor's library takes them (78-byte header,
// body, interface section, jump list for code blocks), the recorder's FC
// and DB images, and the call of the FC patched into and out of an OB.
#include <cstdint>
#include <vector>

#include "bl_mc7.h"

struct AddressRecord;

namespace dunmere {

inline constexpr int kBlockHeaderSize = 78;
inline constexpr int kDbInterfaceSize = 20;
inline constexpr uint16_t kBlockTypeOb = 8;
inline constexpr uint16_t kBlockTypeDb = 10;
inline constexpr uint16_t kBlockTypeFc = 12;

// Error codes of the block transfers.
enum : int32_t {
    kErrOutOfMemory = -202,
    kErrObUpload = -14,
    kErrNoBlockEnd = -8,
    kErrConditionalEnd = -313,
    kErrUnconditionalEnd = -314,
    kErrVendor8301 = -309,
    kErrVendorD241 = -316,
    // The recorder settings cannot give a working recorder (DB numbers
    // that break the code's fixed jumps, a DB too small for one record or
    // too large for the transfer buffer).
    kErrRecorderSettings = -317,
};

// Header fields (little-endian) at their offsets.
enum : int {
    kHdrWord0 = 0,
    kHdrType = 2,
    kHdrNumber = 4,
    kHdrTotalLength = 8,
    kHdrBodyLength = 12,
    kHdrInterfaceLength = 16,
    kHdrJumpListLength = 20,
    kHdrLocalData = 24,
    kHdrName = 58,
    kHdrVersion = 66,
    kHdrChecksum = 68,
};

uint16_t get_u16(const uint8_t* p);
uint32_t get_u32(const uint8_t* p);
void put_u16(uint8_t* p, uint16_t v);
void put_u32(uint8_t* p, uint32_t v);

// The jump list of a code: word positions of every FF F8 / 70 0B pair at
// an even offset, except inside [skip_from, skip_to] (-1: none).
std::vector<uint8_t> build_jump_list(const uint8_t* code, int length, int skip_from, int skip_to);

// The whole FC image for a generated code; empty when it would not fit the
// transfer buffer.
std::vector<uint8_t> build_fc_image(int fc, const Mc7Generator& gen, bool timestamps);
// DB body length c for n non-bit addresses.
int recorder_db_body_length(int db_size, bool timestamps, uint8_t record_format, int n);
std::vector<uint8_t> build_db_image(int db, int body_length);

// Checks the recorder settings against what the generated code can do;
// 0 or kErrRecorderSettings.
int32_t check_recorder_layout(const RecorderLayout& l, int record_size, int recorded_addresses);

// Result of looking at an uploaded OB.
struct ObPatch {
    int32_t result = 0;            // 0 call inserted, 1 call present, or an error
    std::vector<uint8_t> download;  // result 0: the image to download
    std::vector<uint8_t> saved;     // the OB without the call, for the restore
};
// Inserts the call of FC `fc` at the first block end of the OB image, or
// finds it present. Every step of the code walk must land on a known
// instruction: a block end that cannot be proven to start an instruction
// is no patch point.
ObPatch patch_ob_image(const uint8_t* image, int length, int fc, bool check_conditional_end);

// Length of the instruction at code[o] (2 or 4), or 0 when the form is not
// known.
int mc7_instruction_length(const uint8_t* code, int o, int length);

}  // namespace dunmere
