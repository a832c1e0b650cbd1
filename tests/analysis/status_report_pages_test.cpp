// The status report's page layout on a device of fixed metrics: every
// character half as wide as the font is high, text as high as the font.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/status_report/status_report_pages.h"
#include "status_report_test_support.h"

namespace {

namespace ka = korvex::analysis;
namespace kc = korvex::core;

struct Drawn {
    int x, y;
    std::string text;
    ka::PageFont font;
    int page;
};
struct Line {
    int x0, y0, x1, y1, page;
};
struct Fill {
    ka::PageRect r;
    uint32_t color;
};

class FixedDevice : public ka::PageDevice {
public:
    FixedDevice(int w, int h, int dpi) : w_(w), h_(h), dpi_(dpi) {}

    int PageWidth() const override { return w_; }
    int PageHeight() const override { return h_; }
    int LogPixelsY() const override { return dpi_; }
    void SelectFont(const ka::PageFont& font) override { font_ = font; }
    int TextWidth(const std::string& text) override {
        return int(std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; })) *
               (font_.height / 2);
    }
    int TextHeight() override { return font_.height; }
    void DrawText(int x, int y, const std::string& text, const ka::PageRect*) override {
        texts.push_back({x, y, text, font_, pages});
    }
    uint32_t SetBackground(uint32_t c) override { return std::exchange(background_, c); }
    void DrawLine(int x0, int y0, int x1, int y1) override { lines.push_back({x0, y0, x1, y1, pages}); }
    void FrameRect(const ka::PageRect& r) override { frames.push_back(r); }
    void FillRect(const ka::PageRect& r, uint32_t c) override { fills.push_back({r, c}); }
    uint32_t SystemColor(int index) override { return uint32_t(index); }
    int StartDoc(const std::string&) override { return fail == 1 ? 0 : 1; }
    int StartPage() override { return fail == 2 ? 0 : (++pages, 1); }
    int EndPage() override { return fail == 3 ? 0 : 1; }
    int EndDoc() override { return fail == 4 ? 0 : 1; }

    const Drawn* Find(const std::string& text) const {
        for (const Drawn& d : texts)
            if (d.text == text) return &d;
        return nullptr;
    }
    // The x of the vertical rules that start at y.
    std::vector<int> VerticalsFrom(int y) const {
        std::vector<int> xs;
        for (const Line& l : lines)
            if (l.x0 == l.x1 && l.y0 == y && l.y1 > y) xs.push_back(l.x0);
        return xs;
    }

    std::vector<Drawn> texts;
    std::vector<Line> lines;
    std::vector<ka::PageRect> frames;
    std::vector<Fill> fills;
    int pages = 0, fail = 0;

private:
    int w_, h_, dpi_;
    ka::PageFont font_;
    uint32_t background_ = 0xFFFFFF;
};

constexpr int kA4W = 4960, kA4H = 7016, kPrinterDpi = 600;
constexpr int kDkShadow = 21;  // the fill that starts each raised box

class StatusReportPages : public status_report_test::StatusReportFixture {
protected:
    // The raised boxes (their outer fill) in drawing order.
    static std::vector<ka::PageRect> Boxes(const FixedDevice& dc) {
        std::vector<ka::PageRect> boxes;
        for (const Fill& f : dc.fills)
            if (f.color == kDkShadow) boxes.push_back(f.r);
        return boxes;
    }
};

// The A4 page's units and the title's first line.
TEST_F(StatusReportPages, PrinterUnitsOfAnA4Page) {
    FixedDevice dc(kA4W, kA4H, kPrinterDpi);
    ka::StatusReportPages pages(in);
    ASSERT_EQ(pages.Print(dc, "VEXALOMITRON pro"), ka::kPrintDone);
    EXPECT_EQ(pages.IndentUnit(), 99);
    EXPECT_EQ(pages.CellUnit(), 70);
    const Drawn* title = dc.Find("Projektinfo erstellt am 07.03.2026");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->x, 330);
    EXPECT_EQ(title->y, 70);
    EXPECT_EQ(title->font.height, 108);  // 13 points at 600 dpi
    EXPECT_TRUE(title->font.bold);
    // The name in quotes ends at the right margin; only the name is bold.
    const Drawn* name = dc.Find("Anlage1.prj");
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->font.bold);
    EXPECT_EQ(name->x + 11 * 54 + 54, kA4W - 330);
    // The path's heading follows two title heights below, then its line one
    // text height and the line gap lower.
    const Drawn* heading = dc.Find("Pfad:");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->y, 70 + 2 * 108);
    const Drawn* path = dc.Find("/home/werk/Anlage1/Anlage1.prj");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->y, heading->y + 91 + 17);
    EXPECT_EQ(path->x, 330 + 99);
    EXPECT_NE(dc.Find("Kommentar:"), nullptr);
    EXPECT_EQ(dc.Find("Kommentar::"), nullptr);
    const Drawn* number = dc.Find("- 1 -");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->y, kA4H - 75);
    EXPECT_EQ(number->x, (kA4W - 5 * 37) / 2);
}

