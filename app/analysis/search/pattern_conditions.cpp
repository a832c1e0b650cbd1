#include "analysis/search/pattern_conditions.h"

#include <cstring>

#include "core/signal_row.h"

namespace korvex::analysis {

PatternConditions::PatternConditions(int mode, EdgeTexts texts, int language)
    : mode_(mode), language_(language), edges_(std::move(texts)) {
    if (mode_ == kEdgeMode) list_ = {"X", edges_.rising, edges_.falling, edges_.any};
    else list_ = {"0", "1", "X"};
}

std::string PatternConditions::Normalize(const std::string& text) const {
    if (text.empty()) return text;
    if (mode_ == kPatternMode) {
        switch (text[0]) {
            case '+':
            case '1': return "1";
            case '-':
            case '0': return "0";
            case 'X':
            case 'x': return "X";
            default: return {};
        }
    }
    // The French edge texts name the edge in their sixth character.
    const char c = language_ == kFrenchLanguage && text.size() > 4 ? (text.size() > 5 ? text[5] : '\0') : text[0];
    if (c && std::strchr("+Pp", c)) return edges_.rising;
    if (c && std::strchr("-Nn", c)) return edges_.falling;
    if (c && std::strchr("ABQabq", c)) return edges_.any;
    if (c == 'X' || c == 'x') return "X";
    return {};
}

std::string PatternConditions::Step(const std::string& text, int delta) const {
    const int last = int(list_.size()) - 1;
    int index = 0;
    for (int i = 0; i <= last; ++i)
        if (list_[size_t(i)] == text) index = i;
    index += delta;
    if (index > last) index = 0;
    if (index < 0) index = last;
    return list_[size_t(index)];
}

uint8_t PatternConditions::Apply(uint8_t byte, const std::string& text) const {
    byte &= mode_ == kPatternMode ? 0x0F : 0xF0;
    if (text == edges_.rising) return byte | kCondRising;
    if (text == edges_.falling) return byte | kCondFalling;
    if (text == edges_.any) return byte | kCondAnyEdge;
    if (text == "1") return byte | kCondOne;
    if (text == "0") return byte | kCondZero;
    return byte | kCondIgnored;
}

std::string PatternConditions::Text(uint8_t byte) const {
    if (mode_ == kPatternMode) {
        const uint8_t level = byte & 0xF0;
        return level == kCondOne ? "1" : level == kCondZero ? "0" : "X";
    }
    switch (byte & 0x0F) {
        case kCondRising: return edges_.rising;
        case kCondFalling: return edges_.falling;
        case kCondAnyEdge: return edges_.any;
        default: return "X";
    }
}

std::vector<int> bit_signal_rows(const SignalRow* rows, int count) {
    std::vector<int> bits;
    for (int i = 0; rows && i < count; ++i)
        if (rows[i].type & kRowTypeBit) bits.push_back(i);
    return bits;
}

}  // namespace korvex::analysis
