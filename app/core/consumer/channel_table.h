#pragma once
// The packet consumer's table of channel rows and channel groups, and the
// acquisition fields of the address records: how a channel's scan data are
// turned into current values, and how a current value becomes a scaled one.
// Everything here is guarded by g_acq_values_lock (values, rows, groups) and
// g_acq_transfer_lock (transfer lists, use counters).
#include <cstdint>
#include <cstring>

#include "korvex/abi.h"
#include "korvex/address_record.h"

namespace korvex::core {

inline constexpr int kChannelCount = SOFTDRV_CHANNEL_COUNT;  // 128
inline constexpr int kChannelGroupCount = 50;
inline constexpr int kSearchScratchGroup = 49;

// Data types of a bound address record: the low byte of its type word.
enum AcqDataType : uint8_t {
    kAcqUnbound = 0,
    kAcqBit = 2,
    kAcqSignedBit = 3,
    kAcqByte = 4,
    kAcqSignedByte = 5,
    kAcqWord = 8,
    kAcqSignedWord = 9,
    kAcqDword = 16,
    kAcqSignedDword = 17,
    kAcqFloat = 32,
};

// One entry of a channel's address table.
struct AddressTableEntry {
    AddressRecord* record;
    int32_t bit_offset;  // of the value in the scan data
};

// One entry of a channel's transfer list: what a recorder record packs.
struct TransferEntry {
    uint8_t data_type;
    uint8_t width;  // bytes it packs, decided when the list is built
    int32_t byte_offset;
};

struct ChannelTableRow {
    int32_t bound_count;               // entries in the address table
    AddressTableEntry* address_table;  // runtime block, or null
    int32_t transfer_count;
    int32_t record_size;               // bytes of one recorder record
    TransferEntry* transfer_list;      // runtime block, or null
    int32_t packet_size;               // scan data size, from the scan structure
    int32_t held_size;                 // bytes of the held packet, header included
    void* held_packet;                 // the newest data packet, one reference
    int32_t packet_counter;            // data packets and same-data packets
};

// Group i belongs to signal window i; the last one is the search dialogs'
// one-address scratch group.
struct ChannelGroup {
    int32_t count;
    AddressRecord** records;  // a reference to the caller's runtime block
};

// Bytes a value of `data_type` takes in the scan data (a bit is read from
// the byte that holds it); 0 for a type that is not decoded. Inline: it runs
// once per address and packet.
constexpr int acq_value_width(int data_type) {
    switch (data_type) {
        case kAcqBit:
        case kAcqSignedBit:
        case kAcqByte:
        case kAcqSignedByte:
            return 1;
        case kAcqWord:
        case kAcqSignedWord:
            return 2;
        case kAcqDword:
        case kAcqSignedDword:
        case kAcqFloat:
            return 4;
        default:
            return 0;
    }
}

// The raw value of a decoded, non-bit `data_type` at `at`: zero- or
// sign-extended, or a float's bits. Inline: it runs for every address of
// every packet.
inline uint32_t acq_load_raw(int data_type, const uint8_t* at) {
    switch (data_type) {
        case kAcqByte: return at[0];
        case kAcqSignedByte: return uint32_t(int32_t(int8_t(at[0])));
        case kAcqWord: return uint32_t(at[0] | (at[1] << 8));
        case kAcqSignedWord: return uint32_t(int32_t(int16_t(uint16_t(at[0] | (at[1] << 8)))));
        default: {
            uint32_t v;
            std::memcpy(&v, at, sizeof v);  // little-endian host: the scan's own order
            return v;
        }
    }
}

// A running range follows a raw value in the type's own sense: unsigned,
// signed or float (a NaN moves neither end).
inline void acq_follow_range(int data_type, uint32_t raw, uint32_t& minimum, uint32_t& maximum) {
    switch (data_type) {
        case kAcqSignedByte:
        case kAcqSignedWord:
        case kAcqSignedDword:
            if (int32_t(raw) < int32_t(minimum)) minimum = raw;
            if (int32_t(raw) > int32_t(maximum)) maximum = raw;
            break;
        case kAcqFloat: {
            float v, lo, hi;
            std::memcpy(&v, &raw, 4);
            std::memcpy(&lo, &minimum, 4);
            std::memcpy(&hi, &maximum, 4);
            if (v < lo) minimum = raw;
            if (v > hi) maximum = raw;
            break;
        }
        default:
            if (raw < minimum) minimum = raw;
            if (raw > maximum) maximum = raw;
            break;
    }
}

// Bytes a transfer entry of `data_type` packs into a recorder record; bits
// pack eight to a byte, or travel in their byte, so they have none here.
inline int acq_transfer_width(int data_type) {
    return data_type == kAcqBit || data_type == kAcqSignedBit ? 0 : acq_value_width(data_type);
}

// True when a driver of `driver_type_id` records bit addresses on their own
// (eight to a byte entry) rather than in the byte that holds them.
bool acq_driver_packs_bits(int32_t driver_type_id, uint16_t record_type);

// Decodes one record's value from scan data of `length` bytes; a value that
// would lie outside the data leaves the record unchanged. Caller holds the
// values lock.
void acq_decode_value(AddressRecord& record, const uint8_t* data, int32_t length);

// Decodes every address of the row's table. Caller holds the values lock.
void channel_decode_raw(const ChannelTableRow& row, const uint8_t* data, int32_t length);
// Decodes the listed entries of the row's table only. Caller holds the values lock.
void channel_decode_entries(const ChannelTableRow& row, const int32_t* entries, int count, const uint8_t* data,
                            int32_t length);

// Every bound record of the row: new-value flag 0, last count = counter.
// Caller holds the values lock.
void channel_reset(const ChannelTableRow& row);

// Unbinds the record and sets its running range to the opposite extremes
// (0 and 1 for a bit address). Takes the values lock.
void address_reset_runtime(AddressRecord* record);

// Sets or clears bit 0 of the record's type. Takes the values lock.
void set_address_signedness(AddressRecord* record, int is_signed);

// A raw value as a number: unsigned, signed or float by the data type.
double acq_raw_as_double(uint8_t data_type, uint32_t raw);

}  // namespace korvex::core
