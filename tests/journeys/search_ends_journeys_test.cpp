// The searches at a file's end and the keyboard after the time base: what
// a person sees when a search runs out of file, and where the keys go once
// a typed time base is taken.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <functional>

#include "journey.h"
#include "signal_window/window/online_wnd.h"
#include "window_files.h"

namespace journey {
namespace search_ends {

constexpr int kCursorField = 1050, kTimeBase = 1059, kForward = 1054, kFirstPatternField = 1061;

QString cursor_text(QMdiSubWindow* window) {
    auto* field = qobject_cast<QLineEdit*>(control(window, kCursorField));
    return field ? field->text() : QString();
}

// From the file's end (End) forward, each search finds nothing and says
// so in a box, as it does anywhere else in the file; the cursor stays.
TEST_F(Journey, ForwardSearchFromTheFilesEndSaysItFoundNothing) {
    ASSERT_FALSE(MakeRecording(3).empty());
    ASSERT_EQ(SignalWindows().size(), 1u);
    QMdiSubWindow* window = SignalWindows().front();
    struct Search {
        const char* name;
        uint32_t command;
        const char* condition;  // typed into the first row's field, when the dialog has one
        int search_button, close_button;
    };
    const Search searches[] = {
        {"bit_pattern_1", 32796, "1", 1140, 1141},
        {"bit_pattern_0", 32796, "0", 1140, 1141},
        {"rising_edge", 32797, "+", 1140, 1141},
        {"falling_edge", 32797, "-", 1140, 1141},
        {"analogue", 32854, nullptr, 1, 2},
        {"trigger", 32798, nullptr, 32798, 2},
    };
    for (const Search& s : searches) {
        SCOPED_TRACE(s.name);
        const WindowPicture picture = read_window(window);
        click_in_window(window, QPoint((picture.area_left + picture.area_right) / 2, picture.area_bottom / 2));
        press_key(Qt::Key_End);
        const QString at_end = cursor_text(window);
        QString said;
        modal.Then([&](QWidget* dialog) {
            if (s.condition) type_over(control(dialog, kFirstPatternField), QString::fromLatin1(s.condition));
            check(button_by_id(dialog, kForward));
            modal.Then([&](QWidget* box) {
                SaveScreen(std::string("journey_search_from_the_end_") + s.name);
                said = confirm_message(box);
            });
            click(button_by_id(dialog, s.search_button));
            click(button_by_id(dialog, s.close_button));
        });
        ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Suchen")}, s.command);
        const bool box_shown = modal.Left() == 0;
        modal.Clear();
        EXPECT_TRUE(box_shown) << "the search said nothing";
        EXPECT_FALSE(said.isEmpty());
        EXPECT_EQ(cursor_text(window), at_end) << "the cursor moved";
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A time base typed into its field and taken with Enter: the keys go to the
// traces again, so Right moves the cursor and leaves the time base as typed.
TEST_F(Journey, RightArrowMovesTheCursorAfterATimeBaseTakenWithEnter) {
    ASSERT_FALSE(MakeRecording(3).empty());
    ASSERT_EQ(SignalWindows().size(), 1u);
    QMdiSubWindow* window = SignalWindows().front();
    const WindowPicture picture = read_window(window);
    click_in_window(window, QPoint((picture.area_left + picture.area_right) / 2, picture.area_bottom / 2));
    auto* base = qobject_cast<QLineEdit*>(control(window, kTimeBase));
    ASSERT_NE(base, nullptr);
    type_into(base, QStringLiteral("2"));
    press_key(Qt::Key_Return);
    const int64_t before = window_files::online_window(window)->m_cursor_time;
    const QString text_before = cursor_text(window);
    for (int i = 0; i < 5; ++i) press_key(Qt::Key_Right);
    SaveScreen("journey_right_after_the_time_base");
    EXPECT_NE(QApplication::focusWidget(), base) << "the time-base field kept the keys";
    EXPECT_GT(window_files::online_window(window)->m_cursor_time, before) << "Right did not move the cursor";
    EXPECT_NE(cursor_text(window), text_before);
    EXPECT_EQ(base->text().trimmed(), QStringLiteral("2")) << "the keys went into the time base";
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

}  // namespace search_ends
}  // namespace journey
