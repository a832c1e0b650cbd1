#pragma once
// The conditions of the bit-pattern and edge search as the dialog edits
// them: the texts a field accepts, the lists its spin button steps through,
// and the search-condition byte of a signal row they stand for (high nibble
// the level, low nibble the edge), so both modes share one byte per row.
#include <cstdint>
#include <string>
#include <vector>

struct SignalRow;

namespace korvex::analysis {

inline constexpr int kPatternMode = 0, kEdgeMode = 1;
inline constexpr int kPatternRowsShown = 10;
inline constexpr uint8_t kCondOne = 0x10, kCondZero = 0x20, kCondRising = 0x01, kCondFalling = 0x02,
                         kCondAnyEdge = 0x04, kCondIgnored = 0x88;
inline constexpr int kFrenchLanguage = 3;  // g_language

struct EdgeTexts {
    std::string rising, falling, any;  // strings 40, 38, 39
};

class PatternConditions {
public:
    PatternConditions(int mode, EdgeTexts texts, int language);

    int Mode() const { return mode_; }
    // The texts the spin buttons step through.
    const std::vector<std::string>& List() const { return list_; }
    // What a typed text becomes: the entry its telling character names, or
    // empty.
    std::string Normalize(const std::string& text) const;
    // The list entry `delta` steps from `text` (not in the list: from the first).
    std::string Step(const std::string& text, int delta) const;
    // The row's byte with this mode's nibble set from `text`; any other text
    // marks the row ignored in both modes.
    uint8_t Apply(uint8_t byte, const std::string& text) const;
    // The text this mode shows for a row's byte.
    std::string Text(uint8_t byte) const;

private:
    int mode_;
    int language_;
    EdgeTexts edges_;
    std::vector<std::string> list_;
};

// The indexes of the bit-signal rows among `count` rows.
std::vector<int> bit_signal_rows(const SignalRow* rows, int count);
// The scroll bar's top value: rows beyond those the dialog shows.
inline int pattern_scroll_range(int bit_signals) {
    return bit_signals > kPatternRowsShown ? bit_signals - kPatternRowsShown : 0;
}

}  // namespace korvex::analysis
