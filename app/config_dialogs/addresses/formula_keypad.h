#pragma once
// The formula text as the formula dialog's keys build it, without widgets:
// numbers, operators with a blank each side, brackets, the sign pair "(-"
// and signal operands "(name)". Typed text is rebuilt through the same
// keys, so the text always has the form the keys give it. A key is refused
// (the text stays) when its result would be malformed or would not fit:
// more than kMaxChars characters, or a compiled form over the core's 200
// bytes. Positions are byte offsets into the UTF-8 text.
#include <cstddef>
#include <functional>
#include <string>

namespace korvex::core {
struct ProjectConfigRecord;
}

namespace korvex::config_dialogs {

class FormulaKeypad {
public:
    static constexpr size_t kMaxChars = 299;

    // Bytes of the signal operand that starts at `text` ("(name)" or a bare
    // name), 0 when none does.
    using OperandAt = std::function<size_t(const char* text)>;
    // Whether a formula text compiles within the compiled form's size.
    using Fits = std::function<bool(const std::string& text)>;

    FormulaKeypad(OperandAt operand_at, Fits fits);
    // Over the names of a configuration record, as the core compiles them.
    FormulaKeypad(const core::ProjectConfigRecord& record, int display_mode);

    const std::string& Text() const { return text_; }
    int OpenBrackets() const { return open_; }
    // A stored formula shown: its text as it is, the brackets it leaves open
    // counted.
    void SetText(const std::string& text);

    // The keys; false when refused (nothing changed).
    bool Digit(int digit);
    bool Operator(char op);  // '+', '-', '*' or '/'
    bool DecimalPoint();
    bool OpenParenthesis();
    bool CloseParenthesis();
    bool Sign();
    bool Backspace();
    void Clear();
    bool InsertSignal(const std::string& name);

    // A typed change of the edit box: the new text and the start of its
    // selection after the change. The text is rebuilt through the keys;
    // returns where the caret goes.
    size_t Typed(const std::string& typed, size_t selection_start);

    // Bytes of the signal operand at the end of the text without its "(":
    // the name and ")"; 0 when the text does not end with one.
    size_t TrailingOperandLength() const;

private:
    struct State {
        std::string text;
        int open = 0;
    };
    // Applies one key to a copy; taken only when it changed and fits.
    template <class Key>
    bool Press(Key key);
    bool Allowed(const std::string& text) const;

    static bool DigitKey(State& s, int digit);
    static bool OperatorKey(State& s, char op);
    static bool PointKey(State& s);
    static bool OpenKey(State& s, bool counts);
    bool CloseKey(State& s) const;
    bool SignKey(State& s) const;
    bool BackspaceKey(State& s) const;
    bool InsertKey(State& s, const std::string& name) const;
    size_t TrailingOperand(const std::string& text) const;
    // Where the last bracket of the formula's own still open stands
    // (operands' brackets skipped); npos when none is open.
    size_t LastOpenBracket(const std::string& text) const;
    void Rebuild(const std::string& typed);

    OperandAt operand_at_;
    Fits fits_;
    std::string text_;
    int open_ = 0;
};

}  // namespace korvex::config_dialogs