// Without differing symbols and comments the table has three columns; the
// address column gains two shares of the spare width, the driver one, the
// online column none.
TEST_F(StatusReportPages, ThreeColumnAddressTable) {
    Signal(0, "E 1.0", "E 1.0", kAddrTypeBit, &s7);
    Signal(1, "MW 10", "MW 10", kAddrTypeWord, &s7);
    FixedDevice dc(kA4W, kA4H, kPrinterDpi);
    ASSERT_EQ(ka::StatusReportPages(in).Print(dc, ""), ka::kPrintDone);
    // Courier 9: characters 37 wide. b0 429, b1 684, b4 1124, b5 1311 before
    // the spare (4960 - 1311 - 429) / 3 = 1073 is shared out.
    const Drawn* label = dc.Find("Absolut");
    ASSERT_NE(label, nullptr);
    const int yh = label->y + 75;
    std::vector<int> xs = dc.VerticalsFrom(yh);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    EXPECT_EQ(xs, (std::vector<int>{429, 2830, 4343, 4530}));
    EXPECT_EQ(label->x, 429);
    EXPECT_EQ(dc.Find("Treiber")->x, 2830);
    EXPECT_EQ(dc.Find("Online")->x, 4343);
    EXPECT_EQ(dc.Find("Symbol"), nullptr);
    const Drawn* row = dc.Find("MW 10");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->x, 429 + 35);
    EXPECT_EQ(row->font.face, "Courier");
    EXPECT_EQ(row->font.height, 75);
}

// A table wider than the page keeps its columns in order and draws its
// rows in Courier 8.
TEST_F(StatusReportPages, TableWiderThanThePage) {
    Signal(0, "E 1.0", std::string(140, 'S').c_str(), kAddrTypeBit, &s7);
    FixedDevice dc(kA4W, kA4H, kPrinterDpi);
    ASSERT_EQ(ka::StatusReportPages(in).Print(dc, ""), ka::kPrintDone);
    const Drawn* row = dc.Find("E 1.0");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->font.height, 66);
    std::vector<int> xs = dc.VerticalsFrom(dc.Find("Absolut")->y + 75);
    ASSERT_EQ(xs.size(), 6u);
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
}

