// Printing a signal window to PDF (read back with pdftotext and pdfinfo),
// and its picture and HTML exports, over a fixture file replayed by the
// real runtime.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QImageReader>
#include <QMdiArea>
#include <QMetaObject>
#include <QTest>
#include <QPrinter>
#include <fstream>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/services.h"
#include "core/signal_files/file_services.h"
#include "core/signal_files/signal_file_writer.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/window/window_registry.h"
#include "signal_window/printing/ui/print_job.h"
#include "sigwin_fixtures.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui_test_support.h"

using namespace korvex;
using namespace korvex::sigwin;
using namespace sigwin_test;
using korvex::ui::test::ScriptedUser;
namespace fs = std::filesystem;

namespace {

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

int pdf_pages(const std::string& pdf) {
    const std::string info = run("pdfinfo '" + pdf + "' 2>/dev/null");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A PDF printer; what the job did at each sheet is noted by `on_page`, and
// a call can be made to fail.
class RecordingTarget : public CQPrinterTarget {
public:
    explicit RecordingTarget(QPrinter* printer) : CQPrinterTarget(printer) {}
    int StartDoc(const std::string& document) override { return fail_doc ? 0 : CQPrinterTarget::StartDoc(document); }
    int StartPage() override {
        ++pages;
        if (on_page) on_page(pages);
        return pages == fail_page ? 0 : CQPrinterTarget::StartPage();
    }
    int EndPage() override { return pages == fail_end_page ? end_code : 1; }
    int EndDoc() override {
        const int r = CQPrinterTarget::EndDoc();
        return end_doc_code ? end_doc_code : r;
    }
    void AbortDoc() override {
        aborted = true;
        CQPrinterTarget::AbortDoc();
    }

    std::function<void(int)> on_page;
    bool fail_doc = false, aborted = false;
    int fail_page = 0, fail_end_page = 0, end_code = 0, end_doc_code = 0, pages = 0;
};

// What the window looks like to the user: geometry, scale, rows, markers
// (a row's pixels per unit follow the values its signal showed so far).
struct WindowLook {
    std::vector<int> numbers;
    bool operator==(const WindowLook&) const = default;
};

class PrintExport : public RuntimeWindowTest {
protected:
    void SetUp() override {
        RuntimeWindowTest::SetUp();
        dir = scratch_dir();
        core::g_print_adjust_height = 0;
        core::g_language = 0;
    }
    void TearDown() override {
        w.reset();
        core::set_analysis_services(nullptr);
        TestDriver::format = "%.2f";
        RuntimeWindowTest::TearDown();
    }

    // A window over `file` with `rows` byte rows; the first is the file's
    // signal (its values are t / 100), the others are never current.
    void Open(const FixtureFile& file, int rows) {
        MakeRows(rows, kAddrTypeByte);
        Show(file);
        Set().window_index = 0;
        SetGroup(0, {records[0]});
        for (size_t i = 0; i < records.size(); ++i) {
            std::snprintf(records[i]->address, sizeof records[i]->address, "EB %zu", 10 + i);
            Set().rows[i].colour = 0;
        }
        w.reset(create_signal_window(0));
        core::g_window_display_mode[0] = 1;
        w->m_state.displayed_slot = slot;
        w->m_signal_area = {kLeft, 0, kRight, 400};
        w->resize(1200, 480);
        w->Client()->resize(1200, 440);
        w->Front() = QImage(1200, 440, QImage::Format_RGB32);
        w->Front().fill(Qt::white);
        w->CreateBackBuffers(0);
        w->m_file_slot = slot;
        w->m_time_origin = file.start;
        w->m_cursor_time = file.start + 2000;
        w->LayoutRows(0);
    }

    std::unique_ptr<QPrinter> Printer(const std::string& name) {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setResolution(300);
        p->setPageOrientation(QPageLayout::Landscape);
        p->setOutputFileName(QString::fromStdString(name));
        return p;
    }

    WindowLook Look() {
        WindowLook l;
        const core::OnlineSet& s = Set();
        l.numbers = {w->m_signal_area.left, w->m_signal_area.top, w->m_signal_area.right, w->m_signal_area.bottom,
                     int(s.time_scale * 1e6), int(w->m_scroll_x), w->m_scroll_y, w->m_next_column, w->m_printing,
                     w->m_exporting, w->m_print_y_offset, w->m_first_row, w->BinDefault(), core::g_signal_bin_default,
                     int(w->m_print_scale[0] * 100), int(w->m_print_scale[1] * 100), int(w->m_print_scale[2] * 100)};
        for (int i = 0; i < s.row_count; ++i)
            l.numbers.insert(l.numbers.end(), {s.rows[i].high_y, s.rows[i].low_y, s.rows[i].height});
        for (const core::SignalMarker& m : s.markers) l.numbers.insert(l.numbers.end(), {m.note_y, m.point_y});
        return l;
    }

    void AddMarker() {
        core::SignalMarker m{};
        m.note_y = 30;
        m.point_time = 9000;
        m.point_y = 50;
        m.text = "Marke";
        Set().markers.push_back(m);
    }

    std::string dir;
    std::unique_ptr<COnlineWnd> w;
};

const korvex::core::SignalFileDate kDate{0, 0, 0, 10, 1, 2, 2024};

TEST_F(PrintExport, APrintedPageShowsHeaderCommentAndOnlyCurrentValues) {
    FixtureFile file = write_timed_file(dir, 5000, 600000, {}, kDate);
    ASSERT_EQ(1, core::signal_file_write_comment(file.path, "Zeile1\r\nZeile2\r\nZeile3\r\nZeile4\r\nZeile5\r\nZeile6"));
    Open(file, 3);
    TestDriver::format = "<%.0f>";
    const std::string pdf = dir + "/page.pdf";
    auto printer = Printer(pdf);
    ASSERT_EQ(0, w->Print(printer.get(), "VEXALOMITRON pro", 1, 1));
    ASSERT_EQ(1, pdf_pages(pdf));
    const std::string text = run("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(std::string::npos, text.find("VEXALOMITRON")) << text;
    EXPECT_NE(std::string::npos, text.find("Dateiname")) << text;
    EXPECT_NE(std::string::npos, text.find("timed.sps")) << text;
    EXPECT_NE(std::string::npos, text.find("Aufzeichnung: 01.02.2024 10:00:00,500 - 01.02.2024 10:01:00,500")) << text;
    EXPECT_NE(std::string::npos, text.find("Zeitbasis:")) << text;
    EXPECT_NE(std::string::npos, text.find("/mm")) << text;
    for (const char* line : {"Zeile1", "Zeile2", "Zeile3", "Zeile4"}) EXPECT_NE(std::string::npos, text.find(line)) << line;
    for (const char* line : {"Zeile5", "Zeile6"}) EXPECT_EQ(std::string::npos, text.find(line)) << line;
    // The cursor 2000 units in: the file's signal is 70; the two others have no value.
    // The value column at the page's right edge (in points of the
    // landscape A4 page): one value only.
    const std::string values = run("pdftotext -layout -x 790 -y 0 -W 60 -H 600 '" + pdf + "' -");
    EXPECT_EQ(1u, count_of(values, "<")) << values;
    EXPECT_NE(std::string::npos, values.find("<70>")) << values;
}

TEST_F(PrintExport, SheetsPagesAndTheMarkedRange) {
    FixtureFile file = write_timed_file(dir, 5000, 600000, {}, kDate);
    struct Case {
        const char* what;
        int rows, first, last;
        int64_t mark_a, mark_b;
        int pages;  // sheets in the PDF
    };
    const Case cases[] = {
        {"rows too tall for one sheet", 5, 1, 1, 0, 0, 2},
        {"pages 3 to 5", 1, 3, 5, 0, 0, 3},
        {"a marked range", 1, 1, 4, 305000, 105000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(file, c.rows);
        w->m_marked_start = c.mark_a;
        w->m_marked_end = c.mark_b;
        const std::string pdf = dir + "/sheets.pdf";
        auto printer = Printer(pdf);
        RecordingTarget target(printer.get());
        std::vector<QString> sheet_texts;
        std::vector<int64_t> scrolls, left_times;
        int page_width = 0;
        float paper_scale = 1;
        target.on_page = [&](int) {
            paper_scale = Set().time_scale;
            sheet_texts.push_back(w->PrintProgress()->Text(CPrintProgressDlg::kSheet));
            scrolls.push_back(w->m_scroll_x);
            left_times.push_back(w->XToTime(0, w->m_signal_area.left));
            page_width = w->m_signal_area.right - w->m_signal_area.left;
        };
        ASSERT_EQ(0, w->Print(target, "doc", c.first, c.last));
        EXPECT_EQ(c.pages, pdf_pages(pdf));
        ASSERT_EQ(size_t(c.pages), sheet_texts.size());
        for (int i = 0; i < c.pages; ++i) EXPECT_EQ(QStringLiteral("Page %1").arg(i + 1), sheet_texts[size_t(i)]);
        if (c.first == 3) {
            for (int i = 0; i < 3; ++i) EXPECT_EQ(int64_t(page_width) * (2 + i), scrolls[size_t(i)]);
        }
        if (c.mark_a) {
            // One page from the earlier end, whatever the page range asked:
            // the left edge's time is that end within one column.
            EXPECT_NEAR(double(c.mark_b), double(left_times[0]), 1.0 / paper_scale + 1);
        }
        w.reset();
    }
}

TEST_F(PrintExport, AFailingOrCancelledJobLeavesTheWindowAsItWas) {
    FixtureFile file = write_timed_file(dir, 5000, 600000, {}, kDate);
    struct Case {
        const char* what;
        int result;
        std::function<void(RecordingTarget&, COnlineWnd&)> arrange;
    };
    const Case cases[] = {
        {"the document does not begin", -31, [](RecordingTarget& t, COnlineWnd&) { t.fail_doc = true; }},
        {"a page does not start", -32, [](RecordingTarget& t, COnlineWnd&) { t.fail_page = 2; }},
        {"a page does not end", -35,
         [](RecordingTarget& t, COnlineWnd&) {
             t.fail_end_page = 1;
             t.end_code = -4;
         }},
        {"the document does not end", -33, [](RecordingTarget& t, COnlineWnd&) { t.end_doc_code = -2; }},
        {"cancelled on sheet 2", -37,
         [](RecordingTarget& t, COnlineWnd& wnd) {
             t.on_page = [&wnd](int page) {
                 if (page != 1) return;
                 auto* cancel = ui::find_control<QAbstractButton>(wnd.PrintProgress(), CPrintProgressDlg::kCancel);
                 ASSERT_NE(nullptr, cancel);
                 QMetaObject::invokeMethod(cancel, &QAbstractButton::click, Qt::QueuedConnection);
             };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(file, 5);
        AddMarker();
        w->m_scroll_x = 1234;
        const WindowLook before = Look();
        auto printer = Printer(dir + "/failing.pdf");
        RecordingTarget target(printer.get());
        c.arrange(target, *w);
        int bin_default_seen = 0;
        if (!target.on_page) target.on_page = [&](int) { bin_default_seen = core::g_signal_bin_default; };
        EXPECT_EQ(c.result, w->Print(target, "doc", 1, 1));
        EXPECT_EQ(c.result == -37, target.aborted);
        EXPECT_EQ(before.numbers, Look().numbers);
        EXPECT_EQ(nullptr, w->PrintProgress());
        if (bin_default_seen) {
            EXPECT_EQ(15, bin_default_seen);  // the setting itself never changes
        }
        Set().markers.clear();
        w.reset();
    }
}

TEST_F(PrintExport, APrintAskedForWhileOneRunsIsRefused) {
    // The job keeps the window's events going: the print command can come
    // again meanwhile, and a second job would take the paper state as the
    // screen's and end the first one's printing state.
    FixtureFile file = write_timed_file(dir, 5000, 600000, {}, kDate);
    Open(file, 1);
    AddMarker();
    const WindowLook before = Look();
    auto printer = Printer(dir + "/outer.pdf");
    auto second = Printer(dir + "/inner.pdf");
    RecordingTarget target(printer.get());
    int nested = 0;
    std::vector<int> printing;
    target.on_page = [&](int page) {
        printing.push_back(w->m_printing);
        if (page == 1) nested = w->Print(second.get(), "doc", 1, 1);
    };
    ASSERT_EQ(0, w->Print(target, "doc", 1, 3));
    EXPECT_EQ(-31, nested);
    EXPECT_EQ((std::vector<int>{1, 1, 1}), printing);
    EXPECT_EQ(3, pdf_pages(dir + "/outer.pdf"));
    EXPECT_FALSE(fs::exists(dir + "/inner.pdf"));
    EXPECT_EQ(before.numbers, Look().numbers);
    Set().markers.clear();
}

TEST_F(PrintExport, APrinterThatDoesNotBeginGivesMinus31ToTheFrame) {
    FixtureFile file = write_timed_file(dir, 5000, 600000, {}, kDate);
    Open(file, 1);
    const WindowLook before = Look();
    auto printer = Printer("/nonexistent-folder/x/page.pdf");
    EXPECT_EQ(-31, w->Print(printer.get(), "doc", 1, 1));
    EXPECT_EQ(before.numbers, Look().numbers);
    // The frame's call gets the number to show with its message.
    EXPECT_EQ("-31", signal_window_registry().Print(0, printer.get(), "doc", 1, 1, 0));
    auto good = Printer(dir + "/good.pdf");
    EXPECT_EQ("", signal_window_registry().Print(0, good.get(), "doc", 1, 1, 0));
    EXPECT_EQ(1, pdf_pages(dir + "/good.pdf"));
}

TEST_F(PrintExport, APictureOfANarrowWindowIsWidenedOverTheSameSpan) {
    FixtureFile file = write_timed_file(dir, 5000, 600000, {}, kDate);
    Open(file, 1);
    w->m_signal_area = {kLeft, 0, 500, 400};
    // The cursor under the last column of the view: on the picture it is
    // under the last column of the wider area.
    w->m_cursor_time = w->XToTime(0, 499);
    const WindowLook before = Look();
    const std::string name = dir + "/view.png";
    signal_window_registry().ExportPicture(0, name);  // the frame's export command
    EXPECT_EQ(before.numbers, Look().numbers);
    const QImage picture(QString::fromStdString(name));
    ASSERT_EQ(650, picture.width());
    EXPECT_EQ(w->m_back_buffer_height + 100, picture.height());
    const auto dark_rows = [&](int x) {
        int n = 0;
        for (int y = 150; y < 350; ++y) n += qGray(picture.pixel(x, y)) < 100;
        return n;
    };
    EXPECT_GT(std::max({dark_rows(598), dark_rows(599), dark_rows(600)}), 150);
    EXPECT_LT(dark_rows(560), 50);
}

TEST_F(PrintExport, PictureFilesByTheirEnding) {
    FixtureFile file = write_timed_file(dir, 5000, 600000, {}, kDate);
    Open(file, 1);
    const struct {
        std::string name;
        const char* format;  // as read back; null: nothing may be written
    } cases[] = {{"first.png", "png"}, {"g.png", "png"},  {"a.jpg", "jpeg"}, {"b.JPG", "jpeg"}, {"c.Jpg", "jpeg"}, {"d.gif", "gif"},
                 {"e.TIF", "tiff"}, {"f.bmp", "bmp"},  {"h.jpeg", nullptr},
                 {"i.tiff", nullptr}, {"missing/j.png", nullptr}, {"sub\\k.png", "png"}};
    fs::create_directories(dir + "/sub");
    QImage png;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        std::string written = path;
        std::replace(written.begin(), written.end(), '\\', '/');
        ScriptedUser user;
        if (!c.format) user.Answer(1);
        EXPECT_EQ(c.format ? 1 : 0, w->ExportPicture(path, 0));
        if (!c.format) {
            EXPECT_FALSE(fs::exists(path));
            ASSERT_EQ(1u, user.Seen().size());
            EXPECT_EQ(std::vector<unsigned>{0x20100A01u}, korvex::ui::test::message_codes(user.Seen()));
            continue;
        }
        EXPECT_TRUE(user.Seen().empty());
        QImageReader reader(QString::fromStdString(written));
        EXPECT_EQ(QByteArray(c.format), reader.format());
        const QImage image = reader.read();
        EXPECT_EQ(kRight + 50, image.width());
        const std::string format = c.format;
        // The first drawing learns the signal's value range: the latest PNG is
        // what the others are compared with.
        if (format == "png") png = image.convertToFormat(QImage::Format_RGB32);
        if (format == "jpeg" || format == "png") continue;
        // Lossless types read back as drawn (the phase of a dashed trace line
        // may differ from one drawing to the next); GIF's 256 colours hold
        // the few of a page (edges of smoothed text may take a neighbour).
        ASSERT_EQ(png.size(), image.size());
        const QImage back = image.convertToFormat(QImage::Format_RGB32);
        int64_t same = 0;
        for (int y = 0; y < png.height(); ++y)
            for (int x = 0; x < png.width(); ++x) same += png.pixel(x, y) == back.pixel(x, y);
        EXPECT_GE(double(same) / (int64_t(png.width()) * png.height()), format == "gif" ? 0.99 : 0.999);
    }
}

// Writes each page as the analysis tools would, and notes what it was given.
class PageWriter : public core::HeadlessAnalysis {
public:
    struct Page {
        std::string prefix, prev, next, picture, start, end;
        int width, height, n;
    };
    void WriteHtmlPicturePage(const std::string& prefix, const std::string& prev, const std::string& next,
                              const std::string& picture, int width, int height, const std::string& start_text,
                              const std::string& end_text, int n) override {
        pages.push_back({prefix, prev, next, picture, start_text, end_text, width, height, n});
        std::ofstream(prefix + "H" + std::to_string(n) + ".html") << picture;
    }
    std::vector<Page> pages;
};

TEST_F(PrintExport, TwentyHtmlPagesOverTwentyMinutes) {
    FixtureFile file = write_timed_file(dir, 5000, 12000000, {}, kDate);
    Open(file, 1);
    w->m_signal_area = {kLeft, 0, 500, 400};
    PageWriter writer;
    core::set_analysis_services(&writer);
    core::g_export_flag = 0x8001;  // HTML over the whole file
    core::g_export_html_pic_count = 20;
    core::g_export_html_pic_size = 3;
    const WindowLook before = Look();
    const std::string folder = dir + "/html";
    ASSERT_EQ(1, w->ExportHtml(dir + "\\html"));  // as typed on Windows, without the closing separator
    EXPECT_EQ(before.numbers, Look().numbers);

    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file();
    EXPECT_EQ(60u, files);
    ASSERT_EQ(20u, writer.pages.size());
    for (int n = 0; n < 20; ++n) {
        const PageWriter::Page& p = writer.pages[size_t(n)];
        SCOPED_TRACE(n);
        EXPECT_EQ(folder + "/", p.prefix);
        EXPECT_EQ("P" + std::to_string(n) + ".jpg", p.picture);
        EXPECT_EQ(n == 0 ? "" : "H" + std::to_string(n - 1) + ".html", p.prev);
        EXPECT_EQ(n == 19 ? "" : "H" + std::to_string(n + 1) + ".html", p.next);
        // One minute a page from the file's start, 10:00:00.5 on 1 February 2024.
        char start[40];
        std::snprintf(start, sizeof start, "01.02.2024 10:%02d:00,500", n);
        EXPECT_EQ(start, p.start);
        EXPECT_TRUE(fs::exists(folder + "/T" + std::to_string(n) + ".jpg"));
        const QImage picture(QString::fromStdString(folder + "/" + p.picture));
        EXPECT_EQ(QSize(p.width, p.height), picture.size());
    }
    EXPECT_EQ(QSize(240, 180), QImage(QString::fromStdString(folder + "/T3.jpg")).size());
}

TEST_F(PrintExport, AnHtmlExportWithoutPagesRangeOrFolderWritesNothing) {
    FixtureFile file = write_timed_file(dir, 5000, 600000, {}, kDate);
    Open(file, 1);
    PageWriter writer;
    core::set_analysis_services(&writer);
    std::ofstream(dir + "/plain") << "a file, not a folder";
    const struct {
        const char* what;
        uint32_t flag;
        uint16_t count;
        const char* folder;
        bool told;  // the user learns that the export failed
    } cases[] = {{"no pages", 0x8001, 0, "no pages", false},
                 {"no marked range", 0x8000, 5, "no marked range", false},
                 {"a folder that cannot be made", 0x8001, 5, "plain/html", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        core::g_export_flag = c.flag;
        core::g_export_html_pic_count = c.count;
        const std::string folder = dir + "/" + c.folder;
        const WindowLook before = Look();
        ScriptedUser user;
        if (c.told) user.Answer(1);
        EXPECT_EQ(0, w->ExportHtml(folder));
        EXPECT_FALSE(fs::exists(folder + "/P0.jpg"));
        EXPECT_EQ(c.told ? std::vector<unsigned>{0x20100A01u} : std::vector<unsigned>{},
                  korvex::ui::test::message_codes(user.Seen()));
        EXPECT_EQ(before.numbers, Look().numbers);
    }
    EXPECT_TRUE(writer.pages.empty());
}


// Under xvfb-run: while a print runs on its events, a person clicks into the
// window's signals and drags from its marker. The window, laid out on paper
// meanwhile, takes none of it: the cursor stays where it was and shows the
// same time afterwards, and the marker stays on its point.
TEST_F(PrintExport, XvfbMouseInputWaitsWhileAPrintRuns) {
    if (!std::getenv("KORVEX_XVFB")) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    FixtureFile file = write_timed_file(dir, 5000, 600000, {}, kDate);
    Open(file, 2);
    AddMarker();
    QMdiArea area;
    area.resize(1200, 520);
    area.addSubWindow(w.get());
    area.show();
    w->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QCoreApplication::processEvents();
    const auto screen_area = w->m_signal_area;
    const int label_height = w->m_measurements.GetLabelHeight();
    const core::SignalMarker m = Set().markers.front();
    const QPoint marker(w->TimeToX(m.point_time, 0), label_height + m.point_y - w->m_scroll_y);
    const int64_t cursor_time = w->m_cursor_time;
    const std::string cursor_text = w->Bar()->Text(1050);
    struct Gesture {
        const char* what;
        std::function<void(QWidget*)> act;
    };
    const QPoint traces(screen_area.left + (screen_area.right - screen_area.left) * 3 / 4, screen_area.bottom / 2);
    const Gesture gestures[] = {
        {"a click into the signals", [&](QWidget* c) { QTest::mouseClick(c, Qt::LeftButton, {}, traces); }},
        {"a drag from the marker's point",
         [&](QWidget* c) {
             QTest::mousePress(c, Qt::LeftButton, {}, marker);
             for (int step = 1; step <= 5; ++step) QTest::mouseMove(c, marker + QPoint(20 * step, 10 * step));
             QTest::mouseRelease(c, Qt::LeftButton, {}, marker + QPoint(100, 50));
         }},
    };
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.what);
        auto printer = Printer(dir + "/input.pdf");
        RecordingTarget target(printer.get());
        std::vector<int> paper_before, paper_after;  // the window's state on paper, around the gesture
        target.on_page = [&](int page) {
            if (page != 1) return;
            paper_before = Look().numbers;
            paper_before.insert(paper_before.end(), {int(w->m_cursor_time), w->m_next_column});
            g.act(w->Client());
            QCoreApplication::processEvents();
            paper_after = Look().numbers;
            paper_after.insert(paper_after.end(), {int(w->m_cursor_time), w->m_next_column});
        };
        ASSERT_EQ(0, w->Print(target, "doc", 1, 1));
        EXPECT_EQ(paper_before, paper_after) << "the window took the input while printing";
        EXPECT_EQ(cursor_time, w->m_cursor_time);
        EXPECT_EQ(cursor_text, w->Bar()->Text(1050));
        ASSERT_EQ(1u, Set().markers.size());
        EXPECT_EQ(m.point_y, Set().markers.front().point_y);
    }
    area.removeSubWindow(w.get());
    Set().markers.clear();
}

}  // namespace
