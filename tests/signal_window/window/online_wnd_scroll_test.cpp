// Horizontal scrolling of a window over a stored file: the shifted picture
// against a drawing of the whole width, end scrolls, full redraws, scrolling
// to a time and zooming to the marked range; compare mode over two files.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QEvent>
#include <QScrollBar>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/services.h"
#include "core/shared_helpers.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "platform/file.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/window/window_registry.h"
#include "sigwin_fixtures.h"
#include "ui_test_support.h"

using namespace korvex;
using namespace korvex::sigwin;
using namespace sigwin_test;

namespace {

constexpr int kScrollLeft = 100, kScrollRight = 1100, kScrollWidth = kScrollRight - kScrollLeft;
constexpr QRgb kMark = 0xFFFF0000u;

// Rows that follow the file: after every activation the rows are made
// again over the test driver, as the frame would build them.
class ScrollRowsHost final : public SignalWindowHost {
public:
    explicit ScrollRowsHost(std::function<void()> make) : make_(std::move(make)) {}
    void SendFrameCommand(int) override {}
    int ChooseSignalWindow(int) override {
        ++chooser_calls;
        return choose;
    }
    int BuildWindowSignalRows(int, int, int) override {
        make_();
        return 1;
    }
    core::SignalWindowState* NextSignalWindow(int* index, bool) override {
        for (; *index < core::kWindowCount; ++*index)
            if (COnlineWnd* w = signal_window_registry().Get(*index)) return &w->m_state;
        return nullptr;
    }
    int choose = -1;
    int chooser_calls = 0;

private:
    std::function<void()> make_;
};

// What the window asks of the frame.
class RecordingFrame final : public core::FrameServices {
public:
    int OpenSignalFile(const std::string& path) override {
        opened.push_back(path);
        return 1;
    }
    int CloseSignalFile(int, int) override { return 0; }
    void UpdateSignalWindows(int) override {}
    int ReportProgress(int, const std::string&) override { return 0; }
    void CloseProject() override {}
    void StopRecording() override {}
    void WinHelp(uint32_t, int) override {}
    void PumpMessages() override {}
    std::vector<std::string> opened;
};

class ScrollWindow : public RuntimeWindowTest {
protected:
    void SetUp() override {
        RuntimeWindowTest::SetUp();
        COnlineWnd::s_last_scroll_code = kEndScroll;
        set_signal_window_host(&host_);
        core::set_frame_services(&frame_);
    }
    void TearDown() override {
        windows_.clear();
        set_signal_window_host(nullptr);
        core::set_frame_services(nullptr);
        RuntimeWindowTest::TearDown();
    }
    // One byte row (0..255 over 100 px) on the test driver's channel.
    void ByteRow() {
        MakeRows(1, kAddrTypeByte);
        AddressRecord* r = records[0];
        set_changed(r->option_word, kAddrOptionFixedRange);
        set_changed(r->raw_minimum, 0);
        set_changed(r->raw_maximum, 255);
        SignalRow& row = Set().rows[0];
        row.high_y = 10;
        row.low_y = 110;
        row.height = 100;
        row.colour = 0x0000C0;
        row.type = kAddrTypeByte;
        Set().window_index = 0;
        SetGroup(0, {r});
    }
    // A window of set `set` over `file_slot` with its canvases.
    COnlineWnd* Window(int set, int file_slot) {
        auto w = std::unique_ptr<COnlineWnd>(create_signal_window(set));
        core::g_window_display_mode[set] = 1;
        w->m_state.displayed_slot = file_slot;
        w->m_signal_area = {kScrollLeft, 0, kScrollRight, 400};
        w->resize(1200, 480);
        w->Client()->resize(1200, 440);
        w->Front() = QImage(1200, 440, QImage::Format_RGB32);
        w->Front().fill(Qt::white);
        w->CreateBackBuffers(set);
        int64_t start = 0;
        core::signal_slot_time_range(file_slot, &start, nullptr, nullptr);
        w->m_time_origin = start;
        windows_.push_back(std::move(w));
        return windows_.back().get();
    }
    COnlineWnd* Shown(const FixtureFile& file, float scale) {
        ByteRow();
        Show(file);
        Set().time_scale = scale;
        ByteRow();
        COnlineWnd* w = Window(0, slot);
        w->UpdateScrollRange();
        return w;
    }
    // The signal area of the trace canvas.
    static QImage Area(const COnlineWnd* w) { return w->m_trace_canvas.copy(kScrollLeft, 0, kScrollWidth + 1, 400); }
    static QImage FullDrawing(COnlineWnd* w) {
        const int saved = w->m_next_column;
        w->m_next_column = kScrollLeft;
        w->ForgetLastPoints();
        w->DrawRange(nullptr, 0, kScrollWidth, 0, -1, -1);
        w->m_next_column = saved;
        return Area(w);
    }
    // Columns of the byte row's band that hold a trace.
    static int TracedColumns(const QImage& img, int top = 10) {
        int n = 0;
        for (int x = 0; x < img.width(); ++x)
            for (int y = top; y <= top + 100; ++y)
                if (img.pixel(x, y) != 0xFFFFFFFFu) {
                    ++n;
                    break;
                }
        return n;
    }
    static int Marks(const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) | 0xFF000000u) == kMark;
        return n;
    }

    ScrollRowsHost host_{[this] { ByteRow(); }};
    RecordingFrame frame_;
    std::vector<std::unique_ptr<COnlineWnd>> windows_;
};