// Diagrams: lines, their boxes and connections, the AND and OR boxes.
TEST_F(StatusReportPages, TriggerDiagrams) {
    AddressRecord& a = Signal(0, "E 1.0", "Motor", kAddrTypeBit, &s7);
    AddressRecord& b = Signal(1, "E 1.1", "Pumpe", kAddrTypeBit, &s7);
    AddressRecord& c = Signal(2, "E 1.2", "Ventil", kAddrTypeBit, &s7);
    // An OR row without a condition and an AND row of three.
    Trigger(0, "Drei", 1, 1, 0);
    Condition(a, 0, 1, '=', 1, 0);
    Condition(b, 0, 1, '=', 1, 1);
    Condition(c, 0, 1, '=', 0, 2);
    // One OR row and an AND row of two.
    Trigger(1, "Gemischt", 1, 1, 0);
    Condition(a, 1, 0, '=', 1);
    Condition(b, 1, 1, '=', 0, 0);
    Condition(c, 1, 1, '=', 1, 1);

    FixedDevice dc(kA4W, kA4H, kPrinterDpi);
    ASSERT_EQ(ka::StatusReportPages(in).Print(dc, ""), ka::kPrintDone);
    ASSERT_EQ(dc.frames.size(), 6u);  // three boxed lines each
    const std::vector<ka::PageRect> boxes = Boxes(dc);
    ASSERT_EQ(boxes.size(), 4u);  // OR, AND of the first; OR, AND of the second
    const int h = 75, step = 150, gw = kA4W / 20, gs = kA4W / 30;

    // First: one AND box over the three lines and an OR box as high.
    const ka::PageRect& or1 = boxes[0];
    const ka::PageRect& and1 = boxes[1];
    EXPECT_EQ(or1.top, dc.frames[0].top);
    EXPECT_EQ(or1.bottom - or1.top, 2 * step + 3 * h / 2);
    EXPECT_EQ(and1.top, or1.top);
    EXPECT_EQ(and1.bottom, or1.bottom);
    EXPECT_EQ(and1.right - and1.left, gw);
    EXPECT_EQ(or1.left, and1.right + gs);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dc.frames[size_t(i)].top, or1.top + i * step);

    auto line_from = [&](const ka::PageRect& frame) -> const Line* {
        const int y = frame.top + 3 * h / 4;
        for (const Line& l : dc.lines)
            if (l.x0 == frame.right && l.y0 == y && l.y1 == y) return &l;
        return nullptr;
    };
    // Its OR row has no line, so every line ends at the AND box.
    for (size_t i : {0u, 1u, 2u}) {
        ASSERT_NE(line_from(dc.frames[i]), nullptr);
        EXPECT_EQ(line_from(dc.frames[i])->x1, and1.left) << i;
    }

    // Second: the OR line runs to the OR box, the AND lines to the AND box,
    // whose output ends at the OR box.
    const ka::PageRect& or2 = boxes[2];
    const ka::PageRect& and2 = boxes[3];
    EXPECT_EQ(and2.top, dc.frames[4].top);
    EXPECT_EQ(and2.bottom - and2.top, step + 3 * h / 2);
    ASSERT_NE(line_from(dc.frames[3]), nullptr);
    EXPECT_EQ(line_from(dc.frames[3])->x1, or2.left);
    for (size_t i : {4u, 5u}) {
        ASSERT_NE(line_from(dc.frames[i]), nullptr);
        EXPECT_EQ(line_from(dc.frames[i])->x1, and2.left);
    }
    const int ym = and2.top + (and2.bottom - and2.top) / 2;
    bool output = false;
    for (const Line& l : dc.lines) output |= l.x0 == and2.right && l.y0 == ym && l.x1 == or2.left;
    EXPECT_TRUE(output);
    // The widest condition text so far and one cell unit set the lines'
    // width: "Ventil = 0" is 10 characters.
    EXPECT_EQ(dc.frames[0].right - dc.frames[0].left, 10 * 37 + 70);
    EXPECT_EQ(dc.frames[3].right - dc.frames[3].left, 10 * 37 + 140);
}

// The boxes' labels: ">1" alone below three label heights, with "OR" from
// there; "&" alone or with "AND".
TEST_F(StatusReportPages, GateLabelsByHeight) {
    struct Case {
        bool or_gate;
        int h;
        const char* second;  // null: the first label alone
    };
    const int cy = 75;
    for (const Case& c : {Case{true, 3 * cy - 1, nullptr}, Case{true, 3 * cy, "OR"}, Case{false, 3 * cy - 1, nullptr},
                          Case{false, 3 * cy, "AND"}}) {
        FixedDevice dc(kA4W, kA4H, kPrinterDpi);
        ka::StatusReportPages pages(in);
        pages.SelectReportFont(dc, 9, "Arial", false, false);
        dc.SelectFont({"Arial", cy, false, false});
        if (c.or_gate) pages.DrawOrGate(dc, 1000, 2000, 248, c.h);
        else pages.DrawAndGate(dc, 1000, 2000, 248, c.h);
        const char* first = c.or_gate ? ">1" : "&";
        ASSERT_NE(dc.Find(first), nullptr) << c.h;
        EXPECT_EQ(dc.texts.size(), c.second ? 2u : 1u) << c.h;
        if (c.second) EXPECT_EQ(dc.Find(c.second)->y, 2000 + c.h / 2);
        else EXPECT_EQ(dc.Find(first)->y, 2000 + c.h / 2 - cy / 2);
        // Raised: dark shadow, light, button shadow, face, each inside the last.
        ASSERT_EQ(dc.fills.size(), 4u);
        EXPECT_EQ(dc.fills[0].color, 21u);
        EXPECT_EQ(dc.fills[3].color, 15u);
        EXPECT_EQ(dc.fills[3].r.left, 1001);
        EXPECT_EQ(dc.fills[3].r.right, 1000 + 248 - 2);
    }
}

