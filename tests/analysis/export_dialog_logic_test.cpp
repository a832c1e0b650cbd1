// The export dialog's logic: the extension by format, the controls shown for
// the stored settings, the HTML properties' page-count spin.
#include <gtest/gtest.h>

#include <string>

#include "analysis/export/export_dialog_logic.h"
#include "analysis/export/export_settings.h"

using namespace korvex::analysis;

namespace {

TEST(ExportDialogLogic, AdjustFileExtension) {
    const struct {
        std::string name;
        int format;
        uint32_t flag;
        std::string expected;
    } cases[] = {
        {"/data/RUN1.TXT", kIdFormatPicture, kExportPng, "/data/RUN1.png"},
        {"/data/RUN1", kIdFormatText, 0, "/data/RUN1.csv"},
        {"/data/RUN1.csv", kIdFormatHtml, 0, "/data/RUN1"},
        {"/data/RUN1", kIdFormatHtml, 0, "/data/RUN1"},
        {"/data/RUN1.CsV", kIdFormatText, 0, "/data/RUN1.csv"},
        {"/data/RUN1.bmp", kIdFormatPicture, kExportJpg, "/data/RUN1.jpg"},
        {"/data/RUN1.jpg", kIdFormatPicture, kExportGif, "/data/RUN1.gif"},
        {"/data/RUN1.gif", kIdFormatPicture, kExportTif, "/data/RUN1.tif"},
        {"/data/RUN1.tif", kIdFormatPicture, kExportBmp, "/data/RUN1.bmp"},
        // No type or two types set: BMP.
        {"/data/RUN1.png", kIdFormatPicture, 0, "/data/RUN1.bmp"},
        {"/data/RUN1.png", kIdFormatPicture, kExportPng | kExportJpg, "/data/RUN1.bmp"},
        // Unknown extensions stay and get the format's.
        {"/data/run.data", kIdFormatText, 0, "/data/run.data.csv"},
        {"/data/run.jpeg", kIdFormatPicture, kExportJpg, "/data/run.jpeg.jpg"},
        {"/data/run.", kIdFormatText, 0, "/data/run..csv"},
        // Names shorter than an extension, and the extension alone.
        {"", kIdFormatText, 0, ".csv"},
        {"ab", kIdFormatPicture, kExportPng, "ab.png"},
        {".txt", kIdFormatText, 0, ".csv"},
        // A folder for HTML stays as it is.
        {"/data/export/", kIdFormatHtml, 0, "/data/export/"},
        // No format checked: like HTML.
        {"/data/RUN1.csv", 0, 0, "/data/RUN1"},
        // Characters beyond ASCII before the extension stay whole.
        {"/data/Messung\xC3\xA4.txt", kIdFormatText, 0, "/data/Messung\xC3\xA4.csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdjustFileExtension(c.name, c.format, c.flag), c.expected) << c.name << " " << c.format;

    // Text, then HTML, then text again.
    ExportDialogLogic logic(false, false);
    logic.Init(kExportFlagDefault, "/data/RUN1", "/cwd");
    EXPECT_EQ(logic.name, "/data/RUN1.csv");
    logic.OnFormat(kIdFormatHtml, kExportFlagDefault);
    EXPECT_EQ(logic.name, "/data/RUN1");
    EXPECT_EQ(logic.label, kStrExportFolder);
    logic.OnFormat(kIdFormatText, kExportFlagDefault);
    EXPECT_EQ(logic.name, "/data/RUN1.csv");
    EXPECT_EQ(logic.label, kStrExportFile);
}

// The range and format checked, and the range buttons that can be chosen,
// for the stored flag, the window's marks and a recording in cycles.
TEST(ExportDialogLogic, InitialControls) {
    const struct {
        uint32_t flag;
        bool marks, cycles;
        int range, format;
        bool visible_enabled, marked_enabled;
    } cases[] = {
        {0x5011, false, false, kIdRangeWhole, kIdFormatText, true, false},
        {0x4012, false, false, kIdRangeVisible, kIdFormatText, true, false},
        // A stored marked range without marks would export nothing.
        {0x4014, false, false, kIdRangeWhole, kIdFormatText, true, false},
        {0x4010, false, false, kIdRangeWhole, kIdFormatText, true, false},
        // Marks check the marked range whatever was stored.
        {0x4011, true, false, kIdRangeMarked, kIdFormatText, true, true},
        {0x8012, true, false, kIdRangeMarked, kIdFormatHtml, true, true},
        // Cycles: the whole file only.
        {0x4014, true, true, kIdRangeWhole, kIdFormatText, false, false},
        // Picture before HTML before text; a picture has no range to choose.
        {0xA011, true, false, kIdRangeMarked, kIdFormatPicture, false, false},
        {0x0011, false, false, kIdRangeWhole, kIdFormatText, true, false},
    };
    for (const auto& c : cases) {
        ExportDialogLogic logic(c.marks, c.cycles);
        logic.Init(c.flag, "/data/out.csv", "/cwd");
        EXPECT_EQ(logic.range, c.range) << std::hex << c.flag << " " << c.marks << c.cycles;
        EXPECT_EQ(logic.format, c.format) << std::hex << c.flag;
        EXPECT_EQ(logic.RangeEnabled(kIdRangeWhole), c.format != kIdFormatPicture) << std::hex << c.flag;
        EXPECT_EQ(logic.RangeEnabled(kIdRangeVisible), c.visible_enabled) << std::hex << c.flag;
        EXPECT_EQ(logic.RangeEnabled(kIdRangeMarked), c.marked_enabled) << std::hex << c.flag;
    }

    // A format switch in cycles never offers the other ranges.
    ExportDialogLogic cycles(true, true);
    cycles.Init(0xA011, "/data/out.bmp", "/cwd");
    cycles.OnFormat(kIdFormatText, 0xA011);
    EXPECT_TRUE(cycles.RangeEnabled(kIdRangeWhole));
    EXPECT_FALSE(cycles.RangeEnabled(kIdRangeVisible));
    EXPECT_FALSE(cycles.RangeEnabled(kIdRangeMarked));
}

TEST(ExportDialogLogic, EmptyNameAndWhatOkStores) {
    ExportDialogLogic logic(true, false);
    logic.Init(0x8011, "", "/home/user/runs");
    EXPECT_EQ(logic.name, "/home/user/runs/EXPORT");  // a folder for HTML
    EXPECT_EQ(logic.OverwriteTarget(logic.name), "/home/user/runs/EXPORT/Export.html");
    EXPECT_EQ(logic.OkBits(), uint32_t(kExportMarkedRange | kExportHtml));

    ExportDialogLogic text(false, false);
    text.Init(0x5011, "", "/");
    EXPECT_EQ(text.name, "/EXPORT.csv");
    EXPECT_EQ(text.OverwriteTarget(text.name), "/EXPORT.csv");
    text.range = kIdRangeVisible;
    text.format = kIdFormatPicture;
    EXPECT_EQ(text.OkBits(), uint32_t(kExportVisibleWindow | kExportPicture));
    text.range = 0;
    text.format = 0;
    EXPECT_EQ(text.OkBits(), 0u);
}

TEST(ExportDialogLogic, BrowseFilterAndPictureRadios) {
    EXPECT_EQ(export_browse_filter(kIdFormatText, kExportPng).filter, "(*.CSV) |*.csv|");
    EXPECT_EQ(export_browse_filter(kIdFormatText, kExportPng).extension, "csv");
    const struct {
        uint32_t flag;
        const char* filter;
        const char* extension;
        int radio;
    } cases[] = {
        {kExportBmp, "(*.BMP)|*.bmp|", "bmp", kIdPictureBmp}, {kExportJpg, "(*.JPG)|*.jpg|", "jpg", kIdPictureJpg},
        {kExportPng, "(*.PNG)|*.png|", "png", kIdPicturePng}, {kExportGif, "(*.GIF)|*.gif|", "gif", kIdPictureGif},
        {kExportTif, "(*.TIF)|*.tif|", "tif", kIdPictureTif}, {0, "(*.BMP)|*.bmp|", "bmp", kIdPictureBmp},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(export_browse_filter(kIdFormatPicture, c.flag | kExportFlagDefault).filter, c.filter);
        EXPECT_EQ(export_browse_filter(kIdFormatPicture, c.flag).extension, c.extension);
        EXPECT_EQ(picture_radio_of(c.flag | kExportFlagDefault), c.radio);
        EXPECT_EQ(picture_bits_of(c.radio), c.flag ? c.flag : uint32_t(kExportBmp));
    }
}

// Up (delta -1) counts up to 10000, down (+1) counts down to 1; a count at
// or below the delta becomes 1.
TEST(ExportDialogLogic, PageCountSpin) {
    const struct {
        int count, delta, expected;
    } cases[] = {
        {20, -1, 21}, {20, 1, 19}, {2, 1, 1}, {1, 1, 1}, {0, 1, 1}, {0, -1, 1}, {-5, -1, 1},
        {9999, -1, 10000}, {10000, -1, 10000}, {12000, -1, 10000}, {12000, 1, 10000}, {20, 5, 15}, {5, 5, 1},
        {2147483647, -1, 10000},
    };
    for (const auto& c : cases) {
        HtmlPropertiesLogic logic;
        logic.count = c.count;
        logic.OnDeltaPosCount(c.delta);
        EXPECT_EQ(logic.count, c.expected) << c.count << " " << c.delta;
    }
}

TEST(ExportDialogLogic, HtmlPropertiesFromAndToTheSettings) {
    const struct {
        uint32_t flag;
        uint8_t size;
        int link, radio;
        uint8_t stored;  // OK with the radio as shown
    } cases[] = {
        {0x5011, 1, kIdHtmlSameWindow, kIdThumb120, 1}, {0x5811, 2, kIdHtmlOwnWindow, kIdThumb150, 2},
        {0x0800, 4, kIdHtmlOwnWindow, kIdThumb180, 4},  {0, 8, kIdHtmlSameWindow, kIdThumb240, 8},
        // The first set bit wins; no known bit checks none and keeps the size.
        {0, 6, kIdHtmlSameWindow, kIdThumb150, 2},      {0, 16, kIdHtmlSameWindow, 0, 16},
    };
    for (const auto& c : cases) {
        HtmlPropertiesLogic logic;
        logic.Init(c.flag, c.size, "d", 20);
        EXPECT_EQ(logic.link, c.link) << int(c.size);
        EXPECT_EQ(logic.size, c.radio) << int(c.size);
        const HtmlPropertiesResult r = logic.OnOK(c.size);
        EXPECT_EQ(r.pic_size, c.stored) << int(c.size);
        EXPECT_EQ(r.bits, c.link == kIdHtmlOwnWindow ? uint32_t(kExportOwnWindow) : 0u);
        EXPECT_EQ(r.pic_count, 20);
        EXPECT_EQ(r.description, "d");
    }
    for (int count : {0, 1, 10000, 10001}) {
        HtmlPropertiesLogic logic;
        logic.count = count;
        EXPECT_EQ(logic.CountValid(), count == 1 || count == 10000) << count;
    }

    // Line breaks are stored as CR LF, shown as LF.
    EXPECT_EQ(description_to_stored("A\nB\r\nC\n"), "A\r\nB\r\nC\r\n");
    EXPECT_EQ(description_to_shown("A\r\nB\rC"), "A\nB\rC");
}

}  // namespace