FixtureFile long_file(const std::string& dir) {
    // 40,000 samples, one a column at 0.01 px per 0.1 ms: 4,000 columns.
    return write_timed_file(dir, 5000, 4000000 / 10, {}, {0, 0, 0, 10, 1, 2, 2024});
}

TEST_F(ScrollWindow, ScrolledPictureEqualsADrawingOfTheWholeWidth) {
    COnlineWnd* w = Shown(long_file(scratch_dir()), 0.01f);
    const HScrollMapping map = w->HScrollMap();
    ASSERT_EQ(scroll_bar_range_maximum(w->HorizontalBar()) - kScrollWidth, map.largest);
    w->m_next_column = 300;
    const QImage first = FullDrawing(w);
    ASSERT_GT(TracedColumns(first), kScrollWidth * 9 / 10);  // the file's sawtooth
    struct Step {
        const char* what;
        int code, thumb;
        int64_t position;  // after the step
    };
    const Step steps[] = {
        {"line right", kLineRight, 0, 1},
        {"repeated line right", kLineRight, 0, 6},
        {"ten pixels", kLineRight, kTenPixelStep, 16},
        {"page right", kPageRight, 0, 16 + kScrollWidth},
        {"end scroll", kEndScroll, 0, 16 + kScrollWidth},
        {"thumb to the middle", kThumbPosition, int(map.thumb_range / 2),
         hscroll_thumb_to_position(map, int(map.thumb_range / 2))},
        {"line left", kLineLeft, 0, hscroll_thumb_to_position(map, int(map.thumb_range / 2)) - 1},
        {"repeated line left", kLineLeft, 0, hscroll_thumb_to_position(map, int(map.thumb_range / 2)) - 6},
        {"page left", kPageLeft, 0, hscroll_thumb_to_position(map, int(map.thumb_range / 2)) - 6 - kScrollWidth},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        w->OnHScroll(s.code, s.thumb);
        ASSERT_EQ(s.position, w->m_scroll_x);
        EXPECT_EQ(s.position, Set().scroll_position);
        const QImage scrolled = Area(w);
        EXPECT_EQ(FullDrawing(w), scrolled);
    }
    save_picture(w->Front(), "signal_window_scrolled");
}

