// The export dialog and its picture and HTML properties offscreen: the
// overwrite question, what OK stores in the registry file, the controls for
// the window's marks, the page-count spin, browse and properties.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "analysis/export/export_settings.h"
#include "analysis/export/ui/export_dialog.h"
#include "analysis/export/ui/export_resources.h"
#include "analysis/export/ui/export_services.h"
#include "analysis/export/ui/export_text_properties.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/services.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/pickers/change_directory.h"
#include "ui/resources/resource_source.h"
#include "language_resources.h"
#include "ui_test_support.h"

using namespace korvex::analysis;
using namespace korvex::core;
using korvex::ui::find_control;
using korvex::ui::test::ScriptedUser;
namespace fs = std::filesystem;

namespace {

constexpr int kYes = 6, kNo = 7;

class ExportDialog : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = copy_settings_block();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(EXPORT_UI_TMP_DIR) / (std::string(info->name()) + "_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        store_path_ = (dir_ / "registry.txt").string();
        store_ = std::make_unique<platform::Registry>(store_path_);
    }
    void TearDown() override {
        korvex::ui::set_dialog_script(nullptr);
        g_window_layout_busy = 0;
        unbind_language_library();
        restore_settings_block(saved_);
        store_.reset();
        fs::remove_all(dir_);
    }
    void Store(uint32_t flag, const std::string& file) {
        ASSERT_TRUE(store_->set_dword(kExportSettingsKey, "ExportFlag", flag));
        ASSERT_TRUE(store_->set_string(kExportSettingsKey, "ExportFile", file));
    }
    // What the registry file holds, read afresh.
    std::optional<uint32_t> StoredFlag() const { return platform::Registry(store_path_).get_dword(kExportSettingsKey, "ExportFlag"); }
    std::optional<std::string> StoredFile() const {
        return platform::Registry(store_path_).get_string(kExportSettingsKey, "ExportFile");
    }
    static bool Checked(QWidget* dialog, int id) { return find_control<QAbstractButton>(dialog, id)->isChecked(); }
    static bool Enabled(QWidget* dialog, int id) { return find_control<QWidget>(dialog, id)->isEnabled(); }
    static void Click(QWidget* dialog, int id) { find_control<QAbstractButton>(dialog, id)->click(); }
    static std::string Name(QWidget* dialog) { return find_control<QLineEdit>(dialog, kIdExportName)->text().toStdString(); }
    static void SetName(QWidget* dialog, const std::string& name) {
        find_control<QLineEdit>(dialog, kIdExportName)->setText(QString::fromStdString(name));
    }

    SettingsBlockCopy saved_;
    fs::path dir_;
    std::string store_path_;
    std::unique_ptr<platform::Registry> store_;
};

// The answer to the overwrite question: Cancel keeps the dialog open, No
// closes it as cancelled (nothing stored, nothing exported), Yes stores.
TEST_F(ExportDialog, OverwriteQuestion) {
    ASSERT_EQ(bind_language_library(0, KORVEX_BIN_DIR), kLanguageBound);
    const std::string existing = (dir_ / "run.csv").string();
    std::ofstream(existing) << "kept";
    const struct {
        int answer;
        int result;  // of the dialog: 0 still open
        bool stored;
    } cases[] = {{korvex::ui::kIdCancel, 0, false}, {kNo, QDialog::Rejected, false}, {kYes, QDialog::Accepted, true}};
    for (const auto& c : cases) {
        Store(0x5011, "/elsewhere/old.csv");
        ScriptedUser user;
        user.Answer(c.answer);
        CExport50 dialog(false, false);
        dialog.SetRegistry(store_.get());
        int result = -1;
        korvex::ui::set_dialog_script([&](QDialog& d) {
            SetName(&d, (dir_ / "run").string());  // the extension comes with OK
            Click(&d, korvex::ui::kIdOk);
            result = d.result();
            return d.result();
        });
        EXPECT_EQ(dialog.DoModal(), c.stored ? kIdOk : kIdCancel);
        EXPECT_EQ(result, c.result) << c.answer;
        const auto seen = user.Seen();
        ASSERT_EQ(seen.size(), 1u) << c.answer;
        EXPECT_TRUE(seen[0].text.contains(QString::fromStdString(existing))) << seen[0].text.toStdString();
        EXPECT_EQ(seen[0].buttons, int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
        EXPECT_EQ(*StoredFile(), c.stored ? existing : "/elsewhere/old.csv") << c.answer;
        EXPECT_EQ(*StoredFlag(), 0x5011u) << c.answer;
    }

    // The services run the same dialog for the frame's export command: No
    // leaves nothing to export.
    fs::remove(dir_ / "registry.txt");
    platform::Registry::instance().delete_key(kExportSettingsKey);
    copy_text_field(g_export_file, sizeof g_export_file, existing);
    ScriptedUser user;
    user.Answer(kNo);
    korvex::ui::set_dialog_script([](QDialog& d) {
        Click(&d, korvex::ui::kIdOk);
        return d.result();
    });
    CExportServices services(analysis_services());
    EXPECT_EQ(services.RunExportDialog(false, false), kIdCancel);
    EXPECT_EQ(user.Seen().size(), 1u);
    EXPECT_FALSE(platform::Registry::instance().get_dword(kExportSettingsKey, "ExportFlag"));
    std::ifstream in(existing);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "kept");
}