// A long report goes on over pages: each page numbered at its foot, the
// first line of a new page at a hundredth of its height.
TEST_F(StatusReportPages, ReportOfManyPages) {
    for (int i = 0; i < 120; ++i) {
        const std::string address = "M " + std::to_string(i) + ".0";
        Signal(i, address.c_str(), address.c_str(), kAddrTypeWord, &s7);
    }
    FixedDevice dc(kA4W, kA4H, kPrinterDpi);
    ka::StatusReportPages pages(in);
    ASSERT_EQ(pages.Print(dc, ""), ka::kPrintDone);
    ASSERT_GE(pages.PageCount(), 3);
    EXPECT_EQ(dc.pages, pages.PageCount());
    for (int p = 1; p <= pages.PageCount(); ++p) {
        const Drawn* number = dc.Find("- " + std::to_string(p) + " -");
        ASSERT_NE(number, nullptr) << p;
        EXPECT_EQ(number->y, kA4H - 75);
        EXPECT_EQ(number->page, p);
    }
    // Every text of the rows lies on its page above the number's line, and
    // a page's first row starts at its top.
    for (const Drawn& d : dc.texts) {
        if (d.text.rfind("- ", 0) == 0) continue;
        EXPECT_LE(d.y + 3 * d.font.height, kA4H - 17 + d.font.height) << d.text;
    }
    const Drawn* first_on_2 = nullptr;
    for (const Drawn& d : dc.texts)
        if (d.page == 2 && d.text.rfind("- ", 0) != 0 && !first_on_2) first_on_2 = &d;
    ASSERT_NE(first_on_2, nullptr);
    EXPECT_EQ(first_on_2->y, kA4H / 100);
    // The table's vertical rules on a page it went on to start at the top.
    for (const Line& l : dc.lines) {
        if (l.x0 != l.x1 || l.page < 2) continue;
        EXPECT_GE(l.y0, kA4H / 100);
    }
}

// The print run's results when the printer fails.
TEST_F(StatusReportPages, PrintResults) {
    for (const auto& [fail, result] : {std::pair{0, ka::kPrintDone}, std::pair{1, ka::kPrintDocFailed},
                                       std::pair{2, ka::kPrintPageFailed}, std::pair{3, ka::kPrintPageFailed},
                                       std::pair{4, ka::kPrintPageFailed}}) {
        FixedDevice dc(kA4W, kA4H, kPrinterDpi);
        dc.fail = fail;
        EXPECT_EQ(ka::StatusReportPages(in).Print(dc, ""), result) << fail;
    }
}

// On the screen: the view's units, no title and no page numbers, and the
// clickable band over the recordings' rows.
TEST_F(StatusReportPages, ScreenPageAndClickableBand) {
    SmallProject();
    FixedDevice dc(620, 1 << 28, 96);
    ka::StatusReportPages pages(in);
    const int height = pages.DrawScreen(dc);
    EXPECT_EQ(pages.IndentUnit(), 6);
    EXPECT_EQ(pages.CellUnit(), 6);
    EXPECT_EQ(dc.Find("- 1 -"), nullptr);
    EXPECT_EQ(dc.Find("Projektinfo erstellt am 07.03.2026"), nullptr);
    for (const Drawn& d : dc.texts) {
        EXPECT_EQ(d.font.face, "MS Sans Serif") << d.text;
        EXPECT_EQ(d.font.height, 13) << d.text;
        EXPECT_LT(d.y, height);
    }
    const ka::ReportClickBand& band = pages.Band();
    EXPECT_EQ(band.row_height, 13);
    EXPECT_EQ(band.bottom - band.top, 2 * 13);
    const Drawn* file = dc.Find("spaet.sps");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->y, band.top + 13);
    EXPECT_NE(dc.Find("Anlauf"), nullptr);

    // Without recordings nothing can be clicked.
    in.recordings.clear();
    ka::StatusReportPages empty(in);
    empty.DrawScreen(dc);
    EXPECT_EQ(empty.Band().row_height, 0);
}

}  // namespace
