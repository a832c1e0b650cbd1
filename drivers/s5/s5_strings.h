#pragma once
// The S5 driver's own string table in its three languages. Ids are the
// driver's: the language offset (0 German, 34 English, 78 French) plus the
// text's id.
namespace drv::s5 {

enum S5TextId : int {
    kTextDirectHelp = 2,
    kTextDescription = 4,
    kTextPortInUse = 7,
    kTextError = 8,
    kTextTimestamps = 16,
    kTextOnChange = 17,
    kTextContinuous = 18,
    kTextInterval = 19,
    kTextCycleExact = 20,
    kTextSafetyStop = 21,
    kTextBlockEnd = 22,
    kTextCancel = 23,
    kTextProperties = 24,
    kTextTiming = 28,
    kTextSymbols = 29,
    kTextAdd = 30,
    kTextRemove = 31,
    kTextChange = 32,
    kTextLoadSymbolFile = 33,
    kTextConnection = 34,  // within the language's own block
    kTextName = 35,
    kTextPort = 36,
};

inline constexpr int kLanguageOffsetGerman = 0;
inline constexpr int kLanguageOffsetEnglish = 34;
inline constexpr int kLanguageOffsetFrench = 78;

// The text of id in the language of the offset; "" for an unknown id (as a
// missing string resource loads empty).
const char* s5_text(int language_offset, int id);

}  // namespace drv::s5
