// Journeys of printing a signal window through the print dialog into a PDF
// file, the page read back as the pixels a printer of that resolution
// puts on paper.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/config/project_config.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_row.h"
#include "journey.h"
#include "window_files.h"
#include "signal_window/window/online_wnd.h"

namespace journey {
namespace printing {

namespace fs = std::filesystem;

constexpr uint32_t kPrint = 57607, kOptions = 32847;
constexpr int kFontSize = 1099;

// The print dialog answered as a person prints to a file: the file name
// typed into the dialog's file field, the printer set to `dpi`, Print.
void print_to_file(QWidget* dialog, const fs::path& pdf, int dpi) {
    auto* print = qobject_cast<QPrintDialog*>(dialog);
    ASSERT_NE(print, nullptr) << dialog->metaObject()->className();
    print->printer()->setResolution(dpi);
    QLineEdit* file = nullptr;
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
        if (edit->objectName() == QLatin1String("filename")) file = edit;
    ASSERT_NE(file, nullptr) << "the dialog offers no file";
    ASSERT_TRUE(file->isEnabled()) << "printing to a file is not chosen";
    type_into(file, QString::fromStdString(pdf.string()));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QPrinter* printer = print->printer();
    click(buttons->button(QDialogButtonBox::Ok));
    // What the dialog handed on to the job.
    EXPECT_EQ(printer->resolution(), dpi);
    EXPECT_EQ(printer->outputFileName().toStdString(), pdf.string());
}

// The first page of a PDF as the printer's pixels: rendered at its
// resolution, without smoothing, so a line of the pen is whole pixels.
QImage first_page(const fs::path& pdf, int dpi) {
    const fs::path stem = pdf.parent_path() / (pdf.stem().string() + "_page");
    const std::string command = "pdftoppm -r " + std::to_string(dpi) +
                                " -f 1 -l 1 -singlefile -aa no -aaVector no -gray '" + pdf.string() + "' '" +
                                stem.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    // A page at 600 dpi is larger than a picture the program reads may be.
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1024);
    const QImage page(QString::fromStdString(stem.string() + ".pgm"));
    QImageReader::setAllocationLimit(limit);
    return page;
}

bool ink(const QImage& im, int x, int y) {
    return x >= 0 && y >= 0 && x < im.width() && y < im.height() && qGray(im.pixel(x, y)) < 200;
}

// A bit row on the page: the lines of its 1 and 0 levels (each from the
// first to the last pixel row an edge starts or ends on) and the columns of
// each edge from one to the other.
struct BitRow {
    int top_from = 0, top_to = 0, bottom_from = 0, bottom_to = 0;
    std::vector<std::pair<int, int>> edges;  // first and last column of each
};

// The run of ink down column x through y: its top and bottom, or {0, -1}.
std::pair<int, int> run_through(const QImage& im, int x, int y) {
    if (!ink(im, x, y)) return {0, -1};
    int top = y, bottom = y;
    while (ink(im, x, top - 1)) --top;
    while (ink(im, x, bottom + 1)) ++bottom;
    return {top, bottom};
}

// The longest run of ink down column x.
std::pair<int, int> longest_run(const QImage& im, int x) {
    std::pair<int, int> best{0, -1};
    for (int y = 0; y < im.height(); ++y)
        if (const auto run = run_through(im, x, y); run.second - run.first > best.second - best.first) {
            best = run;
            y = run.second;
        }
    return best;
}

// The signal area of a page: its left edge is the leftmost line down more
// than a third of the page that is not the page's frame.
struct Area {
    int left = -1, top = 0, bottom = 0;
};
Area signal_area(const QImage& im) {
    for (int x = 0; x < im.width(); ++x) {
        const auto [top, bottom] = longest_run(im, x);
        const int length = bottom - top + 1;
        if (length * 3 > im.height() && length * 10 < im.height() * 9) return {x, top, bottom};
    }
    return {};
}

// The bit rows in a page's signal area, found by their edges: vertical runs
// of ink at least `tall` high that share their top and bottom in at least
// four places, and beside which the axis has a bit row's bracket, a line
// just left of the area from the row's 1 level to its 0 level. A dashed
// trigger line and the steps of a curve have no bracket.
std::vector<BitRow> bit_rows(const QImage& im, const Area& area, int tall) {
    std::map<std::pair<int, int>, std::vector<int>> runs;
    for (int x = area.left + 1; x < im.width(); ++x)
        for (int y = area.top; y <= area.bottom; ++y)
            if (const auto run = run_through(im, x, y); run.second >= run.first) {
                if (run.second - run.first + 1 >= tall && run.second <= area.bottom) runs[run].push_back(x);
                y = run.second;
            }
    const auto near = [tall](int a, int b) { return std::abs(a - b) <= tall / 4; };
    std::map<std::pair<int, int>, BitRow> rows;  // by bracket
    std::map<std::pair<int, int>, std::vector<int>> columns;
    for (const auto& [span, at] : runs) {
        if (at.size() < 4) continue;
        std::pair<int, int> bracket{0, -1};
        for (int x = area.left - tall; x < area.left && bracket.second < 0; ++x)
            if (const auto b = run_through(im, x, (span.first + span.second) / 2);
                near(b.first, span.first) && near(b.second, span.second))
                bracket = b;
        if (bracket.second < 0) continue;
        auto [it, made] = rows.try_emplace(bracket, BitRow{span.first, span.first, span.second, span.second, {}});
        BitRow& row = it->second;
        row.top_from = std::min(row.top_from, span.first);
        row.top_to = std::max(row.top_to, span.first);
        row.bottom_from = std::min(row.bottom_from, span.second);
        row.bottom_to = std::max(row.bottom_to, span.second);
        columns[bracket].insert(columns[bracket].end(), at.begin(), at.end());
    }
    std::vector<BitRow> found;
    for (auto& [bracket, row] : rows) {
        std::vector<int>& xs = columns[bracket];
        std::sort(xs.begin(), xs.end());
        for (int x : xs)
            if (row.edges.empty() || x > row.edges.back().second + 1)
                row.edges.push_back({x, x});
            else
                row.edges.back().second = std::max(row.edges.back().second, x);
        found.push_back(row);
    }
    return found;
}

// Where a bit row shows no level between two of its edges: the columns
// between them (the pen's width off each edge) without ink on the row's 1
// line or its 0 line, within the pen's width. Empty when every stretch
// between edges is a level line.
std::vector<std::string> missing_levels(const QImage& im, const BitRow& row, int pen) {
    std::vector<std::string> faults;
    const auto on = [&](int x, int from, int to) {
        for (int y = from - pen; y <= to + pen; ++y)
            if (ink(im, x, y)) return true;
        return false;
    };
    for (size_t i = 0; i + 1 < row.edges.size(); ++i) {
        const int from = row.edges[i].second + pen + 1, to = row.edges[i + 1].first - pen - 1;
        int bare = 0, columns = 0;
        for (int x = from; x <= to; ++x, ++columns)
            bare += !on(x, row.top_from, row.top_to) && !on(x, row.bottom_from, row.bottom_to);
        if (bare > 0)
            faults.push_back("row " + std::to_string(row.top_from) + "-" + std::to_string(row.bottom_to) + ": " +
                             std::to_string(bare) + " of the " + std::to_string(columns) + " columns from x " +
                             std::to_string(from) + " to " + std::to_string(to) + " show no level");
    }
    return faults;
}

std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
}

