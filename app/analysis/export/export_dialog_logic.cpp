#include "analysis/export/export_dialog_logic.h"

#include <algorithm>
#include <cctype>

#include "analysis/export/export_settings.h"
#include "analysis/export/html_pages.h"

namespace korvex::analysis {

namespace {

constexpr const char* kDefaultExportName = "EXPORT.CSV";

struct PictureType {
    uint32_t bit;
    int radio;
    const char* extension;
    const char* filter;
};
// BMP first: any other type counts as BMP.
constexpr PictureType kPictureTypes[] = {
    {kExportBmp, kIdPictureBmp, "bmp", "(*.BMP)|*.bmp|"}, {kExportJpg, kIdPictureJpg, "jpg", "(*.JPG)|*.jpg|"},
    {kExportPng, kIdPicturePng, "png", "(*.PNG)|*.png|"}, {kExportGif, kIdPictureGif, "gif", "(*.GIF)|*.gif|"},
    {kExportTif, kIdPictureTif, "tif", "(*.TIF)|*.tif|"},
};
constexpr uint32_t kPictureTypeMask = 0x1F0000;

const PictureType& picture_type(uint32_t flag) {
    for (const PictureType& t : kPictureTypes)
        if ((flag & kPictureTypeMask) == t.bit) return t;
    return kPictureTypes[0];
}

constexpr const char* kKnownExtensions[] = {".bmp", ".jpg", ".png", ".gif", ".tif", ".csv", ".txt"};

constexpr int kThumbRadios[] = {kIdThumb120, kIdThumb150, kIdThumb180, kIdThumb240};
constexpr uint8_t kThumbCodes[] = {1, 2, 4, 8};

}  // namespace

std::string picture_extension(uint32_t flag) { return std::string(".") + picture_type(flag).extension; }

std::string AdjustFileExtension(const std::string& name, int format, uint32_t flag) {
    std::string extension;
    if (format == kIdFormatText) extension = ".csv";
    if (format == kIdFormatPicture) extension = picture_extension(flag);
    if (name.size() >= 4) {
        std::string tail = name.substr(name.size() - 4);
        std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        for (const char* known : kKnownExtensions)
            if (tail == known) return name.substr(0, name.size() - 4) + extension;
    }
    return name + extension;
}

ExportBrowseFilter export_browse_filter(int format, uint32_t flag) {
    if (format == kIdFormatPicture) {
        const PictureType& t = picture_type(flag);
        return {t.filter, t.extension};
    }
    return {"(*.CSV) |*.csv|", "csv"};
}

void ExportDialogLogic::Init(uint32_t flag, const std::string& export_file, const std::string& current_folder) {
    // The default name is in place before the format fits its extension, so
    // the name shown always suits the format shown.
    name = export_file.empty() ? export_folder_file(current_folder, kDefaultExportName) : export_file;
    if (flag & kExportPicture)
        OnFormat(kIdFormatPicture, flag);
    else if (flag & kExportHtml)
        OnFormat(kIdFormatHtml, flag);
    else
        OnFormat(kIdFormatText, flag);

    if (cycle_units_) {
        range = kIdRangeWhole;
        return;
    }
    range = 0;
    if (flag & kExportWholeFile) range = kIdRangeWhole;
    if (flag & kExportVisibleWindow) range = kIdRangeVisible;
    if ((flag & kExportMarkedRange) || marked_range_) range = kIdRangeMarked;
    // Without marks a stored marked range would export nothing: the whole
    // file is offered instead.
    if (range == 0 || (range == kIdRangeMarked && !marked_range_)) range = kIdRangeWhole;
}

void ExportDialogLogic::OnFormat(int new_format, uint32_t flag) {
    format = new_format;
    AdjustFileExtension(flag);
    label = format == kIdFormatHtml ? kStrExportFolder : kStrExportFile;
}

void ExportDialogLogic::AdjustFileExtension(uint32_t flag) { name = analysis::AdjustFileExtension(name, format, flag); }

std::string ExportDialogLogic::OverwriteTarget(const std::string& file) const {
    return format == kIdFormatHtml ? export_folder_file(file, kHtmlIndexName) : file;
}

uint32_t ExportDialogLogic::OkBits() const {
    uint32_t bits = 0;
    if (range == kIdRangeWhole) bits |= kExportWholeFile;
    if (range == kIdRangeVisible) bits |= kExportVisibleWindow;
    if (range == kIdRangeMarked) bits |= kExportMarkedRange;
    if (format == kIdFormatText) bits |= kExportText;
    if (format == kIdFormatPicture) bits |= kExportPicture;
    if (format == kIdFormatHtml) bits |= kExportHtml;
    return bits;
}

bool ExportDialogLogic::RangeEnabled(int id) const {
    if (format == kIdFormatPicture) return false;
    if (id == kIdRangeWhole) return true;
    if (cycle_units_) return false;
    return id == kIdRangeVisible || marked_range_;
}

int picture_radio_of(uint32_t flag) { return picture_type(flag).radio; }

uint32_t picture_bits_of(int radio) {
    for (const PictureType& t : kPictureTypes)
        if (t.radio == radio) return t.bit;
    return 0;
}

std::string description_to_stored(const std::string& shown) {
    std::string out;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == '\n' && (i == 0 || shown[i - 1] != '\r')) out += '\r';
        out += shown[i];
    }
    return out;
}

std::string description_to_shown(const std::string& stored) {
    std::string out;
    for (size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n') continue;
        out += stored[i];
    }
    return out;
}

void HtmlPropertiesLogic::Init(uint32_t flag, uint8_t pic_size, const std::string& text, uint16_t pic_count) {
    link = (flag & kExportOwnWindow) ? kIdHtmlOwnWindow : kIdHtmlSameWindow;
    size = 0;
    for (size_t i = 0; i < 4 && size == 0; ++i)
        if (pic_size & kThumbCodes[i]) size = kThumbRadios[i];
    description = text;
    count = pic_count;
}

void HtmlPropertiesLogic::OnDeltaPosCount(int delta) {
    count = count <= delta ? kHtmlPageCountMin : int(std::min<int64_t>(int64_t(count) - delta, kHtmlPageCountMax));
}

HtmlPropertiesResult HtmlPropertiesLogic::OnOK(uint8_t stored_size) const {
    HtmlPropertiesResult r;
    r.bits = link == kIdHtmlOwnWindow ? uint32_t(kExportOwnWindow) : 0u;
    r.pic_size = stored_size;
    for (size_t i = 0; i < 4; ++i)
        if (size == kThumbRadios[i]) r.pic_size = kThumbCodes[i];
    r.pic_count = uint16_t(count);
    r.description = description;
    return r;
}

}  // namespace korvex::analysis
