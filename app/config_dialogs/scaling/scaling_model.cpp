#include "config_dialogs/scaling/scaling_model.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <strings.h>

#include "config_dialogs/triggers/trigger_conditions.h"
#include "core/acquisition/acq_locks.h"
#include "core/config/config_chunk.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/shared_helpers.h"
#include "core/triggers/pseudo_signals.h"
#include "ui/resources/resource_source.h"

namespace korvex::config_dialogs {

namespace {

constexpr int kWidthBit = 2, kWidthDword = 16, kWidthReal = 32;
constexpr uint16_t kFormatFloat = 0x1000, kFormatSigned = 0x2000;
constexpr uint16_t kScaleWidthBits = 0xFE;
// More rows than any driver offers: a larger count is a fault of the driver.
constexpr int kMaxFormatRows = 256;

std::string record_text(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

bool starts_with_nocase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

int sign_of(int c) { return c < 0 ? -1 : c > 0; }

// An integer raw value as a float, read signed or unsigned.
uint32_t integer_to_float(uint32_t raw, bool is_signed) {
    return std::bit_cast<uint32_t>(is_signed ? float(int32_t(raw)) : float(raw));
}

// A float raw value cut to an integer; beyond the int32 range it clamps.
uint32_t float_to_integer(uint32_t raw) {
    const double v = std::bit_cast<float>(raw);
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return uint32_t(INT32_MAX);
    if (v <= -2147483648.0) return uint32_t(INT32_MIN);
    return uint32_t(int32_t(v));
}

// Limits and the compare values and tolerances of every condition cell.
template <class Convert>
void convert_raw_values(AddressRecord& r, Convert convert) {
    r.raw_minimum = convert(r.raw_minimum);
    r.raw_maximum = convert(r.raw_maximum);
    for (auto& trigger : r.cells)
        for (TriggerCell& cell : trigger) {
            cell.compare_value = int32_t(convert(uint32_t(cell.compare_value)));
            cell.tolerance = int32_t(convert(uint32_t(cell.tolerance)));
        }
}

std::string driver_name_of(const AddressRecord& r) {
    return r.driver ? record_text(r.driver->name, sizeof r.driver->name) : std::string();
}

}  // namespace

// ---- values of a signal ---------------------------------------------------------

int width_code(const AddressRecord& signal) { return signal.type & kScaleWidthBits; }

double raw_number(const AddressRecord& signal, uint32_t raw) {
    if (width_code(signal) == kWidthReal) return std::bit_cast<float>(raw);
    return (signal.type & kAddrTypeSigned) ? double(int32_t(raw)) : double(raw);
}

double raw_to_display(const AddressRecord& signal, uint32_t raw) {
    return raw_number(signal, raw) * signal.factor + double(signal.offset);
}

bool display_to_raw(const AddressRecord& signal, double displayed, uint32_t* raw) {
    if (signal.factor == 0) return false;
    const double v = (displayed - double(signal.offset)) / signal.factor;
    if (!std::isfinite(v)) return false;
    if (width_code(signal) == kWidthReal) {
        *raw = std::bit_cast<uint32_t>(float(std::clamp(v, double(-FLT_MAX), double(FLT_MAX))));
        return true;
    }
    const double rounded = std::trunc(v > 0 ? v + 0.5 : v - 0.5);
    if (signal.type & kAddrTypeSigned)
        *raw = uint32_t(int32_t(std::clamp(rounded, double(INT32_MIN), double(INT32_MAX))));
    else if (rounded < 0)
        return false;  // an unsigned signal has no negative raw value: refused, not made 0
    else
        *raw = uint32_t(std::min(rounded, double(UINT32_MAX)));
    return true;
}

uint32_t mask_from_bits(int bits) {
    if (bits <= 0) return ~0u;
    if (bits >= 32) return 0;
    return ~0u << bits;
}

int bits_from_mask(uint32_t mask) {
    // One more than the negation: log2(0) has no value, and log2(1) would
    // make one ignored bit none.
    return int(std::lround(std::log2(double(~mask) + 1)));
}

bool read_plain_number(const std::string& text, double* value) {
    std::string t = text;
    std::replace(t.begin(), t.end(), ',', '.');
    const char* p = t.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Only digits and a point may start the number: from_chars also reads
    // "nan" and "inf".
    if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9'))) return false;
    double v = 0;
    const auto r = std::from_chars(p, t.c_str() + t.size(), v, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(v)) return false;
    *value = negative ? -v : v;
    return true;
}

std::string plain_number_text(double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%f", value);
    double back = 0;
    if (read_plain_number(text, &back) && back == value) return text;
    const auto r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

// ---- the driver's formats ---------------------------------------------------------

std::vector<AdrFormatEntry> driver_format_rows(AddressRecord* signal) {
    SoftDriverSlot* d = signal ? signal->driver : nullptr;
    if (!d || !d->hmodule || !d->adr_get_available_formats_size || !d->adr_get_available_formats) return {};
    const int n = d->adr_get_available_formats_size(signal);
    if (n <= 0 || n > kMaxFormatRows) return {};
    std::vector<AdrFormatEntry> rows(static_cast<size_t>(n));
    const int written = d->adr_get_available_formats(signal, rows.data());
    rows.resize(size_t(std::clamp(written, 0, n)));
    for (AdrFormatEntry& row : rows) row.name[sizeof row.name - 1] = 0;
    return rows;
}

namespace {
const AdrFormatEntry* matching_row(const std::vector<AdrFormatEntry>& rows, const AddressRecord* signal) {
    for (const AdrFormatEntry& row : rows)
        if ((row.id & 0xFF) == (signal->value_format & 0xFF)) return &row;
    return nullptr;
}
}  // namespace

std::string format_name(AddressRecord* signal, const FormatSource& source) {
    if (!signal) return {};
    const auto rows = source(signal);
    const AdrFormatEntry* row = matching_row(rows, signal);
    return row ? record_text(row->name, sizeof row->name) : std::string();
}

uint8_t format_category(AddressRecord* signal, const FormatSource& source) {
    if (!signal) return 0;
    const auto rows = source(signal);
    const AdrFormatEntry* row = matching_row(rows, signal);
    return row ? row->category : 0;
}

// ---- the page's model --------------------------------------------------------------

ScalingModel::ScalingModel(FormatSource source) : source_(std::move(source)) {}

core::ProjectConfigRecord* ScalingModel::record() const {
    return core::g_project_config ? core::g_project_config->edited() : nullptr;
}

const ScaleLine* ScalingModel::SelectedLine() const {
    return selected_ >= 0 && selected_ < int(lines_.size()) ? &lines_[size_t(selected_)] : nullptr;
}

AddressRecord* ScalingModel::SelectedSignal() const {
    const ScaleLine* line = SelectedLine();
    return line ? line->record : nullptr;
}

template <class F>
void ScalingModel::Change(F&& change) {
    const ScaleLine* line = SelectedLine();
    if (!line) return;
    // The acquisition reads the live computed-signal table while it records.
    if (line->computed) {
        std::lock_guard lock(core::g_acq_values_lock);
        change(*line->record);
    } else {
        change(*line->record);
    }
}

void ScalingModel::FillList() {
    lines_.clear();
    selected_ = -1;
    fields_ = {};
    category_ = 0;
    core::ProjectConfigRecord* r = record();
    if (!r || r->signal_count <= 0) return;
    auto add = [this](AddressRecord* signal, bool computed) {
        // Bit signals and trigger states are never scaled.
        if (width_code(*signal) == kWidthBit) return;
        lines_.push_back({signal, computed, {}});
        FillRow(int(lines_.size()) - 1);
    };
    r->for_each_used([&](int, AddressRecord& signal) { add(&signal, false); });
    for (int n = 0; core::g_computed_signals && n < core::g_computed_signals->Count(); ++n)
        add(core::g_computed_signals->GetTypeFlags(n), true);
    Sort(sort_column_);
    if (!lines_.empty()) LoadSelection(0);
}

void ScalingModel::FillRow(int row) {
    if (row < 0 || row >= int(lines_.size())) return;
    ScaleLine& line = lines_[size_t(row)];
    AddressRecord& r = *line.record;
    auto& t = line.texts;
    t[0] = record_text(r.address, sizeof r.address);
    t[1] = record_text(r.symbol, sizeof r.symbol);
    t[2] = r.comment ? r.comment : "";
    t[3] = driver_name_of(r);
    t[4] = GetFormatName(&r);
    t[5] = record_text(r.unit, sizeof r.unit);
    // Factor and offset are no times or counts: plain numbers for those.
    const uint8_t category = GetFormatCategory(&r);
    const bool plain = category == 4 || category == 8;
    auto shortest = [](double v) {
        char text[40];
        return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
    };
    t[6] = plain ? shortest(r.factor) : driver_format(&r, r.factor);
    t[7] = plain ? shortest(double(r.offset)) : driver_format(&r, double(r.offset));
    std::string caption =
        ui::ResourceSource::instance().DialogText(sc::kTemplate, r.bit_display ? sc::kDrawBits : sc::kDrawValue);
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    t[8] = caption;
    const int bits = bits_from_mask(r.value_mask);
    t[9] = bits ? std::to_string(bits) + " Bit" : std::string();
    const bool explicit_range = r.option_word & kAddrOptionFixedRange;
    t[10] = explicit_range ? driver_format(&r, raw_to_display(r, r.raw_maximum)) : "auto";
    t[11] = explicit_range ? driver_format(&r, raw_to_display(r, r.raw_minimum)) : "auto";
}

int ScalingModel::CompareSignals(const AddressRecord* a, const AddressRecord* b, int column) const {
    switch (column) {
        case 0: {
            SoftDriverSlot* d = record() ? record()->selected_driver : nullptr;
            if (d && d->hmodule && d->adr_compare)
                return sign_of(d->adr_compare(const_cast<AddressRecord*>(a), const_cast<AddressRecord*>(b)));
            return sign_of(std::strcmp(a->address, b->address));
        }
        case 1: return sign_of(strcasecmp(a->symbol, b->symbol));
        case 2: {
            // A missing comment after a present one.
            const bool ha = a->comment, hb = b->comment;
            if (!ha || !hb) return ha == hb ? 0 : ha ? -1 : 1;
            return sign_of(strcasecmp(a->comment, b->comment));
        }
        case 3: return sign_of(strcasecmp(driver_name_of(*a).c_str(), driver_name_of(*b).c_str()));
        default: return 0;
    }
}

void ScalingModel::Sort(int column) {
    sort_column_ = column;
    AddressRecord* selected = SelectedSignal();
    std::stable_sort(lines_.begin(), lines_.end(), [&](const ScaleLine& a, const ScaleLine& b) {
        return CompareSignals(a.record, b.record, column) < 0;
    });
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].record == selected) selected_ = int(i);
}

void ScalingModel::LoadSelection(int row) {
    fields_.formats.clear();
    fields_.format_index = -1;
    if (row < 0) row = selected_;
    if (row < 0 || row >= int(lines_.size())) return;
    selected_ = row;
    AddressRecord* r = lines_[size_t(row)].record;
    fields_.formats = source_(r);
    const std::string name = GetFormatName(r);
    for (size_t i = 0; i < fields_.formats.size(); ++i)
        if (starts_with_nocase(record_text(fields_.formats[i].name, sizeof fields_.formats[i].name), name)) {
            fields_.format_index = int(i);
            break;
        }
    category_ = GetFormatCategory(r);
    fields_.decimals = r->display_digits;
    fields_.exponent = r->digits_switch & 1;
    fields_.factor = EditText(r->factor);
    fields_.offset = EditText(double(r->offset));
    fields_.unit = record_text(r->unit, sizeof r->unit);
    fields_.draw_bits = r->bit_display != 0;
    fields_.ignored_bits = std::clamp(bits_from_mask(r->value_mask), 0, sc::kIgnoredBitItems - 1);
    RefreshRangeTexts();
}

bool ScalingModel::PlainCategory() const { return category_ == 4 || category_ == 8; }

std::string ScalingModel::EditText(double value) const {
    return PlainCategory() ? plain_number_text(value) : driver_format(SelectedSignal(), value);
}

void ScalingModel::RefreshRangeTexts() {
    AddressRecord* r = SelectedSignal();
    if (!r) return;
    fields_.explicit_range = r->option_word & kAddrOptionFixedRange;
    fields_.maximum = fields_.explicit_range ? EditText(raw_to_display(*r, r->raw_maximum)) : std::string();
    fields_.minimum = fields_.explicit_range ? EditText(raw_to_display(*r, r->raw_minimum)) : std::string();
    FillRow(selected_);
}

bool ScalingModel::Enabled(int control) const {
    const ScaleLine* line = SelectedLine();
    switch (control) {
        case sc::kMaximum:
        case sc::kMinimum: return line && (line->record->option_word & kAddrOptionFixedRange);
        case sc::kDrawBits:
        case sc::kDrawValue:
        case sc::kIgnoredBits: return line && !line->computed && width_code(*line->record) != kWidthReal;
        case sc::kDecimals:
        case sc::kDecimalsUpDown: return line && (category_ & 2);
        case sc::kExponent: return line && (category_ & 1);
        default: return true;
    }
}

// ---- edits -----------------------------------------------------------------------------

void ScalingModel::OnFormatChanged(int entry) {
    if (!SelectedLine() || entry < 0 || entry >= int(fields_.formats.size())) return;
    const uint16_t code = fields_.formats[size_t(entry)].id;
    Change([&](AddressRecord& r) {
        const int width = width_code(r);
        if (width == kWidthDword || width == kWidthReal) {
            const bool to_real = code & kFormatFloat;
            if (to_real && width == kWidthDword) {
                const bool is_signed = r.type & kAddrTypeSigned;
                convert_raw_values(r, [is_signed](uint32_t raw) { return integer_to_float(raw, is_signed); });
                if (fields_.decimals == 0) fields_.decimals = r.display_digits = 2;
            } else if (!to_real && width == kWidthReal) {
                convert_raw_values(r, float_to_integer);
            }
            r.type = uint16_t((r.type & ~kScaleWidthBits) | (to_real ? kWidthReal : kWidthDword));
        }
        r.value_format = code;
        r.type = (code & kFormatSigned) ? uint16_t(r.type | kAddrTypeSigned) : uint16_t(r.type & ~kAddrTypeSigned);
        // A record the acquisition has not bound stays unbound.
        if (r.data_type != 0) r.data_type = uint8_t(r.type & 0xFF);
    });
    FillRow(selected_);
    LoadSelection(selected_);
}

std::string* ScalingModel::FieldText(ValueField field) {
    switch (field) {
        case ValueField::kFactor: return &fields_.factor;
        case ValueField::kOffset: return &fields_.offset;
        case ValueField::kMaximum: return &fields_.maximum;
        default: return &fields_.minimum;
    }
}

bool ScalingModel::ReadValue(ValueField field, const std::string& text, double* value, bool* incomplete) const {
    *incomplete = false;
    AddressRecord* r = SelectedSignal();
    if (!r || core::utf8_length(text) > sc::kValueTextMax) return false;
    std::string t = text;
    if (field == ValueField::kMaximum || field == ValueField::kMinimum) std::replace(t.begin(), t.end(), ',', '.');
    std::string bare = t;
    bare.erase(std::remove(bare.begin(), bare.end(), ' '), bare.end());
    if (bare.empty() || bare == "-" || bare == "+") {
        *incomplete = true;
        return false;
    }
    if (PlainCategory() ? !read_plain_number(t, value) : !driver_read(r, t, value) || !std::isfinite(*value))
        return false;
    if (field == ValueField::kFactor && *value == 0) {
        *incomplete = true;  // "0.5" begins so
        return false;
    }
    return field != ValueField::kOffset || std::fabs(*value) <= FLT_MAX;
}

bool ScalingModel::StoreValue(ValueField field, double value) {
    AddressRecord* r = SelectedSignal();
    if (!r) return false;
    uint32_t raw = 0;
    const bool limit = field == ValueField::kMaximum || field == ValueField::kMinimum;
    if (limit && !display_to_raw(*r, value, &raw)) return false;
    Change([&](AddressRecord& s) {
        switch (field) {
            case ValueField::kFactor: s.factor = value; break;
            case ValueField::kOffset: s.offset = float(value); break;
            case ValueField::kMaximum: s.raw_maximum = raw; break;
            case ValueField::kMinimum: s.raw_minimum = raw; break;
        }
    });
    return true;
}

Typed ScalingModel::OnValueTyped(ValueField field, const std::string& text) {
    if (!SelectedLine()) return Typed::kKept;
    double value = 0;
    bool incomplete = false;
    if (!ReadValue(field, text, &value, &incomplete)) {
        if (!incomplete) return Typed::kRefused;
        *FieldText(field) = text;
        return Typed::kKept;
    }
    if (!StoreValue(field, value)) return Typed::kRefused;
    *FieldText(field) = text;
    // The range edits follow the factor and offset; a limit only its column.
    if (field == ValueField::kFactor || field == ValueField::kOffset) RefreshRangeTexts();
    else FillRow(selected_);
    return Typed::kStored;
}

bool ScalingModel::OnValueLeft(ValueField field, const std::string& text) {
    AddressRecord* r = SelectedSignal();
    if (!r) return true;
    double value = 0;
    bool incomplete = false;
    if (!ReadValue(field, text, &value, &incomplete) || !StoreValue(field, value)) {
        const std::string name = driver_name_of(*r);
        display_message(sc::kMsgBadValue, reinterpret_cast<intptr_t>(name.c_str()), 0);
        return false;
    }
    if (field == ValueField::kFactor || field == ValueField::kOffset)
        *FieldText(field) = PlainCategory() ? text : driver_format(r, value);
    RefreshRangeTexts();
    return true;
}

std::string ScalingModel::OnUnitTyped(const std::string& text) {
    AddressRecord* r = SelectedSignal();
    if (!r) return text;
    const std::string cut = core::utf8_prefix(text, sc::kUnitMax);
    Change([&](AddressRecord& s) { core::copy_text_field(s.unit, sizeof s.unit, cut); });
    fields_.unit = record_text(r->unit, sizeof r->unit);
    FillRow(selected_);
    return fields_.unit;
}

void ScalingModel::OnDecimalsDelta(int delta) {
    if (!SelectedLine()) return;
    fields_.decimals = std::clamp(fields_.decimals - delta, 0, sc::kMaxDecimals);
    Change([&](AddressRecord& s) { s.display_digits = uint8_t(fields_.decimals); });
    FillRow(selected_);
}

void ScalingModel::OnExponent(bool on) {
    if (!SelectedLine()) return;
    fields_.exponent = on;
    Change([&](AddressRecord& s) { s.digits_switch = uint8_t((s.digits_switch & ~1) | (on ? 1 : 0)); });
    FillRow(selected_);
}

void ScalingModel::OnDrawAsBits(bool bits) {
    if (!SelectedLine()) return;
    fields_.draw_bits = bits;
    Change([&](AddressRecord& s) { s.bit_display = bits ? 1 : 0; });
    FillRow(selected_);
}

void ScalingModel::OnIgnoredBits(int index) {
    AddressRecord* r = SelectedSignal();
    if (!r) return;
    fields_.ignored_bits = std::clamp(index, 0, sc::kIgnoredBitItems - 1);
    Change([&](AddressRecord& s) { s.value_mask = mask_from_bits(fields_.ignored_bits); });
    // An "=" condition whose value the mask changes by more than its
    // tolerance can never be met any more.
    const int lost = core::g_project_config ? core::g_project_config->CountMaskedEqualConditions(r) : 0;
    if (lost == 1) display_message(sc::kMsgOneCondition, 0, 0);
    else if (lost > 1) display_message(sc::kMsgConditions, lost, 0);
    FillRow(selected_);
}

void ScalingModel::OnRange(bool explicit_range) {
    if (!SelectedLine()) return;
    Change([&](AddressRecord& s) {
        s.option_word = explicit_range ? uint16_t(s.option_word | kAddrOptionFixedRange)
                                       : uint16_t(s.option_word & ~kAddrOptionFixedRange);
    });
    RefreshRangeTexts();
}

// ---- layout ---------------------------------------------------------------------------

std::map<int, QRect> scale_page_layout(int w, int h, int eh, const std::function<int(int id)>& text_width) {
    const int mx = w > 800 ? 20 : 12, my = w > 800 ? 10 : 7;
    const int b1 = w < 800 ? 8 * w / 16 : 7 * w / 16, b2 = w < 800 ? 12 * w / 16 : 11 * w / 16;
    const int group_h = 7 * my + 4 * eh + 8;
    const int group_y = h - my - group_h;
    std::map<int, QRect> r;
    r[sc::kCaption] = QRect(mx, my, w - 2 * mx, eh);
    r[sc::kList] = QRect(mx, my + eh, w - 2 * mx, group_y - my - (my + eh));
    // The groups meet the column borders half a margin apart.
    const int gap = mx / 2;
    r[sc::kLeftGroup] = QRect(mx, group_y, b1 - gap - mx, group_h);
    r[sc::kMiddleGroup] = QRect(b1 + gap, group_y, b2 - b1 - 2 * gap, group_h);
    r[sc::kRightGroup] = QRect(b2 + gap, group_y, w - mx - b2 - gap, group_h);
    // Three rows under the group's title.
    auto row_y = [&](int i) { return group_y + eh + 2 * my + i * (eh + 2 * my); };
    auto inner = [&](int id) { return r[id].adjusted(mx, 0, -mx, 0); };

    // Labels as wide as their texts, leaving their fields some room; the
    // labels of a column share the widest.
    constexpr int kLabelGap = 6;
    auto label_width = [&](std::initializer_list<int> ids, int cell, int min_field = 40) {
        int widest = 0;
        for (int id : ids) widest = std::max(widest, text_width(id) + kLabelGap);
        return std::max(0, std::min(widest, cell - min_field));
    };

    // Left group: format, decimals, exponent | factor, offset, unit.
    const QRect left = inner(sc::kLeftGroup);
    const int column_gap = w >= 1000 ? 2 * mx : mx;
    const int cw = (left.width() - column_gap) / 2;
    const int x2 = left.x() + cw + column_gap;
    const int spin_w = 16;
    const int decimals_w = label_width({sc::kDecimalsLabel}, cw - spin_w, 30);  // two digits
    r[sc::kFormat] = QRect(left.x(), row_y(0), cw, eh);
    r[sc::kDecimalsLabel] = QRect(left.x(), row_y(1), decimals_w, eh);
    r[sc::kDecimals] = QRect(left.x() + decimals_w, row_y(1), cw - decimals_w - spin_w, eh);
    r[sc::kDecimalsUpDown] = QRect(left.x() + cw - spin_w, row_y(1), spin_w, eh);
    r[sc::kExponent] = QRect(left.x(), row_y(2), cw, eh);
    const int right_ids[3][2] = {{sc::kFactorLabel, sc::kFactor}, {sc::kOffsetLabel, sc::kOffset},
                                 {sc::kUnitLabel, sc::kUnit}};
    const int label_w = label_width({sc::kFactorLabel, sc::kOffsetLabel, sc::kUnitLabel}, cw);
    for (int i = 0; i < 3; ++i) {
        r[right_ids[i][0]] = QRect(x2, row_y(i), label_w, eh);
        r[right_ids[i][1]] = QRect(x2 + label_w, row_y(i), cw - label_w, eh);
    }

    // Middle group: the drawing radios at a third of its height, the
    // ignored bits at its bottom.
    const QRect middle = inner(sc::kMiddleGroup);
    const int third = group_y + group_h / 3;
    r[sc::kDrawBits] = QRect(middle.x(), third - eh / 2, middle.width(), eh);
    r[sc::kDrawValue] = QRect(middle.x(), third + eh / 2 + my / 2, middle.width(), eh);
    const int bits_w = label_width({sc::kIgnoredBitsLabel}, middle.width());
    r[sc::kIgnoredBitsLabel] = QRect(middle.x(), row_y(2), bits_w, eh);
    r[sc::kIgnoredBits] = QRect(middle.x() + bits_w, row_y(2), middle.width() - bits_w, eh);

    // Right group: automatic | explicit, then maximum and minimum.
    const QRect right = inner(sc::kRightGroup);
    const int auto_w = std::max(
        0, std::min(std::max(right.width() / 2, text_width(sc::kRangeAuto)), right.width() - text_width(sc::kRangeExplicit)));
    r[sc::kRangeAuto] = QRect(right.x(), row_y(0), auto_w, eh);
    r[sc::kRangeExplicit] = QRect(right.x() + auto_w, row_y(0), right.width() - auto_w, eh);
    const int range_w = label_width({sc::kMaximumLabel, sc::kMinimumLabel}, right.width());
    r[sc::kMaximumLabel] = QRect(right.x(), row_y(1), range_w, eh);
    r[sc::kMaximum] = QRect(right.x() + range_w, row_y(1), right.width() - range_w, eh);
    r[sc::kMinimumLabel] = QRect(right.x(), row_y(2), range_w, eh);
    r[sc::kMinimum] = QRect(right.x() + range_w, row_y(2), right.width() - range_w, eh);
    // A page smaller than the arithmetic expects squeezes controls to nothing.
    for (auto& [id, rect] : r) rect.setSize(rect.size().expandedTo(QSize(0, 0)));
    return r;
}

}  // namespace korvex::config_dialogs
