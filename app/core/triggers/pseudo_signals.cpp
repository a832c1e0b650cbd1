#include "core/triggers/pseudo_signals.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/consumer/packet_consumer.h"
#include "core/consumer/running_range.h"
#include "core/signal_files/signal_file_format.h"
#include "core/triggers/trigger_engine.h"
#include "core/shared_helpers.h"

namespace korvex::core {

namespace {

// The driver's address check marks every address it accepted (bit 1 set,
// bit 3 clear); no page sets the option bit, which counts as well.
bool is_operand_candidate(const AddressRecord& r) {
    if (r.reference_count <= 0 || (r.option_word & kAddrOptionExcluded)) return false;
    const bool checked = (r.marker & kAddrOptionFormulaOperand) && !(r.marker & kAddrOptionExcluded);
    return checked || (r.option_word & kAddrOptionFormulaOperand);
}

bool is_blank_char(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_formula_char(char c) { return (c >= '0' && c <= '9') || std::strchr(".+-*/()", c) != nullptr; }

// A 32-bit value in the representation the type word gives it.
double raw_as_type(uint32_t raw, uint16_t type) {
    if (type & kAddrTypeFloat) return std::bit_cast<float>(raw);
    if (type & kAddrTypeSigned) return static_cast<int32_t>(raw);
    return raw;
}

double operand_value(const AddressRecord& r, FormulaMode mode) {
    if (mode == FormulaMode::kCurrent) {
        if (r.type & kAddrTypeBit) return r.current_raw ? 1.0 : 0.0;
        return r.scaled_value;
    }
    const RunningRange running = acq_running_range(r);
    const uint32_t raw = mode == FormulaMode::kHighest ? running.maximum : running.minimum;
    return r.factor * raw_as_type(raw, r.type) + r.offset;
}

// No value observed yet: the running maximum still below the minimum.
bool range_empty(const AddressRecord& r) {
    const RunningRange running = acq_running_range(r);
    return raw_as_type(running.maximum, r.type) < raw_as_type(running.minimum, r.type);
}

// Recursive descent over a compiled expression: + and - left to right below
// * and / left to right, unary minus, brackets. Operand bytes are taken as
// an index as a whole, so no index can be read as an operator or a bracket.
// Without a record it only checks, giving every operand the value 1.
class FormulaParser {
public:
    FormulaParser(const uint8_t* text, size_t length, const ProjectConfigRecord* record, FormulaMode mode)
        : p_(text), n_(length), record_(record), mode_(mode) {}

    bool parse(double& value) {
        bool constant;
        if (!expression(value, constant)) return false;
        if (i_ < n_) return p_[i_] == ')' ? fail(FormulaErrorCode::kUnbalancedBracket, i_, nullptr)
                                          : fail(FormulaErrorCode::kSyntax, i_, "operator expected");
        return true;
    }

    // With a zero constant divisor counted as a fault (compiling).
    void refuse_zero_divisor() { refuse_zero_ = true; }

    FormulaErrorCode code = FormulaErrorCode::kNone;
    size_t offset = 0;              // of the fault in the compiled bytes
    const char* detail = nullptr;   // for a syntax fault

private:
    bool fail(FormulaErrorCode c, size_t at, const char* what) {
        if (code == FormulaErrorCode::kNone) code = c, offset = at, detail = what;
        return false;
    }

    bool expression(double& value, bool& constant) {
        if (!term(value, constant)) return false;
        while (i_ < n_ && (p_[i_] == '+' || p_[i_] == '-')) {
            const bool minus = p_[i_++] == '-';
            double right;
            bool right_constant;
            if (!term(right, right_constant)) return false;
            value = minus ? value - right : value + right;
            constant = constant && right_constant;
        }
        return true;
    }

    bool term(double& value, bool& constant) {
        if (!unary(value, constant)) return false;
        while (i_ < n_ && (p_[i_] == '*' || p_[i_] == '/')) {
            const size_t at = i_;
            const bool divide = p_[i_++] == '/';
            double right;
            bool right_constant;
            if (!unary(right, right_constant)) return false;
            if (divide && right == 0.0 && right_constant && refuse_zero_)
                return fail(FormulaErrorCode::kDivisionByZero, at, nullptr);
            if (divide) value /= right == 0.0 ? kFormulaTiny : right;
            else value *= right;
            constant = constant && right_constant;
        }
        return true;
    }

    bool unary(double& value, bool& constant) {
        if (i_ < n_ && p_[i_] == '-') {
            ++i_;
            if (!unary(value, constant)) return false;
            value = -value;
            return true;
        }
        return primary(value, constant);
    }

    bool primary(double& value, bool& constant) {
        if (i_ >= n_) return fail(FormulaErrorCode::kSyntax, i_, "operand expected");
        const uint8_t c = p_[i_];
        if (c == kFormulaOperandMark) {
            if (n_ - i_ < 3) return fail(FormulaErrorCode::kSyntax, i_, "operand cut off");
            const uint16_t index = static_cast<uint16_t>(p_[i_ + 1] | p_[i_ + 2] << 8);
            if (index >= kMaxSignals) return fail(FormulaErrorCode::kUnknownName, i_, nullptr);
            i_ += 3;
            value = record_ ? operand_value(record_->address_records[index], mode_) : 1.0;
            constant = false;
            return true;
        }
        if (c == '(') {
            const size_t open = i_++;
            if (!expression(value, constant)) {
                // Running out inside a bracket means the bracket is not closed.
                if (code == FormulaErrorCode::kSyntax && offset == n_) code = FormulaErrorCode::kUnbalancedBracket, offset = open;
                return false;
            }
            if (i_ >= n_) return fail(FormulaErrorCode::kUnbalancedBracket, open, nullptr);
            if (p_[i_] != ')') return fail(FormulaErrorCode::kSyntax, i_, "operator expected");
            ++i_;
            return true;
        }
        if ((c >= '0' && c <= '9') || c == '.') return number(value, constant);
        return fail(FormulaErrorCode::kSyntax, i_, "operand expected");
    }

    bool number(double& value, bool& constant) {
        const size_t start = i_;
        int digits = 0, points = 0;
        while (i_ < n_ && ((p_[i_] >= '0' && p_[i_] <= '9') || p_[i_] == '.')) {
            if (p_[i_] == '.') ++points;
            else ++digits;
            ++i_;
        }
        if (digits == 0 || points > 1) return fail(FormulaErrorCode::kSyntax, start, "malformed number");
        const char* first = reinterpret_cast<const char*>(p_ + start);
        const char* last = reinterpret_cast<const char*>(p_ + i_);
        // from_chars wants a digit before the point.
        std::string text;
        if (*first == '.') text.push_back('0');
        text.append(first, last);
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc::result_out_of_range) value = HUGE_VAL;
        else if (ec != std::errc() || end != text.data() + text.size())
            return fail(FormulaErrorCode::kSyntax, start, "malformed number");
        constant = true;
        return true;
    }

    const uint8_t* p_;
    size_t n_;
    size_t i_ = 0;
    const ProjectConfigRecord* record_;
    FormulaMode mode_;
    bool refuse_zero_ = false;
};

// 1-based character number of a byte offset in UTF-8 text.
int character_number(const char* text, int offset) {
    return int(utf8_length(std::string_view(text, strnlen(text, size_t(std::max(offset, 0)))))) + 1;
}

void set_formula_error(FormulaError* error, FormulaErrorCode code, const char* text, int position,
                       const std::string& word, const char* detail) {
    if (!error) return;
    error->code = code;
    error->position = position;
    const int ch = character_number(text, position);
    char buffer[256];
    switch (code) {
        case FormulaErrorCode::kEmpty: std::snprintf(buffer, sizeof buffer, "The formula is empty."); break;
        case FormulaErrorCode::kUnknownName:
            std::snprintf(buffer, sizeof buffer, "Unknown signal name \"%.100s\" at character %d.", word.c_str(), ch);
            break;
        case FormulaErrorCode::kUnbalancedBracket:
            std::snprintf(buffer, sizeof buffer, "Unbalanced bracket at character %d.", ch);
            break;
        case FormulaErrorCode::kSyntax:
            std::snprintf(buffer, sizeof buffer, "Syntax error at character %d: %s.", ch, detail ? detail : "");
            break;
        case FormulaErrorCode::kDivisionByZero:
            std::snprintf(buffer, sizeof buffer, "Division by zero at character %d.", ch);
            break;
        case FormulaErrorCode::kTooLong:
            std::snprintf(buffer, sizeof buffer,
                          "The formula is too long at character %d: its compiled form holds at most %zu bytes.", ch,
                          kFormulaCompiledSize);
            break;
        case FormulaErrorCode::kNone: buffer[0] = 0; break;
    }
    error->message = buffer;
}

// The unknown word at `p`: up to the next operator, bracket or blank.
std::string word_at(const char* text) {
    size_t n = 0;
    while (text[n] && !is_blank_char(text[n]) && !std::strchr("+-*/()", text[n]) && n < 100) ++n;
    return std::string(text, n ? n : 1);
}

}  // namespace

// ---- compiling -------------------------------------------------------------

const char* formula_display_name(const AddressRecord& record, int display_mode) {
    if (display_mode == 1) return record.symbol;
    if (display_mode == 2 && record.comment && record.comment[0]) return record.comment;
    return record.address;
}

bool formula_operand_candidate(const AddressRecord& record) { return is_operand_candidate(record); }

int formula_parse_operand(const ProjectConfigRecord& record, int display_mode, const char* text, int* consumed) {
    const bool bracket = text[0] == '(';
    int best = -1, best_length = 0;
    bool best_in_bracket = false;
    for (int i = 0; i < kMaxSignals; ++i) {
        const AddressRecord& r = record.address_records[i];
        if (!is_operand_candidate(r)) continue;
        const char* name = formula_display_name(r, display_mode);
        const size_t length = strnlen(name, 250);
        if (length == 0) continue;
        // A bracketed name must close right after it, so "(Temp2)" never
        // takes "Temp" and "(X+1)" never swallows its bracket. A name that
        // starts like a number or an operator only counts in brackets, so
        // a signal named "10" never takes the constant 10.
        if (bracket && std::strncmp(text + 1, name, length) == 0 && text[1 + length] == ')') {
            if (!best_in_bracket || static_cast<int>(length) > best_length)
                best = i, best_length = static_cast<int>(length), best_in_bracket = true;
        } else if (!best_in_bracket && !is_formula_char(name[0]) && std::strncmp(text, name, length) == 0 &&
                   static_cast<int>(length) > best_length) {
            best = i, best_length = static_cast<int>(length);
        }
    }
    if (best >= 0 && consumed) *consumed = best_in_bracket ? best_length + 2 : best_length;
    return best;
}

int formula_compile(uint8_t (&out)[kFormulaCompiledSize], const char* text, const ProjectConfigRecord& record,
                    int display_mode, FormulaError* error) {
    uint8_t buffer[kFormulaCompiledSize];
    int source[kFormulaCompiledSize];  // text offset of each compiled byte
    size_t length = 0;
    if (error) *error = FormulaError{};
    if (!text) text = "";
    auto emit = [&](const uint8_t* bytes, size_t count, int position) {
        if (length + count > kFormulaCompiledSize) {
            set_formula_error(error, FormulaErrorCode::kTooLong, text, position, {}, nullptr);
            return false;
        }
        for (size_t k = 0; k < count; ++k) buffer[length] = bytes[k], source[length++] = position;
        return true;
    };
    for (int p = 0; text[p];) {
        if (is_blank_char(text[p])) {
            ++p;
            continue;
        }
        int consumed = 0;
        const int index = formula_parse_operand(record, display_mode, text + p, &consumed);
        if (index >= 0) {
            const uint8_t operand[3] = {kFormulaOperandMark, static_cast<uint8_t>(index),
                                        static_cast<uint8_t>(index >> 8)};
            if (!emit(operand, 3, p)) return -1;
            p += consumed;
            continue;
        }
        if (!is_formula_char(text[p])) {
            set_formula_error(error, FormulaErrorCode::kUnknownName, text, p, word_at(text + p), nullptr);
            return -1;
        }
        const uint8_t c = static_cast<uint8_t>(text[p]);
        if (!emit(&c, 1, p)) return -1;
        ++p;
    }
    if (length == 0) {
        set_formula_error(error, FormulaErrorCode::kEmpty, text, 0, {}, nullptr);
        return -1;
    }
    FormulaParser parser(buffer, length, nullptr, FormulaMode::kCurrent);
    parser.refuse_zero_divisor();
    double ignored;
    if (!parser.parse(ignored)) {
        const int position = parser.offset < length ? source[parser.offset] : static_cast<int>(std::strlen(text));
        set_formula_error(error, parser.code, text, position, {}, parser.detail);
        return -1;
    }
    std::memcpy(out, buffer, length);
    return static_cast<int>(length);
}

bool formula_check(const uint8_t* compiled, size_t length) {
    if (!compiled || length == 0 || length > kFormulaCompiledSize) return false;
    double ignored;
    return FormulaParser(compiled, length, nullptr, FormulaMode::kCurrent).parse(ignored);
}

bool formula_evaluate(const uint8_t* compiled, size_t length, const ProjectConfigRecord& record, FormulaMode mode,
                      double* value) {
    double v = 0.0;
    const bool ok = compiled && length > 0 && length <= kFormulaCompiledSize &&
                    FormulaParser(compiled, length, &record, mode).parse(v);
    if (value) *value = ok ? v : 0.0;
    return ok;
}

std::string formula_to_text(const uint8_t* compiled, size_t length, const ProjectConfigRecord* record,
                            int display_mode) {
    // Each '(' written, to check how it reads back.
    struct Bracket {
        size_t at;
        bool literal;
        size_t written;  // an operand's "(name)"
    };
    std::vector<Bracket> brackets;
    std::string text;
    for (size_t i = 0; compiled && i < length; ++i) {
        const uint8_t c = compiled[i];
        if (c == kFormulaOperandMark) {
            if (length - i < 3) break;
            const uint16_t index = static_cast<uint16_t>(compiled[i + 1] | compiled[i + 2] << 8);
            i += 2;
            const size_t at = text.size();
            text += '(';
            if (record && index < kMaxSignals) {
                const char* name = formula_display_name(record->address_records[index], display_mode);
                text.append(name, strnlen(name, 250));
            } else {
                text += '?';
            }
            text += ')';
            if (record && index < kMaxSignals) brackets.push_back({at, false, text.size() - at});
        } else if (c == '*' || c == '+' || c == '-' || c == '/') {
            text += ' ';
            text += static_cast<char>(c);
            text += ' ';
        } else if (c != 0) {
            if (c == '(' && record) brackets.push_back({text.size(), true, 0});
            text += static_cast<char>(c);
        }
    }
    // The compiler takes the longest "(name)" at any '(', so a literal
    // bracket's contents may spell a signal's name ("(10)" around the
    // constant 10) and a longer name may run on past an operand's ')'.
    // A blank is ignored there but breaks the name, and a text that reads
    // back right keeps its form. From the right, so each check sees the text
    // that finally follows; past 250 blanks no name can match.
    if (!record) return text;
    for (auto b = brackets.rbegin(); b != brackets.rend(); ++b) {
        const size_t blank_at = b->literal ? b->at + 1 : b->at + b->written;
        for (int guard = 0; guard <= 250; ++guard) {
            int consumed = 0;
            const int found = formula_parse_operand(*record, display_mode, text.c_str() + b->at, &consumed);
            const bool misread = b->literal ? found >= 0 : found >= 0 && static_cast<size_t>(consumed) > b->written;
            if (!misread) break;
            text.insert(blank_at, 1, ' ');
        }
    }
    return text;
}

// ---- stored form -----------------------------------------------------------

namespace {

// Offsets of the fields inside the AddressRecord image.
constexpr size_t kImgType = 0, kImgFlags = 2, kImgAddress = 3, kImgSymbol = 103, kImgDriver = 256,
                 kImgOptions = 260, kImgUnit = 268, kImgFormat = 278, kImgFactor = 280, kImgOffset = 288,
                 kImgRawMin = 292, kImgRawMax = 296, kImgMask = 300, kImgPositions = 304, kImgCells = 404,
                 kImgRunMin = 4056, kImgRunMax = 4060, kImgColours = 4172, kImgValuesA = 4372, kImgValuesB = 4472,
                 kImgBitDisplay = 4572, kImgComment = 4580, kImgDigits = 4584, kImgDigitsSwitch = 4585,
                 kImgRowTop = 4586, kImgRowBottom = 4686, kImgRowExtra = 4886;
constexpr size_t kCellsSize = sizeof(TriggerCell) * kAddressRecordTriggers * kAddressRecordTriggerRows;
static_assert(kImgCells + kCellsSize <= kImgRunMin && kImgRowExtra < kAddressRecordImageSize);
static_assert(kPseudoImageOffset + kAddressRecordImageSize == 5304);

void put_i16s(uint8_t* p, const int16_t* v, int n) {
    for (int i = 0; i < n; ++i) sf_put_u16(p + 2 * i, static_cast<uint16_t>(v[i]));
}
void get_i16s(const uint8_t* p, int16_t* v, int n) {
    for (int i = 0; i < n; ++i) v[i] = static_cast<int16_t>(sf_get_u16(p + 2 * i));
}
void write_f64(uint8_t* p, double v) { sf_put_u64(p, std::bit_cast<uint64_t>(v)); }
double read_f64(const uint8_t* p) { return std::bit_cast<double>(sf_get_u64(p)); }

void encode_cells(const AddressRecord& r, uint8_t* p) {
    for (int t = 0; t < kAddressRecordTriggers; ++t)
        for (int row = 0; row < kAddressRecordTriggerRows; ++row, p += sizeof(TriggerCell)) {
            const TriggerCell& c = r.cells[t][row];
            p[0] = static_cast<uint8_t>(c.op);
            std::memcpy(p + 1, c.reserved1, 3);
            sf_put_i32(p + 4, c.compare_value);
            sf_put_i32(p + 8, c.tolerance);
            sf_put_u16(p + 12, c.kept);
            std::memcpy(p + 14, c.reserved2, 2);
        }
}

void decode_cells(const uint8_t* p, AddressRecord& r) {
    for (int t = 0; t < kAddressRecordTriggers; ++t)
        for (int row = 0; row < kAddressRecordTriggerRows; ++row, p += sizeof(TriggerCell)) {
            TriggerCell& c = r.cells[t][row];
            c.op = static_cast<char>(p[0]);
            std::memcpy(c.reserved1, p + 1, 3);
            c.compare_value = sf_get_i32(p + 4);
            c.tolerance = sf_get_i32(p + 8);
            c.kept = sf_get_u16(p + 12);
            std::memcpy(c.reserved2, p + 14, 2);
        }
}

void encode_image(const AddressRecord& r, uint8_t* p) {
    sf_put_u16(p + kImgType, r.type);
    p[kImgFlags] = r.flags;
    std::memcpy(p + kImgAddress, r.address, sizeof r.address);
    std::memcpy(p + kImgSymbol, r.symbol, sizeof r.symbol);
    sf_put_u32(p + kImgDriver, 0);  // a pointer means nothing in a file
    sf_put_u16(p + kImgOptions, r.option_word);
    std::memcpy(p + kImgUnit, r.unit, sizeof r.unit);
    sf_put_u16(p + kImgFormat, r.value_format);
    write_f64(p + kImgFactor, r.factor);
    sf_put_u32(p + kImgOffset, std::bit_cast<uint32_t>(r.offset));
    sf_put_u32(p + kImgRawMin, r.raw_minimum);
    sf_put_u32(p + kImgRawMax, r.raw_maximum);
    sf_put_u32(p + kImgMask, r.value_mask);
    put_i16s(p + kImgPositions, r.positions, kAddressRecordOnlineSets);
    encode_cells(r, p + kImgCells);
    sf_put_u32(p + kImgRunMin, r.running_minimum);
    sf_put_u32(p + kImgRunMax, r.running_maximum);
    for (int i = 0; i < kAddressRecordOnlineSets; ++i) sf_put_i32(p + kImgColours + 4 * i, r.colours[i]);
    put_i16s(p + kImgValuesA, r.values_a, kAddressRecordOnlineSets);
    put_i16s(p + kImgValuesB, r.values_b, kAddressRecordOnlineSets);
    sf_put_i32(p + kImgBitDisplay, r.bit_display);
    sf_put_u32(p + kImgComment, 0);
    p[kImgDigits] = r.display_digits;
    p[kImgDigitsSwitch] = r.digits_switch;
    put_i16s(p + kImgRowTop, r.row_top, kAddressRecordOnlineSets);
    put_i16s(p + kImgRowBottom, r.row_bottom, kAddressRecordOnlineSets);
    p[kImgRowExtra] = r.row_extra;
}

void decode_image(const uint8_t* p, AddressRecord& r) {
    r.type = sf_get_u16(p + kImgType);
    r.flags = p[kImgFlags];
    std::memcpy(r.address, p + kImgAddress, sizeof r.address);
    r.address[sizeof r.address - 1] = 0;
    std::memcpy(r.symbol, p + kImgSymbol, sizeof r.symbol);
    r.symbol[sizeof r.symbol - 1] = 0;
    r.driver = nullptr;
    r.option_word = sf_get_u16(p + kImgOptions);
    std::memcpy(r.unit, p + kImgUnit, sizeof r.unit);
    r.unit[sizeof r.unit - 1] = 0;
    r.value_format = sf_get_u16(p + kImgFormat);
    r.factor = read_f64(p + kImgFactor);
    r.offset = std::bit_cast<float>(sf_get_u32(p + kImgOffset));
    r.raw_minimum = sf_get_u32(p + kImgRawMin);
    r.raw_maximum = sf_get_u32(p + kImgRawMax);
    r.value_mask = sf_get_u32(p + kImgMask);
    // Tables stored with a mask of 0 would compare every value as 0.
    if (r.value_mask == 0) r.value_mask = 0xFFFFFFFFu;
    get_i16s(p + kImgPositions, r.positions, kAddressRecordOnlineSets);
    decode_cells(p + kImgCells, r);
    r.running_minimum = sf_get_u32(p + kImgRunMin);
    r.running_maximum = sf_get_u32(p + kImgRunMax);
    for (int i = 0; i < kAddressRecordOnlineSets; ++i) r.colours[i] = sf_get_i32(p + kImgColours + 4 * i);
    get_i16s(p + kImgValuesA, r.values_a, kAddressRecordOnlineSets);
    get_i16s(p + kImgValuesB, r.values_b, kAddressRecordOnlineSets);
    r.bit_display = sf_get_i32(p + kImgBitDisplay);
    r.display_digits = p[kImgDigits];
    r.digits_switch = p[kImgDigitsSwitch];
    get_i16s(p + kImgRowTop, r.row_top, kAddressRecordOnlineSets);
    get_i16s(p + kImgRowBottom, r.row_bottom, kAddressRecordOnlineSets);
    r.row_extra = p[kImgRowExtra];
}

constexpr size_t kEntName = 0, kEntCompiled = 200, kEntLength = 400, kEntTrigger = 404, kEntMaximum = 5304,
                 kEntMinimum = 5312;

}  // namespace

void encode_pseudo_signal(const PseudoSignalRecord& e, uint8_t out[kPseudoSignalRecordSize]) {
    std::memcpy(out, e.image.data(), kPseudoSignalRecordSize);
    std::memcpy(out + kEntName, e.name, kPseudoNameSize);
    std::memcpy(out + kEntCompiled, e.compiled, kFormulaCompiledSize);
    sf_put_u16(out + kEntLength, e.compiled_length);
    sf_put_i32(out + kEntTrigger, e.trigger_index);
    encode_image(e.record, out + kPseudoImageOffset);
    write_f64(out + kEntMaximum, e.computed_maximum);
    write_f64(out + kEntMinimum, e.computed_minimum);
}

void decode_pseudo_signal(const uint8_t in[kPseudoSignalRecordSize], PseudoSignalRecord& e) {
    std::memcpy(e.image.data(), in, kPseudoSignalRecordSize);
    std::memcpy(e.name, in + kEntName, kPseudoNameSize);
    e.name[kPseudoNameSize - 1] = 0;
    std::memcpy(e.compiled, in + kEntCompiled, kFormulaCompiledSize);
    e.compiled_length = sf_get_u16(in + kEntLength);
    e.trigger_index = sf_get_i32(in + kEntTrigger);
    decode_image(in + kPseudoImageOffset, e.record);
    e.computed_maximum = read_f64(in + kEntMaximum);
    e.computed_minimum = read_f64(in + kEntMinimum);
}

// ---- the table -------------------------------------------------------------

CPseudoSignalTable::CPseudoSignalTable(ProjectConfigRecord* live) : live_(live) {}

CPseudoSignalTable::~CPseudoSignalTable() { RemoveAll(); }

std::vector<uint8_t> CPseudoSignalTable::ConfiguredImage() const {
    std::vector<uint8_t> out;
    const auto append = [&out](const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        out.insert(out.end(), bytes, bytes + size);
    };
    for (const auto& e : entries_) {
        append(e->name, sizeof e->name);
        append(&e->compiled_length, sizeof e->compiled_length);
        append(e->compiled, std::min<size_t>(e->compiled_length, sizeof e->compiled));
        append(&e->trigger_index, sizeof e->trigger_index);
        const AddressRecord configured = address_configured_part(e->record);
        append(&configured, sizeof configured);
    }
    return out;
}

PseudoSignalRecord* CPseudoSignalTable::at(int n) const {
    return n >= 0 && n < Count() ? entries_[static_cast<size_t>(n)].get() : nullptr;
}

const PseudoSignalRecord* CPseudoSignalTable::Entry(int n) const { return at(n); }

const ProjectConfigRecord* CPseudoSignalTable::operand_record() const {
    // A formula made during an edit indexes the working copy's records,
    // which the live record takes over only at the commit.
    if (g_project_config && live_ && g_project_config->live() == live_) return g_project_config->edited();
    return live_;
}

std::string CPseudoSignalTable::FormulaToText(const uint8_t* compiled, int length) const {
    return formula_to_text(compiled, length > 0 ? static_cast<size_t>(length) : 0, operand_record(),
                           g_address_display);
}

void CPseudoSignalTable::set_text(PseudoSignalRecord& e) const {
    const std::string text = FormulaToText(e.compiled, e.compiled_length);
    copy_text_field(e.record.symbol, sizeof e.record.symbol,
                    text.empty() ? std::string(e.name, strnlen(e.name, sizeof e.name)) : text);
}

void CPseudoSignalTable::RefreshTexts() {
    for (auto& e : entries_)
        if (e->trigger_index < 0) set_text(*e);
}

bool CPseudoSignalTable::acceptable(const uint8_t* compiled, int length, int trigger_index) const {
    if (length < 0 || length > static_cast<int>(kFormulaCompiledSize) || (length > 0 && !compiled)) return false;
    // A formula signal without a sound expression could only show garbage.
    return trigger_index >= 0 || formula_check(compiled, static_cast<size_t>(length));
}

void CPseudoSignalTable::set_expression(PseudoSignalRecord& e, const char* name, const uint8_t* compiled,
                                        int length) const {
    const std::string text_name = name ? name : "";
    copy_text_field(e.name, sizeof e.name, text_name);
    copy_text_field(e.record.address, sizeof e.record.address, text_name);
    std::memset(e.compiled, 0, sizeof e.compiled);
    if (length > 0) std::memcpy(e.compiled, compiled, static_cast<size_t>(length));
    e.compiled_length = static_cast<uint16_t>(length);
    set_text(e);
}

int CPseudoSignalTable::Add(const char* name, const uint8_t* compiled, int length, int trigger_index) {
    if (!acceptable(compiled, length, trigger_index)) return -1;
    auto e = std::make_unique<PseudoSignalRecord>();
    set_expression(*e, name, compiled, length);
    const bool formula = trigger_index < 0;
    e->trigger_index = formula ? -1 : trigger_index;
    e->record.option_word = formula ? kPseudoOptionsFormula : kPseudoOptionsTriggerState;
    e->record.type = formula ? kPseudoTypeFormula : kPseudoTypeTriggerState;
    e->record.factor = 1.0;
    // A condition masks its compare value with this: all of it counts.
    e->record.value_mask = 0xFFFFFFFFu;
    e->record.value_format = formula ? 4 : 1;
    e->record.driver = live_ ? live_->selected_driver : nullptr;
    entries_.push_back(std::move(e));
    return Count() - 1;
}

int CPseudoSignalTable::Update(int n, const char* name, const uint8_t* compiled, int length) {
    PseudoSignalRecord* e = at(n);
    if (!e || !acceptable(compiled, length, e->trigger_index)) return -1;
    set_expression(*e, name, compiled, length);
    return 0;
}

int CPseudoSignalTable::compile(const char* text, uint8_t (&out)[kFormulaCompiledSize], FormulaError* error) const {
    if (!live_) {
        set_formula_error(error, FormulaErrorCode::kUnknownName, text ? text : "", 0, text ? word_at(text) : "",
                          nullptr);
        return -1;
    }
    return formula_compile(out, text, *operand_record(), g_address_display, error);
}

int CPseudoSignalTable::AddFormula(const char* name, const char* text, FormulaError* error) {
    uint8_t compiled[kFormulaCompiledSize];
    const int length = compile(text, compiled, error);
    return length < 0 ? -1 : Add(name, compiled, length, -1);
}

int CPseudoSignalTable::UpdateFormula(int n, const char* name, const char* text, FormulaError* error) {
    uint8_t compiled[kFormulaCompiledSize];
    if (!at(n)) return -1;
    const int length = compile(text, compiled, error);
    return length < 0 ? -1 : Update(n, name, compiled, length);
}

void CPseudoSignalTable::Remove(int n) {
    PseudoSignalRecord* e = at(n);
    if (!e) return;
    if (e->trigger_index >= 0)
        for (auto& other : entries_)
            if (other->trigger_index > e->trigger_index) --other->trigger_index;
    address_free_comment(e->record);
    entries_.erase(entries_.begin() + n);
    if (entries_.empty()) entries_.shrink_to_fit();
}

void CPseudoSignalTable::RemoveAll() {
    for (auto& e : entries_) address_free_comment(e->record);
    // Kept for the next load in their places (see ReplaceAll).
    spare_.insert(spare_.begin(), std::make_move_iterator(entries_.begin()), std::make_move_iterator(entries_.end()));
    entries_.clear();
}

namespace {
// dst := src, with a comment of its own.
void copy_entry(PseudoSignalRecord& dst, const PseudoSignalRecord& src) {
    address_free_comment(dst.record);
    dst = src;
    dst.record.comment = nullptr;
    address_set_comment(dst.record, src.record.comment);
}
}  // namespace

PseudoSignalSnapshot::~PseudoSignalSnapshot() {
    for (Saved& s : entries_)
        if (s.entry) address_free_comment(s.entry->record);
}

PseudoSignalSnapshot CPseudoSignalTable::TakeSnapshot() const {
    PseudoSignalSnapshot snapshot;
    for (const auto& e : entries_) {
        auto copy = std::make_unique<PseudoSignalRecord>();
        copy_entry(*copy, *e);
        snapshot.entries_.push_back({e.get(), std::move(copy)});
    }
    return snapshot;
}

void CPseudoSignalTable::RestoreSnapshot(const PseudoSignalSnapshot& snapshot) {
    std::vector<std::unique_ptr<PseudoSignalRecord>> restored;
    for (const PseudoSignalSnapshot::Saved& s : snapshot.entries_) {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&s](const std::unique_ptr<PseudoSignalRecord>& e) { return e.get() == s.address; });
        std::unique_ptr<PseudoSignalRecord> e = it != entries_.end() ? std::move(*it) : std::make_unique<PseudoSignalRecord>();
        copy_entry(*e, *s.entry);
        restored.push_back(std::move(e));
    }
    for (auto& e : entries_)
        if (e) address_free_comment(e->record);
    entries_ = std::move(restored);
}

