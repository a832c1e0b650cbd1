// Printing and HTML export of a signal window over the shared 10-million-
// record recording, beside the full redraw of the same window and a
// baseline that draws the same records with QPainter::drawLine onto one
// PDF page. Prints milliseconds per printed sheet (600 dpi PDF), per HTML
// page (20 pages over the window's view), per full redraw and for the
// baseline page. What was timed is checked: the PDF's every object where its
// cross-reference table says and every compressed stream whole (zlib's own
// checksum), each HTML page's picture showing the file's bits
// (drawn_bits_check.h); KORVEX_BENCH_FLIP flips a bit of the PDF and of a
// page's picture first (bench_check.h).
//   print_export_bench [records] [HTML pages] [no-baseline]   (defaults 10000000 and 20)
#include <unistd.h>

#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <zlib.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "binding/quellix_api.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/services.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/window/window_registry.h"
#include "drawn_bits_check.h"
#include "signal_window_bench_file.h"

using namespace korvex;
using namespace korvex::core;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The window's rows: every signal of the file in online set 0, 12 px bit
// rows and 40 px register rows one under the other, all in group 0.
void make_rows(const bench::SignalWindowBenchFile& f) {
    OnlineSet& s = g_project_config->live()->online_sets[0];
    signal_rows_free(&s.rows);
    s.rows = signal_rows_allocate(int(f.signals.size()));
    s.row_count = int(f.signals.size());
    s.window_index = 0;
    s.skip_count = 0;
    std::vector<AddressRecord*> group;
    int y = 5;
    for (size_t i = 0; i < f.signals.size(); ++i) {
        AddressRecord& r = g_project_config->live()->address_records[size_t(f.signals[i].record)];
        const bool bit = f.signals[i].type == kAddrTypeBit;
        const int h = bit ? 12 : 40;
        r.row_top[0] = int16_t(y);
        r.row_bottom[0] = int16_t(y + h);
        y += h + 5;
        SignalRow& row = s.rows[i];
        row.record = &r;
        row.type = uint16_t(bit ? kRowTypeBit : (f.signals[i].type & 0xFF));
        row.colour = 0x0000C0;
        group.push_back(&r);
    }
    auto** list = static_cast<AddressRecord**>(g_quellix_api.xmalloc_intern(int(group.size() * sizeof(void*))));
    std::copy(group.begin(), group.end(), list);
    set_channel_group(0, int(group.size()), list);
    void* mine = list;
    g_quellix_api.xfree_intern(&mine);
}

std::unique_ptr<QPrinter> pdf_printer(const std::string& name) {
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setResolution(600);
    p->setPageOrientation(QPageLayout::Landscape);
    p->setOutputFileName(QString::fromStdString(name));
    return p;
}

// The pages of a PDF file as Qt writes them, one "/Type /Page" object each;
// -1 when the file is no PDF.
int pdf_pages(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string pdf{std::istreambuf_iterator<char>(in), {}};
    if (pdf.rfind("%PDF-", 0) != 0 || pdf.find("%%EOF") == std::string::npos) return -1;
    int pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        pages += at + 11 < pdf.size() && pdf[at + 11] != 's';
    return pages;
}