// A word of a PDF's first page as pdftotext places it, in the pixels of a
// page rendered at `dpi`.
struct Word {
    double left = 0, top = 0, right = 0, bottom = 0;
    std::string text;
};
std::vector<Word> first_page_words(const fs::path& pdf, int dpi) {
    const fs::path boxes = pdf.parent_path() / (pdf.stem().string() + "_words.html");
    const std::string command = "pdftotext -bbox -f 1 -l 1 '" + pdf.string() + "' '" + boxes.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    static const std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    const std::string html = bytes_of(boxes);
    std::vector<Word> words;
    const double k = dpi / 72.0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back({std::stod((*it)[1]) * k, std::stod((*it)[2]) * k, std::stod((*it)[3]) * k,
                         std::stod((*it)[4]) * k, (*it)[5]});
    return words;
}

// The right end of a page's signal area: where the time axis, the longest
// line across just below the area, ends.
int area_right(const QImage& im, const Area& area) {
    int right = -1, longest = 0;
    for (int y = area.bottom; y < std::min(im.height(), area.bottom + im.width() / 50); ++y) {
        int x = area.left + 1;
        while (ink(im, x, y)) ++x;
        if (x - area.left > longest) {
            longest = x - area.left;
            right = x - 1;
        }
    }
    return right;
}

