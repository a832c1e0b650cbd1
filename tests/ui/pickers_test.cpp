// The small pickers: the colour combo box and its drawing, the colour
// picker, the folder picker and the folder check, the window chooser and
// the print dialog's ranges.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "core/config/language_library.h"
#include "core/config/project_config.h"
#include "core/services.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/dialogs/opt_dir.h"
#include "ui/pickers/change_directory.h"
#include "ui/pickers/color_combo_box.h"
#include "ui/pickers/color_picker_dlg.h"
#include "ui/pickers/print_dialog.h"
#include "ui/pickers/window_select_dlg.h"
#include "ui/resources/resource_source.h"
#include "ui/system_colors.h"
#include "ui_test_support.h"

namespace fs = std::filesystem;

namespace {

using namespace korvex::ui;
namespace kc = korvex::core;

class PickerTest : public ::testing::Test {
protected:
    void SetUp() override { ResourceSource::instance().UseBuiltIn(); }
    void TearDown() override { set_dialog_script(nullptr); }
};

uint32_t rgb_at(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

TEST_F(PickerTest, ColorComboSelectsByColourAndCustomTakesTheRest) {
    CColorComboBox box;
    ASSERT_EQ(box.count(), 18);
    EXPECT_EQ(box.currentIndex(), 0);
    for (int i = 0; i < box.count(); ++i) EXPECT_TRUE(box.itemText(i).isEmpty());

    struct Case {
        uint32_t colour;
        int index;
    } cases[] = {{0x000000, 0}, {0x0000FF, 11}, {0xFAD9C0, 16}, {0x5942FF, 17}, {0x123456, 0}};
    for (const Case& c : cases) {
        box.blank = 1;
        box.SelectColor(c.colour);
        EXPECT_EQ(box.blank, 0);
        EXPECT_EQ(box.currentIndex(), c.index) << std::hex << c.colour;
        box.blank = 1;
        EXPECT_EQ(box.GetSelectedColor(), c.index == 0 ? 0u : c.colour);
        EXPECT_EQ(box.blank, 0);
    }

    // With an entry named "Custom" an unknown colour becomes its colour.
    const int custom = box.AddColor("Custom", 0xFFFFFF);
    EXPECT_EQ(custom, 18);
    box.SelectColor(0x123456);
    EXPECT_EQ(box.currentIndex(), custom);
    EXPECT_EQ(box.GetSelectedColor(), 0x123456u);
    box.SelectColor(0x808080);
    EXPECT_EQ(box.currentIndex(), 1);
}

TEST_F(PickerTest, ChoosingCustomOpensTheColourDialogWithItsColour) {
    CColorComboBox box;
    const int custom = box.AddColor("custom", 0x0080FF);
    int dialogs = 0;
    QColor initial;
    set_dialog_script([&](QDialog& d) {
        ++dialogs;
        auto* colours = dynamic_cast<QColorDialog*>(&d);
        if (!colours) return int(QDialog::Rejected);
        initial = colours->currentColor();
        colours->setCurrentColor(QColor(0x12, 0x34, 0x56));
        return int(QDialog::Accepted);
    });
    Q_EMIT box.activated(3);  // an ordinary swatch: no dialog
    EXPECT_EQ(dialogs, 0);
    box.setCurrentIndex(custom);
    Q_EMIT box.activated(custom);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(initial, QColor(0xFF, 0x80, 0x00));
    EXPECT_EQ(box.GetSelectedColor(), 0x563412u);

    set_dialog_script([](QDialog&) { return int(QDialog::Rejected); });
    Q_EMIT box.activated(custom);
    EXPECT_EQ(box.GetSelectedColor(), 0x563412u);
}

TEST_F(PickerTest, ColourItemsAreDrawnAsSwatchesByState) {
    const uint32_t window = sys_color(kColorWindow).rgb() & 0xFFFFFF;
    const uint32_t highlight = sys_color(kColorHighlight).rgb() & 0xFFFFFF;
    const uint32_t grey = sys_color(kColorGrayText).rgb() & 0xFFFFFF;
    struct Case {
        bool selected, enabled;
        uint32_t at0, at1, at2, inside;
    } cases[] = {
        {false, true, window, window, 0x000000, 0x0080FF},
        {true, true, highlight, 0xFFFFFF, 0xFFFFFF, 0x0080FF},
        {false, false, window, window, 0x000000, grey},
    };
    for (const Case& c : cases) {
        QImage image(30, 16, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter p(&image);
        draw_color_item(p, QRect(0, 0, 30, 16), 0xFF8000 /* COLORREF of 0x0080FF */, c.selected, c.enabled);
        p.end();
        SCOPED_TRACE(testing::Message() << c.selected << c.enabled);
        EXPECT_EQ(rgb_at(image, 0, 0), c.at0);
        EXPECT_EQ(rgb_at(image, 29, 15), c.at0);
        EXPECT_EQ(rgb_at(image, 1, 8), c.at1);
        EXPECT_EQ(rgb_at(image, 28, 8), c.at1);
        EXPECT_EQ(rgb_at(image, 2, 8), c.at2);
        EXPECT_EQ(rgb_at(image, 27, 13), c.at2);
        EXPECT_EQ(rgb_at(image, 15, 8), c.inside);
    }

    CColorComboBox box;
    box.resize(80, 22);
    box.SelectColor(0x0000FF);
    box.blank = 1;
    const QImage blank = box.grab().toImage();
    EXPECT_EQ(rgb_at(blank, 1, 1), 0xFFFFFFu);
    EXPECT_EQ(rgb_at(blank, 40, 11), 0xFFFFFFu);
    EXPECT_EQ(rgb_at(blank, 78, 20), 0xFFFFFFu);
    box.blank = 0;
    const QImage shown = box.grab().toImage();
    bool red = false;
    for (int x = 0; x < shown.width(); ++x) red = red || rgb_at(shown, x, 11) == 0xFF0000;
    EXPECT_TRUE(red) << "the selected swatch shows in the closed box";
}

QToolButton* picker_button(QDialog& d, int id) { return find_control<QToolButton>(&d, id); }

TEST_F(PickerTest, ColourPickerMarksTheInitialColourAndTakesTheButtonPressed) {
    CColorPickerDlg dlg(0x0080FF);
    ASSERT_EQ(dlg.Current(), picker_button(dlg, 1227));
    for (int id = 1223; id <= 1238; ++id) {
        QToolButton* b = picker_button(dlg, id);
        ASSERT_NE(b, nullptr) << id;
        EXPECT_EQ(b->isChecked(), id != 1227) << id;  // the others look pressed
        EXPECT_FALSE(b->icon().isNull()) << id;
    }
    const QImage icon = picker_button(dlg, 1227)->icon().pixmap(16, 16).toImage();
    EXPECT_EQ(rgb_at(icon, 8, 8), 0xFF8000u);  // the swatch shows the button's colour
    EXPECT_EQ(dlg.focusWidget(), picker_button(dlg, 1227));

    set_dialog_script([](QDialog& d) {
        picker_button(d, 1234)->click();
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(dlg.DoModal(), kIdOk);
    EXPECT_EQ(dlg.colour, 0xFF0000u);
    EXPECT_EQ(dlg.Current(), picker_button(dlg, 1234));
    EXPECT_FALSE(picker_button(dlg, 1234)->isChecked());
    EXPECT_TRUE(picker_button(dlg, 1227)->isChecked());
    EXPECT_EQ(dlg.focusWidget(), picker_button(dlg, 1234));

    // A colour outside the table marks no button.
    CColorPickerDlg unknown(0x123456);
    EXPECT_EQ(unknown.Current(), nullptr);
    for (int id = 1223; id <= 1238; ++id) EXPECT_TRUE(picker_button(unknown, id)->isChecked()) << id;
    set_dialog_script([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_EQ(unknown.DoModal(), kIdCancel);
    EXPECT_EQ(unknown.colour, 0x123456u);
}

class FolderTest : public PickerTest {
protected:
    test::ScratchFolder scratch_{"korvex_pickers"};
    const fs::path dir_ = scratch_.path();
    const std::string cwd_ = test::current_folder();
};

TEST_F(FolderTest, FolderPickerStartsInTheFolderPartAndReturnsTheChosenFolder) {
    struct Case {
        const char* path;
        const char* start;
    } cases[] = {
        {"/rec/anlage/X.sps", "/rec/anlage"}, {"/rec/anlage/", "/rec/anlage"}, {"anlage", "anlage"},
        {"/x.sps", "/"},                      {"C:\\REC\\X.SPS", "C:\\REC"},  {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(change_directory_start(c.path), c.start) << c.path;

    fs::create_directories(dir_ / "sub" / "inner");
    fs::create_directories(dir_ / "other");
    std::ofstream(dir_ / "sub" / "X.sps") << "x";
    CChangeDirectory picker((dir_ / "sub" / "X.sps").string());
    EXPECT_EQ(picker.folder, (dir_ / "sub").string());
    EXPECT_EQ(QDir(picker.directory()).absolutePath().toStdString(), (dir_ / "sub").string());
    EXPECT_EQ(picker.windowTitle(), "Verzeichnis auswählen");
    EXPECT_TRUE(picker.testOption(QFileDialog::DontUseNativeDialog));

    // OK in the shown folder takes it; a folder selected in the list is taken instead.
    std::string shown_name;
    set_dialog_script([&](QDialog& d) {
        auto& f = dynamic_cast<QFileDialog&>(d);
        f.setDirectory(QString::fromStdString((dir_ / "other").string()));
        if (auto* label = d.findChild<QLabel*>("fileNameLabel")) shown_name = label->text().toStdString();
        d.accept();
        return int(d.result());
    });
    EXPECT_EQ(picker.DoModal(), kIdOk);
    EXPECT_EQ(picker.folder, (dir_ / "other").string());
    EXPECT_EQ(shown_name, "Verzeichnis:");

    CChangeDirectory second((dir_ / "sub" / "").string());
    set_dialog_script([&](QDialog& d) {
        dynamic_cast<QFileDialog&>(d).selectFile(QString::fromStdString((dir_ / "sub" / "inner").string()));
        d.accept();
        return int(d.result());
    });
    EXPECT_EQ(second.DoModal(), kIdOk);
    EXPECT_EQ(second.folder, (dir_ / "sub" / "inner").string());

    CChangeDirectory cancelled((dir_ / "sub" / "").string());
    set_dialog_script([](QDialog& d) {
        d.reject();
        return int(d.result());
    });
    EXPECT_EQ(cancelled.DoModal(), kIdCancel);
    EXPECT_EQ(cancelled.folder, (dir_ / "sub").string());
}

TEST_F(FolderTest, FolderCheckEntersCreatesOnYesAndRefusesWhatCannotBeAFolder) {
    std::ofstream(dir_ / "file.txt") << "x";
    fs::create_directories(dir_ / "there");
    struct Case {
        std::string text;
        int answer;  // 0: no question expected
        int result;
        bool folder_after;
    } cases[] = {
        {(dir_ / "there").string(), 0, 1, true},
        {(dir_ / "there" / "").string(), 0, 1, true},
        {(dir_ / "new" / "deep" / "er").string(), 6, 1, true},
        {(dir_ / "refused" / "x").string(), 7, 0, false},
        {(dir_ / "file.txt").string(), 6, 0, false},
        {(dir_ / "file.txt" / "sub").string(), 6, 0, false},
        {"", 0, 0, false},
    };
    // The question names the folder: the German library shows it.
    ASSERT_EQ(kc::bind_language_library(0, KORVEX_BIN_DIR), kc::kLanguageBound);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(::chdir(cwd_.c_str()), 0);
        test::ScriptedUser user;
        if (c.answer) user.Answer(c.answer);
        std::string path = c.text;
        EXPECT_EQ(COptDir::ChangeToDirectory(path), c.result);
        EXPECT_EQ(user.Seen().size(), c.answer ? 1u : 0u);
        if (c.answer && !user.Seen().empty()) {
            EXPECT_NE(user.Seen()[0].text.indexOf(QString::fromStdString(c.text)), -1) << user.Seen()[0].text.toStdString();
            EXPECT_FALSE(user.Seen()[0].unexpected);
        }
        if (!c.text.empty()) {
            EXPECT_EQ(path.back(), '/');
        }
        std::string bare = path.empty() ? path : path.substr(0, path.size() - 1);
        EXPECT_EQ(fs::is_directory(bare), c.folder_after);
        EXPECT_EQ(test::current_folder() == bare, c.result == 1);
    }
    kc::unbind_language_library();
    EXPECT_FALSE(fs::exists(dir_ / "refused"));
}

// Windows of the live configuration as the window chooser sees them.
class Windows final : public kc::HeadlessSignalWindows {
public:
    kc::SignalWindowState* Window(int window) override {
        auto it = states.find(window);
        return it == states.end() ? nullptr : &it->second;
    }
    std::map<int, kc::SignalWindowState> states;
};

TEST_F(PickerTest, WindowChooserListsTheOtherWindowsShowingAFile) {
    if (!kc::g_project_config) kc::g_project_config = new kc::CProjectConfig;
    kc::ProjectConfigRecord* live = kc::g_project_config->live();
    Windows windows;
    kc::set_signal_window_services(&windows);
    std::vector<std::unique_ptr<QWidget>> widgets;
    auto add = [&](int set, const char* title, int slot) {
        widgets.push_back(std::make_unique<QWidget>());
        widgets.back()->setWindowTitle(title);
        live->online_sets[size_t(set)].window = widgets.back().get();
        live->online_sets[size_t(set)].window_index = int16_t(set);
        kc::SignalWindowState state;
        state.window_index = int16_t(set);
        state.displayed_slot = slot;
        windows.states[set] = state;
    };
    add(1, "Anlage 1", 0);   // the calling window
    add(4, "Anlage 4", 2);
    add(7, "Ohne Datei", -1);
    add(9, "Projekt", 20);

    CWindowSelectDlg dlg(1);
    auto* list = find_control<QListWidget>(&dlg, kIdWindowList);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Anlage 4");
    EXPECT_EQ(list->item(1)->text(), "Projekt");
    set_dialog_script([](QDialog& d) {
        auto* l = find_control<QListWidget>(&d, kIdWindowList);
        l->setCurrentRow(1);
        static_cast<CWindowSelectDlg&>(d).OnOK();
        return int(d.result());
    });
    EXPECT_EQ(dlg.DoModal(), kIdOk);
    EXPECT_EQ(dlg.result, 9);

    // Without another window showing a file: an empty list and -1.
    windows.states[1].displayed_slot = -1;
    windows.states[9].displayed_slot = -1;
    CWindowSelectDlg none(4);
    EXPECT_EQ(find_control<QListWidget>(&none, kIdWindowList)->count(), 0);
    set_dialog_script([](QDialog& d) {
        static_cast<CWindowSelectDlg&>(d).OnOK();
        return int(d.result());
    });
    EXPECT_EQ(none.DoModal(), kIdOk);
    EXPECT_EQ(none.result, -1);

    for (int set : {1, 4, 7, 9}) live->online_sets[size_t(set)].window = nullptr;
    kc::set_signal_window_services(nullptr);
}

TEST_F(PickerTest, PrintDialogOffersAndPreselectsTheRangesItIsGiven) {
    using D = QAbstractPrintDialog;
    struct Case {
        uint32_t flags;
        bool selection, pages;
        D::PrintRange range;
    } cases[] = {
        {0x14000C, false, false, D::AllPages},
        {0x140004 | PD_PAGENUMS, false, true, D::PageRange},
        {0x140008 | PD_SELECTION, true, false, D::Selection},
        {0x140000 | PD_PAGENUMS | PD_SELECTION, true, true, D::Selection},
        {0x14000C | PD_PAGENUMS | PD_SELECTION, false, false, D::AllPages},
        {0, true, true, D::AllPages},
    };
    for (const Case& c : cases) {
        const PrintDialogChoices ch = print_dialog_choices(c.flags);
        SCOPED_TRACE(testing::Message() << std::hex << c.flags);
        EXPECT_EQ(bool(ch.options & D::PrintSelection), c.selection);
        EXPECT_EQ(bool(ch.options & D::PrintPageRange), c.pages);
        EXPECT_TRUE(ch.options & D::PrintToFile);  // the PDF file is the printer of last resort
        EXPECT_EQ(ch.range, c.range);
    }

    // As the print command adjusts it for a window of 3 pages with a marked range.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    CVEXPrintDialog dlg(false, 0x14000C, nullptr, &printer);
    dlg.flags = (dlg.flags & ~(PD_NOPAGENUMS | PD_NOSELECTION)) | PD_PAGENUMS;
    dlg.min_page = 1;
    dlg.max_page = 3;
    dlg.from_page = 1;
    dlg.to_page = 3;
    D::PrintRange shown_range{};
    int shown_from = 0, shown_to = 0, shown_max = 0;
    set_dialog_script([&](QDialog& d) {
        auto& p = dynamic_cast<QPrintDialog&>(d);
        shown_range = p.printRange();
        shown_from = p.fromPage();
        shown_to = p.toPage();
        shown_max = p.maxPage();
        p.setPrintRange(D::PageRange);
        p.setFromTo(2, 3);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(dlg.DoModal(), kIdOk);
    EXPECT_EQ(shown_range, D::PageRange);
    EXPECT_EQ(shown_from, 1);
    EXPECT_EQ(shown_to, 3);
    EXPECT_EQ(shown_max, 3);
    EXPECT_EQ(dlg.flags & (PD_PAGENUMS | PD_SELECTION), PD_PAGENUMS);
    EXPECT_EQ(dlg.from_page, 2);
    EXPECT_EQ(dlg.to_page, 3);

    set_dialog_script([](QDialog& d) {
        dynamic_cast<QPrintDialog&>(d).setPrintRange(D::Selection);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(dlg.DoModal(), kIdOk);
    EXPECT_EQ(dlg.flags & (PD_PAGENUMS | PD_SELECTION), PD_SELECTION);
    set_dialog_script([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_EQ(dlg.DoModal(), kIdCancel);
}

TEST(XvfbScreens, PrintDialog) {
    if (!std::getenv("KORVEX_XVFB")) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    CVEXPrintDialog dlg(false, 0x14000C, nullptr, &printer);
    dlg.flags = (dlg.flags & ~(PD_NOPAGENUMS | PD_NOSELECTION)) | PD_PAGENUMS | PD_SELECTION;
    dlg.max_page = dlg.to_page = 4;
    set_dialog_script([](QDialog& d) {
        d.show();
        QApplication::processEvents();
        // The ranges are among the options.
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text().contains("Options")) b->click();
        QApplication::processEvents();
        test::save_screen(&d, "print_dialog");
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(dlg.DoModal(), kIdCancel);
    set_dialog_script(nullptr);
}

}  // namespace
