// Journeys of results a user takes away from the analysis tools: tables
// imported and exported again keep their clock times and fractions, an
// export runs with what its dialog shows when the settings store cannot be
// written, and an export without a single row says so.
#include <QAbstractButton>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "journey.h"

namespace journey {
// Named: the journeys build as one unit, beside other files' helpers.
namespace analysis_results {

namespace fs = std::filesystem;

constexpr uint32_t kExportCommand = 32786, kImportCommand = 32873;
constexpr int kRangeWhole = 1149, kRangeVisible = 1150, kFormatText = 1152, kFormatPicture = 1153;
constexpr int kExportName = 1050, kProperties = 1203, kOk = 1;
constexpr int kSemicolon = 1152, kHeader = 1158, kEveryRecord = 1055, kOwnInterval = 1056, kIntervalValue = 1218,
              kIntervalUnit = 1220, kPictureBmp = 1054;

// A radio button or check box wider than its text takes a click only on
// its box and text: the click goes there.
void pick_button(QWidget* widget) {
    auto* b = qobject_cast<QAbstractButton*>(widget);
    ASSERT_NE(b, nullptr);
    if (!b->isChecked()) click_at(b, QPoint(6, b->height() / 2));
    EXPECT_TRUE(b->isChecked()) << b->objectName().toStdString();
}

// The import command answered as a person does: the table's name typed
// into the file dialog, the columns taken as proposed (`look` sees the
// column dialog before its OK).
void import_table(ModalAnswers& modal, const std::string& table, std::function<void(QWidget*)> look = {}) {
    modal.Then([table](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr) << "no file name field in " << dialog->windowTitle().toStdString();
        click(name);
        name->selectAll();
        QTest::keyClicks(name, QString::fromStdString(table));
        press_key(Qt::Key_Return);
    });
    modal.Then([look](QWidget* columns) {
        if (look) look(columns);
        click(button_by_id(columns, kOk));
    });
}

// The export dialog answered for a CSV table of the whole file with
// semicolons and a header line: a row at every stored record, or with
// `every` (a number and its unit) a row at each step of that interval.
// `look` sees the properties before their OK; `then` answers the window
// their OK may show.
struct TableExport {
    QString every, unit;
    std::function<void(QWidget* properties)> look;
    ModalAnswers::Step then;
};
ModalAnswers::Step table_export(ModalAnswers& modal, const std::string& csv, TableExport how = {}) {
    return [&modal, csv, how](QWidget* dialog) {
        pick_button(control(dialog, kFormatText));
        pick_button(control(dialog, kRangeWhole));
        type_into(control(dialog, kExportName), QString::fromStdString(csv));
        modal.Then([how](QWidget* properties) {
            pick_button(control(properties, kSemicolon));
            pick_button(control(properties, kHeader));
            pick_button(control(properties, how.every.isEmpty() ? kEveryRecord : kOwnInterval));
            if (!how.every.isEmpty()) {
                type_into(control(properties, kIntervalValue), how.every);
                type_into(control(properties, kIntervalUnit), how.unit);
            }
            if (how.look) how.look(properties);
            click(button_by_id(properties, kOk));
        });
        if (how.then) modal.Then(how.then);
        click(button_by_id(dialog, kProperties));
        click(button_by_id(dialog, kOk));
    };
}

// The data lines of an exported table whose signal column holds a value,
// split at ";" (date, clock and value at 1, 2 and 3).
std::vector<std::vector<std::string>> exported_rows(const std::string& csv) {
    std::vector<std::vector<std::string>> out;
    const std::vector<std::string> lines = read_lines(csv);
    for (size_t l = 1; l < lines.size(); ++l) {
        std::vector<std::string> fields = split(lines[l], ';');
        if (fields.size() >= 4 && !fields[3].empty()) out.push_back(std::move(fields));
    }
    return out;
}

std::string joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& t : texts) all += "\n  " + t;
    return all;
}

// Date and clock of a table's time field as the export writes them, in
// this machine's time: "dd.MM.yyyy" and "hh:mm:ss.zzz".
std::pair<std::string, std::string> local_date_and_clock(const QString& field) {
    QDateTime t = QDateTime::fromString(field, QStringLiteral("dd.MM.yyyy hh:mm:ss,zzz"));
    if (!t.isValid()) t = QDateTime::fromString(field, Qt::ISODateWithMs);
    t = t.toLocalTime();
    return {t.toString(QStringLiteral("dd.MM.yyyy")).toStdString(), t.toString(QStringLiteral("hh:mm:ss.zzz")).toStdString()};
}

}  // namespace analysis_results