// The export dialog answered for an HTML export of the visible range into
// `folder`, `pages` pages, through its properties.
void answer_html_export(ModalAnswers& modal, QWidget* dialog, const fs::path& folder, int pages) {
    check(qobject_cast<QAbstractButton*>(control(dialog, 1154)));
    check(qobject_cast<QAbstractButton*>(control(dialog, 1150)));
    type_into(control(dialog, 1050), QString::fromStdString(folder.string()));
    modal.Then([pages](QWidget* properties) {
        type_into(control(properties, 1061), QString::number(pages));
        click(button_by_id(properties, 1));
    });
    click(button_by_id(dialog, 1203));
    EXPECT_EQ(modal.Left(), 0) << "no HTML properties";
    click(button_by_id(dialog, 1));
}

// The ranges the window's register rows are scaled to.
std::vector<std::pair<uint32_t, uint32_t>> register_ranges(const korvex::sigwin::COnlineWnd& window) {
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    const korvex::core::OnlineSet* set = window.Set(window.m_window_index);
    for (int i = 0; set && set->rows && i < set->row_count; ++i)
        if (!(set->rows[i].type & kRowTypeBit)) ranges.push_back({set->rows[i].range_minimum, set->rows[i].range_maximum});
    return ranges;
}

// The text of a PDF as pdftotext reads it.
std::string pdf_text(const fs::path& pdf) {
    const fs::path text = pdf.parent_path() / (pdf.stem().string() + ".txt");
    const std::string command = "pdftotext '" + pdf.string() + "' '" + text.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    return bytes_of(text);
}

// The lines of a page's text, trimmed and without inner spaces (the
// name column pads an address's parts apart).
std::vector<std::string> packed_lines(const std::string& text) {
    std::vector<std::string> lines;
    for (QString line : QString::fromStdString(text).split(QLatin1Char('\n')))
        lines.push_back(line.remove(QLatin1Char(' ')).trimmed().toStdString());
    return lines;
}

// The seconds of the day of a clock text "hh:mm:ss" or "hh:mm:ss,ttt"
// that stands alone, as a time label does; -1 for other text.
int clock_seconds(const std::string& text) {
    static const std::regex clock("([0-2][0-9]):([0-5][0-9]):([0-5][0-9])(,[0-9]+)?");
    std::smatch m;
    if (!std::regex_match(text, m, clock)) return -1;
    return std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]);
}

}  // namespace printing

