#pragma once
// One recorded PLC address ("signal"). The driver plug-ins read and write
// these fields through AddressRecord*, so the struct stays standard-layout
// with fixed arrays only: no std types, no virtuals, nothing that differs
// between modules built separately. Stored images of it are written by
// explicit encoders; this in-memory layout is not a file format.
#include <cstdint>
#include <type_traits>

struct SoftDriverSlot;  // the runtime's driver slot; opaque here

// Capacities the per-record arrays depend on.
inline constexpr int kAddressRecordOnlineSets = 50;
inline constexpr int kAddressRecordTriggers = 15;
inline constexpr int kAddressRecordTriggerRows = 15;

// Bits of the type word.
enum AddressTypeBits : uint16_t {
    kAddrTypeSigned = 0x0001,
    kAddrTypeBit = 0x0002,
    kAddrTypeByte = 0x0004,
    kAddrTypeWord = 0x0008,
    kAddrTypeDword = 0x0010,
    kAddrTypeFloat = 0x0020,
    kAddrTypeFamilyMask = 0x0F00,  // selects the default colour
};

// Bits of the flags byte.
enum AddressFlagBits : uint8_t {
    kAddrFlagHandedToDriver = 0x01,  // a free record with this bit is not reused
    kAddrFlagInstalling = 0x02,      // consumer is installing an address table
    kAddrFlagEdited = 0x04,          // edited since the edit began
    kAddrFlagUncertainCycle = 0x08,  // driver reports a cycle status other than 255/240/224
};

// Bits of the option word.
enum AddressOptionBits : uint16_t {
    kAddrOptionFormulaOperand = 0x0002,
    kAddrOptionExcluded = 0x0008,
    kAddrOptionFixedRange = 0x8000,
};

// Operators of a trigger cell.
inline constexpr char kTriggerOpUnused = 'X';
inline constexpr char kTriggerOpBelow = '<';
inline constexpr char kTriggerOpEqual = '=';
inline constexpr char kTriggerOpAbove = '>';
inline constexpr char kTriggerOpUnequal = 'u';

// One condition of one row of one trigger (16 bytes, stored as they are).
struct TriggerCell {
    char op;                // kTriggerOp*
    uint8_t reserved1[3];
    int32_t compare_value;  // float bits for a float signal
    int32_t tolerance;      // float bits for a float signal
    uint16_t kept;
    uint8_t reserved2[2];
};

struct AddressRecord {
    uint16_t type;           // AddressTypeBits; low byte width code, high byte area class
    uint8_t flags;           // AddressFlagBits
    uint8_t reserved0;
    uint16_t marker;         // written by the driver's address check (7, 0) and split (6)
    char address[100];       // address text as the driver writes it
    char symbol[150];        // symbol text, or the address text without a table entry
    SoftDriverSlot* driver;  // null in a free record
    uint16_t option_word;    // AddressOptionBits
    int16_t reference_count; // address sets holding the record; 0 = free
    int16_t use_counter;     // active address sets holding it; scanned while > 0
    int16_t active_counter;
    char unit[10];           // zero-terminated
    uint16_t value_format;   // driver's format entry id; low byte the format number
    double factor;
    float offset;
    uint32_t raw_minimum;    // integer, or float bits for a float signal
    uint32_t raw_maximum;
    uint32_t value_mask;
    int16_t positions[kAddressRecordOnlineSets];  // 0 = not in that set, else 1-based row
    TriggerCell cells[kAddressRecordTriggers][kAddressRecordTriggerRows];

    // Acquisition fields, owned by the packet consumer.
    uint8_t channel;
    uint8_t data_type;       // 0 = not bound, no valid value
    uint8_t bit_mask;
    uint8_t new_value;
    int32_t table_index;     // -1 = not bound
    void* held_packet_ref;   // address of the channel row's held-packet field
    int32_t byte_offset;
    int32_t* counter_ref;    // the channel row's packet counter
    int32_t last_count;
    double scaled_value;
    int32_t scaled_raw;
    int64_t value_time;
    uint32_t running_minimum;  // in the signal's own representation
    uint32_t running_maximum;
    uint32_t current_raw;      // zero/sign-extended integer, or float bits

    int32_t stored_extra1;     // carried through stored configurations unchanged
    int32_t stored_extra2;
    uint8_t stored_extra3;
    int32_t colours[kAddressRecordOnlineSets];   // 0x00BBGGRR
    int16_t values_a[kAddressRecordOnlineSets];  // row bottom as the frame builds rows
    int16_t values_b[kAddressRecordOnlineSets];  // row top
    int32_t bit_display;          // 1: drawn as single bits
    int32_t bit_display_changed;
    // Heap text or null. Owned by the configuration record that holds this
    // record: a byte copy of an AddressRecord shares it, see
    // address_record_assign() in app/core/config/project_config_record.h.
    char* comment;
    uint8_t display_digits;    // 0..30; the drivers read it as decimal places
    uint8_t digits_switch;     // bit 0; the drivers read it as the exponent flag
    int16_t row_top[kAddressRecordOnlineSets];
    int16_t row_bottom[kAddressRecordOnlineSets];
    uint8_t row_extra;
};

static_assert(sizeof(TriggerCell) == 16, "a trigger cell is stored as 16 bytes");
static_assert(std::is_standard_layout_v<TriggerCell> && std::is_trivially_copyable_v<TriggerCell>);
static_assert(std::is_standard_layout_v<AddressRecord>, "drivers access AddressRecord across modules");
static_assert(std::is_trivially_copyable_v<AddressRecord>);