// Whether the PDF is whole: each object of the cross-reference table starts
// where the table says, and each Flate stream inflates to its end with its
// checksum right. Prints the first fault.
bool pdf_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string pdf{std::istreambuf_iterator<char>(in), {}};
    const size_t start = pdf.rfind("startxref");
    if (pdf.rfind("%PDF-", 0) != 0 || start == std::string::npos) {
        std::printf("%s: no PDF header or no startxref\n", path.c_str());
        return false;
    }
    const size_t table = size_t(std::atoll(pdf.c_str() + start + 9));
    int first = 0, count = 0;
    if (table >= pdf.size() || std::sscanf(pdf.c_str() + table, "xref %d %d", &first, &count) != 2 || count < 2) {
        std::printf("%s: no cross-reference table at %zu\n", path.c_str(), table);
        return false;
    }
    const size_t entries = pdf.find('\n', pdf.find('\n', table) + 1) + 1;
    for (int k = 1; k < count; ++k) {
        const size_t at = entries + size_t(k) * 20;
        if (at + 20 > pdf.size() || pdf[at + 17] != 'n') continue;
        const size_t offset = size_t(std::atoll(pdf.c_str() + at));
        const std::string want = std::to_string(first + k) + " 0 obj";
        if (pdf.compare(offset, want.size(), want) != 0) {
            std::printf("%s: object %d is not at %zu\n", path.c_str(), first + k, offset);
            return false;
        }
    }
    int streams = 0;
    for (size_t at = pdf.find("/FlateDecode"); at != std::string::npos; at = pdf.find("/FlateDecode", at + 1)) {
        // The stream's data up to its end word (its length may be an object of its own).
        const size_t data = pdf.find("stream\n", at), end = pdf.find("endstream", at);
        if (data == std::string::npos || end == std::string::npos || end < data + 7) {
            std::printf("%s: a stream after %zu has no data or no end\n", path.c_str(), at);
            return false;
        }
        const size_t length = end - data - 7;
        z_stream z{};
        inflateInit(&z);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pdf.data() + data + 7));
        z.avail_in = uInt(length);
        std::vector<unsigned char> sink(1 << 16);
        int r = Z_OK;
        while (r == Z_OK) {
            z.next_out = sink.data();
            z.avail_out = uInt(sink.size());
            r = inflate(&z, Z_NO_FLUSH);
        }
        inflateEnd(&z);
        if (r != Z_STREAM_END) {
            std::printf("%s: the stream at %zu does not inflate whole (%d)\n", path.c_str(), data, r);
            return false;
        }
        ++streams;
    }
    if (streams == 0) std::printf("%s: no compressed stream\n", path.c_str());
    return streams > 0;
}

// Every page's picture and thumbnail of the HTML export, written (its text
// pages come from the analysis services, which this program leaves out).
bool html_pages_written(const std::string& folder, int pages) {
    for (int n = 0; n < pages; ++n)
        for (const char* kind : {"P%d.jpg", "T%d.jpg"}) {
            char name[32];
            std::snprintf(name, sizeof name, kind, n);
            std::error_code ec;
            if (std::filesystem::file_size(folder + "/" + name, ec) == 0 || ec) {
                std::printf("the HTML export wrote no %s\n", name);
                return false;
            }
        }
    return true;
}