// OK stores the file and ExportFlag with only the range and format bits
// changed; an HTML folder is asked about through its index page.
TEST_F(ExportDialog, OkStoresTheMaskedFlagAndTheFile) {
    const uint32_t before = 0x4011 | kExportOwnWindow | kExportPng | kExportOnChange | kExportBlank | 0x40000000;
    Store(before, (dir_ / "old.csv").string());
    const std::string folder = (dir_ / "pages").string();
    fs::create_directories(folder);
    std::ofstream(folder + "/Export.html") << "x";
    ScriptedUser user;
    user.Answer(kYes);
    CExport50 dialog(true, false);
    dialog.SetRegistry(store_.get());
    korvex::ui::set_dialog_script([&](QDialog& d) {
        EXPECT_EQ(Name(&d), (dir_ / "old.csv").string());
        Click(&d, kIdRangeVisible);
        Click(&d, kIdFormatHtml);
        EXPECT_EQ(find_control<QLabel>(&d, kIdExportNameLabel)->text(), "Exportverzeichnis:");
        SetName(&d, folder);
        Click(&d, korvex::ui::kIdOk);
        return d.result();
    });
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    ASSERT_EQ(user.Seen().size(), 1u);
    const uint32_t expected = (before & 0xFFFF1FF8) | kExportVisibleWindow | kExportHtml;
    EXPECT_EQ(StoredFlag(), expected);
    EXPECT_EQ(StoredFile(), folder);
    EXPECT_EQ(g_export_flag, expected);
    EXPECT_STREQ(g_export_file, folder.c_str());
}

// Without marks a stored marked range checks the whole file; with marks the
// marked range; a recording in cycles offers the whole file only.
TEST_F(ExportDialog, RangeButtonsForTheWindow) {
    const struct {
        bool marks, cycles;
        int checked;
        bool visible, marked;  // enabled
    } cases[] = {
        {false, false, kIdRangeWhole, true, false},
        {true, false, kIdRangeMarked, true, true},
        {true, true, kIdRangeWhole, false, false},
    };
    for (const auto& c : cases) {
        Store(0x4014, (dir_ / "a.csv").string());
        CExport50 dialog(c.marks, c.cycles);
        dialog.SetRegistry(store_.get());
        dialog.OnInitDialog();
        EXPECT_TRUE(Checked(&dialog, c.checked)) << c.marks << c.cycles;
        EXPECT_EQ(Checked(&dialog, kIdRangeMarked), c.checked == kIdRangeMarked);
        EXPECT_TRUE(Enabled(&dialog, kIdRangeWhole));
        EXPECT_EQ(Enabled(&dialog, kIdRangeVisible), c.visible) << c.marks << c.cycles;
        EXPECT_EQ(Enabled(&dialog, kIdRangeMarked), c.marked) << c.marks << c.cycles;
        // A picture has no range; back to text the same buttons return.
        Click(&dialog, kIdFormatPicture);
        for (int id : {kIdRangeWhole, kIdRangeVisible, kIdRangeMarked}) EXPECT_FALSE(Enabled(&dialog, id));
        Click(&dialog, kIdFormatText);
        EXPECT_EQ(Enabled(&dialog, kIdRangeMarked), c.marked);
        EXPECT_EQ(Enabled(&dialog, kIdRangeVisible), c.visible);
    }

    // Marks gone, the stored 0x4 is written back as the whole file.
    Store(0x4014, (dir_ / "a.csv").string());
    CExport50 dialog(false, false);
    dialog.SetRegistry(store_.get());
    korvex::ui::set_dialog_script([](QDialog& d) {
        Click(&d, korvex::ui::kIdOk);
        return d.result();
    });
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    EXPECT_EQ(StoredFlag(), 0x4011u);
}

