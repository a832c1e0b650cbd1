// The import column dialog offscreen with the real S7 driver, played by a
// scripted user: what it shows of a file, how the user's clicks change the
// column table, the inverted column as pixels, what OK refuses, and the
// import's whole run from the file dialog to a signal file that opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <fstream>

#include "analysis/import/ui/import_dlg.h"
#include "analysis/import/ui/import_run.h"
#include "core/config/program_settings.h"
#include "core/signal_files/signal_file_format.h"
#include "core/signal_files/signal_file_reader.h"
#include "core/signal_files/signal_slots.h"
#include "import_test_support.h"
#include "platform/dynlib.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/message_box.h"
#include "ui/resources/resource_source.h"
#include "ui_test_support.h"

using namespace korvex::analysis;
using korvex::ui::find_control;
namespace fs = std::filesystem;
namespace ui = korvex::ui;

namespace {

QRadioButton* radio(QWidget* d, int id) { return find_control<QRadioButton>(d, id); }
void click(QWidget* d, int id) { find_control<QAbstractButton>(d, id)->click(); }

std::vector<int> checked_of(QWidget* d, std::initializer_list<int> ids) {
    std::vector<int> out;
    for (int id : ids)
        if (radio(d, id)->isChecked()) out.push_back(id);
    return out;
}

std::vector<uint8_t> kinds_of(const CTextImport& engine) {
    std::vector<uint8_t> out;
    for (const ImportColumn& c : engine.Columns()) out.push_back(c.kind);
    return out;
}

// The message-box texts the scripted user saw.
std::vector<std::string> seen(const ui::test::ScriptedUser& user) {
    std::vector<std::string> out;
    for (const auto& box : user.Seen()) out.push_back(box.text.toStdString());
    return out;
}

bool mentions(const std::vector<std::string>& texts, const char* code) {
    for (const std::string& t : texts)
        if (t.find(code) != std::string::npos) return true;
    return false;
}

// Data records of a finished signal file.
int data_records(const std::string& file) {
    using namespace korvex::core;
    SignalFileReader reader;
    EXPECT_EQ(reader.open(file), SfResult::kOk);
    int count = 0;
    for (int64_t pos = kSignalFileDataStart;;) {
        SignalRecord rec;
        if (reader.read_record(pos, rec) != SfResult::kOk || rec.header.type == kRecChannelList) break;
        if (rec.header.type == kRecData) ++count;
        pos = rec.next();
    }
    return count;
}

}  // namespace

class ImportDialog : public ImportRoadTest {
protected:
    void SetUp() override {
        ImportRoadTest::SetUp();
        // The fixture answered boxes itself; here the scripted user does.
        ui::install_qt_message_box();
    }
    void TearDown() override {
        ui::set_dialog_script(nullptr);
        ImportRoadTest::TearDown();
    }
    std::string write(const char* name, const std::string& text) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    // Runs the column dialog over the file with `play` as the user; the
    // dialog's result.
    int run_dialog(const std::string& path, const std::function<void(CImportDlg&)>& play) {
        CImportDlg dialog(&engine_);
        dialog.SetPath(path);
        ui::set_dialog_script([&](QDialog& d) {
            d.show();
            play(dialog);
            return d.result();
        });
        return dialog.DoModal();
    }
    CTextImport engine_;
    ui::test::ScriptedUser user_;
};