// Whether each page picture of the HTML export is the one the window draws
// and (a JPEG, so a drawn pixel is one well off white) shows the file's bits
// over its share of the window's view. KORVEX_BENCH_FLIP flips a bit of the
// first picture's header or of the middle of the middle one first.
bool html_pictures_right(sigwin::COnlineWnd& w, const bench::SignalWindowBenchFile& f, const std::string& folder,
                         int pages) {
    const auto picture = [&](int n) { return folder + "/P" + std::to_string(n) + ".jpg"; };
    if (bench_check::asked_flip() == bench_check::Flip::kHeader) bench_check::flip_bit_at(picture(0), 1);
    if (bench_check::asked_flip() == bench_check::Flip::kValue)
        bench_check::flip_bit_at(picture(pages / 2), int64_t(std::filesystem::file_size(picture(pages / 2)) / 2));
    const OnlineSet& set = g_project_config->live()->online_sets[0];
    std::vector<bench_check::BitRow> rows;
    for (int i = 0; i < set.row_count; ++i)
        if (set.rows[i].type & kRowTypeBit)
            rows.push_back({f.signals[size_t(i)].record, set.rows[i].high_y, set.rows[i].low_y});
    const int64_t start = w.XToTime(0, w.m_signal_area.left), end = w.XToTime(0, w.m_signal_area.right);
    bench_check::DrawnView v;
    v.left = w.m_signal_area.left;
    v.width = w.m_signal_area.right - w.m_signal_area.left;
    v.bottom = w.m_back_buffer_height;
    v.scale = float(double(v.width) * pages / double(end - start));
    // The written pictures are the ones the window draws: a second export,
    // untimed, writes the same bytes.
    const std::string again = folder + "_again";
    if (w.ExportHtml(again) != 1) return false;
    const auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), {}};
    };
    for (int n = 0; n < pages; ++n)
        for (const char* kind : {"/P", "/T"}) {
            const std::string name = kind + std::to_string(n) + ".jpg";
            if (bytes(folder + name) != bytes(again + name)) {
                std::printf("%s%s is not the picture the window draws\n", folder.c_str(), name.c_str());
                return false;
            }
        }
    bool right = true;
    for (int n = 0; n < pages && right; ++n) {
        // The JPEG reader tells of damaged data by a warning, and reads on.
        static std::string warned;
        warned.clear();
        const QtMessageHandler before = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& m) { warned += m.toStdString(); });
        QImage image(QString::fromStdString(picture(n)));
        qInstallMessageHandler(before);
        if (image.isNull() || !warned.empty()) {
            std::printf("%s cannot be read as a picture whole: %s\n", picture(n).c_str(), warned.c_str());
            return false;
        }
        image = image.convertToFormat(QImage::Format_RGB32);
        v.time_at_left = double(start) + n * v.width / v.scale;
        const bench_check::DrawnCheck c = bench_check::check_drawn_bits(
            image, f, v, rows, [](QRgb p) { return qRed(p) + qGreen(p) < 300; }, false);
        right = c.wrong == 0 && c.columns_checked >= v.width;
        if (!right)
            std::printf("%s: %d of %d plain bit columns drawn wrong\n", picture(n).c_str(), c.wrong,
                        c.columns_checked);
    }
    return right;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int64_t records = argc > 1 ? std::atoll(argv[1]) : 10'000'000;
    const int html_pages = argc > 2 ? std::max(2, std::atoi(argv[2])) : 20;
    const bool with_baseline = !(argc > 3 && std::strcmp(argv[3], "no-baseline") == 0);
    bench::SignalWindowBenchFile f;
    std::string error;
    if (!bench::signal_window_bench_file(f, &error, records) || !bench::bench_start_stored_data_road(f.channel)) {
        std::fprintf(stderr, "no recording: %s\n", error.c_str());
        return 1;
    }
    int slot = bench::bench_open_file_in_slot(f.path, &error);
    if (slot < 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    g_recording_state = kStateShowingStoredFile;
    make_rows(f);
    const std::string out = bench::bench_data_folder() + "/print_export_" + std::to_string(getpid());
    std::filesystem::create_directories(out);

    std::unique_ptr<sigwin::COnlineWnd> w(sigwin::create_signal_window(0));
    g_window_display_mode[0] = 1;
    w->m_state.displayed_slot = slot;
    w->resize(1600, 1000);
    w->Client()->resize(1600, 960);
    w->Front() = QImage(1600, 960, QImage::Format_RGB32);
    w->Front().fill(Qt::white);
    w->m_signal_area = {150, 0, 1480, 900};
    w->m_file_slot = slot;
    w->m_time_origin = f.start_time;
    w->LayoutRows(0);
    w->CreateBackBuffers(0);
    // The view: a tenth of the file (about 17 minutes) from its middle.
    OnlineSet& s = g_project_config->live()->online_sets[0];
    const int width = w->m_signal_area.right - w->m_signal_area.left;
    s.time_scale = float(double(width) / double((f.end_time - f.start_time) / 10));
    w->m_scroll_x = int64_t(double((f.end_time - f.start_time) / 2) * s.time_scale);
    w->m_cursor_time = f.start_time + (f.end_time - f.start_time) / 2;

    // The full redraw of the window.
    const int redraws = 3;
    auto t0 = Clock::now();
    for (int i = 0; i < redraws; ++i) w->RelayoutAndRedraw(nullptr, 0);
    const double redraw_ms = ms_since(t0) / redraws;

    // Printing: every sheet of two pages.
    auto printer = pdf_printer(out + "/print.pdf");
    sigwin::CQPrinterTarget target(printer.get());
    int sheets = 0;
    struct Counting : sigwin::CPrintTarget {
        sigwin::CPrintTarget& inner;
        int& n;
        Counting(sigwin::CPrintTarget& t, int& c) : inner(t), n(c) {}
        int StartDoc(const std::string& d) override { return inner.StartDoc(d); }
        int StartPage() override { return ++n, inner.StartPage(); }
        int EndPage() override { return inner.EndPage(); }
        int EndDoc() override { return inner.EndDoc(); }
        void AbortDoc() override { inner.AbortDoc(); }
        QPainter* Painter() override { return inner.Painter(); }
        QPaintDevice* Device() override { return inner.Device(); }
    } counting(target, sheets);
    t0 = Clock::now();
    const int printed = w->Print(counting, "bench", 1, 2);
    const double print_ms = ms_since(t0);

    // The HTML export: 20 pages (or as asked) over the view.
    g_export_flag = 0x8002;
    g_export_html_pic_count = html_pages;
    g_export_html_pic_size = 3;
    t0 = Clock::now();
    const int exported = w->ExportHtml(out + "/html");
    const double html_ms = ms_since(t0);

    // The baseline: the records of one sheet's columns as lines on one page.
    auto base = pdf_printer(out + "/baseline.pdf");
    QPainter p;
    t0 = Clock::now();
    int64_t lines = 0;
    if (with_baseline && p.begin(base.get())) {
        const int page_width = int(base->width() * 0.99) - int(base->width() * 0.99) * 150 / 1480;
        const int step = int(base->width() * 0.99) / 2500 + 1;
        const double units_per_column = double(f.end_time - f.start_time) / 10 / page_width;
        const int64_t first = (f.end_time - f.start_time) / 2 / f.scan_interval;
        for (size_t k = 0; k < f.signals.size(); ++k) {
            const int top = 900 + int(k) * 40;
            int last_y = top;
            for (int x = 0; x < page_width; x += step) {
                const int64_t i = std::min<int64_t>(first + int64_t(x * units_per_column) / f.scan_interval, f.records - 1);
                const int y = top + int(bench::bench_signal_raw(f, f.signals[k].record, i) % 30);
                p.drawLine(x + 900, last_y, x + 900 + step, y);
                last_y = y;
                ++lines;
            }
        }
        p.end();
    }
    const double baseline_ms = ms_since(t0);

    std::printf("recording: %lld records, %zu signals; window %d columns, rows %d px high; print at 600 dpi, "
                "PrintAdjustHeight %d\n",
                (long long)f.records, f.signals.size(), width, w->GetRowsBottom(0), int(g_print_adjust_height));
    std::printf("full redraw of the window:       %9.1f ms\n", redraw_ms);
    std::printf("print (result %d): %d sheets:      %9.1f ms per sheet\n", printed, sheets,
                sheets ? print_ms / sheets : 0.0);
    std::printf("HTML export (result %d), %d pages: %9.1f ms per page\n", exported, html_pages, html_ms / html_pages);
    std::printf("baseline, %lld drawLine on a PDF page: %9.1f ms\n", (long long)lines, baseline_ms);
    // What was timed made what it should: the sheets in the PDF, the pages
    // of the HTML export, the baseline's page.
    if (bench_check::asked_flip() == bench_check::Flip::kHeader) bench_check::flip_bit_at(out + "/print.pdf", 1);
    if (bench_check::asked_flip() == bench_check::Flip::kValue)
        bench_check::flip_bit_at(out + "/print.pdf", int64_t(std::filesystem::file_size(out + "/print.pdf") / 2));
    const bool pdf_right = pdf_whole(out + "/print.pdf");
    const bool pages_right = html_pictures_right(*w, f, out + "/html", html_pages);
    const int pdf_sheets = pdf_pages(out + "/print.pdf");
    const bool right = pdf_right && pages_right && printed == 0 && sheets > 0 && pdf_sheets == sheets && exported == 1 &&
                       html_pages_written(out + "/html", html_pages) &&
                       (!with_baseline || pdf_pages(out + "/baseline.pdf") == 1);
    if (!right)
        std::printf("WRONG: print result %d, %d sheets started, %d in the PDF (%s); HTML export result %d (pictures %s)\n",
                    printed, sheets, pdf_sheets, pdf_right ? "whole" : "damaged", exported,
                    pages_right ? "right" : "wrong");
    w.reset();
    signal_slot_close(&slot);
    acq_runtime_shutdown();
    g_quellix_api.sb_deinit();
    std::filesystem::remove_all(out);
    return right ? 0 : 2;
}