// A recording exported twice from the menu as HTML pages of its visible
// range: the second export writes the pictures of the first, byte for byte,
// and neither moves the window's register rows to other scales.
TEST_F(Journey, HtmlExportDrawsTheSamePagesEachTime) {
    ASSERT_FALSE(MakeRecording(3).empty());
    ASSERT_EQ(SignalWindows().size(), 1u);
    const auto* window = dynamic_cast<korvex::sigwin::COnlineWnd*>(SignalWindows().front());
    ASSERT_NE(window, nullptr);
    const std::vector<std::pair<uint32_t, uint32_t>> shown = printing::register_ranges(*window);
    ASSERT_FALSE(shown.empty()) << "the window shows no register row";
    const int pages = 3;
    for (const char* name : {"erste", "zweite"}) {
        SCOPED_TRACE(name);
        modal.Then([&](QWidget* dialog) { printing::answer_html_export(modal, dialog, Home() / name, pages); });
        activate(SignalWindows().front());
        ClickMenu(QStringLiteral("Signaldatei"), 32786);
        ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
        ASSERT_TRUE(wait_for([&] { return fs::exists(Home() / name / "Export.html"); })) << "no index page";
        EXPECT_EQ(printing::register_ranges(*window), shown) << "the export scaled the window's register rows anew";
    }
    QImage(QString::fromStdString((Home() / "erste" / "P0.jpg").string()))
        .save(QString::fromStdString((fs::path(JOURNEY_SCREENS_DIR) / "journey_html_export_first_page.png").string()));
    SaveScreen("journey_html_export_window_after");
    for (int n = 0; n < pages; ++n)
        for (const char* kind : {"P", "T"}) {
            const std::string picture = kind + std::to_string(n) + ".jpg";
            const std::string first = printing::bytes_of(Home() / "erste" / picture);
            EXPECT_FALSE(first.empty()) << "the first export wrote no " << picture;
            EXPECT_TRUE(first == printing::bytes_of(Home() / "zweite" / picture))
                << "the second export draws " << picture << " otherwise than the first";
        }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A recording printed from the menu into a PDF at 250 and at 600 dpi, the
// second time with a font larger than the paper's bit rows: each bit row
// of the first page shows its 1 and 0 levels as lines between its edges,
// as the screen and the picture export draw them, and the rows' values
// stand right of the traces, none over another.
TEST_F(Journey, PrintedBitRowsShowTheirLevelsBetweenTheEdges) {
    ASSERT_FALSE(MakeRecording(3).empty());
    ASSERT_EQ(SignalWindows().size(), 1u);
    // The window's bit rows come first, above its curves.
    const auto* window = dynamic_cast<korvex::sigwin::COnlineWnd*>(SignalWindows().front());
    ASSERT_NE(window, nullptr);
    const korvex::core::OnlineSet* set = window->Set(window->m_window_index);
    ASSERT_TRUE(set && set->rows);
    size_t bits = 0;
    while (int(bits) < set->row_count && (set->rows[bits].type & kRowTypeBit)) ++bits;
    ASSERT_GE(bits, 3u);
    // The second page with the name and value font chosen larger on the
    // options sheet than the paper's bit rows are high.
    const struct {
        int dpi;
        const char* font_size;
    } pages[] = {{250, nullptr}, {600, "28"}};
    for (const auto& [dpi, font_size] : pages) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi, font size " + (font_size ? font_size : "as set"));
        if (font_size) {
            modal.Then([&](QWidget* sheet) {
                QWidget* page = show_page_with(sheet, printing::kFontSize);
                auto* combo = qobject_cast<QComboBox*>(control(page, printing::kFontSize));
                ASSERT_TRUE(combo && combo->lineEdit());
                type_into(combo->lineEdit(), QString::fromLatin1(font_size));
                click(button_by_id(sheet, 1));
            });
            ClickMenu(QStringLiteral("Optionen"), printing::kOptions);
            ASSERT_TRUE(modal.Done()) << "no options";
        }
        const fs::path pdf = Home() / ("bits_" + std::to_string(dpi) + ".pdf");
        modal.Then([&](QWidget* dialog) { printing::print_to_file(dialog, pdf, dpi); });
        activate(SignalWindows().front());
        ClickMenu(QStringLiteral("Signaldatei"), printing::kPrint);
        ASSERT_TRUE(modal.Done()) << "no print dialog";
        // The file is whole once the job has ended.
        QImage page;
        ASSERT_TRUE(wait_for([&] { return !(page = printing::first_page(pdf, dpi)).isNull(); }))
            << "no page printed";
        page.save(QString::fromStdString(
            (fs::path(JOURNEY_SCREENS_DIR) / ("journey_print_bits_" + std::to_string(dpi) + ".png")).string()));
        const printing::Area area = printing::signal_area(page);
        ASSERT_GE(area.left, 0) << "no signal area on the page";
        // A bit row is some millimetres high on paper.
        std::vector<printing::BitRow> rows = printing::bit_rows(page, area, dpi / 10);
        std::sort(rows.begin(), rows.end(),
                  [](const printing::BitRow& a, const printing::BitRow& b) { return a.top_from < b.top_from; });
        ASSERT_GE(rows.size(), bits) << "bit rows found on the page";
        rows.resize(bits);
        int pen = 1;
        for (const printing::BitRow& row : rows)
            for (const auto& [first, last] : row.edges) pen = std::max(pen, last - first + 1);
        for (const printing::BitRow& row : rows) {
            const std::vector<std::string> faults = printing::missing_levels(page, row, pen);
            std::string all;
            for (const std::string& f : faults) all += "\n  " + f;
            EXPECT_TRUE(faults.empty()) << row.edges.size() << " edges" << all.substr(0, 600);
        }
        // The value column stands beside the traces, as the picture export
        // places it, one row's value clear of the next one's.
        const int right = printing::area_right(page, area);
        ASSERT_GT(right, area.left) << "no time axis under the signal area";
        std::vector<printing::Word> values;
        for (const printing::Word& w : printing::first_page_words(pdf, dpi))
            if (w.left > (area.left + right) / 2 && (w.top + w.bottom) / 2 > area.top &&
                (w.top + w.bottom) / 2 < area.bottom)
                values.push_back(w);
        ASSERT_GE(values.size(), bits) << "values printed";
        std::sort(values.begin(), values.end(),
                  [](const printing::Word& a, const printing::Word& b) { return a.top < b.top; });
        for (size_t i = 0; i < values.size(); ++i) {
            const printing::Word& w = values[i];
            EXPECT_GT(w.left, right) << "\"" << w.text << "\" at y " << w.top << " stands over the traces";
            if (i > 0) {
                EXPECT_GE(w.top, values[i - 1].bottom) << "\"" << w.text << "\" at y " << w.top << " overlaps \""
                                                       << values[i - 1].text << "\" above, down to "
                                                       << values[i - 1].bottom;
            }
        }
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

}  // namespace journey

namespace journey {

// A recording and an imported table left open at the end, the project
// saved. Started again, the recording's window chosen in the "Fenster"
// menu and printed at once into a PDF: the page's time labels run from
// the file's start to its end, and the names printed are the recording's,
// none of the table's.
TEST_F(Journey, FirstPrintAfterARestartShowsTheChosenWindowsFile) {
    using namespace window_files;
    std::string recording;
    QMdiSubWindow* shown = RecordingTheNextDay(3, 2, &recording, [this] {
        import_tables(Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), kImportTable); }, {"tabelle.csv"});
        ASSERT_EQ(SignalWindows().size(), 2u);
    });
    if (Day() == 1 || !shown) return;
    choose_window(shown, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
    SaveScreen("journey_print_after_restart_chosen");

    const fs::path pdf = Home() / "restart.pdf";
    modal.Then([&](QWidget* dialog) { printing::print_to_file(dialog, pdf, 300); });
    ClickMenu(QStringLiteral("Signaldatei"), printing::kPrint);
    ASSERT_TRUE(modal.Done()) << "no print dialog";
    std::string text;
    ASSERT_TRUE(wait_for([&] { return !(text = printing::pdf_text(pdf)).empty(); }, 20000)) << "nothing printed";
    const QImage page = printing::first_page(pdf, 100);
    page.save(QString::fromStdString((fs::path(JOURNEY_SCREENS_DIR) / "journey_print_after_restart.png").string()));

    // The file's start and end as the window writes times.
    auto* window = online_window(shown);
    ASSERT_NE(window, nullptr);
    int64_t start = 0, end = 0;
    ASSERT_TRUE(korvex::core::signal_slot_time_range(window->m_state.displayed_slot, &start, &end, nullptr));
    const auto seconds = [&](int64_t t) {
        return printing::clock_seconds(window->FormatTime(window->m_window_index, 0, &t, false, false, true));
    };
    const std::vector<std::string> lines = printing::packed_lines(text);
    std::vector<int> labels;
    for (const std::string& line : lines)
        if (const int c = printing::clock_seconds(line); c >= 0) labels.push_back(c);
    ASSERT_GE(labels.size(), 2u) << text.substr(0, 2000);
    const auto [first, last] = std::minmax_element(labels.begin(), labels.end());
    EXPECT_EQ(*first, seconds(start)) << "the first time label is not the file's start";
    EXPECT_EQ(*last, seconds(end)) << "the last time label is not the file's end";
    // pdftotext reads a name's parts apart when the page spaces them: each
    // part (the operand, its number) stands on a line of its own.
    const auto printed = [&](const QString& name) {
        const std::string packed = QString(name).remove(QLatin1Char(' ')).toStdString();
        const size_t digit = packed.find_first_of("0123456789");
        for (const std::string& part : {packed.substr(0, digit), digit == std::string::npos ? "" : packed.substr(digit)})
            if (!part.empty() && std::find(lines.begin(), lines.end(), part) == lines.end()) return false;
        return true;
    };
    for (const QString& name : file_names(recording)) EXPECT_TRUE(printed(name)) << name.toStdString() << " not printed";
    // The table's columns, as write_table names them.
    for (const char* column : {"A", "B", "C"})
        EXPECT_EQ(std::find(lines.begin(), lines.end(), column), lines.end()) << "the table's " << column << " printed";
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

}  // namespace journey
