#pragma once
// The export settings: globals inside g_settings_block (app/core), stored as
// registry values of the current user. LoadExportSettings reads them each
// time the export dialog opens; each export dialog writes only its own bits
// and values, into the globals and the registry at once.
#include <cstdint>
#include <string>

namespace platform {
class Registry;
}

namespace korvex::analysis {

// The program settings' key (the store compares key names without case).
inline constexpr const char* kExportSettingsKey = "Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\settings";

// Bits of ExportFlag.
enum ExportFlagBits : uint32_t {
    kExportWholeFile = 0x1,
    kExportVisibleWindow = 0x2,
    kExportMarkedRange = 0x4,
    kExportSemicolon = 0x10,
    kExportComma = 0x20,
    kExportTab = 0x40,
    kExportBlank = 0x80,
    kExportOnChange = 0x200,
    kExportEveryRecord = 0x400,
    kExportOwnWindow = 0x800,  // HTML: each page opens in a window of its own
    kExportHeader = 0x1000,
    kExportPicture = 0x2000,
    kExportText = 0x4000,
    kExportHtml = 0x8000,
    kExportBmp = 0x10000,
    kExportJpg = 0x20000,
    kExportPng = 0x40000,
    kExportGif = 0x80000,
    kExportTif = 0x100000,
};

inline constexpr uint32_t kExportFlagDefault = 0x5011;
inline constexpr float kExportIntervalDefault = 10.0f;
inline constexpr uint16_t kExportPicCountDefault = 20;
inline constexpr uint8_t kExportPicSizeDefault = 1;
// ExportInterval of the two fixed modes: one row per 100 ticks.
inline constexpr float kExportFixedInterval = 0.01f;

// Reads the values into the globals; a value that is missing or of the wrong
// type or size takes its default (ExportFile keeps the global). Without the
// key nothing changes. g_export_per_sample follows ExportFlag's fixed-mode
// bits, so the mode the text export runs is the one the dialog shows.
void LoadExportSettings(platform::Registry& registry);
void LoadExportSettings();

// The writers of the export dialogs. Each sets the globals to what its
// dialog shows, so the export runs with it, and stores them; false when the
// store could not take them.
// Export dialog: the file, range (0x7) and format (0xE000) bits.
bool StoreExportFileSettings(platform::Registry& registry, const std::string& file, uint32_t range_and_format);
// Text properties: separator (0xF0), fixed modes (0x600), header (0x1000);
// with set_interval also ExportInterval and g_export_per_sample.
bool StoreExportTextSettings(platform::Registry& registry, uint32_t bits, bool set_interval, float interval,
                             int32_t per_sample);
// HTML properties: bit 0x800, page count, thumbnail size, description.
bool StoreExportHtmlSettings(platform::Registry& registry, uint32_t bits, uint16_t pic_count, uint8_t pic_size,
                             const std::string& description);
// Picture properties: the picture type (0x1F0000).
bool StoreExportPictureSettings(platform::Registry& registry, uint32_t bits);

// A store that cannot be written is told once per opening of the export
// dialog, however many of its dialogs fail to store.
inline constexpr unsigned kMsgExportSettingsNotStored = 0x20100A0D;
void BeginExportStoreNotices();
void TellExportStoreFailed();

// ExportFlag with `bits` in place of the bits `mask` clears.
inline constexpr uint32_t kExportFileMask = 0xFFFF1FF8;
inline constexpr uint32_t kExportTextMask = 0xFFFFE90F;
inline constexpr uint32_t kExportHtmlMask = ~uint32_t(kExportOwnWindow);
inline constexpr uint32_t kExportPictureMask = 0xFFE0FFFF;

// The separator of a flag set: a later bit of 0x10..0x80 replaces an
// earlier one; none set gives ';'.
char export_separator(uint32_t flag);

}  // namespace korvex::analysis