TEST_F(ImportDialog, ShowsTheGuessAndTheChosenColumnsValues) {
    const std::string path = write("messung.csv",
                                   "Relativzeit;Datum;Absolutzeit;E 0.0;MW 2\n"
                                   "0;01.02.2005;12:00:00.000;1;17\n"
                                   "10;01.02.2005;12:00:00.010;0;18\n");
    const int result = run_dialog(path, [&](CImportDlg& d) {
        QTableWidget* list = d.List();
        EXPECT_EQ(checked_of(&d, {1152, 1153, 1154, 1155}), std::vector<int>{1152});
        EXPECT_TRUE(find_control<QCheckBox>(&d, 1158)->isChecked());
        ASSERT_EQ(list->columnCount(), 5);
        EXPECT_EQ(list->rowCount(), 2);
        EXPECT_EQ(list->horizontalHeaderItem(3)->text(), "E 0.0");
        EXPECT_EQ(list->item(1, 2)->text(), "12:00:00.010");
        const int text_width = QFontMetrics(list->font()).horizontalAdvance(QStringLiteral("12:00:00.010"));
        EXPECT_EQ(list->columnWidth(2), text_width + 15);
        EXPECT_EQ(kinds_of(engine_), (std::vector<uint8_t>{0, 2, 1, 3, 3}));

        // Column 0: relative time, no signal controls.
        EXPECT_TRUE(radio(&d, 1054)->isChecked());
        EXPECT_FALSE(find_control<QComboBox>(&d, 1096)->isEnabled());
        EXPECT_FALSE(find_control<QLineEdit>(&d, 1050)->isEnabled());

        // A header click chooses a signal column, with the driver's proposal.
        QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(list->horizontalHeader()->sectionViewportPosition(3) + 5, 5));
        EXPECT_TRUE(radio(&d, 1056)->isChecked());
        EXPECT_EQ(find_control<QLineEdit>(&d, 1050)->text(), "E 0.0");
        EXPECT_EQ(find_control<QComboBox>(&d, 1096)->currentData().toInt(), 1);
        EXPECT_TRUE(find_control<QComboBox>(&d, 1096)->isEnabled());
        QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(list->horizontalHeader()->sectionViewportPosition(4) + 5, 5));
        EXPECT_EQ(find_control<QLineEdit>(&d, 1050)->text(), "MW 2");
        EXPECT_EQ(find_control<QComboBox>(&d, 1096)->currentData().toInt(), 3);

        // Not imported: the list heading takes the button's caption.
        click(&d, 1058);
        EXPECT_EQ(list->horizontalHeaderItem(4)->text(), radio(&d, 1058)->text());
        EXPECT_EQ(engine_.Columns()[4].kind, kColumnIgnored);
        EXPECT_FALSE(find_control<QLineEdit>(&d, 1050)->isEnabled());
        ui::test::save_screen(&d, "import_dialog");
        click(&d, ui::kIdOk);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(engine_.ColumnCount(), 5);
    EXPECT_FALSE(engine_.FileOpen());
    EXPECT_TRUE(user_.Seen().empty());
}

TEST_F(ImportDialog, OkNeedsARelativeOrAbsoluteTimeColumn) {
    // Without a heading the first line is data; the second is sampled.
    const std::string timed = write("timed.txt", "5;12:30:45.000;1.5\n10;12:30:45.100;4.5\n");
    EXPECT_EQ(run_dialog(timed, [&](CImportDlg& d) {
                  EXPECT_EQ(kinds_of(engine_), (std::vector<uint8_t>{3, 1, 3}));
                  click(&d, ui::kIdOk);
              }),
              QDialog::Accepted);

    const std::string dated = write("dated.txt", "Datum;Wert\n01.02.2005;1\n");
    bool stayed = false;
    user_.Answer(1);
    EXPECT_EQ(run_dialog(dated, [&](CImportDlg& d) {
                  click(&d, ui::kIdOk);
                  stayed = d.isVisible() && engine_.FileOpen();
                  click(&d, ui::kIdCancel);
              }),
              QDialog::Rejected);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(user_.Seen().size(), 1u);
    EXPECT_TRUE(mentions(seen(user_), "20100A02")) << seen(user_)[0];
    EXPECT_FALSE(engine_.FileOpen());  // Cancel closes it
}

TEST_F(ImportDialog, ASeparatorThatLeavesOneColumnGuessesAgain) {
    const std::string path = write("semi.txt", "Relativzeit;Datum;Wert\n0;01.02.2005;3\n");
    run_dialog(path, [&](CImportDlg& d) {
        click(&d, 1054);  // hand-made: Wert would be a time
        QTest::mouseClick(d.List()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(d.List()->horizontalHeader()->sectionViewportPosition(2) + 5, 5));
        click(&d, 1058);
        EXPECT_EQ(kinds_of(engine_), (std::vector<uint8_t>{0, 2, 4}));

        click(&d, 1153);
        EXPECT_EQ(d.List()->columnCount(), 1);
        EXPECT_EQ(kinds_of(engine_), (std::vector<uint8_t>{2}));
        EXPECT_TRUE(radio(&d, 1057)->isChecked());
        EXPECT_EQ(d.List()->horizontalHeaderItem(0)->text(), "Relativzeit;Datum;Wert");

        click(&d, 1152);
        EXPECT_EQ(d.List()->columnCount(), 3);
        EXPECT_EQ(kinds_of(engine_), (std::vector<uint8_t>{0, 2, 3}));
        click(&d, ui::kIdCancel);
    });
}