// While a signal window lays out, OK does nothing; building the dialog
// reads no setting.
TEST_F(ExportDialog, BusyWindowKeepsTheDialogOpen) {
    Store(0x4012, (dir_ / "a.csv").string());
    g_export_flag = 0x8011;
    CExport50 dialog(false, false);
    dialog.SetRegistry(store_.get());
    EXPECT_EQ(g_export_flag, 0x8011u);
    dialog.OnInitDialog();
    EXPECT_EQ(g_export_flag, 0x4012u);
    g_window_layout_busy = 1;
    Click(&dialog, korvex::ui::kIdOk);
    EXPECT_EQ(dialog.result(), 0);
    g_window_layout_busy = 0;
    Click(&dialog, korvex::ui::kIdOk);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(StoredFlag(), 0x4012u);
}

// Browse by format: a name typed without extension gets the picture type's;
// HTML picks a folder. The picture properties change the type and with it
// the extension.
TEST_F(ExportDialog, BrowseAndProperties) {
    Store(0x2011 | kExportPng, (dir_ / "shot.txt").string());
    CExport50 dialog(false, false);
    dialog.SetRegistry(store_.get());
    dialog.OnInitDialog();
    EXPECT_EQ(Name(&dialog), (dir_ / "shot.png").string());
    EXPECT_EQ(find_control<QLabel>(&dialog, kIdExportNameLabel)->text(), "Exportdatei:");

    korvex::ui::set_dialog_script([&](QDialog& d) {
        auto* files = qobject_cast<QFileDialog*>(&d);
        EXPECT_NE(files, nullptr);
        if (!files) return int(QDialog::Rejected);
        EXPECT_EQ(files->defaultSuffix(), "png");
        EXPECT_TRUE(files->testOption(QFileDialog::DontConfirmOverwrite));
        files->selectFile(QString::fromStdString((dir_ / "typed").string()));
        return int(QDialog::Accepted);
    });
    Click(&dialog, kIdExportBrowse);
    EXPECT_EQ(Name(&dialog), (dir_ / "typed.png").string());

    korvex::ui::set_dialog_script([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Eigenschaften Bildexport");
        EXPECT_TRUE(Checked(&d, kIdPicturePng));
        Click(&d, kIdPictureGif);
        Click(&d, korvex::ui::kIdOk);
        return d.result();
    });
    Click(&dialog, kIdExportProperties);
    EXPECT_EQ(Name(&dialog), (dir_ / "typed.gif").string());
    EXPECT_EQ(g_export_flag & 0x1F0000, uint32_t(kExportGif));
    EXPECT_EQ(store_->get_dword(kExportSettingsKey, "ExportFlag"), g_export_flag);

    Click(&dialog, kIdFormatHtml);
    EXPECT_EQ(Name(&dialog), (dir_ / "typed").string());
    const std::string folder = (dir_ / "album").string();
    fs::create_directories(folder);
    korvex::ui::set_dialog_script([&](QDialog& d) {
        auto* picker = dynamic_cast<korvex::ui::CChangeDirectory*>(&d);
        EXPECT_NE(picker, nullptr);
        if (!picker) return int(QDialog::Rejected);
        picker->setDirectory(QString::fromStdString(folder));
        return int(QDialog::Accepted);
    });
    Click(&dialog, kIdExportBrowse);
    EXPECT_EQ(Name(&dialog), folder);

    // The text properties get the dialog's cycle-units flag.
    CExport50 cycles(false, true);
    cycles.SetRegistry(store_.get());
    cycles.OnInitDialog();
    Click(&cycles, kIdFormatText);
    bool shown = false;
    korvex::ui::set_dialog_script([&](QDialog& d) {
        auto* text = dynamic_cast<CExportTextProperties*>(&d);
        shown = text && text->Logic().CycleUnits();
        return int(QDialog::Rejected);
    });
    Click(&cycles, kIdExportProperties);
    EXPECT_TRUE(shown);
}

