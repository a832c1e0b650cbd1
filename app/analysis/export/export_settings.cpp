#include "analysis/export/export_settings.h"

#include <cstring>
#include <optional>

#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "platform/registry.h"

namespace korvex::analysis {

using namespace korvex::core;

namespace {

std::optional<std::string> read_text(platform::Registry& reg, const char* name, size_t field_size) {
    return registry_read_string(reg, kExportSettingsKey, name, field_size);
}

std::optional<std::vector<uint8_t>> read_bytes(platform::Registry& reg, const char* name, size_t size) {
    return registry_read_binary(reg, kExportSettingsKey, name, size);
}

uint32_t float_bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float bits_float(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

int32_t per_sample_of(uint32_t flag) { return (flag & (kExportOnChange | kExportEveryRecord)) ? 1 : 0; }

}  // namespace

char export_separator(uint32_t flag) {
    char sep = ';';
    if (flag & kExportSemicolon) sep = ';';
    if (flag & kExportComma) sep = ',';
    if (flag & kExportTab) sep = '\t';
    if (flag & kExportBlank) sep = ' ';
    return sep;
}

void LoadExportSettings() { LoadExportSettings(platform::Registry::instance()); }

void LoadExportSettings(platform::Registry& reg) {
    if (!reg.key_exists(kExportSettingsKey)) return;
    if (auto file = read_text(reg, "ExportFile", sizeof g_export_file))
        copy_text_field(g_export_file, sizeof g_export_file, *file);
    auto v = reg.get(kExportSettingsKey, "ExportFlag");
    g_export_flag = v && v->type == platform::RegType::dword ? v->dword : kExportFlagDefault;
    auto count = read_bytes(reg, "ExportHTMLPicCount", 2);
    g_export_html_pic_count = count ? uint16_t((*count)[0] | (*count)[1] << 8) : kExportPicCountDefault;
    auto size = read_bytes(reg, "ExportHTMLPicSize", 1);
    g_export_html_pic_size = size ? (*size)[0] : kExportPicSizeDefault;
    auto text = read_text(reg, "ExportHTMLDescription", sizeof g_export_html_description);
    copy_text_field(g_export_html_description, sizeof g_export_html_description, text ? *text : std::string());
    v = reg.get(kExportSettingsKey, "ExportInterval");
    g_export_interval = v && v->type == platform::RegType::dword ? bits_float(v->dword) : kExportIntervalDefault;
    // Not stored: the fixed-mode bits say whether rows follow the records.
    g_export_per_sample = per_sample_of(g_export_flag);
}

bool StoreExportFileSettings(platform::Registry& reg, const std::string& file, uint32_t bits) {
    copy_text_field(g_export_file, sizeof g_export_file, file);
    g_export_flag = (g_export_flag & kExportFileMask) | (bits & ~kExportFileMask);
    // The first export's key would otherwise lack the interval it ran with,
    // and the next load would put the stored default in its place.
    const bool interval_kept =
        reg.get(kExportSettingsKey, "ExportInterval") ||
        reg.set_dword(kExportSettingsKey, "ExportInterval", float_bits(g_export_interval));
    return reg.set_string(kExportSettingsKey, "ExportFile", g_export_file) &&
           reg.set_dword(kExportSettingsKey, "ExportFlag", g_export_flag) && interval_kept;
}

bool StoreExportTextSettings(platform::Registry& reg, uint32_t bits, bool set_interval, float interval,
                             int32_t per_sample) {
    g_export_flag = (g_export_flag & kExportTextMask) | (bits & ~kExportTextMask);
    if (set_interval) {
        g_export_interval = interval;
        g_export_per_sample = per_sample;
    }
    return reg.set_dword(kExportSettingsKey, "ExportFlag", g_export_flag) &&
           reg.set_dword(kExportSettingsKey, "ExportInterval", float_bits(g_export_interval));
}

bool StoreExportHtmlSettings(platform::Registry& reg, uint32_t bits, uint16_t pic_count, uint8_t pic_size,
                             const std::string& description) {
    g_export_flag = (g_export_flag & kExportHtmlMask) | (bits & ~kExportHtmlMask);
    g_export_html_pic_count = pic_count;
    g_export_html_pic_size = pic_size;
    copy_text_field(g_export_html_description, sizeof g_export_html_description, description);
    const uint8_t count[2] = {uint8_t(pic_count), uint8_t(pic_count >> 8)};
    return reg.set_dword(kExportSettingsKey, "ExportFlag", g_export_flag) &&
           reg.set_binary(kExportSettingsKey, "ExportHTMLPicCount", count, 2) &&
           reg.set_binary(kExportSettingsKey, "ExportHTMLPicSize", &pic_size, 1) &&
           reg.set_string(kExportSettingsKey, "ExportHTMLDescription", g_export_html_description);
}

bool StoreExportPictureSettings(platform::Registry& reg, uint32_t bits) {
    g_export_flag = (g_export_flag & kExportPictureMask) | (bits & ~kExportPictureMask);
    return reg.set_dword(kExportSettingsKey, "ExportFlag", g_export_flag);
}

namespace {
bool g_store_failure_told = false;
}  // namespace

void BeginExportStoreNotices() { g_store_failure_told = false; }

void TellExportStoreFailed() {
    if (g_store_failure_told) return;
    g_store_failure_told = true;
    display_message(kMsgExportSettingsNotStored, 0, 0);
}

}  // namespace korvex::analysis
