#pragma once
// The logic of the export dialog (template 262) and of its picture (271)
// and HTML (286) properties: what the controls show for the stored export
// settings, the file name's extension by format, and what OK stores. Plain
// classes; the dialogs show and forward.
#include <cstdint>
#include <string>

namespace korvex::analysis {

// Template 262.
inline constexpr uint32_t kDlgExport = 262;
inline constexpr int kIdRangeWhole = 1149;
inline constexpr int kIdRangeVisible = 1150;
inline constexpr int kIdRangeMarked = 1151;
inline constexpr int kIdFormatText = 1152;
inline constexpr int kIdFormatPicture = 1153;
inline constexpr int kIdFormatHtml = 1154;
inline constexpr int kIdExportName = 1050;
inline constexpr int kIdExportNameLabel = 1197;
inline constexpr int kIdExportBrowse = 1071;
inline constexpr int kIdExportProperties = 1203;
// The name's label: a file for text and picture, a folder for HTML.
inline constexpr uint32_t kStrExportFolder = 197;
inline constexpr uint32_t kStrExportFile = 198;
// "%s exists. Overwrite?" with Yes, No and Cancel.
inline constexpr unsigned kMsgExportOverwrite = 0x0421010D;
// The name kept in g_export_file, in bytes.
inline constexpr size_t kExportFileMax = 259;

// Template 271: the picture type.
inline constexpr uint32_t kDlgExportPicture = 271;
inline constexpr int kIdPictureBmp = 1054;
inline constexpr int kIdPictureJpg = 1055;
inline constexpr int kIdPicturePng = 1056;
inline constexpr int kIdPictureGif = 1057;
inline constexpr int kIdPictureTif = 1058;

// Template 286: the HTML pages.
inline constexpr uint32_t kDlgExportHtml = 286;
inline constexpr int kIdHtmlSameWindow = 1054;
inline constexpr int kIdHtmlOwnWindow = 1055;
inline constexpr int kIdThumb120 = 1057;  // size codes 1, 2, 4, 8
inline constexpr int kIdThumb150 = 1058;
inline constexpr int kIdThumb180 = 1059;
inline constexpr int kIdThumb240 = 1060;
inline constexpr int kIdHtmlDescription = 1050;
inline constexpr int kIdHtmlPageCount = 1061;
inline constexpr int kIdHtmlPageCountSpin = 1302;
inline constexpr int kHtmlPageCountMin = 1;
inline constexpr int kHtmlPageCountMax = 10000;
inline constexpr size_t kHtmlDescriptionMax = 499;  // bytes stored

// The picture type's extension (".bmp" for any unknown type).
std::string picture_extension(uint32_t flag);
// The name with the extension of `format` (a format button id, 0 none): a
// known extension (".bmp", ".jpg", ".png", ".gif", ".tif", ".csv", ".txt",
// in any case) is replaced, else the extension is appended. HTML names a
// folder: its extension is empty.
std::string AdjustFileExtension(const std::string& name, int format, uint32_t flag);

// The browse dialog's filter ("name|patterns|") and default extension.
struct ExportBrowseFilter {
    std::string filter;
    std::string extension;
};
ExportBrowseFilter export_browse_filter(int format, uint32_t flag);

class ExportDialogLogic {
public:
    // `marked_range`: the window has both marks; `cycle_units`: its
    // recording counts cycles.
    ExportDialogLogic(bool marked_range, bool cycle_units) : marked_range_(marked_range), cycle_units_(cycle_units) {}

    // The controls from the settings; an empty file becomes "EXPORT.CSV" in
    // `current_folder`.
    void Init(uint32_t flag, const std::string& export_file, const std::string& current_folder);
    // The format buttons: extension, label, range buttons.
    void OnFormat(int format, uint32_t flag);
    void AdjustFileExtension(uint32_t flag);
    // The file the overwrite question is about: `file` (the name as kept in
    // g_export_file), or the index page inside that folder for HTML.
    std::string OverwriteTarget(const std::string& file) const;
    // ExportFlag's range and format bits of the checked buttons.
    uint32_t OkBits() const;
    // A range button can be chosen: never for a picture, the visible part
    // and the marked range not for a recording in cycles, the marked range
    // only with marks.
    bool RangeEnabled(int id) const;

    bool MarkedRange() const { return marked_range_; }
    bool CycleUnits() const { return cycle_units_; }

    // The controls' state.
    int range = 0;   // 1149..1151, 0 none
    int format = 0;  // 1152..1154, 0 none
    std::string name;
    uint32_t label = kStrExportFile;

private:
    bool marked_range_;
    bool cycle_units_;
};

// Picture properties: the radio of the stored type and the type bits of one.
int picture_radio_of(uint32_t flag);
uint32_t picture_bits_of(int radio);

// What the HTML properties store.
struct HtmlPropertiesResult {
    uint32_t bits = 0;  // 0x800 or 0
    uint16_t pic_count = 0;
    uint8_t pic_size = 0;
    std::string description;
};

// The description as an edit shows it (line breaks "\n") and as it is
// stored (CR LF, which the index page shows as line breaks).
std::string description_to_stored(const std::string& shown);
std::string description_to_shown(const std::string& stored);

class HtmlPropertiesLogic {
public:
    void Init(uint32_t flag, uint8_t pic_size, const std::string& description, uint16_t pic_count);
    // Spin 1302; a negative delta counts up.
    void OnDeltaPosCount(int delta);
    bool CountValid() const { return count >= kHtmlPageCountMin && count <= kHtmlPageCountMax; }
    // `stored_size`: the size kept when no size radio is checked.
    HtmlPropertiesResult OnOK(uint8_t stored_size) const;

    int link = kIdHtmlSameWindow;  // 1054 or 1055
    int size = 0;                  // 1057..1060, 0 none
    std::string description;       // as stored: line breaks CR LF
    int count = 20;
};

}  // namespace korvex::analysis