// The page count through the spin's arrows, limited to 1..10000; a count
// outside is refused at OK; OK stores link, size, count and description.
TEST_F(ExportDialog, HtmlPropertiesPageCount) {
    g_export_flag = 0x8011;
    g_export_html_pic_size = 4;
    g_export_html_pic_count = 1;
    copy_text_field(g_export_html_description, sizeof g_export_html_description, "Linie\r\nzwei");
    CExportHTMLProperties dialog;
    dialog.SetRegistry(store_.get());
    EXPECT_EQ(dialog.windowTitle(), "Eigenschaften HTML-Export");
    EXPECT_TRUE(Checked(&dialog, kIdHtmlSameWindow));
    EXPECT_TRUE(Checked(&dialog, kIdThumb180));
    auto* description = find_control<QPlainTextEdit>(&dialog, kIdHtmlDescription);
    EXPECT_EQ(description->toPlainText(), "Linie\nzwei");
    auto* count = find_control<QLineEdit>(&dialog, kIdHtmlPageCount);
    auto* spin = find_control<CSpinButton>(&dialog, kIdHtmlPageCountSpin);
    ASSERT_NE(spin, nullptr);

    const struct {
        const char* typed;
        bool up;
        const char* shown;
    } steps[] = {{"1", false, "1"}, {"1", true, "2"}, {"9999", true, "10000"}, {"10000", true, "10000"},
                 {"0", false, "1"}, {"0", true, "1"}, {"", true, "1"}, {"20", false, "19"}};
    for (const auto& s : steps) {
        count->setText(s.typed);
        (s.up ? spin->UpButton() : spin->DownButton())->click();
        EXPECT_EQ(count->text(), s.shown) << s.typed << (s.up ? " up" : " down");
    }

    {
        ScriptedUser user;
        user.Answer(1);
        count->setText("0");
        Click(&dialog, korvex::ui::kIdOk);
        EXPECT_EQ(dialog.result(), 0);
        ASSERT_EQ(user.Seen().size(), 1u);
        EXPECT_TRUE(user.Seen()[0].text.contains("10000")) << user.Seen()[0].text.toStdString();
        EXPECT_FALSE(store_->get(kExportSettingsKey, "ExportHTMLPicCount"));
    }

    count->setText("10000");
    Click(&dialog, kIdHtmlOwnWindow);
    Click(&dialog, kIdThumb150);
    description->setPlainText("x < y\nz");
    Click(&dialog, korvex::ui::kIdOk);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    platform::Registry stored(store_path_);
    EXPECT_EQ(stored.get_binary(kExportSettingsKey, "ExportHTMLPicCount"), (std::vector<uint8_t>{0x10, 0x27}));
    EXPECT_EQ(stored.get_binary(kExportSettingsKey, "ExportHTMLPicSize"), (std::vector<uint8_t>{2}));
    EXPECT_EQ(stored.get_dword(kExportSettingsKey, "ExportFlag"), 0x8811u);
    EXPECT_EQ(stored.get_string(kExportSettingsKey, "ExportHTMLDescription"), "x < y\r\nz");
    EXPECT_EQ(g_export_html_pic_count, 10000);
}