int CPseudoSignalTable::ReplaceAll(const uint8_t* buffer, size_t length) {
    if (length % kPseudoSignalRecordSize != 0 || (length && !buffer)) return -1;
    std::vector<std::unique_ptr<PseudoSignalRecord>> loaded;
    for (size_t off = 0; off < length; off += kPseudoSignalRecordSize) {
        auto e = std::make_unique<PseudoSignalRecord>();
        decode_pseudo_signal(buffer + off, *e);
        if (e->compiled_length > kFormulaCompiledSize) return -1;
        e->record.driver = live_ ? live_->selected_driver : nullptr;
        loaded.push_back(std::move(e));
    }
    // Entry n keeps its address across loads: the windows' name labels and
    // the channel groups point at the records, and another file's
    // configuration may be loaded and then this one's again in between.
    RemoveAll();
    std::vector<std::unique_ptr<PseudoSignalRecord>> kept = std::move(spare_);
    spare_.clear();
    for (size_t i = 0; i < loaded.size(); ++i) {
        if (i < kept.size()) {
            *kept[i] = *loaded[i];  // takes over the loaded entry's comment
            entries_.push_back(std::move(kept[i]));
        } else {
            entries_.push_back(std::move(loaded[i]));
        }
    }
    for (size_t i = loaded.size(); i < kept.size(); ++i) spare_.push_back(std::move(kept[i]));
    // The stored text is only a copy; the expression names the operands.
    RefreshTexts();
    return 0;
}