TEST_F(ImportDialog, AClickedCellsColumnIsDrawnInverted) {
    const std::string path = write("cells.txt", "Relativzeit;A;B;C\n0;1;2;3\n10;4;5;6\n20;7;8;9\n");
    run_dialog(path, [&](CImportDlg& d) {
        QTableWidget* list = d.List();
        // Along a line just inside each row's top, where no text is drawn,
        // the pixels are black exactly within the chosen column.
        auto black_span_is = [&](int column) {
            const QImage image = list->viewport()->grab().toImage();
            const int x0 = list->columnViewportPosition(column);
            const int x1 = x0 + list->columnWidth(column);
            for (int row = 0; row < list->rowCount(); ++row) {
                const int y = list->visualRect(list->model()->index(row, 0)).top() + 1;
                for (int x = 0; x < image.width(); ++x)
                    if ((image.pixel(x, y) == qRgb(0, 0, 0)) != (x >= x0 && x < x1)) return false;
            }
            return true;
        };
        const QRect cell = list->visualRect(list->model()->index(1, 2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(d.Model().CurrentColumn(), 2);
        EXPECT_TRUE(black_span_is(2));
        // The text is light on the black.
        const QImage image = list->viewport()->grab().toImage();
        int light = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) light += qGray(image.pixel(x, y)) > 160;
        EXPECT_GT(light, 5);
        ui::test::save_screen(&d, "import_dialog_inverted_column");

        // The arrow keys move the row and choose column 0.
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(d.Model().CurrentColumn(), 0);
        EXPECT_TRUE(black_span_is(0));
        click(&d, ui::kIdCancel);
    });
}

TEST_F(ImportDialog, RunImportsEveryLineWhileTheListHoldsOnePage) {
    std::string text = "Relativzeit;MW 2;Ventil\r\n";
    for (int i = 1; i <= 200; ++i) text += std::to_string(i * 10) + ";" + std::to_string(i) + ";" + std::to_string(i % 2) + "\r\n";
    const std::string input = write("lang.csv", text);

    int page = -1;
    QStringList filters;
    QString suffix;
    ui::set_dialog_script([&](QDialog& d) {
        if (auto* files = qobject_cast<QFileDialog*>(&d)) {
            filters = files->nameFilters();
            suffix = files->defaultSuffix();
            files->selectFile(QString::fromStdString(input));
            return int(QDialog::Accepted);
        }
        d.show();
        page = dynamic_cast<CImportDlg&>(d).List()->rowCount();
        click(&d, ui::kIdOk);
        return d.result();
    });
    // The user's signal-file folder lies elsewhere than the table.
    const std::string users_folder = "/home/nutzer/signale/";
    korvex::core::copy_text_field(korvex::core::g_signal_file_path, sizeof korvex::core::g_signal_file_path,
                                  users_folder);
    CImportServices services(korvex::core::analysis_services());
    std::string signal_file;
    ASSERT_EQ(services.RunTextImport(&signal_file), 0) << (seen(user_).empty() ? "" : seen(user_)[0]);
    EXPECT_EQ(users_folder, korvex::core::g_signal_file_path);
    EXPECT_EQ(filters, (QStringList{"(*.csv)", "(*.txt)"}));
    EXPECT_EQ(suffix, "txt");
    EXPECT_GT(page, 0);
    EXPECT_LT(page, 200);

    EXPECT_EQ(signal_file, input + ".sps");
    EXPECT_EQ(data_records(signal_file), 200);
    int slot = -1;
    ASSERT_EQ(korvex::core::signal_file_open_into_slot(signal_file, &slot, -1, -1), korvex::core::kSlotOpened);
    korvex::core::signal_slot_close(&slot);
    EXPECT_TRUE(user_.Seen().empty());
}

TEST_F(ImportDialog, RunResults) {
    const std::string input = write("kurz.txt", "Relativzeit;MW 2\n10;1\n");
    struct Case {
        const char* name;
        bool pick_file;
        bool ok;
        bool remove_before_ok;
        int result;
    };
    const Case cases[] = {
        {"file dialog cancelled", false, false, false, kImportCancelled},
        {"column dialog cancelled", true, false, false, kImportCancelled},
        {"file gone before the import", true, true, true, int(kMsgImportCannotOpen)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("kurz.txt", "Relativzeit;MW 2\n10;1\n");
        ui::set_dialog_script([&](QDialog& d) {
            if (auto* files = qobject_cast<QFileDialog*>(&d)) {
                files->selectFile(QString::fromStdString(input));
                return int(c.pick_file ? QDialog::Accepted : QDialog::Rejected);
            }
            if (c.remove_before_ok) fs::remove(input);
            click(&d, c.ok ? ui::kIdOk : ui::kIdCancel);
            return d.result();
        });
        CTextImport engine;
        EXPECT_EQ(engine.Run(), c.result);
        EXPECT_FALSE(engine.FileOpen());
    }
}

TEST_F(ImportDialog, FocusNearTheListAndLeavingTheAddress) {
    const std::string path = write("fokus.txt", "Relativzeit;A\n0;1\n");
    run_dialog(path, [&](CImportDlg& d) {
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        find_control<QCheckBox>(&d, 1158)->setFocus();
        const QRect list = d.List()->geometry();
        QTest::mouseMove(&d, QPoint(list.left() + 40, list.top() - 25));
        EXPECT_FALSE(d.List()->hasFocus());
        QTest::mouseMove(&d, QPoint(list.left() + 40, list.top() - 15));
        EXPECT_TRUE(d.List()->hasFocus());

        // The address is stored when the edit loses the focus.
        QTest::mouseClick(d.List()->viewport(), Qt::LeftButton, {},
                          d.List()->visualRect(d.List()->model()->index(0, 1)).center());
        auto* edit = find_control<QLineEdit>(&d, 1050);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "MB 3");
        EXPECT_EQ(engine_.Columns()[1].text, "A");
        d.List()->setFocus();
        EXPECT_EQ(engine_.Columns()[1].text, "MB 3");
        EXPECT_EQ(d.List()->horizontalHeaderItem(1)->text(), "MB 3");
        click(&d, ui::kIdCancel);
    });
}

TEST(ImportDialogWithoutDrivers, CancelsItselfWithAMessage) {
    ui::install_qt_message_box();
    ui::test::ScriptedUser user;
    user.Answer(1);
    bool shown = false;
    ui::set_dialog_script([&](QDialog&) {
        shown = true;
        return int(QDialog::Accepted);
    });
    CTextImport engine;
    CImportDlg dialog(&engine);
    dialog.SetPath("/nonexistent.txt");
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    ui::set_dialog_script(nullptr);
    EXPECT_FALSE(shown);
    ASSERT_EQ(user.Seen().size(), 1u);
    EXPECT_TRUE(mentions(seen(user), "20100207")) << seen(user)[0];
}

TEST(ImportDialogFilters, FromTheBarSeparatedForm) {
    EXPECT_EQ(name_filters_of("(*.csv) |*.csv| (*.txt) |*.txt|"), (std::vector<std::string>{"(*.csv)", "(*.txt)"}));
    EXPECT_EQ(name_filters_of("Text|*.txt|Alle|*.*|"), (std::vector<std::string>{"Text (*.txt)", "Alle (*.*)"}));
    EXPECT_TRUE(name_filters_of("").empty());
}

// Every text the dialog and the run take from the resources exists in each
// language library and in the built-in set.
TEST(ImportDialogResources, ExistInEverySource) {
    ui::ResourceSource& source = ui::ResourceSource::instance();
    for (const char* library : {"", "talmuna_de.so", "talmuna_en.so", "talmuna_fr.so"}) {
        SCOPED_TRACE(library);
        if (*library) {
            std::string error;
            void* handle = platform::dynlib_open((std::string(KORVEX_BIN_DIR) + library).c_str(), &error);
            ASSERT_NE(handle, nullptr) << error;
            ASSERT_TRUE(source.UseLibrary(handle));
        } else {
            source.UseBuiltIn();
        }
        EXPECT_FALSE(source.String(kStrImportProgress).empty());
        for (int id : kImportDialogTexts) EXPECT_FALSE(source.DialogText(kDlgImport, uint32_t(id)).empty()) << id;
    }
    source.UseBuiltIn();
}
