// A signal window's view at the end of its file when the window shrinks.
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include "journey.h"
#include "signal_window/window/online_wnd.h"
#include "window_files.h"

namespace journey {
namespace view_edges {

constexpr int kCursorField = 1050;

QString cursor_text(QMdiSubWindow* window) {
    auto* field = qobject_cast<QLineEdit*>(control(window, kCursorField));
    return field ? field->text() : QString();
}

// A click on the horizontal scroll bar's right arrow.
void click_right_arrow(QScrollBar* bar) {
    const QRect arrow = scroll_bar_part(bar, QStyle::SC_ScrollBarAddLine);
    ASSERT_FALSE(arrow.isEmpty()) << "the bar has no right arrow";
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, arrow.center());
}

// A click on the restore button that a maximised sub-window shows at the
// right end of the frame's menu bar.
void click_restore_in_menu_bar(QMainWindow* frame) {
    QWidget* corner = frame->menuBar()->cornerWidget(Qt::TopRightCorner);
    ASSERT_NE(corner, nullptr) << "no window buttons in the menu bar";
    QWidget* controls = corner;
    for (QWidget* child : corner->findChildren<QWidget*>())
        if (QByteArray(child->metaObject()->className()).contains("ControllerWidget")) controls = child;
    QStyleOptionComplex option;
    option.initFrom(controls);
    option.subControls = QStyle::SC_All;
    const QRect button =
        controls->style()->subControlRect(QStyle::CC_MdiControls, &option, QStyle::SC_MdiNormalButton, controls);
    ASSERT_FALSE(button.isEmpty()) << "no restore button";
    QTest::mouseMove(controls, button.center());
    QTest::mousePress(controls, Qt::LeftButton, Qt::NoModifier, button.center());
    QTest::mouseRelease(controls, Qt::LeftButton, Qt::NoModifier, button.center());
}

struct Shrink {
    const char* name;
    bool tile;  // Fenster > Nebeneinander, else the title bar's restore button
};

class ShrunkWindow : public Journey, public ::testing::WithParamInterface<Shrink> {};

// Two recordings, each in a window; the later one maximised at 2 ms, wider
// than the area, and a click near the end of its file. The window shrunk
// keeps the cursor's time, its view no further than the file's end; a
// click on the scroll bar's right arrow then never moves the view left nor
// the cursor to an earlier time.
TEST_P(ShrunkWindow, KeepsTheCursorInAViewWithinTheFile) {
    const auto [first, second] = MakeTwoRecordings(3);
    ASSERT_FALSE(first.empty() || second.empty());
    OpenSignalFile(first);
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 2u; })) << SignalWindows().size() << " windows";
    QMdiSubWindow* window = window_files::shown_window(SignalWindows(), second);
    ASSERT_NE(window, nullptr);
    window_files::choose_window(window, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
    korvex::sigwin::COnlineWnd* w = window_files::online_window(window);
    ASSERT_NE(w, nullptr);
    window_files::click_title_button(window, QStyle::SC_TitleBarMaxButton);
    ASSERT_TRUE(wait_for([&] { return window->isMaximized(); }, 5000));
    window_files::set_time_base(window, "2", "ms");
    ASSERT_GT(w->HScrollMap().largest, 0) << "the file is no wider than the area";
    const WindowPicture fitted = read_window(window);
    click_in_window(window, QPoint(fitted.area_left + 20, fitted.area_bottom / 2));
    press_key(Qt::Key_End, Qt::ControlModifier);
    const WindowPicture at_end = read_window(window);
    click_in_window(window, QPoint(at_end.area_right - 15, at_end.area_bottom / 2));
    const QString cursor = cursor_text(window);
    const int64_t cursor_time = w->m_cursor_time;
    SaveScreen(std::string("journey_shrunk_view_maximised_") + GetParam().name);

    const QSize before = window->size();
    if (GetParam().tile)
        ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
    else
        click_restore_in_menu_bar(Frame());
    ASSERT_TRUE(wait_for([&] { return window->size().width() < before.width(); }, 5000)) << "the window kept its size";
    read_window(window);
    ASSERT_TRUE(wait_for([&] { return !w->LayoutDirty(); }));
    SaveScreen(std::string("journey_shrunk_view_") + GetParam().name);
    EXPECT_EQ(w->m_cursor_time, cursor_time) << "the shrunk window lost the cursor's time";
    EXPECT_EQ(cursor_text(window).toStdString(), cursor.toStdString());
    // The bar's largest position leaves the file's last column just right
    // of the view; one more shows it at the right edge.
    const int64_t largest = w->HScrollMap().largest;
    const int64_t shrunk = w->m_scroll_x;
    EXPECT_LE(shrunk, largest + 1) << "the view runs past the file's end";

    click_right_arrow(w->HorizontalBar());
    read_window(window);
    SaveScreen(std::string("journey_shrunk_view_right_step_") + GetParam().name);
    EXPECT_GE(w->m_scroll_x, shrunk) << "a right step moved the view left";
    EXPECT_LE(w->m_scroll_x, largest + 1);
    // The cursor keeps its column while the view moves under it: a step
    // that moves the view right shows a later time there, one that moves
    // nothing the same time.
    if (w->m_scroll_x == shrunk)
        EXPECT_EQ(cursor_text(window).toStdString(), cursor.toStdString()) << "a right step that moved nothing";
    else
        EXPECT_GT(clock_ms(cursor_text(window)), clock_ms(cursor)) << "a right step took the cursor back";
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

const Shrink kShrinks[] = {{"Tiled", true}, {"Restored", false}};

INSTANTIATE_TEST_SUITE_P(Journey, ShrunkWindow, ::testing::ValuesIn(kShrinks),
                         [](const ::testing::TestParamInfo<Shrink>& info) { return std::string(info.param.name); });

}  // namespace view_edges
}  // namespace journey