size_t CPseudoSignalTable::Serialize(uint8_t* buffer) const {
    if (buffer)
        for (size_t i = 0; i < entries_.size(); ++i) encode_pseudo_signal(*entries_[i], buffer + i * kPseudoSignalRecordSize);
    return entries_.size() * kPseudoSignalRecordSize;
}

AddressRecord* CPseudoSignalTable::GetTypeFlags(int n) {
    PseudoSignalRecord* e = at(n);
    return e ? &e->record : nullptr;
}

void CPseudoSignalTable::SetWindowRow(int n, int index, int16_t value) {
    PseudoSignalRecord* e = at(n);
    if (e && index >= 0 && index < kAddressRecordOnlineSets) e->record.positions[index] = value;
}

int CPseudoSignalTable::GetFormula(int n, uint8_t* out) const {
    const PseudoSignalRecord* e = at(n);
    if (!e) return -1;
    const size_t length = std::min<size_t>(e->compiled_length, kFormulaCompiledSize);
    if (out) std::memcpy(out, e->compiled, length);
    return static_cast<int>(length);
}

int CPseudoSignalTable::FindByName(const AddressRecord& record) const {
    for (int i = 0; i < Count(); ++i)
        if (std::strncmp(entries_[static_cast<size_t>(i)]->name, record.address, sizeof record.address) == 0 &&
            strnlen(entries_[static_cast<size_t>(i)]->name, kPseudoNameSize) < sizeof record.address)
            return i;
    return Count();
}