// Tables whose times carry milliseconds, with a German or an ISO date, and
// ISO times with a zone: imported and exported again, each row stands at
// the date and clock time the table gives it (a zone taken into this
// machine's time).
TEST_F(Journey, ImportedClockTimesComeInAsWritten) {
    using namespace analysis_results;
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const struct {
        const char* name;
        std::vector<const char*> times;
    } tables[] = {
        {"deutsch.csv", {"13.12.2026 08:00:00,250", "13.12.2026 08:00:01,500", "13.12.2026 08:00:02,750"}},
        {"iso.csv", {"2026-12-13 23:59:59.500", "2026-12-14 00:00:00.250", "2026-12-14 00:00:01.000"}},
        {"zone.csv", {"2026-12-13T08:00:00Z", "2026-12-13T09:30:00.500+01:00", "2026-12-13T08:45:01.250Z"}},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.name);
        const std::string path = (Home() / table.name).string();
        {
            std::ofstream out(path, std::ios::binary);
            out << "Zeit;Wert\r\n";
            for (size_t i = 0; i < table.times.size(); ++i) out << table.times[i] << ';' << i + 1 << "\r\n";
        }
        import_table(modal, path);
        ClickMenu(QStringLiteral("Signaldatei"), kImportCommand);
        ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
        ASSERT_TRUE(fs::exists(path + ".sps")) << "the import wrote no signal file";
        SaveScreen(std::string("journey_imported_times_") + table.name);

        const std::string csv = (Home() / (std::string(table.name) + ".export.csv")).string();
        modal.Then(table_export(modal, csv));
        ClickMenu(QStringLiteral("Signaldatei"), kExportCommand);
        ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
        ASSERT_TRUE(wait_for([&] { return fs::exists(csv); })) << "no " << csv;

        const std::vector<std::vector<std::string>> rows = exported_rows(csv);
        std::vector<std::string> got, want;
        for (const auto& r : rows) got.push_back(r[1] + " " + r[2] + " = " + r[3]);
        for (size_t i = 0; i < table.times.size(); ++i) {
            const auto [date, clock] = local_date_and_clock(QString::fromUtf8(table.times[i]));
            want.push_back(date + " " + clock + " = " + std::to_string(i + 1));
        }
        // The value is a whole number written as the column's format writes it.
        for (std::string& g : got)
            if (g.size() > 2 && g.compare(g.size() - 2, 2, ".0") == 0) g.resize(g.size() - 2);
        EXPECT_EQ(got, want) << "exported:" << joined(got) << "\nthe table:" << joined(want);
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A table refused for what it holds says where, not which driver: a NUL in
// a cell and a number too long for any line each name their line and column.
TEST_F(Journey, RefusedTablesNameTheirLineAndColumn) {
    using namespace analysis_results;
    using namespace std::string_literals;
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const std::string first = "Zeit;Wert\r\n13.12.2026 08:00:00,250;1\r\n13.12.2026 08:00:01,500;";
    const struct {
        const char* name;
        std::string text;
    } tables[] = {
        {"nul.csv", first + "2\0\r\n"s},
        {"lang.csv", first + std::string(60000, '9') + "\r\n"},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.name);
        const std::string path = (Home() / table.name).string();
        ASSERT_TRUE(write_file(Home() / table.name, table.text));
        import_table(modal, path);
        QString told;
        modal.Then([&](QWidget* box) {
            SaveScreen(std::string("journey_import_refused_") + table.name);
            told = confirm_message(box);
        });
        ClickMenu(QStringLiteral("Signaldatei"), kImportCommand);
        ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
        EXPECT_TRUE(told.startsWith(QStringLiteral("Zeile 3, Spalte 2"))) << told.toStdString();
        EXPECT_FALSE(fs::exists(path + ".sps")) << "a refused table left a signal file";
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A REAL column with decimal commas comes in with the decimals it has: the
// export writes each value as the table holds it (at least its decimals).
TEST_F(Journey, ImportedFractionsAreExportedAsWritten) {
    using namespace analysis_results;
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const std::string path = (Home() / "temperatur.csv").string();
    const std::vector<std::string> values{"20,25", "1,5", "1,75", "-0,125"};
    {
        std::ofstream out(path, std::ios::binary);
        out << "Relativzeit;Temperatur\r\n";
        for (size_t i = 0; i < values.size(); ++i) out << (i + 1) * 10 << ';' << values[i] << "\r\n";
    }
    import_table(modal, path);
    ClickMenu(QStringLiteral("Signaldatei"), kImportCommand);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    SaveScreen("journey_imported_fractions");

    const std::string csv = (Home() / "temperatur.export.csv").string();
    modal.Then(table_export(modal, csv));
    ClickMenu(QStringLiteral("Signaldatei"), kExportCommand);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    ASSERT_TRUE(wait_for([&] { return fs::exists(csv); })) << "no " << csv;

    const std::vector<std::vector<std::string>> rows = exported_rows(csv);
    ASSERT_EQ(rows.size(), values.size()) << "rows of " << csv;
    for (size_t i = 0; i < values.size(); ++i) {
        std::string table = values[i];
        std::replace(table.begin(), table.end(), ',', '.');
        const std::string& exported = rows[i][3];
        EXPECT_EQ(std::stod(exported), std::stod(table)) << "row " << i + 1 << ": " << exported << ", the table " << values[i];
        const size_t decimals = table.size() - table.find('.') - 1;
        const size_t point = exported.find('.');
        EXPECT_TRUE(point != std::string::npos && exported.size() - point - 1 >= decimals)
            << "row " << i + 1 << ": " << exported << " has fewer decimals than " << values[i];
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// With a settings store that cannot be written, the export writes what its
// dialog shows: the picture chosen, and the text table with the interval
// chosen. The user is told once per export that the settings were not kept.
TEST_F(Journey, ExportRunsWithTheChosenSettingsWhenTheStoreCannotBeWritten) {
    using namespace analysis_results;
    ASSERT_FALSE(MakeRecording().empty());
    // The store's replacement file cannot be made: a folder holds its name.
    const fs::path blocked = Home() / ("registry.new." + std::to_string(::getpid()));
    fs::create_directories(blocked / "kept");
    std::vector<QString> told;
    const auto note_box = [&told](QWidget* box) {
        auto* message = qobject_cast<QMessageBox*>(box);
        told.push_back(message ? message->text() : box->windowTitle());
        answer(box, QMessageBox::Ok);
    };

    const std::string picture = (Home() / "export.bmp").string();
    modal.Then([&](QWidget* dialog) {
        // A picture shows the window: its range is the visible one.
        pick_button(control(dialog, kRangeVisible));
        pick_button(control(dialog, kFormatPicture));
        modal.Then([](QWidget* properties) {
            pick_button(control(properties, kPictureBmp));
            click(button_by_id(properties, kOk));
        });
        modal.Then(note_box);
        click(button_by_id(dialog, kProperties));
        type_into(control(dialog, kExportName), QString::fromStdString(picture));
        SaveScreen("journey_export_picture_store_unwritable");
        click(button_by_id(dialog, kOk));
    });
    ClickMenu(QStringLiteral("Signaldatei"), kExportCommand);
    EXPECT_TRUE(modal.Done()) << modal.Left() << " windows did not show";
    modal.Clear();
    EXPECT_EQ(told.size(), 1u) << "the unwritable store is told once";
    ASSERT_TRUE(wait_for([&] { return fs::exists(picture); }, 10000)) << "no " << picture;
    const QImage image(QString::fromStdString(picture), "BMP");
    ASSERT_FALSE(image.isNull()) << picture << " is no picture (" << fs::file_size(picture) << " bytes)";
    EXPECT_GT(image.width(), 100);
    EXPECT_LT(fs::file_size(picture), 64u << 20);

    // The text table with a row every 500 ms: a few lines for the recording.
    const std::string csv = (Home() / "alle_500ms.csv").string();
    modal.Then(table_export(modal, csv, {QStringLiteral("500"), QStringLiteral("ms"), {}, note_box}));
    ClickMenu(QStringLiteral("Signaldatei"), kExportCommand);
    EXPECT_TRUE(modal.Done()) << modal.Left() << " windows did not show";
    modal.Clear();
    EXPECT_EQ(told.size(), 2u) << "the second export is told once too";
    ASSERT_TRUE(wait_for([&] { return fs::exists(csv); }, 10000)) << "no " << csv;
    const std::vector<std::string> lines = read_lines(csv);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_LE(lines.size(), 20u) << "a 3 s recording at 500 ms rows";
    EXPECT_EQ(std::stoll(split(lines[2], ';')[0]) - std::stoll(split(lines[1], ';')[0]), 500) << lines[1] << "\n" << lines[2];

    fs::remove_all(blocked);
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// An own interval longer than the recording: the properties estimate no
// line, and the export says that its range holds no row.
TEST_F(Journey, ExportWithoutARowSaysSo) {
    using namespace analysis_results;
    ASSERT_FALSE(MakeRecording().empty());
    const std::string csv = (Home() / "minute.csv").string();
    QString estimate;
    std::vector<QString> told;
    const auto look = [&](QWidget* properties) {
        for (QLabel* label : properties->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("Ganze Datei"))) estimate = label->text();
        SaveScreen("journey_export_minute_estimate");
    };
    const auto note_box = [&](QWidget* box) {
        auto* message = qobject_cast<QMessageBox*>(box);
        told.push_back(message ? message->text() : box->windowTitle());
        SaveScreen("journey_export_without_rows");
        answer(box, QMessageBox::Ok);
    };
    modal.Then(table_export(modal, csv, {QStringLiteral("60"), QStringLiteral("s"), look, note_box}));
    ClickMenu(QStringLiteral("Signaldatei"), kExportCommand);
    EXPECT_TRUE(estimate.contains(QStringLiteral("etwa 0 Zeilen"))) << estimate.toStdString();
    ASSERT_TRUE(wait_for([&] { return fs::exists(csv); }, 10000)) << "no " << csv;
    EXPECT_EQ(read_lines(csv).size(), 1u) << "the header alone";
    EXPECT_TRUE(modal.Done()) << "the export said nothing about its missing rows";
    modal.Clear();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].contains(QStringLiteral("keine Zeile"))) << told[0].toStdString();
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}


// Values a signed double word cannot hold are refused where they stand,
// never stored as other numbers; the bounds of the range come in as written.
TEST_F(Journey, ImportedValuesBeyondTheirFormatAreRefused) {
    using namespace analysis_results;
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const std::string big = (Home() / "gross.csv").string();
    ASSERT_TRUE(write_file(big, "Relativzeit;Gross;Klein\r\n0;4294967295;-2147483648\r\n100;4294967296;1e20\r\n"
                                "200;99999999999999999999;-1\r\n"));
    import_table(modal, big);
    QString told;
    modal.Then([&](QWidget* box) {
        SaveScreen("journey_import_value_beyond_format");
        told = confirm_message(box);
    });
    ClickMenu(QStringLiteral("Signaldatei"), kImportCommand);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    EXPECT_TRUE(told.startsWith(QStringLiteral("Zeile 2, Spalte 2 (\"4294967295\")"))) << told.toStdString();
    EXPECT_FALSE(fs::exists(big + ".sps")) << "a refused table left a signal file";

    const std::string bounds = (Home() / "grenzen.csv").string();
    ASSERT_TRUE(write_file(bounds, "Relativzeit;Gross;Klein\r\n10;2147483647;-2147483648\r\n20;-1;0\r\n"));
    import_table(modal, bounds);
    ClickMenu(QStringLiteral("Signaldatei"), kImportCommand);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    ASSERT_TRUE(fs::exists(bounds + ".sps"));
    SaveScreen("journey_import_value_bounds");
    const std::string csv = (Home() / "grenzen.export.csv").string();
    modal.Then(table_export(modal, csv));
    ClickMenu(QStringLiteral("Signaldatei"), kExportCommand);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    ASSERT_TRUE(wait_for([&] { return fs::exists(csv); })) << "no " << csv;
    std::vector<std::string> got;
    for (const auto& r : exported_rows(csv)) got.push_back(r[3] + " " + r[4]);
    EXPECT_EQ(got, (std::vector<std::string>{"2147483647 -2147483648", "-1 0"})) << joined(got);
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A time before the file's start or past the dates a file reaches is
// refused with its line and column, never stored as another time.
TEST_F(Journey, ImportedTimesBeyondTheFileAreRefused) {
    using namespace analysis_results;
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const struct {
        const char* name;
        std::string text;
        const char* where;
    } tables[] = {
        {"weit.csv", "Relativzeit;Wert\r\n0;1\r\n100;2\r\n10000000000000000000;3\r\n", "Zeile 4, Spalte 1"},
        {"hoch.csv", "Relativzeit;Wert\r\n0;1\r\n100;2\r\n9.9e300;3\r\n", "Zeile 4, Spalte 1"},
        {"vorher.csv", "Relativzeit;Wert\r\n0;1\r\n-5;2\r\n", "Zeile 3, Spalte 1"},
        {"jahr.csv", "Wert;Zeit\r\n1;13.12.2026 08:00:00,250\r\n2;13.12.12026 08:00:00,250\r\n", "Zeile 3, Spalte 2"},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.name);
        const std::string path = (Home() / table.name).string();
        ASSERT_TRUE(write_file(path, table.text));
        import_table(modal, path);
        QString told;
        modal.Then([&](QWidget* box) {
            SaveScreen(std::string("journey_import_time_beyond_") + table.name);
            told = confirm_message(box);
        });
        ClickMenu(QStringLiteral("Signaldatei"), kImportCommand);
        ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
        EXPECT_TRUE(told.startsWith(QString::fromUtf8(table.where))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("Zeit"))) << told.toStdString();
        EXPECT_FALSE(fs::exists(path + ".sps")) << "a refused table left a signal file";
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A row whose time goes back is recorded behind the row before it, and the
// user is told which line that was.
TEST_F(Journey, ImportedRowsOutOfOrderAreNamed) {
    using namespace analysis_results;
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const std::string path = (Home() / "zurueck.csv").string();
    ASSERT_TRUE(write_file(path, "Relativzeit;Wert\r\n0;1\r\n200;2\r\n100;3\r\n300;4\r\n"));
    import_table(modal, path);
    QString told;
    modal.Then([&](QWidget* box) {
        SaveScreen("journey_import_rows_out_of_order");
        told = confirm_message(box);
    });
    ClickMenu(QStringLiteral("Signaldatei"), kImportCommand);
    EXPECT_TRUE(modal.Done()) << "the import said nothing about the line whose time goes back";
    modal.Clear();
    EXPECT_TRUE(told.startsWith(QStringLiteral("Zeile 4"))) << told.toStdString();
    ASSERT_TRUE(fs::exists(path + ".sps"));
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A table the program exported comes back with its own signals only: its
// trigger and error columns are offered as not imported.
TEST_F(Journey, AnExportedTableComesBackWithItsOwnSignals) {
    using namespace analysis_results;
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const std::string table = (Home() / "messung.csv").string();
    ASSERT_TRUE(write_file(table, "Relativzeit;Wert\r\n10;1\r\n20;2\r\n30;3\r\n"));
    import_table(modal, table);
    ClickMenu(QStringLiteral("Signaldatei"), kImportCommand);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    const std::string first = (Home() / "messung.export.csv").string();
    modal.Then(table_export(modal, first));
    ClickMenu(QStringLiteral("Signaldatei"), kExportCommand);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    ASSERT_TRUE(wait_for([&] { return fs::exists(first); })) << "no " << first;

    // The exported table imported again, the columns as proposed.
    std::vector<bool> ignored;
    import_table(modal, first, [&](QWidget* columns) {
        auto* list = qobject_cast<QTableWidget*>(control(columns, 1041));
        ASSERT_NE(list, nullptr);
        auto* not_imported = qobject_cast<QAbstractButton*>(control(columns, 1058));
        ASSERT_NE(not_imported, nullptr);
        for (int c = 0; c < list->columnCount(); ++c) {
            const QString heading = list->horizontalHeaderItem(c) ? list->horizontalHeaderItem(c)->text() : QString();
            if (heading != QStringLiteral("Trigger") && heading != QStringLiteral("Fehler")) continue;
            QHeaderView* header = list->horizontalHeader();
            click_at(header->viewport(), QPoint(header->sectionViewportPosition(c) + 5, header->height() / 2));
            ignored.push_back(not_imported->isChecked());
            SaveScreen("journey_import_export_again_" + heading.toStdString());
        }
    });
    ClickMenu(QStringLiteral("Signaldatei"), kImportCommand);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    EXPECT_EQ(ignored, (std::vector<bool>{true, true})) << "Trigger and Fehler offered as not imported";
    ASSERT_TRUE(fs::exists(first + ".sps"));
    SaveScreen("journey_import_export_again");

    const std::string second = (Home() / "messung.again.csv").string();
    modal.Then(table_export(modal, second));
    ClickMenu(QStringLiteral("Signaldatei"), kExportCommand);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    ASSERT_TRUE(wait_for([&] { return fs::exists(second); })) << "no " << second;
    // The same columns as the first export: no "Trigger" or "Fehler" signal.
    EXPECT_EQ(read_lines(second).front(), read_lines(first).front());
    std::vector<std::string> values, again;
    for (const auto& r : exported_rows(first)) values.push_back(r[3]);
    for (const auto& r : exported_rows(second)) again.push_back(r[3]);
    EXPECT_EQ(again, values) << joined(again);
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// An empty file is named as empty, not as a table without a time column.
TEST_F(Journey, AnEmptyTableIsCalledEmpty) {
    using namespace analysis_results;
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const std::string path = (Home() / "leer.csv").string();
    ASSERT_TRUE(write_file(path, ""));
    import_table(modal, path);
    QString told;
    modal.Then([&](QWidget* box) {
        SaveScreen("journey_import_empty_table");
        told = confirm_message(box);
    });
    ClickMenu(QStringLiteral("Signaldatei"), kImportCommand);
    EXPECT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    EXPECT_TRUE(told.contains(QStringLiteral("ist leer"))) << told.toStdString();
    EXPECT_FALSE(fs::exists(path + ".sps"));
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

}  // namespace journey