TEST_F(ScrollWindow, ClosingAnotherWindowLeavesTheScrollDrawing) {
    COnlineWnd* w = Shown(long_file(scratch_dir()), 0.01f);
    Window(1, slot);
    windows_.pop_back();  // the other window goes
    w->m_next_column = 300;
    for (const int code : {kPageRight, kLineRight}) {
        SCOPED_TRACE(code);
        w->OnHScroll(code, 0);
        EXPECT_GT(TracedColumns(Area(w)), kScrollWidth * 9 / 10);
    }
}

// Another window goes while a window's relayout dispatches what waits (a
// file closed beside it): the relayout still draws its whole width.
TEST_F(ScrollWindow, AnotherWindowGoingDuringARelayoutLeavesItsDrawing) {
    COnlineWnd* w = Shown(long_file(scratch_dir()), 0.01f);
    Window(1, slot);
    QMetaObject::invokeMethod(
        w, [this] { windows_.pop_back(); }, Qt::QueuedConnection);
    w->m_trace_canvas.fill(Qt::white);
    w->FlushAndRelayout(0);
    ASSERT_EQ(1u, windows_.size()) << "the other window did not go during the relayout";
    EXPECT_GT(TracedColumns(Area(w)), kScrollWidth * 9 / 10);
    EXPECT_EQ(0, g_skip_cursor_redraw.load());
}

TEST_F(ScrollWindow, CycleExactFilesScrollWithTheirColumnTables) {
    TestDriver::status = 0x10;
    ASSERT_EQ(1, core::g_quellix_api.softdrv_use_ch_num(TestDriver::Slot(), kFixtureChannel));
    // 3 records of 240 scans, 5 columns a scan: 3 x 1,205 columns with the gaps.
    COnlineWnd* w = Shown(write_cycle_exact_file(scratch_dir(), 3, 240), 0.005f);
    ASSERT_EQ(kCycleExact, w->GetCycleMode(0, true));
    ASSERT_GT(TracedColumns(FullDrawing(w)), kScrollWidth * 9 / 10);
    // The record and scan tables over the area.
    const auto tables = [w] {
        std::vector<int32_t> t(w->m_record_columns.begin() + kScrollLeft, w->m_record_columns.begin() + kScrollRight);
        t.insert(t.end(), w->m_scan_columns.begin() + kScrollLeft, w->m_scan_columns.begin() + kScrollRight);
        return t;
    };
    for (int code : {kLineRight, kLineRight, kLineRight, kPageRight, kEndScroll, kLineLeft, kPageLeft, kEndScroll}) {
        SCOPED_TRACE(code);
        w->OnHScroll(code, 0);
        const QImage scrolled = Area(w);
        const std::vector<int32_t> shifted = tables();
        EXPECT_EQ(FullDrawing(w), scrolled);
        EXPECT_EQ(tables(), shifted);
    }
    // Record 2 (from 0), scan 100 comes 5 columns right of the edge.
    w->ScrollToCyclePosition(2, 100, 0);
    EXPECT_EQ(2 * 1205 + 100 * 5 - 5, w->m_scroll_x);
    EXPECT_EQ(kScrollLeft + 5, w->CyclePositionToColumn(2, 100));
    EXPECT_EQ((int64_t(3) << 32) + 101, w->m_cursor_time);
    core::g_quellix_api.softdriver_free_ch_num(kFixtureChannel);
}

