#pragma once
// The S7 driver's own string table: ids as the dialogs and the bottom layer
// load them, with the language offset added (0 German, 48 English, 92
// French). A language without its own text for an id shows the German one.
#include <cstdint>
#include <string>

namespace drv::s7 {

inline constexpr int kLanguageOffsetGerman = 0;
inline constexpr int kLanguageOffsetEnglish = 48;
inline constexpr int kLanguageOffsetFrench = 92;
// The symbol-file chooser's words (base ids).
inline constexpr int kTextCancel = 23, kTextFindSymbols = 31, kTextSymbolSets = 35, kTextLoadSymbols = 36,
                     kTextStep7Symbols = 42, kTextSeqFile = 43;

// Null when no language has the id.
const char* s7_string(int id);
// The text of base id `k` in the language of `offset`; empty when missing.
std::string s7_text(int offset, int k);

}  // namespace drv::s7
