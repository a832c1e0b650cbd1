#pragma once
// The MC7 code of the recorder FC that runs once per PLC cycle and appends
// the recorded addresses to the active one of two data blocks, and the
// layout of those data blocks that the FC and the PC side share.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

struct AddressRecord;

namespace dunmere {

// Code and images are built in buffers of this size; what does not fit is
// refused, never written past the end.
inline constexpr int kMc7BufferSize = 15000;
// Addresses that get store code, and of those at most this many compare code.
inline constexpr int kMaxStoredAddresses = 1000;
inline constexpr int kMaxComparedAddresses = 50;
// Bytes the control area takes at the end of the record area.
inline constexpr int kControlAreaSize = 16;
inline constexpr int kFcCallSize = 14;
// Length of the time-stamp code and of its fixed prefix.
inline constexpr int kTimestampCodeSize = 592;
inline constexpr int kTimestampPrefixSize = 42;

// Control-area offsets, counted back from the DB size S.
enum : int {
    kCtlTimeState16 = 16,
    kCtlTimeState14 = 14,
    kCtlTimeState12 = 12,
    kCtlTimePos = 10,
    kCtlCycleAtComplete = 8,
    kCtlCycleCounter = 6,
    kCtlWritePos = 4,
    kCtlStatus = 2,
    kCtlActive = 1,
};
// Bits of the status byte.
inline constexpr uint8_t kStatusComplete = 0x01;
inline constexpr uint8_t kStatusHandedBack = 0x02;
inline constexpr uint8_t kStatusChanged = 0x04;

// What the recorder in the PLC looks like; the numbers come from the
// recorder settings, the flags from the options the driver passes down.
struct RecorderLayout {
    int fc = 0;
    int db1 = 0;
    int db2 = 0;
    int ob = 1;
    int db_size = 0;        // S
    int repeat_limit = 0;   // R
    uint8_t record_format = 0;  // 0: records start with a repeat count
    bool timestamps = false;
    bool check_conditional_end = false;
};

// Appends bytes up to the fixed capacity; an append that does not fit sets
// the overflow mark and writes nothing.
class CodeBuffer {
public:
    void put(std::initializer_list<uint8_t> bytes);
    void put_byte(uint8_t b);
    void put_word(int x);  // big-endian
    int length() const { return length_; }
    bool overflow() const { return overflow_; }
    const uint8_t* bytes() const { return bytes_; }

private:
    uint8_t bytes_[kMc7BufferSize]{};
    int length_ = 0;
    bool overflow_ = false;
};

// One emitter per instruction form.
namespace mc7 {
void load_db_byte(CodeBuffer& c, int x);
void load_db_word(CodeBuffer& c, int x);
void transfer_db_byte(CodeBuffer& c, int x);
void transfer_db_word(CodeBuffer& c, int x);
void load_local_word(CodeBuffer& c, int x);
void load_local_dword(CodeBuffer& c, int x);
void transfer_local_word(CodeBuffer& c, int x);
void load_const(CodeBuffer& c, int x);
void load_const_hex(CodeBuffer& c, int x);
void load_byte_const(CodeBuffer& c, int x);
void shift_left(CodeBuffer& c, int x);
void load_address_register(CodeBuffer& c);
void load_byte_indirect(CodeBuffer& c);
void load_word_indirect(CodeBuffer& c);
void transfer_byte_indirect(CodeBuffer& c, int x);
void transfer_word_indirect(CodeBuffer& c);
void add(CodeBuffer& c);
void subtract(CodeBuffer& c);
void and_word(CodeBuffer& c);
void or_word(CodeBuffer& c);
void test_bit(CodeBuffer& c, int byte, int bit);
void test_bit_not(CodeBuffer& c, int byte, int bit);
void set_bit(CodeBuffer& c, int byte, int bit);
void reset_bit(CodeBuffer& c, int byte, int bit);
void jump_if(CodeBuffer& c, int distance);
void jump(CodeBuffer& c, int distance);
void block_end_if(CodeBuffer& c);
void block_end(CodeBuffer& c);
void block_end_always(CodeBuffer& c);
void open_db(CodeBuffer& c, int d);
// Area loads; word selects the word form.
void load_input(CodeBuffer& c, int n, bool word);
void load_output(CodeBuffer& c, int n, bool word);
void load_flag(CodeBuffer& c, int n, bool word);
void load_periphery(CodeBuffer& c, int n, bool word);
void load_timer(CodeBuffer& c, int n);
void load_counter(CodeBuffer& c, int n);
}  // namespace mc7

// Width in record bytes of an address record: 1, 2 or 4; 0 for bits and
// types the recorder does not store.
int recorded_width(const AddressRecord& r);
int recorder_record_size(const AddressRecord* const* list, int n, uint8_t record_format);
// Addresses of the list that take record bytes.
int recorded_address_count(const AddressRecord* const* list, int n);

// Where an address text points: area letter, data-block number (0 outside
// data blocks) and byte number; area 0 when the text names no area.
struct ParsedAddress {
    char area = 0;
    int db = 0;
    int number = 0;
};
ParsedAddress parse_recorder_address(const char* text, size_t size);

// One build of the FC code.
class Mc7Generator {
public:
    explicit Mc7Generator(const RecorderLayout& layout) : l_(layout) {}
    void emit_prologue();
    void emit_timestamp_code(int a);
    void emit_compare_section(const AddressRecord* const* list, int n);
    int emit_address_list(const AddressRecord* const* list, int n);
    void emit_epilogue(int a);
    // prologue, time-stamp code, address list, epilogue; the record size.
    int build(const AddressRecord* const* list, int n);

    const CodeBuffer& code() const { return code_; }
    // Offsets of the time-stamp prefix in this build, -1 without one.
    int timestamp_prefix_start() const { return ts_start_; }
    int timestamp_prefix_end() const { return ts_end_; }

private:
    enum class Variant { kByte, kWord, kDwordPart };
    // Appends a sequence written as hexadecimal bytes, "[expr]" big-endian
    // words over S, a, k, R, DB1 and DB2, and "O(DB1)" / "O(DB2)".
    void seq(const char* text, int a = 0, int k = 0);
    void value_load(const AddressRecord& r, int offset_add, Variant v);
    void store_code(const AddressRecord& r);
    void compare_code(const AddressRecord& r, int a, int& k);
    void switch_db(int from, int to);

    RecorderLayout l_;
    CodeBuffer code_;
    int ts_start_ = -1;
    int ts_end_ = -1;
};

// The 14-byte call of FC f (0..255).
void emit_fc_call(CodeBuffer& c, int f);

}  // namespace dunmere
