// Journeys of the live display: what a running recording draws from its
// first second on.
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "journey.h"

namespace journey {
namespace {

// Dark enough to be seen as a trace or a text.
bool dark(QRgb p) { return std::max({qRed(p), qGreen(p), qBlue(p)}) < 110; }

bool dark_between(const QImage& im, int x, int top, int bottom) {
    for (int y = top; y <= bottom; ++y)
        if (dark(im.pixel(x, y))) return true;
    return false;
}

// A live window's picture read as its rows: where each row lies (the
// brackets of the row scales left of the signal area), the columns a
// trigger mark covers (it reaches below the last row, where nothing else
// is drawn), and for each row the columns drawn from its first on that
// hold none of its trace.
struct LiveRows {
    WindowPicture picture;
    std::vector<std::pair<int, int>> rows;
    int pen = 0;  // the last column drawn
    std::vector<int> first_drawn;            // per row; -1: none
    std::vector<std::vector<int>> gaps;      // per row
};

LiveRows read_live_rows(QMdiSubWindow* window) {
    LiveRows r;
    r.picture = read_window(window);
    const WindowPicture& p = r.picture;
    const QImage& im = p.image;
    int bracket = -1, most = 0;
    for (int x = std::max(0, p.area_left - 12); x < p.area_left; ++x) {
        int n = 0;
        for (int y = 0; y < p.area_bottom; ++y) n += dark(im.pixel(x, y));
        if (n > most) most = n, bracket = x;
    }
    if (bracket < 0) return r;
    for (int y = 0; y < p.area_bottom; ++y) {
        if (!dark(im.pixel(bracket, y))) continue;
        if (!r.rows.empty() && r.rows.back().second == y - 1)
            r.rows.back().second = y;
        else
            r.rows.emplace_back(y, y);
    }
    if (r.rows.empty() || r.rows.back().second + 4 >= p.area_bottom) return r;
    std::vector<bool> marked(size_t(p.area_right), false);
    for (int x = p.area_left; x < p.area_right; ++x)
        marked[size_t(x)] = dark_between(im, x, r.rows.back().second + 3, p.area_bottom - 2);
    const auto [top0, bottom0] = r.rows.front();
    for (int x = p.area_right - 1; x > p.area_left && r.pen == 0; --x)
        if (!marked[size_t(x)] && dark_between(im, x, top0, bottom0)) r.pen = x;
    for (const auto& [top, bottom] : r.rows) {
        int first = -1;
        std::vector<int> gaps;
        for (int x = p.area_left + 1; x < r.pen; ++x) {
            if (marked[size_t(x)]) continue;
            // A value at the top of the range may round to a pixel above it.
            const bool drawn = dark_between(im, x, top - 1, bottom + 1);
            if (drawn && first < 0) first = x;
            if (!drawn && first >= 0) gaps.push_back(x);
        }
        r.first_drawn.push_back(first);
        r.gaps.push_back(gaps);
    }
    return r;
}

// Each row is drawn, and from its first column on without a gap.
void expect_rows_drawn(const LiveRows& r, const char* when) {
    for (size_t i = 0; i < r.rows.size(); ++i) {
        EXPECT_GE(r.first_drawn[i], 0) << when << ": row " << i << " at y " << r.rows[i].first << ".."
                                       << r.rows[i].second << " holds no trace up to x " << r.pen;
        EXPECT_TRUE(r.gaps[i].empty()) << when << ": row " << i << " at y " << r.rows[i].first << ".."
                                       << r.rows[i].second << " holds no trace in " << r.gaps[i].size()
                                       << " columns after x " << r.first_drawn[i] << ", first at x "
                                       << (r.gaps[i].empty() ? 0 : r.gaps[i].front());
    }
}

// Waits until `ms` have passed since `since` started.
void wait_until(const QElapsedTimer& since, int ms) {
    wait_for([&] { return since.elapsed() >= ms; }, ms + 1000);
}

// A recording of both demo drivers: after its first second every row holds
// its trace, the registers of both drivers included, drawn without a gap
// from the sample it began with, and every row shows its value beside its
// name. Seconds later the same holds over the whole sweep so far.
TEST_F(Journey, LiveRowsAreDrawnFromTheirFirstSample) {
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    QElapsedTimer running;
    running.start();
    QMdiSubWindow* live = StartDemoRecording();
    ASSERT_NE(live, nullptr);

    wait_until(running, 1000);
    const LiveRows first = read_live_rows(live);
    SaveScreen("journey_live_first_second");
    // E 0.0, E 0.1, E 0.2, MW 10, MD 20, MB 30 of the S7, E 0.0 and MW 10 of the S5.
    ASSERT_EQ(first.picture.names.size(), 8u) << ::testing::PrintToString(first.picture.names);
    ASSERT_EQ(first.rows.size(), 8u) << "rows at y " << ::testing::PrintToString(first.rows);
    ASSERT_GT(first.pen, first.picture.area_left + 20) << "the sweep did not start";
    expect_rows_drawn(first, "first second");
    for (const auto& [top, bottom] : first.picture.names) {
        bool shown = false;
        for (const auto& [vt, vb] : first.picture.values) shown = shown || (vt <= bottom + 2 && vb >= top - 2);
        EXPECT_TRUE(shown) << "no value beside the name at y " << top << ".." << bottom;
    }

    wait_until(running, 4000);
    const LiveRows later = read_live_rows(live);
    SaveScreen("journey_live_fourth_second");
    ASSERT_EQ(later.rows.size(), 8u) << "rows at y " << ::testing::PrintToString(later.rows);
    ASSERT_GT(later.pen, first.pen) << "the sweep did not move on";
    expect_rows_drawn(later, "fourth second");

    ClickMenu(QStringLiteral("Erfassung"), 32805);
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });  // the project lists its recordings
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
}  // namespace journey
