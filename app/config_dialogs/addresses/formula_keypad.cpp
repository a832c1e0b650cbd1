#include "config_dialogs/addresses/formula_keypad.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/triggers/pseudo_signals.h"
#include "core/shared_helpers.h"

namespace korvex::config_dialogs {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_operator(char c) { return c == '+' || c == '-' || c == '*' || c == '/'; }
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
char last_of(const std::string& t) { return t.empty() ? '\0' : t.back(); }

// " + ", " - ", " * " or " / " at the end.
bool ends_with_operator(const std::string& t) {
    return t.size() >= 2 && t.back() == ' ' && is_operator(t[t.size() - 2]);
}

// A bracket at the end, with the blank that may follow it.
bool ends_with_open(const std::string& t) {
    return last_of(t) == '(' || (t.size() >= 2 && t.compare(t.size() - 2, 2, "( ") == 0);
}

// The sign key's pair "(-" at the end.
bool ends_with_sign(const std::string& t) { return t.size() >= 2 && t.compare(t.size() - 2, 2, "(-") == 0; }

// Bytes of the character that ends before `end`.
size_t character_before(const std::string& t, size_t end) {
    size_t start = end;
    while (start > 0 && is_continuation(t[--start])) {
    }
    return end - start;
}

size_t character_at(const std::string& t, size_t at) {
    size_t end = at + 1;
    while (end < t.size() && is_continuation(t[end])) ++end;
    return end - at;
}

}  // namespace

FormulaKeypad::FormulaKeypad(OperandAt operand_at, Fits fits)
    : operand_at_(std::move(operand_at)), fits_(std::move(fits)) {}

FormulaKeypad::FormulaKeypad(const core::ProjectConfigRecord& record, int display_mode)
    : FormulaKeypad(
          [&record, display_mode](const char* text) -> size_t {
              int consumed = 0;
              return core::formula_parse_operand(record, display_mode, text, &consumed) >= 0 ? size_t(consumed) : 0;
          },
          [&record, display_mode](const std::string& text) {
              // An operand compiles to 3 bytes, every other character to at
              // most 1: short texts fit without compiling.
              const auto solid = size_t(std::count_if(text.begin(), text.end(), [](char c) { return c != ' '; }));
              if (3 * solid <= core::kFormulaCompiledSize) return true;
              uint8_t out[core::kFormulaCompiledSize];
              core::FormulaError error;
              core::formula_compile(out, text.c_str(), record, display_mode, &error);
              return error.code != core::FormulaErrorCode::kTooLong;
          }) {}

bool FormulaKeypad::Allowed(const std::string& text) const {
    return core::utf8_length(text) <= kMaxChars && (!fits_ || fits_(text));
}

template <class Key>
bool FormulaKeypad::Press(Key key) {
    State s{text_, open_};
    if (!key(s) || (s.text == text_ && s.open == open_) || !Allowed(s.text)) return false;
    text_ = std::move(s.text);
    open_ = s.open;
    return true;
}

void FormulaKeypad::SetText(const std::string& text) {
    text_ = text;
    open_ = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t operand = operand_at_ ? operand_at_(text.c_str() + i) : 0;
        if (operand > 0) {
            i += operand;
            continue;
        }
        if (text[i] == '(') ++open_;
        else if (text[i] == ')') open_ = std::max(0, open_ - 1);
        ++i;
    }
}

size_t FormulaKeypad::LastOpenBracket(const std::string& text) const {
    std::vector<size_t> open;
    for (size_t i = 0; i < text.size();) {
        const size_t operand = operand_at_ ? operand_at_(text.c_str() + i) : 0;
        if (operand > 0) {
            i += operand;
            continue;
        }
        if (text[i] == '(') open.push_back(i);
        else if (text[i] == ')' && !open.empty()) open.pop_back();
        ++i;
    }
    return open.empty() ? std::string::npos : open.back();
}

// ---- the keys ------------------------------------------------------------------

bool FormulaKeypad::DigitKey(State& s, int digit) {
    if (digit < 0 || digit > 9 || last_of(s.text) == ')') return false;
    s.text += char('0' + digit);
    return true;
}

bool FormulaKeypad::OperatorKey(State& s, char op) {
    if (!is_operator(op) || last_of(s.text) == '.') return false;
    if (ends_with_operator(s.text)) s.text.erase(s.text.size() - std::min<size_t>(3, s.text.size()));
    s.text += {' ', op, ' '};
    return true;
}

bool FormulaKeypad::PointKey(State& s) {
    const char last = last_of(s.text);
    if (last == ')' || last == '.') return false;
    size_t run = s.text.size();
    while (run > 0 && is_digit(s.text[run - 1])) --run;
    if (run > 0 && s.text[run - 1] == '.') return false;  // the number has its point
    s.text += is_digit(last) ? "." : "0.";
    return true;
}

// `counts`: a bracket of the formula, not the opening one of an operand.
bool FormulaKeypad::OpenKey(State& s, bool counts) {
    if (last_of(s.text) == '.') return false;
    if (is_digit(last_of(s.text))) OperatorKey(s, '*');
    if (counts) ++s.open;
    s.text += '(';
    return true;
}

bool FormulaKeypad::CloseKey(State& s) const {
    if (s.open <= 0) return false;
    if (last_of(s.text) == '.') s.text.pop_back();
    const size_t open_at = LastOpenBracket(s.text);
    --s.open;
    s.text += ')';
    // A closed bracket whose text spells a signal's name ("(10)" beside a
    // signal named 10) would compile as that signal: a blank after its
    // "(" keeps it the formula's own bracket, as the written formula has it.
    // Past 250 blanks no name can match.
    for (int guard = 0; open_at != std::string::npos && operand_at_ && guard <= 250; ++guard) {
        if (operand_at_(s.text.c_str() + open_at) == 0) break;
        s.text.insert(open_at + 1, 1, ' ');
    }
    return true;
}