TEST_F(ScrollWindow, EndScrollCompletesAfterPageStepsOnlyAndAWidthRedrawsAll) {
    COnlineWnd* w = Shown(long_file(scratch_dir()), 0.01f);
    FullDrawing(w);
    const auto spoil = [&] { w->m_trace_canvas.setPixel(kScrollLeft + 500, 300, kMark); };
    w->OnHScroll(kLineRight, 0);
    spoil();
    w->OnHScroll(kEndScroll, 0);
    EXPECT_EQ(1, Marks(Area(w))) << "after a line step";
    w->OnHScroll(kPageRight, 0);
    spoil();
    w->OnHScroll(kEndScroll, 0);
    EXPECT_EQ(0, Marks(Area(w))) << "after a page step";
    EXPECT_EQ(kEndScroll, COnlineWnd::s_last_scroll_code);

    // One column short of the width the picture moves; the width draws anew.
    for (int64_t delta : {int64_t(kScrollWidth - 1), int64_t(kScrollWidth)}) {
        w->m_trace_canvas.setPixel(kScrollLeft + 1, 300, kMark);
        w->m_scroll_x -= delta;
        EXPECT_EQ(1, w->ScrollBy(delta, nullptr));
        const QImage area = Area(w);
        EXPECT_EQ(delta < kScrollWidth ? 1 : 0, Marks(area)) << delta;
        if (delta < kScrollWidth) {
            EXPECT_EQ(kMark, area.pixel(kScrollWidth, 300) | 0xFF000000u);
        }
        w->m_scroll_x += delta;
        FullDrawing(w);
    }
    // The live recording is not scrolled.
    w->m_state.displayed_slot = core::kProjectSlot;
    EXPECT_EQ(0, w->ScrollBy(5, nullptr));
}

TEST_F(ScrollWindow, AMessageDuringAScrollMovesNothing) {
    COnlineWnd* w = Shown(long_file(scratch_dir()), 0.01f);
    w->m_scroll_x = 200;
    w->m_scroll_reentry = 1;
    w->OnHScroll(kPageRight, 0);
    EXPECT_EQ(200, w->m_scroll_x);
    EXPECT_EQ(200, Set().scroll_position);
    w->m_scroll_reentry = 0;
    w->m_fine_step = 1;
    w->OnHScroll(kLineRight, 0);
    w->OnHScroll(kLineRight, 0);
    EXPECT_EQ(0, w->m_fine_step);
    EXPECT_EQ(200 + 1 + 5, w->m_scroll_x);
}

TEST_F(ScrollWindow, TheBarsOwnStepsGoThroughTheScrollMessages) {
    COnlineWnd* w = Shown(long_file(scratch_dir()), 0.01f);
    QScrollBar* bar = w->HorizontalBar();
    ASSERT_LT(bar->maximum(), kScrollBarLimit);  // the bar counts pixels
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(1, w->m_scroll_x);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(6, w->m_scroll_x);
    EXPECT_EQ(6, bar->value());
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(6 + kScrollWidth, w->m_scroll_x);
    EXPECT_EQ(6 + kScrollWidth, bar->value());
    EXPECT_EQ(kPageRight, COnlineWnd::s_last_scroll_code);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(5 + kScrollWidth, w->m_scroll_x);
}

