#include "analysis/export/text_properties.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <span>
#include <string_view>

#include "analysis/export/export_settings.h"
#include "core/config/language_library.h"
#include "core/shared_helpers.h"

namespace korvex::analysis {

namespace {

constexpr const char* kMicro = "\xC2\xB5s";  // µs
constexpr std::array<const char*, 5> kUnitOrder = {"h", "min", "s", "ms", kMicro};

constexpr std::array<int32_t, 9> kLargeSteps = {500, 200, 100, 50, 20, 10, 5, 2, 1};
constexpr std::array<int32_t, 5> kSmallSteps = {30, 10, 5, 2, 1};
constexpr std::array<int32_t, 13> kCycleSteps = {10000, 5000, 2000, 1000, 500, 200, 100, 50, 20, 10, 5, 2, 1};

double time_factor(const std::string& unit) {
    if (unit == "h") return 36000000.0;
    if (unit == "min") return 600000.0;
    if (unit == "s") return 10000.0;
    if (unit == "ms") return 10.0;
    if (unit == kMicro) return 0.01;
    return 1.0;
}

// A count that fits the 32-bit value; NaN and negatives give 0.
int32_t as_value(double v) {
    if (!(v > 0)) return 0;
    return v >= 2147483647.0 ? 2147483647 : int32_t(v);
}

}  // namespace

ExportTextPropertiesLogic::ExportTextPropertiesLogic(bool cycle_units, const std::string& cycle_text)
    : cycle_units_(cycle_units), cycle_unit_(core::utf8_prefix(cycle_text, 3)), milli_cycle_unit_("m" + cycle_unit_) {}

void ExportTextPropertiesLogic::Init(uint32_t flag, float interval) {
    separator = 0;
    if (flag & kExportSemicolon) separator = kIdSemicolon;
    if (flag & kExportComma) separator = kIdComma;
    if (flag & kExportTab) separator = kIdTab;
    if (flag & kExportBlank) separator = kIdBlank;
    header = (flag & kExportHeader) != 0;
    interval_mode = (flag & kExportOnChange) ? kIdOnChange : (flag & kExportEveryRecord) ? kIdEveryRecord : kIdOwnInterval;
    ShowInterval(interval);
}

void ExportTextPropertiesLogic::ShowInterval(float ei) {
    const float ticks = 1.0f / ei + 0.5f;
    const int64_t n = std::isfinite(ticks) && std::fabs(ticks) < 9.0e18f ? int64_t(ticks) : (ticks > 0 ? INT64_MAX : -1);
    if (cycle_units_) {
        if (n >= 100) {
            unit = cycle_unit_;
            value = as_value(double(n / 100));
        } else {
            unit = milli_cycle_unit_;
            value = as_value(double(n) * 10);
        }
    } else if (n >= 36000000) {
        unit = "h", value = as_value(double(n / 36000000));
    } else if (n >= 600000) {
        unit = "min", value = as_value(double(n / 600000));
    } else if (n >= 10000) {
        unit = "s", value = as_value(double(n / 10000));
    } else if (n >= 10) {
        unit = "ms", value = as_value(double(n / 10));
    } else {
        unit = kMicro;
        value = as_value(double(100.0f / ei + 0.5f));
    }
    // An interval of 0 would give the export no step.
    if (value < 1) value = 1;
}

float ExportTextPropertiesLogic::ReadInterval() const {
    const double factor = cycle_units_ ? (unit == cycle_unit_ ? 100.0 : 0.1) : time_factor(unit);
    const uint32_t v = value < 1 ? 1u : uint32_t(value);
    return 1.0f / float(double(v) * factor);
}

int ExportTextPropertiesLogic::StepValue(int delta) const {
    std::span<const int32_t> table = kSmallSteps;
    if (cycle_units_)
        table = kCycleSteps;
    else if (unit == "h" || unit == "ms" || unit == kMicro)
        table = kLargeSteps;
    const int len = int(table.size());
    int i = 0;
    while (i < len && table[size_t(i)] > value) ++i;
    const bool in_table = i < len && table[size_t(i)] == value;
    int result;
    if (delta < 0) {
        if (i > 0)
            result = table[size_t(i - 1)];
        else if (cycle_units_)
            result = kCycleSteps[0];
        else if (unit == "h")
            result = 500;
        else
            result = -1;
    } else if (delta > 0) {
        if (i == len) {
            result = cycle_units_ ? 1 : -1;  // value 0
        } else if (!in_table) {
            result = table[size_t(i)];  // snaps to the entry below
        } else if (i < len - 1) {
            result = table[size_t(i + 1)];
        } else if (cycle_units_) {
            result = 1;
        } else if (unit == "min" || unit == "s") {
            result = -30;
        } else if (unit == "ms" || unit == "h") {
            result = -500;
        } else {
            result = 1;
        }
    } else {
        result = i < len ? table[size_t(i)] : 1;
    }
    if (cycle_units_ && result >= 1000 && unit != cycle_unit_) result = -(result / 1000);
    return result;
}

std::string ExportTextPropertiesLogic::StepUnit(int delta) const {
    if (cycle_units_) {
        if (delta > 0 && unit == cycle_unit_) return milli_cycle_unit_;
        if (delta < 0 && unit != cycle_unit_) return cycle_unit_;
        return unit;
    }
    int i = 0;
    while (i < int(kUnitOrder.size()) && unit != kUnitOrder[size_t(i)]) ++i;
    if (delta < 0) return kUnitOrder[size_t(i > 0 ? i - 1 : 0)];
    if (delta > 0) return kUnitOrder[size_t(std::min(i + 1, int(kUnitOrder.size()) - 1))];
    return unit;
}

void ExportTextPropertiesLogic::OnDeltaPosValue(int delta) {
    const int r = StepValue(delta);
    if (r < 0) {
        value = -r;
        unit = StepUnit(delta);
    } else {
        value = r;
    }
}

void ExportTextPropertiesLogic::OnDeltaPosUnit(int delta) { unit = StepUnit(delta); }

TextPropertiesResult ExportTextPropertiesLogic::OnOK() const {
    TextPropertiesResult r;
    switch (separator) {
        case kIdSemicolon: r.bits |= kExportSemicolon; break;
        case kIdComma: r.bits |= kExportComma; break;
        case kIdTab: r.bits |= kExportTab; break;
        case kIdBlank: r.bits |= kExportBlank; break;
        default: break;
    }
    if (header) r.bits |= kExportHeader;
    switch (interval_mode) {
        case kIdOnChange:
        case kIdEveryRecord:
            r.bits |= interval_mode == kIdOnChange ? kExportOnChange : kExportEveryRecord;
            r.set_interval = true;
            r.interval = kExportFixedInterval;
            r.per_sample = 1;
            break;
        case kIdOwnInterval:
            r.set_interval = true;
            r.interval = ReadInterval();
            r.per_sample = 0;
            break;
        default: break;
    }
    return r;
}

TextExportEstimate estimate_text_export(const TextExportExtent& extent, int interval_mode, float interval) {
    TextExportEstimate e;
    if (interval_mode == kIdOnChange || interval_mode == kIdEveryRecord) {
        e.rows = extent.records;
    } else if (extent.ticks >= 0 && interval > 0 && std::isfinite(interval)) {
        // The export's own step: whole ticks, or hundredths of a millisecond
        // for intervals below one tick.
        const bool fine = !(1.0f / interval >= 1.0f);
        const double step = std::floor(fine ? 1.0 / (double(interval) * 0.1) + 0.5 : 1.0 / double(interval) + 0.5);
        const double span = fine ? double(extent.ticks) * 10.0 : double(extent.ticks);
        const double every = std::max(step, 1.0);
        // Whole-tick steps start at the first multiple after the start.
        const double start = double(std::max<int64_t>(extent.start, 0));
        const double rows = fine ? std::floor(span / every) + 1
                                 : std::floor((start + span) / every) - std::floor(start / every);
        e.rows = rows < 9.0e18 ? int64_t(rows) : INT64_MAX;
    }
    if (e.rows < 0) return e;
    // A line: relative time, date and clock (some 36 characters), about
    // seven per value with its separator, trigger and error, CR LF.
    const double per_row = 36.0 + 7.0 * std::max(extent.columns, 0) + 6.0;
    const double bytes = double(e.rows) * per_row;
    e.bytes = bytes < 9.0e18 ? int64_t(bytes) : INT64_MAX;
    return e;
}

std::string grouped_count(int64_t n, int language) {
    const core::NumberMarks marks = core::number_marks(language);
    std::string digits = std::to_string(n < 0 ? 0 : n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += marks.group;
        out += digits[i];
    }
    return out;
}

std::string byte_size_text(int64_t bytes, int language) {
    static const char* const kUnits[] = {"Bytes", "kB", "MB", "GB", "TB", "PB"};
    double v = double(bytes < 0 ? 0 : bytes);
    size_t u = 0;
    while (v >= 1000.0 && u + 1 < std::size(kUnits)) {
        v /= 1000.0;
        ++u;
    }
    char buf[32];
    if (u == 0)
        std::snprintf(buf, sizeof buf, "%lld %s", static_cast<long long>(bytes < 0 ? 0 : bytes), kUnits[0]);
    else
        std::snprintf(buf, sizeof buf, v < 10.0 ? "%.1f %s" : "%.0f %s", v, kUnits[u]);
    return core::with_decimal_mark(buf, core::number_marks(language).decimal);
}

}  // namespace korvex::analysis
