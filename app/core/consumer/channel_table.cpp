#include "core/consumer/channel_table.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/acquisition/acq_locks.h"
#include "core/consumer/running_range.h"

namespace korvex::core {

namespace {

constexpr uint32_t kFloatMaxBits = 0x7F7FC99Eu;  // +3.4e38
constexpr uint32_t kFloatMinBits = 0xFF7FC99Eu;  // -3.4e38

float table_as_float(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// One decode per address and packet, live and replayed.
inline void table_decode_value(AddressRecord& r, const uint8_t* data, int32_t length) {
    const int type = r.data_type;
    const int width = acq_value_width(type);
    const int32_t at = r.byte_offset;
    if (width == 0 || at < 0 || at > length - width) return;
    if (type == kAcqBit || type == kAcqSignedBit) {
        r.current_raw = (data[at] & r.bit_mask) != 0 ? 1u : 0u;
        return;  // a bit has no running range
    }
    const uint32_t raw = acq_load_raw(type, data + at);
    r.current_raw = raw;
    if ((r.option_word & kAddrOptionFixedRange) != 0) return;
    const RunningRange before = acq_running_range(r);
    RunningRange after = before;
    acq_follow_range(type, raw, after.minimum, after.maximum);
    if (after.minimum != before.minimum || after.maximum != before.maximum) acq_set_running_range(r, after);
}

}  // namespace

double acq_raw_as_double(uint8_t data_type, uint32_t raw) {
    switch (data_type) {
        case kAcqSignedByte:
        case kAcqSignedWord:
        case kAcqSignedDword:
            return double(int32_t(raw));
        case kAcqFloat:
            return double(table_as_float(raw));
        default:
            return double(raw);
    }
}

bool acq_driver_packs_bits(int32_t id, uint16_t record_type) {
    switch (id) {
        case 0x900:
        case 0xA00:
        case 0xA50:
        case 0xB00:
        case 0xB50:
        case 0xB60:
        case 0xE00:
        case 0xF00:
            return true;
        case 0xC00:
        case 0xC20:
            return ((record_type >> 8) & 0xF) == 3;
        default:
            return id >= 0xFF0;
    }
}

void acq_decode_value(AddressRecord& r, const uint8_t* data, int32_t length) { table_decode_value(r, data, length); }

void channel_decode_raw(const ChannelTableRow& row, const uint8_t* data, int32_t length) {
    // Bit addresses are most of a table (a byte split into its bits binds
    // nine records), so they take a short path of their own: the same test
    // and result as the whole decode, without its width and type switches.
    static_assert((kAcqBit | 1) == kAcqSignedBit);
    const auto limit = uint32_t(std::max(length, 0));
    const AddressTableEntry* e = row.address_table;
    const AddressTableEntry* const end = e + std::max(row.bound_count, 0);
    for (; e != end; ++e) {
        AddressRecord& r = *e->record;
        if ((r.data_type | 1) == kAcqSignedBit) {
            if (uint32_t(r.byte_offset) < limit) r.current_raw = (data[r.byte_offset] & r.bit_mask) != 0 ? 1u : 0u;
            continue;
        }
        table_decode_value(r, data, length);
    }
}

void channel_decode_entries(const ChannelTableRow& row, const int32_t* entries, int count, const uint8_t* data,
                            int32_t length) {
    for (int k = 0; k < count; ++k) table_decode_value(*row.address_table[entries[k]].record, data, length);
}

void channel_reset(const ChannelTableRow& row) {
    for (int i = 0; i < row.bound_count; ++i) {
        AddressRecord* r = row.address_table[i].record;
        if (r->data_type == kAcqUnbound) continue;
        r->new_value = 0;
        r->last_count = row.packet_counter;
    }
}

void address_reset_runtime(AddressRecord* r) {
    if (!r) return;
    std::lock_guard lock(g_acq_values_lock);
    r->data_type = kAcqUnbound;
    r->table_index = -1;
    r->new_value = 0;
    r->counter_ref = nullptr;
    r->last_count = 0;
    // Nothing observed yet: each end beyond the other.
    if (r->type & kAddrTypeBit)
        acq_set_running_range(*r, {0, 1});
    else if (r->type & kAddrTypeFloat)
        acq_set_running_range(*r, {kFloatMaxBits, kFloatMinBits});
    else if (r->type & kAddrTypeSigned)
        acq_set_running_range(*r, {0x7FFFFFFFu, 0x80000000u});
    else
        acq_set_running_range(*r, {0xFFFFFFFFu, 0});
}

void set_address_signedness(AddressRecord* r, int is_signed) {
    if (!r) return;
    std::lock_guard lock(g_acq_values_lock);
    if (is_signed)
        r->type |= kAddrTypeSigned;
    else
        r->type &= uint16_t(~kAddrTypeSigned);
}

}  // namespace korvex::core