TEST_F(ScrollWindow, ScrollToTimeMovesOnlyForATimeOutsideTheView) {
    COnlineWnd* w = Shown(long_file(scratch_dir()), 0.01f);
    FullDrawing(w);
    struct Case {
        const char* what;
        int64_t from;
        int64_t t;
        int edge;
        int64_t scroll;  // -1: unchanged
        int column;
    };
    const Case cases[] = {
        {"inside", 0, 5000 + 30000, 0, 0, kScrollLeft + 300},
        {"right of the view", 0, 5000 + 200000, 0, 2000 - 5, kScrollLeft + 5},
        {"left of the view", 2500, 5000 + 100000, 0, 1000 - 5, kScrollLeft + 5},
        {"with the edge flag", 0, 5000 + 200000, 1, 2000 - 6, kScrollLeft + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w->m_scroll_x = c.from;
        Set().scroll_position = c.from;
        FullDrawing(w);
        w->ScrollToTime(c.t, c.edge);
        EXPECT_EQ(c.scroll, w->m_scroll_x);
        EXPECT_EQ(c.scroll, Set().scroll_position);
        EXPECT_EQ(c.t, w->m_cursor_time);
        EXPECT_EQ(c.column, w->m_next_column);
        EXPECT_EQ(FullDrawing(w), Area(w));
    }
}

TEST_F(ScrollWindow, ZoomToTheMarkedRangeFitsItAndStartsItAtTheLeft) {
    korvex::ui::test::ScriptedUser user;
    COnlineWnd* w = Shown(long_file(scratch_dir()), 0.01f);
    w->m_marked_start = 5000 + 300000;
    w->m_marked_end = 5000 + 200000;
    w->ZoomToMarkedRange();
    EXPECT_FLOAT_EQ(990.0f / 100000, Set().time_scale);  // 100,000 ticks over 990 columns
    EXPECT_EQ(kScrollLeft + 6, w->TimeToX(5000 + 200000, 0));
    const float zoomed = Set().time_scale;
    for (auto [a, b] : {std::pair<int64_t, int64_t>{0, 9000}, std::pair<int64_t, int64_t>{9000, 9000}}) {
        w->m_marked_start = a;
        w->m_marked_end = b;
        user.Answer(1);
        w->ZoomToMarkedRange();
        EXPECT_FLOAT_EQ(zoomed, Set().time_scale);
    }
    EXPECT_EQ((std::vector<unsigned>{kMsgNoMarkedRange, kMsgEmptyMarkedRange}),
              korvex::ui::test::message_codes(user.Seen()));
}

// ---- compare mode ------------------------------------------------------------------------

// Counts the close requests a window gets; with `slot` set the window
// gives its file up as it goes.
class CloseCounter final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Close) return false;
        ++closes;
        if (slot && *slot >= 0) core::signal_slot_close(slot);
        return false;
    }
    int closes = 0;
    int* slot = nullptr;
};

class CompareWindow : public ScrollWindow {
protected:
    // Two files, each in a window of its own: `first` in set 0, `second` in set 1.
    void Open() {
        const std::string dir = scratch_dir();
        std::filesystem::create_directories(dir + "/a");
        std::filesystem::create_directories(dir + "/b");
        first_ = write_timed_file(dir + "/a", 5000, 400000, {}, {0, 0, 0, 10, 1, 2, 2024});
        second_ = write_timed_file(dir + "/b", 9000, 300000, {}, {0, 0, 0, 11, 1, 2, 2024});
        for (FixtureFile* f : {&first_, &second_}) {
            const std::string renamed = f->path.substr(0, f->path.size() - 9) + (f == &first_ ? "first.sps" : "second.sps");
            std::filesystem::rename(f->path, renamed);
            f->path = renamed;
        }
        ByteRow();
        Show(first_);
        ByteRow();
        std::string error;
        ASSERT_EQ(core::kSlotOpened, core::signal_file_open_into_slot(second_.path, &other_slot_, -1, -1, &error)) << error;
        core::signal_slot_activate(slot, 0);
        ByteRow();
        Set().time_scale = 0.01f;
        w_ = Window(0, slot);
        other_ = Window(1, other_slot_);
        other_->installEventFilter(&closes_);
        w_->UpdateScrollRange();
    }
    void TearDown() override {
        if (other_slot_ >= 0) core::signal_slot_close(&other_slot_);
        ScrollWindow::TearDown();
    }
    std::string Offset() const { return w_->Bar()->Text(1061); }

    FixtureFile first_, second_;
    int other_slot_ = -1;
    COnlineWnd* w_ = nullptr;
    COnlineWnd* other_ = nullptr;
    CloseCounter closes_;
};

