#include "core/consumer/channel_table.h"

#include <cstring>
#include <mutex>

#include "core/acquisition/acq_locks.h"

namespace korvex::core {

namespace {

constexpr uint32_t kFloatMaxBits = 0x7F7FC99Eu;  // +3.4e38
constexpr uint32_t kFloatMinBits = 0xFF7FC99Eu;  // -3.4e38

uint32_t load_le(const uint8_t* p, int width) {
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

float as_float(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The running range follows a value in the type's own sense.
void follow_range(AddressRecord& r, uint32_t raw) {
    switch (r.data_type) {
        case kAcqSignedByte:
        case kAcqSignedWord:
        case kAcqSignedDword:
            if (int32_t(raw) < int32_t(r.running_minimum)) r.running_minimum = raw;
            if (int32_t(raw) > int32_t(r.running_maximum)) r.running_maximum = raw;
            break;
        case kAcqFloat:
            if (as_float(raw) < as_float(r.running_minimum)) r.running_minimum = raw;
            if (as_float(raw) > as_float(r.running_maximum)) r.running_maximum = raw;
            break;
        default:
            if (raw < r.running_minimum) r.running_minimum = raw;
            if (raw > r.running_maximum) r.running_maximum = raw;
            break;
    }
}

}  // namespace

double acq_raw_as_double(uint8_t data_type, uint32_t raw) {
    switch (data_type) {
        case kAcqSignedByte:
        case kAcqSignedWord:
        case kAcqSignedDword:
            return double(int32_t(raw));
        case kAcqFloat:
            return double(as_float(raw));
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

void acq_decode_value(AddressRecord& r, const uint8_t* data, int32_t length) {
    const int width = acq_value_width(r.data_type);
    if (width == 0 || r.byte_offset < 0 || r.byte_offset > length - width) return;
    const uint8_t* at = data + r.byte_offset;
    uint32_t raw;
    switch (r.data_type) {
        case kAcqBit:
        case kAcqSignedBit:
            r.current_raw = (*at & r.bit_mask) != 0 ? 1u : 0u;
            return;  // a bit has no running range
        case kAcqSignedByte:
            raw = uint32_t(int32_t(int8_t(*at)));
            break;
        case kAcqSignedWord:
            raw = uint32_t(int32_t(int16_t(load_le(at, 2))));
            break;
        default:
            raw = load_le(at, width);
            break;
    }
    r.current_raw = raw;
    if ((r.option_word & kAddrOptionFixedRange) == 0) follow_range(r, raw);
}

void channel_decode_raw(const ChannelTableRow& row, const uint8_t* data, int32_t length) {
    for (int i = 0; i < row.bound_count; ++i) acq_decode_value(*row.address_table[i].record, data, length);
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
    if (r->type & kAddrTypeBit) {
        r->running_minimum = 0;
        r->running_maximum = 1;
    } else if (r->type & kAddrTypeFloat) {
        r->running_minimum = kFloatMaxBits;
        r->running_maximum = kFloatMinBits;
    } else if (r->type & kAddrTypeSigned) {
        r->running_minimum = 0x7FFFFFFFu;
        r->running_maximum = 0x80000000u;
    } else {
        r->running_minimum = 0xFFFFFFFFu;
        r->running_maximum = 0;
    }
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