int CPseudoSignalTable::IsInWindow(int n, int w) const {
    const PseudoSignalRecord* e = at(n);
    if (!e || !live_ || w < 0 || w >= kMaxOnlineSets) return 0;
    const int index = w - live_->online_sets[static_cast<size_t>(w)].skip_count;
    if (index < 0 || index >= kAddressRecordOnlineSets) return 0;
    return e->record.positions[index] > 0 ? 1 : 0;
}

double CPseudoSignalTable::GetValue(int n) const {
    const PseudoSignalRecord* e = at(n);
    if (!e) return 0.0;
    if (e->trigger_index >= 0) return trigger_condition_true(e->trigger_index) ? 1.0 : 0.0;
    double v = 0.0;
    acq_replay_catch_up();
    if (!live_ || !formula_evaluate(e->compiled, e->compiled_length, *live_, FormulaMode::kCurrent, &v)) return 0.0;
    return v * e->record.factor + e->record.offset;
}

double CPseudoSignalTable::GetMaxValue(int n) const {
    const PseudoSignalRecord* e = at(n);
    if (!e) return 0.0;
    if (e->trigger_index >= 0) return 1.0;
    if (e->record.option_word & kAddrOptionFixedRange) return raw_as_type(e->record.raw_maximum, e->record.type);
    return e->computed_maximum;
}