TEST_F(CompareWindow, TheOtherFileComesToTheFrontAndLeavesItsWindow) {
    Open();
    ASSERT_EQ(2, core::signal_slot_count());
    w_->m_bit_measurement = 1;
    w_->OnCompareFiles();
    EXPECT_EQ(0, w_->m_bit_measurement);
    ASSERT_EQ(1, w_->m_compare_mode);
    EXPECT_EQ(0, host_.chooser_calls);
    EXPECT_EQ(1, closes_.closes);
    EXPECT_EQ(1, other_->m_state.closing);
    EXPECT_EQ(1, w_->m_partner_window);
    EXPECT_EQ(slot, w_->m_start_slot);
    EXPECT_EQ(slot, w_->m_second_slot);
    const int front = w_->m_state.displayed_slot;
    EXPECT_EQ(second_.path, core::signal_slot_file_name(front));
    EXPECT_EQ(front, Set().owner_key);
    EXPECT_EQ(slot, Set().second_key);
    EXPECT_EQ(1, Set().second_key_enabled);
    EXPECT_EQ(QString::fromStdString(std::string(Set().name) + " [second.sps]"), w_->windowTitle());
    EXPECT_EQ("0", Offset());
    EXPECT_EQ(400 - 40, w_->m_signal_area.bottom);
    // The overlay holds the start file, the front the other one.
    EXPECT_GT(TracedColumns(w_->m_third_canvas.copy(kScrollLeft, 0, kScrollWidth, 120)), kScrollWidth * 9 / 10);
    EXPECT_GT(TracedColumns(Area(w_)), kScrollWidth * 9 / 10);
    save_picture(w_->Front(), "signal_window_compare");
}

TEST_F(CompareWindow, ButtonsPutTheLowerOrHigherSlotInFrontAndTheOffsetTurns) {
    Open();
    w_->OnCompareFiles();
    ASSERT_EQ(1, w_->m_compare_mode);
    const int higher = std::max(w_->m_state.displayed_slot, w_->m_second_slot);
    ASSERT_EQ(higher, w_->m_state.displayed_slot);
    auto* lower_button = qobject_cast<QAbstractButton*>(w_->Bar()->Control(1054));
    auto* higher_button = qobject_cast<QAbstractButton*>(w_->Bar()->Control(1055));
    ASSERT_TRUE(lower_button && higher_button);
    EXPECT_TRUE(higher_button->isChecked());
    EXPECT_FALSE(lower_button->isChecked());
    w_->ShiftView(37);
    EXPECT_EQ("37", Offset());
    const QString title = w_->windowTitle();
    higher_button->click();
    EXPECT_EQ(higher, w_->m_state.displayed_slot);
    EXPECT_EQ("37", Offset());
    EXPECT_EQ(title, w_->windowTitle());
    lower_button->click();
    EXPECT_EQ(slot, w_->m_state.displayed_slot);
    EXPECT_EQ(higher, w_->m_second_slot);
    EXPECT_EQ("-37", Offset());
    EXPECT_TRUE(lower_button->isChecked());
    EXPECT_EQ(QString::fromStdString(std::string(Set().name) + " [first.sps]"), w_->windowTitle());
    // A scroll moves both pictures: the offset stays.
    w_->OnHScroll(kPageRight, 0);
    w_->OnHScroll(kEndScroll, 0);
    EXPECT_EQ("-37", Offset());
    // The frame swaps the two files through the services (-1: the other one).
    signal_window_registry().SwitchFile(0, -1);
    EXPECT_EQ(higher, w_->m_state.displayed_slot);
    EXPECT_EQ("37", Offset());
}