// The services write the pages the signal window's HTML export asks for,
// and the index from the export settings.
TEST_F(ExportDialog, ServicesWritePagesFromTheSettings) {
    CExportServices services(analysis_services());
    const std::string folder = (dir_ / "album").string();
    fs::create_directories(folder);
    for (int n = 0; n < 3; ++n)
        services.WriteHtmlPicturePage(folder + "/", n ? "H" + std::to_string(n - 1) + ".html" : "",
                                      n < 2 ? "H" + std::to_string(n + 1) + ".html" : "", "P" + std::to_string(n) + ".jpg",
                                      640, 480, "01.02.2024 08:00:0" + std::to_string(n) + ",000",
                                      "01.02.2024 08:00:0" + std::to_string(n) + ",999", n);
    g_export_flag = 0x8011 | kExportOwnWindow;
    g_export_html_pic_count = 3;
    g_export_html_pic_size = 2;
    copy_text_field(g_export_html_description, sizeof g_export_html_description, "Linie 3");
    services.WriteHtmlIndexPage(folder);
    std::ifstream in(folder + "/Export.html", std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(page.find("<h4><small><small>Linie 3</h3><hr>"), std::string::npos) << page;
    for (int n = 0; n < 3; ++n) {
        const std::string cell = "<A HREF=\"H" + std::to_string(n) + ".html\" target=\"ImageWindow" + std::to_string(n) +
                                 "\"  style=\"text-decoration:none\"><IMG SRC=\"T" + std::to_string(n) +
                                 ".jpg\" WIDTH=\"150\" HEIGHT=\"100\" BORDER=\"0\" ALT=\"P" + std::to_string(n) +
                                 ".jpg\"><BR>01.02.2024 08:00:0" + std::to_string(n) + ",000</A>";
        EXPECT_NE(page.find(cell), std::string::npos) << cell;
    }
}

class ExportResources : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { korvex::ui::ResourceSource::instance().UseBuiltIn(); }
};

TEST_P(ExportResources, EveryIdInUseExists) {
    korvex::ui::test::MessageTextFn text = nullptr;
    ASSERT_TRUE(korvex::ui::test::use_language_resources(GetParam(), &text));
    if (text) {
        for (unsigned code : export_res::kUsedMessages) EXPECT_NE(text(code), nullptr) << std::hex << code;
    }
    auto& source = korvex::ui::ResourceSource::instance();
    for (uint32_t id : export_res::kUsedStrings) EXPECT_FALSE(source.String(id).empty()) << "string " << id;
    for (const auto& d : export_res::kUsedDialogTexts)
        EXPECT_FALSE(source.DialogText(d.dialog, d.control).empty()) << d.dialog << " control " << d.control;
}

INSTANTIATE_TEST_SUITE_P(Sources, ExportResources,
                         ::testing::Values(nullptr, "talmuna_de.so", "talmuna_en.so", "talmuna_fr.so"));

// The three dialogs as people see them (under xvfb-run).
TEST(XvfbExportDialogs, Screens) {
    if (!std::getenv("KORVEX_XVFB")) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    const SettingsBlockCopy saved = copy_settings_block();
    g_export_flag = 0x4011 | kExportPng;
    g_export_html_pic_count = 20;
    g_export_html_pic_size = 1;
    copy_text_field(g_export_html_description, sizeof g_export_html_description, "Messung Linie 3\r\nMontag");
    copy_text_field(g_export_file, sizeof g_export_file, "/home/user/export/Messung_Linie3.csv");
    platform::Registry none((fs::path(EXPORT_UI_TMP_DIR) / ("screens_" + std::to_string(getpid()))).string());
    {
        CExport50 dialog(true, false);
        dialog.SetRegistry(&none);
        dialog.OnInitDialog();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        korvex::ui::test::save_screen(&dialog, "export_dialog");
    }
    {
        CExportPicProperties dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        korvex::ui::test::save_screen(&dialog, "export_picture_properties");
    }
    {
        CExportHTMLProperties dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        korvex::ui::test::save_screen(&dialog, "export_html_properties");
    }
    restore_settings_block(saved);
}

}  // namespace