bool FormulaKeypad::SignKey(State& s) const {
    const char last = last_of(s.text);
    if (last == ')' || last == '.') return false;
    if (last == '-') return BackspaceKey(s);
    OpenKey(s, true);
    s.text += '-';
    return true;
}

bool FormulaKeypad::BackspaceKey(State& s) const {
    if (s.text.empty()) return false;
    if (const size_t operand = TrailingOperand(s.text)) {
        // The operand's brackets never counted.
        s.text.erase(s.text.size() - operand - 1);
        return true;
    }
    if (ends_with_operator(s.text)) {
        s.text.erase(s.text.size() - std::min<size_t>(3, s.text.size()));
        return true;
    }
    const char last = s.text.back();
    if (last == '(') s.open = std::max(0, s.open - 1);
    else if (last == ')') ++s.open;
    s.text.erase(s.text.size() - character_before(s.text, s.text.size()));
    return true;
}

bool FormulaKeypad::InsertKey(State& s, const std::string& name) const {
    if (name.empty() || last_of(s.text) == '.') return false;
    if (TrailingOperand(s.text)) s.text += " * ";
    // After the sign pair the operand is the number it signs.
    if (!ends_with_operator(s.text) && !s.text.empty() && !ends_with_open(s.text) && !ends_with_sign(s.text))
        s.text += " * ";
    s.text += "(" + name + ")";
    return true;
}

size_t FormulaKeypad::TrailingOperand(const std::string& text) const {
    if (last_of(text) != ')' || !operand_at_) return 0;
    // A name may hold brackets of its own: every "(" from the end is tried.
    for (size_t p = text.rfind('('); p != std::string::npos; p = p ? text.rfind('(', p - 1) : std::string::npos)
        if (operand_at_(text.c_str() + p) == text.size() - p) return text.size() - p - 1;
    return 0;
}

size_t FormulaKeypad::TrailingOperandLength() const { return TrailingOperand(text_); }

bool FormulaKeypad::Digit(int digit) { return Press([&](State& s) { return DigitKey(s, digit); }); }
bool FormulaKeypad::Operator(char op) { return Press([&](State& s) { return OperatorKey(s, op); }); }
bool FormulaKeypad::DecimalPoint() { return Press([](State& s) { return PointKey(s); }); }
bool FormulaKeypad::OpenParenthesis() { return Press([](State& s) { return OpenKey(s, true); }); }
bool FormulaKeypad::CloseParenthesis() { return Press([this](State& s) { return CloseKey(s); }); }
bool FormulaKeypad::Sign() { return Press([this](State& s) { return SignKey(s); }); }
bool FormulaKeypad::Backspace() { return Press([this](State& s) { return BackspaceKey(s); }); }
bool FormulaKeypad::InsertSignal(const std::string& name) {
    return Press([&](State& s) { return InsertKey(s, name); });
}

void FormulaKeypad::Clear() {
    text_.clear();
    open_ = 0;
}

// ---- typed text ------------------------------------------------------------------

void FormulaKeypad::Rebuild(const std::string& typed) {
    Clear();
    for (size_t i = 0; i < typed.size();) {
        const char c = typed[i];
        const char* at = typed.c_str() + i;
        if (is_digit(c)) {
            Digit(c - '0');
        } else if (is_operator(c)) {
            Operator(c);
        } else if (c == '.' || c == ',') {
            DecimalPoint();
        } else if (c == ')') {
            CloseParenthesis();
        } else if (const size_t operand = operand_at_ ? operand_at_(at) : 0) {
            // "(name)" through the "(" key as the operand's own bracket; a
            // bare name as it stands (a ")" after it closes a bracket of the
            // formula's own).
            const std::string stretch = typed.substr(c == '(' ? i + 1 : i, c == '(' ? operand - 1 : operand);
            Press([&](State& s) { return (c != '(' || OpenKey(s, false)) && (s.text += stretch, true); });
            i += operand;
            continue;
        } else if (c == '(') {
            OpenParenthesis();
        } else if (c == ' ' && last_of(text_) == '(') {
            // The blank that keeps a bracket's digits from reading as a
            // signal's name ("( 10)") stays, as the written formula has it.
            Press([](State& s) { return s.text += ' ', true; });
        } else {
            // Neither a key nor a known name (blanks included): dropped.
            i += character_at(typed, i);
            continue;
        }
        ++i;
    }
}

size_t FormulaKeypad::Typed(const std::string& typed_text, size_t caret_at) {
    std::string typed = core::utf8_prefix(typed_text, kMaxChars);
    size_t start = std::min(caret_at, typed.size());
    // A deleted blank takes the character before it along, so the blank
    // after an operator takes the operator.
    if (typed.size() < text_.size() && start > 0 && start < text_.size() && text_[start] == ' ') {
        const size_t before = character_before(typed, start);
        typed.erase(start - before, before);
        start -= before;
    }
    Rebuild(typed);
    size_t caret = start;
    if (typed.size() < text_.size()) {
        ++caret;
        if (caret < text_.size() && text_[caret] == ' ') ++caret;
    }
    caret = std::min(caret, text_.size());
    while (caret > 0 && caret < text_.size() && is_continuation(text_[caret])) --caret;
    return caret;
}

}  // namespace korvex::config_dialogs
