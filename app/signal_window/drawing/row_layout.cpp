#include "signal_window/drawing/row_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/consumer/packet_consumer.h"
#include "core/consumer/running_range.h"
#include "core/triggers/pseudo_signals.h"

namespace korvex::sigwin {

namespace {

int16_t to_i16(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

float float_of(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

uint32_t bits_of(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

bool row_is_bit(const SignalRow& row) { return (row.type & kRowTypeBit) != 0; }

}  // namespace

int stacked_row_height(int h, const RowGrid& grid) {
    if (grid.pitch <= 0) return h;
    const int64_t span = int64_t(std::max(h, 0)) + grid.gap;
    const int64_t rounded = (span + grid.pitch - 1) / grid.pitch * grid.pitch;
    return int(std::min<int64_t>(rounded - grid.gap, INT16_MAX));
}

int per_set_index(const core::OnlineSet& set, int set_index) {
    const int i = set_index - set.skip_count;
    return i >= 0 && i < kAddressRecordOnlineSets ? i : -1;
}

void layout_rows(const RowLayoutInput& in) {
    core::OnlineSet& set = *in.set;
    const int k = per_set_index(set, in.set_index);
    if (k < 0 || !set.rows) return;
    const RowGrid grid = row_grid(in.bin_default);
    if (set.row_arrangement & 1) {
        int64_t prev = 0;
        for (int r = 0; r < set.row_count; ++r) {
            SignalRow& row = set.rows[r];
            if (!row.record) continue;
            AddressRecord& rec = *row.record;
            const int h =
                row_is_bit(row) ? in.bin_default : stacked_row_height(rec.row_bottom[k] - rec.row_top[k], grid);
            rec.row_top[k] = to_i16(prev + grid.gap);
            rec.row_bottom[k] = to_i16(prev + grid.gap + h);
            prev = prev + grid.gap + h;
        }
    }
    for (int r = 0; r < set.row_count; ++r) {
        SignalRow& row = set.rows[r];
        if (!row.record) continue;
        AddressRecord& rec = *row.record;
        if (in.copy_rows) {
            row.high_y = rec.row_top[k];
            row.low_y = rec.row_bottom[k];
            rec.values_b[k] = rec.row_top[k];
            rec.values_a[k] = rec.row_bottom[k];
        }
    }
    scale_register_rows(set);
    if (in.computed) {
        for (int n = 0; n < in.computed->Count(); ++n)
            if (in.computed->IsInWindow(n, in.set_index)) in.computed->PrepareRange(n);
    }
}

void scale_register_rows(core::OnlineSet& set) {
    for (int r = 0; set.rows && r < set.row_count; ++r) {
        SignalRow& row = set.rows[r];
        if (!row.record || row_is_bit(row)) continue;
        row.height = to_i16(int32_t(row.low_y) - row.high_y);
        set_row_value_range(row);
    }
}

int rows_bottom(const core::OnlineSet& set, int set_index, core::CPseudoSignalTable* computed) {
    int bottom = 0;
    for (int r = 0; set.rows && r < set.row_count; ++r) bottom = std::max<int>(bottom, set.rows[r].low_y);
    const int k = per_set_index(set, set_index);
    if (computed && k >= 0) {
        for (int n = 0; n < computed->Count(); ++n) {
            if (!computed->IsInWindow(n, set_index)) continue;
            if (const AddressRecord* rec = computed->GetTypeFlags(n)) bottom = std::max<int>(bottom, rec->row_bottom[k]);
        }
    }
    return bottom;
}

void set_row_value_range(SignalRow& row) {
    const AddressRecord* rec = row.record;
    if (!rec) return;
    core::acq_replay_catch_up();
    const bool fixed = rec->option_word & kAddrOptionFixedRange;
    const core::RunningRange running = core::acq_running_range(*rec);
    uint32_t lo = fixed ? rec->raw_minimum : running.minimum;
    uint32_t hi = fixed ? rec->raw_maximum : running.maximum;
    if (rec->type & kAddrTypeSigned) {
        // Float ranges compare as floats, not as their bit patterns. An empty
        // range is widened before a factor <= 0 turns it round, so a signed
        // signal's turned range keeps its span.
        if (row.type & kRowTypeFloat) {
            if (!(float_of(hi) > float_of(lo))) hi = bits_of(float_of(lo) + 1.0f);
        } else if (int32_t(hi) <= int32_t(lo)) {
            hi = uint32_t(int64_t(int32_t(lo)) + 1);  // wraps for a range not observed yet
        }
    }
    if (!fixed && rec->factor <= 0) std::swap(lo, hi);
    row.range_minimum = lo;
    row.range_maximum = hi;
    compute_row_scale(row);
}

void compute_row_scale(SignalRow& row) {
    if (row.type & kRowTypeFloat) {
        const float d = float_of(row.range_maximum) - float_of(row.range_minimum);
        row.pixels_per_unit = d != 0 && std::isfinite(d) ? float(row.height / d) : 1.0f;
        return;
    }
    // 64-bit signed difference: an inverted unsigned range stays negative.
    const int64_t d = (row.type & kRowTypeSigned)
                          ? int64_t(int32_t(row.range_maximum)) - int32_t(row.range_minimum)
                          : int64_t(row.range_maximum) - int64_t(row.range_minimum);
    if (d == 0) {
        row.pixels_per_unit = 1.0f;
        return;
    }
    const int64_t numerator = row.height >= 0 ? row.height : (int64_t(row.low_y) - row.high_y) * 2;
    row.pixels_per_unit = float(double(numerator) / double(d));
}

int64_t back_buffer_budget() { return g_is_nt ? 48000000 : 16000000; }

BackBufferPlan plan_back_buffers(int bytes_per_pixel, int right_edge, int area_height, bool has_rows,
                                 int last_row_low_y, int64_t budget) {
    BackBufferPlan p;
    p.width = std::max(right_edge + 100, 1);
    p.max_height = budget / (int64_t(std::max(bytes_per_pixel, 1)) * p.width);
    const int64_t needed = has_rows ? int64_t(last_row_low_y) + 100 : 0;
    int64_t height = needed;
    if (needed > p.max_height) {
        p.squeeze = true;
        p.factor = double(p.max_height - 100) / double(needed);
        height = p.max_height;
    }
    height = std::max<int64_t>(height, int64_t(area_height) + 1);
    p.height = int(std::min<int64_t>(height, INT32_MAX));
    return p;
}

void squeeze_rows(core::OnlineSet& set, int set_index, double factor) {
    const int k = per_set_index(set, set_index);
    if (k < 0 || !set.rows) return;
    for (int r = 0; r < set.row_count; ++r) {
        AddressRecord* rec = set.rows[r].record;
        if (!rec) continue;
        rec->row_top[k] = to_i16(int64_t(rec->row_top[k] * factor));
        rec->row_bottom[k] = to_i16(int64_t(rec->row_bottom[k] * factor));
    }
}

}  // namespace korvex::sigwin