double CPseudoSignalTable::GetMinValue(int n) const {
    const PseudoSignalRecord* e = at(n);
    if (!e) return 0.0;
    if (e->trigger_index >= 0) return 0.0;
    if (e->record.option_word & kAddrOptionFixedRange) return raw_as_type(e->record.raw_minimum, e->record.type);
    return e->computed_minimum;
}

void CPseudoSignalTable::PrepareRange(int n) {
    PseudoSignalRecord* e = at(n);
    if (!e) return;
    if (e->trigger_index >= 0 || (e->record.option_word & kAddrOptionFixedRange)) {
        e->computed_maximum = GetMaxValue(n);
        e->computed_minimum = GetMinValue(n);
        return;
    }
    const size_t length = std::min<size_t>(e->compiled_length, kFormulaCompiledSize);
    acq_replay_catch_up();
    bool empty = !live_;
    for (size_t i = 0; !empty && i + 2 < length; ++i) {
        if (e->compiled[i] != kFormulaOperandMark) continue;
        const uint16_t index = static_cast<uint16_t>(e->compiled[i + 1] | e->compiled[i + 2] << 8);
        if (index < kMaxSignals && range_empty(live_->address_records[index])) empty = true;
        i += 2;
    }
    double high = 0.0, low = 0.0;
    if (empty || !formula_evaluate(e->compiled, length, *live_, FormulaMode::kHighest, &high) ||
        !formula_evaluate(e->compiled, length, *live_, FormulaMode::kLowest, &low)) {
        e->computed_maximum = -kFormulaTiny;
        e->computed_minimum = kFormulaTiny;
        return;
    }
    // The range of the values GetValue gives: with gain and offset.
    high = high * e->record.factor + e->record.offset;
    low = low * e->record.factor + e->record.offset;
    e->computed_maximum = std::max(high, low);
    e->computed_minimum = std::min(high, low);
}

}  // namespace korvex::core