TEST_F(CompareWindow, AZoomCentresTheCursorTimeAndRedrawsBothFiles) {
    Open();
    w_->OnCompareFiles();
    ASSERT_EQ(1, w_->m_compare_mode);
    w_->ShiftView(-120);
    w_->m_next_column = kScrollLeft + 400;
    const int64_t cursor = w_->XToTime(0, kScrollLeft + 400);
    w_->m_cursor_time = cursor;
    Set().time_scale = 0.04f;
    w_->RefreshCompareView();
    EXPECT_FLOAT_EQ(0.04f, Set().time_scale);
    // The cursor's time comes to the middle of the area, the cursor with it.
    EXPECT_NEAR(kScrollLeft + kScrollWidth / 2, w_->m_next_column, 1);
    EXPECT_EQ(w_->TimeToX(cursor, 0), w_->m_next_column);
    EXPECT_EQ(std::to_string(w_->m_scroll_x - w_->m_compare_reference), Offset());
    EXPECT_GT(TracedColumns(w_->m_third_canvas.copy(kScrollLeft, 0, kScrollWidth, 120)), kScrollWidth / 2);
    EXPECT_GT(TracedColumns(Area(w_)), kScrollWidth / 2);
}

TEST_F(CompareWindow, SwitchingOffWritesAMarkerEditOfTheComparedFile) {
    Open();
    w_->OnCompareFiles();
    ASSERT_EQ(1, w_->m_compare_mode);
    const int compared = w_->m_state.displayed_slot;
    std::string before;
    ASSERT_TRUE(platform::read_whole_file(second_.path, before));
    ASSERT_EQ(1, w_->AddMarker(0, 300, 50, 280, 60, "edit"));
    core::signal_slot_mark_modified();
    ASSERT_EQ(1, core::signal_slot_is_modified(compared));
    w_->OnCompareFiles();
    EXPECT_EQ(0, w_->m_compare_mode);
    EXPECT_EQ(slot, w_->m_state.displayed_slot);
    EXPECT_EQ(-1, w_->m_second_slot);
    std::string after;
    ASSERT_TRUE(platform::read_whole_file(second_.path, after));
    EXPECT_NE(before, after) << "the compared file was not written";
    EXPECT_EQ((std::vector<std::string>{second_.path}), frame_.opened);
    EXPECT_EQ(0, Set().second_key_enabled);
    // The written file holds the marker.
    int again = -1;
    ASSERT_EQ(core::kSlotOpened, core::signal_file_open_into_slot(second_.path, &again, -1, -1));
    ASSERT_EQ(1, core::signal_slot_activate(again, 0));
    bool found = false;
    for (const core::OnlineSet& s : core::g_project_config->live()->online_sets)
        for (const core::SignalMarker& m : s.markers) found = found || m.text == "edit";
    EXPECT_TRUE(found);
    core::signal_slot_activate(slot, 0);
    core::signal_slot_close(&again);
}

TEST_F(CompareWindow, CancelInTheChooserOrAFailedOpenLeavesCompareModeOff) {
    Open();
    // A third file makes the window ask; Cancel answers -1.
    const std::string dir = scratch_dir() + "/c";
    std::filesystem::create_directories(dir);
    const FixtureFile third = write_timed_file(dir, 100, 1000, {}, {0, 0, 0, 9, 1, 2, 2024});
    int third_slot = -1;
    ASSERT_EQ(core::kSlotOpened, core::signal_file_open_into_slot(third.path, &third_slot, -1, -1));
    core::signal_slot_activate(slot, 0);
    ByteRow();
    w_->OnCompareFiles();
    EXPECT_EQ(1, host_.chooser_calls);
    EXPECT_EQ(0, w_->m_compare_mode);
    EXPECT_EQ(slot, w_->m_state.displayed_slot);
    EXPECT_EQ(0, closes_.closes);
    // The chosen window's file has gone from the disk meanwhile.
    host_.choose = 1;
    std::filesystem::remove(second_.path);
    closes_.slot = &other_slot_;
    const QString title = w_->windowTitle();
    w_->OnCompareFiles();
    EXPECT_EQ(1, closes_.closes);
    EXPECT_EQ(title, w_->windowTitle());
    EXPECT_EQ(0, w_->m_compare_mode);
    EXPECT_EQ(slot, w_->m_state.displayed_slot);
    EXPECT_EQ(-1, w_->m_second_slot);
    core::signal_slot_close(&third_slot);
}

}  // namespace
