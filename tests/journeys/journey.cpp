#include "journey.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "config_dialogs/triggers/ui/adr_trigger_list.h"
#include "ui/commands/command_ids.h"
#include "ui/controls/multi_column_combo_box.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/consumer/channel_table.h"
#include "core/signal_files/signal_file_reader.h"
#include "platform/registry.h"
#include "program.h"
#include "shell/korvex_app.h"
#include "shell/main_frame.h"

#include <xcb/xcb.h>

namespace fs = std::filesystem;

namespace journey {

namespace {

QString plain(QString text) {
    const int tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0) text.truncate(tab);
    return text.remove(QLatin1Char('&')).trimmed();
}

bool shown(QWidget* w) { return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

}  // namespace

bool wait_for(const std::function<bool()>& done, int ms) { return QTest::qWaitFor(done, ms); }

bool recording_runs() {
    return korvex::core::g_recording_state != korvex::core::kStateIdle &&
           korvex::core::g_recording_state != korvex::core::kStateShowingStoredFile;
}

bool shows_file(QMdiSubWindow* window, const fs::path& file) {
    return window->windowTitle().contains(QString::fromStdString(file.filename().string()));
}

bool named_with_extension(const fs::path& path, const char* extension) {
    std::string ext = path.extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == std::string(".") + extension;
}

QAbstractButton* button(QWidget* window, const QString& text) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible() && plain(b->text()) == text) return b;
    return nullptr;
}

namespace {

// Pages of a sheet or wizard reuse control ids: the shown one is meant.
template <class W>
W* child_by_id(QWidget* window, int id) {
    const QList<W*> all = window->findChildren<W*>(QStringLiteral("id%1").arg(id));
    for (W* w : all)
        if (w->isVisible()) return w;
    return all.isEmpty() ? nullptr : all.front();
}

}  // namespace

QAbstractButton* button_by_id(QWidget* window, int id) { return child_by_id<QAbstractButton>(window, id); }

QWidget* control(QWidget* window, int id) { return child_by_id<QWidget>(window, id); }

void click(QWidget* widget) { click_at(widget, widget->rect().center()); }

void activate(QWidget* widget) {
    QWidget* window = widget->window();
    if (window->windowType() == Qt::Popup || window->isActiveWindow()) return;
    window->activateWindow();
    // Generous: on a loaded machine the display's answer can take long.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window, 60000)) << window->windowTitle().toStdString() << " did not become active";
}

void press_close_button(QWidget* window) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr) << "the journey's display is no X display";
    xcb_connection_t* connection = x11->connection();
    const auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    };
    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = xcb_window_t(window->window()->winId());
    close.type = atom("WM_PROTOCOLS");
    close.data.data32[0] = atom("WM_DELETE_WINDOW");
    close.data.data32[1] = XCB_CURRENT_TIME;
    // With no event mask the message goes to the window's own client.
    xcb_send_event(connection, 0, close.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
    xcb_flush(connection);
}

void press_key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no widget has the keyboard focus";
    QTest::keyClick(focus, key, modifiers);
}

void click_at(QWidget* widget, QPoint at) {
    // The display has no window manager to activate the window clicked.
    activate(widget);
    // A person moves there first; some widgets act on the hover.
    QTest::mouseMove(widget, at);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

void click_on_display(QWidget* widget, QPoint at) {
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(window, at));
}

std::pair<QWidget*, QPoint> content_at(QMdiSubWindow* window, QPoint at) {
    QWidget* content = window->widget();
    QWidget* target = content->childAt(at);
    if (!target) target = content;
    return {target, target->mapFrom(content, at)};
}

void click_in_window(QMdiSubWindow* window, QPoint at) {
    const auto [target, point] = content_at(window, at);
    click_at(target, point);
}

// Clicks the item of command `id` in a submenu of the popup menu that shows
// next: first the submenu's entry, then the item.
static void pick_from_submenu(uint32_t id) {
    QTimer::singleShot(0, [id] {
        QMenu* menu = nullptr;
        ASSERT_TRUE(wait_for([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }))
            << "no context menu";
        QAction* branch = nullptr;
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->menu())
                for (QAction* b : a->menu()->actions())
                    if (b->data().toUInt() == id) branch = a, item = b;
        if (!item) menu->close();
        ASSERT_NE(item, nullptr) << "no command " << id << " in a submenu of the context menu";
        click_at(menu, menu->actionGeometry(branch).center());
        QMenu* sub = branch->menu();
        ASSERT_TRUE(wait_for([&] { return sub->isVisible(); })) << "the submenu did not open";
        click_at(sub, sub->actionGeometry(item).center());
    });
}

// Clicks the item of command `id` in the popup menu that shows next (a
// context menu runs its own loop, from which this is called).
void pick_from_popup(uint32_t id) {
    QTimer::singleShot(0, [id] {
        QMenu* menu = nullptr;
        ASSERT_TRUE(wait_for([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }))
            << "no context menu";
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (!a->menu() && a->data().toUInt() == id) item = a;
        if (!item) menu->close();
        ASSERT_NE(item, nullptr) << "no command " << id << " in the context menu";
        click_at(menu, menu->actionGeometry(item).center());
    });
}

// A right click at `at` of the window's content: the press and the
// context-menu event the window system makes of it, in which the item of
// command `id` is picked from a submenu; then the release.
void right_click_in_window(QMdiSubWindow* window, QPoint at, uint32_t id) {
    const auto [target, point] = content_at(window, at);
    activate(target);
    QTest::mouseMove(target, point);
    QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, point);
    pick_from_submenu(id);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, point, target->mapToGlobal(point));
    QApplication::sendEvent(target, &menu);
    QTest::mouseRelease(target, Qt::RightButton, Qt::NoModifier, point);
}

void type_into(QWidget* edit, const QString& text) {
    click(edit);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void type_over(QWidget* edit, const QString& text) {
    click(edit);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

void choose(QComboBox* combo, int index) {
    click(combo);
    QWidget* list = combo->view();
    ASSERT_TRUE(wait_for([&] { return list->isVisible(); })) << "the list did not open";
    const int from = combo->currentIndex();
    for (int i = from; i < index; ++i) QTest::keyClick(list, Qt::Key_Down);
    for (int i = index; i < from; ++i) QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(wait_for([&] { return !list->isVisible(); })) << "the list did not close";
}

void answer(QWidget* box, int standard_button) {
    auto* message_box = qobject_cast<QMessageBox*>(box);
    ASSERT_NE(message_box, nullptr) << box->windowTitle().toStdString() << " is no message box";
    QAbstractButton* b = message_box->button(QMessageBox::StandardButton(standard_button));
    ASSERT_NE(b, nullptr) << "no such button on " << message_box->text().toStdString();
    click(b);
}

QString confirm_message(QWidget* box) {
    QString text;
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) text = label->text();
    QAbstractButton* ok = button(box, QStringLiteral("OK"));
    EXPECT_NE(ok, nullptr) << "no OK on " << text.toStdString();
    if (ok) click(ok);
    return text;
}

void choose_language(QWidget* sheet, const QString& page, const QString& language) {
    auto* tabs = sheet->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    QTabBar* bar = tabs->tabBar();
    int index = -1;
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabText(i).remove('&') == page) index = i;
    ASSERT_GE(index, 0) << "no language page";
    click_at(bar, bar->tabRect(index).center());
    QListWidget* list = tabs->currentWidget()->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    const auto found = list->findItems(language, Qt::MatchContains);
    ASSERT_FALSE(found.isEmpty()) << "no " << language.toStdString();
    click_at(list->viewport(), list->visualItemRect(found.front()).center());
    click(button_by_id(sheet, 1));
}

QWidget* show_page_with(QWidget* sheet, int id) {
    auto* tabs = sheet->findChild<QTabWidget*>();
    EXPECT_NE(tabs, nullptr);
    for (int i = 0; tabs && i < tabs->count(); ++i)
        if (tabs->widget(i)->findChild<QWidget*>(QStringLiteral("id%1").arg(id))) {
            click_at(tabs->tabBar(), tabs->tabBar()->tabRect(i).center());
            EXPECT_EQ(tabs->currentIndex(), i);
            return tabs->widget(i);
        }
    ADD_FAILURE() << "no page holds control " << id;
    return nullptr;
}

bool write_file(const fs::path& path, const std::string& text) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

void for_each_page(QWidget* sheet, const std::function<void(int index)>& look) {
    auto* tabs = sheet->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i) {
        click_at(tabs->tabBar(), tabs->tabBar()->tabRect(i).center());
        ASSERT_TRUE(wait_for([&] { return tabs->currentIndex() == i; }));
        look(i);
    }
}

void open_driver_settings(QWidget* plc_connection, int row) {
    auto* list = plc_connection->findChild<QTreeWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->topLevelItemCount(), row);
    click_at(list->viewport(), list->visualItemRect(list->topLevelItem(row)).center());
    click(button_by_id(plc_connection, 1016));
}

std::string s7_connection_listed(QWidget* plc_connection) {
    auto* list = plc_connection->findChild<QTreeWidget*>();
    for (int i = 0; list && i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0).contains(QStringLiteral("S7")))
            return list->topLevelItem(i)->text(1).simplified().toStdString();
    return {};
}

std::string older_signal_file() {
    std::string t = "SIGNAL V 1.2\r\n\r\nAS511.DRV\r\n\r\n\r\n\r\n\r\n1000000000\r\n";
    const char* signals[][2] = {{"E 1.3", "L"}, {"M 2.0", "L"}, {"MW 10", "W"}};
    for (const auto& s : signals) {
        std::string line(40, ' ');
        line.replace(0, std::string(s[0]).size(), s[0]);
        line[32] = s[1][0];  // the type letter
        line[33] = 'X';      // no trigger condition
        t += line + "\r\n";
    }
    t += "\xFF\r\n";
    const int32_t times[] = {1000, 1100, 1200};
    for (int i = 0; i < 3; ++i) {
        // Bit byte, padding, the word, the time in ms and the trigger byte.
        const char sample[] = {char(i & 3), 0, char(10 * i), 0, char(times[i]), char(times[i] >> 8), 0, 0,
                               char(i == 1), 0, 0, 0};
        t.append(sample, sizeof sample);
    }
    return t;
}

void check(QAbstractButton* b) {
    if (!b || b->isChecked()) return;
    // On its box: a check box may be wider than its text, and a click
    // beside the text does nothing.
    click_at(b, QPoint(std::min(8, b->width() / 2), b->height() / 2));
    EXPECT_TRUE(b->isChecked()) << b->text().toStdString() << " did not take the click";
}

std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, sep)) out.push_back(field);
    if (!line.empty() && line.back() == sep) out.emplace_back();
    return out;
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

int64_t clock_ms(const QString& text) {
    static const QRegularExpression clock(QStringLiteral("(\\d\\d):(\\d\\d):(\\d\\d)[,.](\\d\\d\\d)\\s*$"));
    const QRegularExpressionMatch m = clock.match(text);
    if (!m.hasMatch()) return -1;
    return ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 + m.captured(3).toLongLong()) * 1000 +
           m.captured(4).toLongLong();
}

ModalAnswers::Step csv_export(ModalAnswers& modal, const std::string& csv, int range,
                              std::function<void()> look, int row_ms) {
    return [&modal, csv, range, look, row_ms](QWidget* dialog) {
        check(qobject_cast<QAbstractButton*>(control(dialog, 1152)));
        check(qobject_cast<QAbstractButton*>(control(dialog, range)));
        type_into(control(dialog, 1050), QString::fromStdString(csv));
        if (look) look();
        modal.Then([row_ms](QWidget* properties) {
            check(qobject_cast<QAbstractButton*>(control(properties, 1152)));
            check(qobject_cast<QAbstractButton*>(control(properties, 1158)));
            check(qobject_cast<QAbstractButton*>(control(properties, 1056)));
            type_into(control(properties, 1218), QString::number(row_ms));
            type_into(control(properties, 1220), QStringLiteral("ms"));
            click(button_by_id(properties, 1));
        });
        click(button_by_id(dialog, 1203));
        EXPECT_EQ(modal.Left(), 0) << "no text properties";
        click(button_by_id(dialog, 1));
    };
}

void shift_right(int times) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no widget has the keyboard focus";
    QTest::keyPress(focus, Qt::Key_Shift);
    for (int i = 0; i < times; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
        QApplication::sendEvent(focus, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::ShiftModifier);
        QApplication::sendEvent(focus, &release);
    }
    QTest::keyRelease(focus, Qt::Key_Shift);
}

void drag(QWidget* from, QPoint at, QWidget* to, QPoint to_at) {
    QTest::mouseMove(from, at);
    QTest::mousePress(from, Qt::LeftButton, Qt::NoModifier, at);
    // Past the drag distance in small steps, as a hand moves.
    const int far = QApplication::startDragDistance() + 4;
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(from, at + QPoint(far * step / 4, 0));
    QTest::mouseMove(to, to_at);
    QTest::mouseRelease(to, Qt::LeftButton, Qt::NoModifier, to_at);
}

QRect scroll_thumb(QScrollBar* bar) { return scroll_bar_part(bar, QStyle::SC_ScrollBarSlider); }

QRect scroll_bar_part(QScrollBar* bar, int part) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SubControl(part), bar);
}

void make_bar(QMdiSubWindow* window, QPoint from, QPoint to) {
    click_in_window(window, from);
    press_key(Qt::Key_Y, Qt::ControlModifier);
    const auto [target, at] = content_at(window, from);
    drag(target, at, target, target->mapFrom(window->widget(), to));
}

// ---- modal windows ---------------------------------------------------------------

ModalAnswers::ModalAnswers() : timer_(std::make_unique<QTimer>()) {
    timer_->setInterval(20);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Poll(); });
}

ModalAnswers::~ModalAnswers() = default;

void ModalAnswers::Then(Step step) { steps_.push_back(std::move(step)); }

void ModalAnswers::Watch() { timer_->start(); }

// Closes a modal window the journey cannot go on with, so a failed journey
// ends instead of waiting in the window's loop.
void ModalAnswers::Dismiss(QWidget* w) {
    if (auto* dialog = qobject_cast<QDialog*>(w))
        dialog->reject();
    else
        w->close();
}

void ModalAnswers::Poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (!shown(w) || w == last_) {
        if (!shown(w)) unexpected_polls_ = 0;
        return;
    }
    // A window answered before is one the person came back to, not a new one.
    for (const QPointer<QWidget>& h : handled_)
        if (h == w) return;
    if (steps_.empty()) {
        // Progress windows come and go by themselves; one that stays is a
        // question nobody in the journey expected.
        if (++unexpected_polls_ * timer_->interval() < 10000) return;
        unexpected_polls_ = 0;
        QString text = w->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(w)) text += QStringLiteral(": ") + box->text();
        ADD_FAILURE() << "an unexpected modal window: " << text.toStdString();
        Dismiss(w);
        return;
    }
    unexpected_polls_ = 0;
    handled_.emplace_back(w);
    last_ = w;
    seen_.push_back(w->windowTitle());
    Step step = std::move(steps_.front());
    steps_.pop_front();
    // A step may open the next modal window; this timer serves it from that
    // window's event loop. A timer does not fire again while its own slot
    // runs, so it starts anew (a new timer) before the step.
    timer_->start();
    ++running_;
    step(w);
    --running_;
    if (::testing::Test::HasFailure() && w == QApplication::activeModalWidget()) Dismiss(w);
}

// ---- another shell ---------------------------------------------------------------

void from_event_loop(const std::function<void()>& action) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        action();
        loop.quit();
    });
    loop.exec();
}

namespace {

// In a child between fork and exec: a killed journey cannot end its
// children itself, so the kernel does. A parent gone before this ran left
// the child to init already.
void die_with_parent(pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
}

}  // namespace

void ends_with_journey(QProcess& process) {
    const pid_t journey = ::getpid();
    process.setChildProcessModifier([journey] { die_with_parent(journey); });
}

void ends_with_journey_as_from_a_terminal(QProcess& process) {
    const pid_t journey = ::getpid();
    process.setChildProcessModifier([journey] {
        die_with_parent(journey);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
    });
}

fs::path recording_of_child(QProcess& child, const fs::path& folder, const std::set<fs::path>& before) {
    fs::path recording;
    wait_for(
        [&] {
            for (const auto& e : fs::directory_iterator(folder))
                if (named_with_extension(e.path(), "sps") && fs::exists(e.path().string() + ".tmp") &&
                    !before.count(e.path()))
                    recording = e.path();
            return !recording.empty() || child.state() == QProcess::NotRunning;
        },
        60000);
    if (recording.empty()) return {};
    const auto size = fs::file_size(recording);
    if (!wait_for([&] { return fs::file_size(recording) > size; }, 60000)) return {};
    return recording;
}

void start_stop(QProcess& stopper) {
    ends_with_journey(stopper);
    stopper.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/korvex"));
    stopper.setArguments({QStringLiteral("-stop")});
    stopper.start();
}

bool ended(QProcess& stopper) {
    return wait_for([&] { return stopper.state() == QProcess::NotRunning; }, 60000);
}

std::string said(QProcess& stopper) { return stopper.readAllStandardError().toStdString(); }

// ---- the journey -------------------------------------------------------------

Journey::Journey() = default;
Journey::~Journey() = default;

void Journey::SetUp() {
    if (!std::getenv("KORVEX_XVFB")) GTEST_SKIP() << "a journey needs its own display: ctest -L journeys";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::path(JOURNEY_ROOT) / info->name();
    const char* day = std::getenv("KORVEX_JOURNEY_DAY");
    day_ = day ? std::atoi(day) : 1;
    if (day_ < 2) fs::remove_all(root_);
    if (const char* folder = std::getenv("KORVEX_JOURNEY_PROJECT_FOLDER")) project_folder_ = folder;
    home_ = root_ / "home";
    projects_ = home_ / "projects";
    for (const char* sub : {"config", "state"}) fs::create_directories(home_ / sub);
    fs::create_directories(projects_);
    // Short: a socket's path must fit into 108 bytes.
    runtime_ = fs::path("/tmp") / ("korvex-journey-" + std::to_string(::getpid()));
    fs::remove_all(runtime_);
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home_ / "state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    setenv("KORVEX_REGISTRY", (home_ / "registry").c_str(), 1);
    old_cwd_ = fs::current_path().string();
    fs::current_path(home_);
}

void Journey::TearDown() {
    if (program_) program_->Finish();
    program_.reset();
    if (!old_cwd_.empty()) fs::current_path(old_cwd_);
    if (!runtime_.empty()) fs::remove_all(runtime_);
}

bool Journey::Start(std::vector<std::string> args) {
    // A program that ended goes before the next one starts, as on the next day.
    program_.reset();
    arg_store_ = {"korvex"};
    arg_store_.insert(arg_store_.end(), args.begin(), args.end());
    argv_.clear();
    for (std::string& a : arg_store_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    argc_ = int(arg_store_.size());
    program_ = std::make_unique<KorvexProgram>(argc_, argv_.data(), std::move(args));
    modal.Watch();
    if (while_starting) while_starting();
    if (!program_->Start()) return false;
    // A start on a loaded machine takes its time; the wait ends once it shows.
    return wait_for([this] { return shown(Frame()); }, 60000);
}

bool Journey::NextDay() {
    // The first day's application object goes, as its process would end.
    program_.reset();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const std::string next = std::to_string(day_ + 1);
    const std::string folder = project_folder_.string();
    std::fflush(nullptr);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        die_with_parent(parent);
        setenv("KORVEX_JOURNEY_DAY", next.c_str(), 1);
        if (folder.empty())
            unsetenv("KORVEX_JOURNEY_PROJECT_FOLDER");
        else
            setenv("KORVEX_JOURNEY_PROJECT_FOLDER", folder.c_str(), 1);
        ::execl("/proc/self/exe", "korvex_journeys", filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

CMainFrame* Journey::Frame() { return program_ ? program_->App().Frame() : nullptr; }

int Journey::Exit(const QString& menu) {
    return RunUntilEnd([this, menu] {
        ClickMenu(menu, 57665);
        if (::testing::Test::HasFatalFailure()) QApplication::exit(-1);
    });
}

int Journey::RunUntilEnd(const std::function<void()>& action) {
    bool ended = false;
    // A program that does not end fails the journey instead of hanging it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (!ended) QApplication::exit(-1);
    });
    QTimer::singleShot(0, action);
    guard.start(90000);
    const int code = QApplication::exec();
    ended = true;
    // As the program's main goes on after its loop.
    program_->Finish();
    return code;
}

QMenu* Journey::MenuBarPopup(const QString& title) {
    for (QAction* a : Frame()->menuBar()->actions())
        if (a->menu() && plain(a->text()) == title) return a->menu();
    return nullptr;
}

std::vector<QString> Journey::MenuBarTitles() {
    std::vector<QString> out;
    for (QAction* a : Frame()->menuBar()->actions())
        if (a->isVisible()) out.push_back(plain(a->text()));
    return out;
}

void Journey::ClickMenu(const QString& title, uint32_t id) { ClickMenu(QStringList{title}, id); }

void Journey::ClickMenu(const QStringList& path, uint32_t id) {
    ASSERT_FALSE(path.isEmpty());
    QMenuBar* bar = Frame()->menuBar();
    QAction* top = nullptr;
    for (QAction* a : bar->actions())
        if (a->menu() && plain(a->text()) == path.front()) top = a;
    ASSERT_NE(top, nullptr) << "no menu " << path.front().toStdString();
    QPointer<QMenu> popup = top->menu();
    click_at(bar, bar->actionGeometry(top).center());
    ASSERT_TRUE(wait_for([&] { return popup && shown(popup); })) << "menu " << path.front().toStdString()
                                                                  << " did not open";
    // A submenu fills its items as it opens, so each is opened as a person
    // opens it before its items are looked at.
    for (qsizetype i = 1; i < path.size(); ++i) {
        QAction* entry = nullptr;
        for (QAction* a : popup->actions())
            if (a->menu() && plain(a->text()) == path[i]) entry = a;
        ASSERT_NE(entry, nullptr) << "no submenu " << path[i].toStdString();
        QPointer<QMenu> submenu = entry->menu();
        click_at(popup, popup->actionGeometry(entry).center());
        ASSERT_TRUE(wait_for([&] { return submenu && shown(submenu); }))
            << "submenu " << path[i].toStdString() << " did not open";
        popup = submenu;
    }
    QAction* item = nullptr;
    for (QAction* a : popup->actions())
        if (!a->menu() && a->data().toUInt() == id) item = a;
    ASSERT_NE(item, nullptr) << "no command " << id << " in " << path.join(" > ").toStdString();
    ASSERT_TRUE(item->isEnabled()) << "command " << id << " is disabled";
    // The command may run a modal window, and this click returns when it ends.
    click_at(popup, popup->actionGeometry(item).center());
}

void Journey::SaveScreen(const std::string& name) {
    // A popup just closed is painted over first.
    wait_for([] { return !QApplication::activePopupWidget(); });
    QDir().mkpath(QStringLiteral(JOURNEY_SCREENS_DIR));
    // The screen holds what was last painted: what a closed window uncovered
    // is painted anew first. The grab's round trip to the display comes after
    // the paints on the same connection.
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->repaint();
    QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(JOURNEY_SCREENS_DIR "/") +
                                                         QString::fromStdString(name) + QStringLiteral(".png"));
}

// ---- what the project settings show ----------------------------------------------

namespace {

constexpr int kSettingsAddressList = 1001, kSettingsFormulaButton = 1074, kFormulaNew = 1073, kFormulaOperands = 1304,
              kFormulaInsert = 1203, kFormulaTimes = 1081, kFormulaTwo = 1083, kFormulaText = 1050;
constexpr int kSettingsTriggerList = 1096, kTriggerSignals = 1269, kConditionGrid = 1017;

}  // namespace

QString write_formula_times_two(QWidget* dialog, const QString& operand) {
    click(button_by_id(dialog, kFormulaNew));
    if (QWidget* editor = QApplication::focusWidget()) QTest::keyClick(editor, Qt::Key_Return);
    auto* operands = qobject_cast<QComboBox*>(control(dialog, kFormulaOperands));
    int entry = -1;
    for (int i = 0; operands && i < operands->count(); ++i)
        if (operands->itemText(i).simplified() == operand) entry = i;
    if (entry < 0) {
        ADD_FAILURE() << operand.toStdString() << " is not offered";
        return {};
    }
    if (entry != operands->currentIndex()) choose(operands, entry);
    click(button_by_id(dialog, kFormulaInsert));
    click(button_by_id(dialog, kFormulaTimes));
    click(button_by_id(dialog, kFormulaTwo));
    auto* formula = qobject_cast<QLineEdit*>(control(dialog, kFormulaText));
    return formula ? formula->text().simplified() : QString();
}

void make_formula(ModalAnswers& modal, QWidget* sheet, const QString& operand) {
    show_page_with(sheet, kSettingsAddressList);
    modal.Then([&](QWidget* dialog) { click(button_by_id(dialog, write_formula_times_two(dialog, operand).isEmpty() ? 2 : 1)); });
    click(button_by_id(sheet, kSettingsFormulaButton));
    EXPECT_EQ(modal.Left(), 0) << "no formula dialog";
    click(button_by_id(sheet, 1));
}

std::vector<std::string> look_at_settings(ModalAnswers& modal, QWidget* sheet) {
    std::vector<std::string> seen;
    auto note = [&](const char* what, const QString& text) { seen.push_back(std::string(what) + ": " + text.simplified().toStdString()); };

    show_page_with(sheet, kSettingsAddressList);
    if (auto* lines = qobject_cast<QTableView*>(control(sheet, kSettingsAddressList)); lines && lines->model()) {
        QAbstractItemModel* m = lines->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
            note("signal line", cells.join(QStringLiteral(" | ")));
        }
    }
    // The formula dialog's operands, for a new formula it is then cancelled.
    if (QAbstractButton* formula = button_by_id(sheet, kSettingsFormulaButton); formula && formula->isEnabled()) {
        modal.Then([&](QWidget* dialog) {
            click(button_by_id(dialog, kFormulaNew));
            if (QWidget* editor = QApplication::focusWidget()) QTest::keyClick(editor, Qt::Key_Return);
            if (auto* operands = qobject_cast<QComboBox*>(control(dialog, kFormulaOperands)))
                for (int i = 0; i < operands->count(); ++i) note("operand", operands->itemText(i));
            click(button_by_id(dialog, 2));
        });
        click(formula);
        EXPECT_EQ(modal.Left(), 0) << "no formula dialog";
    } else {
        note("formula button", QStringLiteral("disabled"));
    }

    show_page_with(sheet, kSettingsTriggerList);
    if (auto* list = qobject_cast<QTreeWidget*>(control(sheet, kTriggerSignals)))
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            note("trigger signal", list->topLevelItem(i)->text(0) + QStringLiteral(" | ") + list->topLevelItem(i)->text(3));
    if (auto* grid = dynamic_cast<korvex::config_dialogs::CAdrTriggerList*>(control(sheet, kConditionGrid))) {
        const auto& m = grid->Model();
        for (int k = 0; k < m.SingleCount(); ++k) note("condition", QString::fromStdString(m.BoxText(*m.Entry(-1, k))));
        for (int g = 0; g < m.GroupCount(); ++g)
            for (int k = 0; k < m.GroupSize(g); ++k)
                note("condition in a group", QString::fromStdString(m.BoxText(*m.Entry(g, k))));
    }
    // What shows, not in which order a list happens to be sorted.
    std::sort(seen.begin(), seen.end());
    return seen;
}

std::string joined_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// ---- the signal window's picture --------------------------------------------------

namespace {

constexpr QRgb kOverlayGrey = qRgb(0xA0, 0xA0, 0xA0);

// Dark in every channel: text and traces, not the green cursor.
bool ink(QRgb p) { return std::max({qRed(p), qGreen(p), qBlue(p)}) < 110; }

// Runs of consecutive rows where `has(y)` holds.
template <class Has>
std::vector<std::pair<int, int>> runs(int from, int to, Has has) {
    std::vector<std::pair<int, int>> out;
    for (int y = from; y < to; ++y) {
        if (!has(y)) continue;
        if (!out.empty() && out.back().second == y - 1) out.back().second = y;
        else out.emplace_back(y, y);
    }
    return out;
}

// The rows the traces take. A line across the whole area (a trigger mark)
// hides the steps of the traces in its column, so the area is read between
// such lines, where every trace is one connected line: the k-th run of ink
// from the top there is the k-th trace. Each trace's row spans what it
// takes in any of those stretches.
std::vector<std::pair<int, int>> trace_rows(const QImage& im, int left, int right, int bottom) {
    std::vector<bool> crossing(size_t(std::max(right, 0)), false);
    for (int x = left; x < right; ++x) {
        int dark = 0;
        for (int y = 0; y < bottom; ++y) dark += ink(im.pixel(x, y));
        crossing[size_t(x)] = dark * 2 > bottom;
    }
    std::vector<std::vector<std::pair<int, int>>> stretches;
    for (int x = left; x < right;) {
        if (crossing[size_t(x)]) {
            ++x;
            continue;
        }
        const int from = x;
        while (x < right && !crossing[size_t(x)]) ++x;
        stretches.push_back(runs(0, bottom, [&](int y) {
            for (int c = from; c < x; ++c)
                if (ink(im.pixel(c, y))) return true;
            return false;
        }));
    }
    // Where a trace is missing (it starts later, or ends earlier) the
    // stretch does not count.
    std::map<size_t, int> counts;
    for (const auto& s : stretches) ++counts[s.size()];
    size_t rows = 0;
    int most = 0;
    for (const auto& [n, c] : counts)
        if (c > most) most = c, rows = n;
    std::vector<std::pair<int, int>> out(rows, {bottom, -1});
    for (const auto& s : stretches) {
        if (s.size() != rows) continue;
        for (size_t k = 0; k < rows; ++k)
            out[k] = {std::min(out[k].first, s[k].first), std::max(out[k].second, s[k].second)};
    }
    return out;
}

}  // namespace

WindowPicture read_window(QMdiSubWindow* window) {
    WindowPicture p;
    QWidget* client = window->widget();
    QWidget* bar = control(window, 33000);
    if (!client || !bar) return p;
    // From the screen, as it shows the window: the widget's own rendering
    // would paint it anew and hide a stale picture.
    QApplication::processEvents();
    const QPoint at = client->mapToGlobal(QPoint(0, 0));
    p.image = QGuiApplication::primaryScreen()
                  ->grabWindow(0, at.x(), at.y(), client->width(), client->height())
                  .toImage()
                  .convertToFormat(QImage::Format_RGB32);
    const QImage& im = p.image;
    p.area_bottom = std::min(bar->mapTo(client, QPoint(0, 0)).y(), im.height());
    // The signal area: the longest run of columns that show (almost) none
    // of the panes' colour, found below the last name at the left edge.
    const QRgb pane = im.pixel(1, std::max(0, p.area_bottom - 3));
    int best = 0;
    for (int x = 0, start = -1; x <= im.width(); ++x) {
        int panes = 0;
        for (int y = 0; x < im.width() && y < p.area_bottom; ++y) panes += im.pixel(x, y) == pane;
        if (x < im.width() && panes * 10 < p.area_bottom) {
            if (start < 0) start = x;
        } else if (start >= 0) {
            if (x - start > best) best = x - start, p.area_left = start, p.area_right = x;
            start = -1;
        }
    }
    p.traces = trace_rows(im, p.area_left, p.area_right, p.area_bottom);
    // A name begins at the pane's left edge.
    const int letter = std::min(12, p.area_left);
    p.names = runs(0, p.area_bottom, [&](int y) {
        for (int x = 0; x < letter; ++x)
            if (ink(im.pixel(x, y))) return true;
        return false;
    });
    p.values = runs(0, p.area_bottom, [&](int y) {
        for (int x = p.area_right + 2; x < im.width(); ++x)
            if (ink(im.pixel(x, y))) return true;
        return false;
    });
    for (int y = 0; y < p.area_bottom; ++y)
        for (int x = p.area_left; x < p.area_right; ++x) p.overlay_pixels += im.pixel(x, y) == kOverlayGrey;
    return p;
}

int nearest_trace(const WindowPicture& picture, int y) {
    int best = -1, best_distance = 0;
    for (size_t i = 0; i < picture.traces.size(); ++i) {
        const auto [top, bottom] = picture.traces[i];
        const int distance = y < top ? top - y : y > bottom ? y - bottom : 0;
        if (best < 0 || distance < best_distance) best = int(i), best_distance = distance;
    }
    return best;
}

// ---- the demo project and its recordings ----------------------------------------

namespace {

constexpr int kWizardNext = 12324, kWizardFinish = 12325;

using DemoSignal = PlannedSignal;
constexpr DemoSignal kDemoSignals[] = {
    {"SIMATIC S7", "E 0.0"}, {"SIMATIC S7", "E 0.1"}, {"SIMATIC S7", "E 0.2"}, {"SIMATIC S7", "MW 10"},
    {"SIMATIC S7", "MD 20"}, {"SIMATIC S7", "MB 30"}, {"SIMATIC S5", "E 0.0"}, {"SIMATIC S5", "MW 10"},
};
constexpr const char* kDrivers[] = {"SIMATIC S7 (Demo)", "SIMATIC S5 (Demo)"};

// The drivers pad addresses into columns ("E      0.0").
QString compact(QString address) { return address.remove(QLatin1Char(' ')); }

bool is_planned_signal(const ProjectPlan& plan, const QString& address, const QString& driver) {
    for (const PlannedSignal& s : plan.signals)
        if (compact(address) == compact(s.address) && driver.startsWith(QLatin1String(s.driver))) return true;
    return false;
}

bool has_extension(const fs::path& path, const char* extension) {
    return QString::fromStdString(path.extension().string()).compare(QLatin1Char('.') + QLatin1String(extension),
                                                                     Qt::CaseInsensitive) == 0;
}

void press_next(QWidget* sheet) { click(button_by_id(sheet, kWizardNext)); }

constexpr int kDriverAdd = 1073;

// The driver page: the plan's simulated drivers added through "Hinzufügen...".
void add_drivers(ModalAnswers& modal, QWidget* sheet, const ProjectPlan& plan) {
    for (const char* name : plan.drivers) {
        modal.Then([name](QWidget* chooser) {
            auto* list = qobject_cast<QTreeWidget*>(control(chooser, 1077));
            ASSERT_NE(list, nullptr);
            const auto found = list->findItems(QString::fromUtf8(name), Qt::MatchExactly);
            if (found.isEmpty()) {
                click(button_by_id(chooser, 2));
                FAIL() << "no driver " << name << " to add";
            }
            click_at(list->viewport(), list->visualItemRect(found.front()).center());
            click(button_by_id(chooser, 1));
        });
        click(button_by_id(sheet, kDriverAdd));
        ASSERT_EQ(modal.Left(), 0) << "no driver list";
    }
    auto* loaded = qobject_cast<QTreeWidget*>(control(sheet, 1069));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->topLevelItemCount(), int(plan.drivers.size()));
}

// The address page: each driver chosen in its combo, its addresses typed
// and added, and the set shown in the online window.
void add_addresses(ModalAnswers& modal, QWidget* sheet, const ProjectPlan& plan) {
    auto* drivers = qobject_cast<QComboBox*>(control(sheet, 1036));
    auto* address = qobject_cast<QLineEdit*>(control(sheet, 1290));
    ASSERT_TRUE(drivers && address);
    for (const char* driver : plan.drivers) {
        const int entry = drivers->findText(QString::fromUtf8(driver), Qt::MatchStartsWith);
        ASSERT_GE(entry, 0) << driver;
        if (entry != drivers->currentIndex()) {
            // The line added last is selected; it stays with its driver.
            modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
            choose(drivers, entry);
            ASSERT_EQ(modal.Left(), 0) << "no question about the selected lines";
        }
        ASSERT_EQ(drivers->currentIndex(), entry);
        for (const PlannedSignal& s : plan.signals) {
            if (!QString::fromUtf8(driver).startsWith(QLatin1String(s.driver))) continue;
            click(address);
            address->selectAll();
            QTest::keyClicks(address, QString::fromUtf8(s.address));
            click(control(sheet, 1002));
            ASSERT_TRUE(address->text().isEmpty()) << s.address << " was not taken";
        }
    }
    auto* online = qobject_cast<QComboBox*>(control(sheet, 1095));
    ASSERT_NE(online, nullptr);
    // The project's first set, named in the language shown.
    const int window =
        online->findText(QString::fromStdString(korvex::ui::resource_string(korvex::ui::res::kStrDefaultOnlineSet)));
    ASSERT_GE(window, 0);
    choose(online, window);
}

// The online-set page: the demo signals picked with Ctrl+clicks and moved
// into the set with ">".
void fill_online_set(QWidget* sheet, const ProjectPlan& plan) {
    auto* offered = qobject_cast<QTableView*>(control(sheet, 1266));
    ASSERT_NE(offered, nullptr);
    QAbstractItemModel* m = offered->model();
    int picked = 0;
    for (int row = 0; row < m->rowCount(); ++row) {
        if (!is_planned_signal(plan, m->index(row, 0).data().toString(), m->index(row, 3).data().toString())) continue;
        const QModelIndex cell = m->index(row, 0);
        offered->scrollTo(cell);
        QTest::mouseClick(offered->viewport(), Qt::LeftButton, picked ? Qt::ControlModifier : Qt::NoModifier,
                          offered->visualRect(cell).center());
        ++picked;
    }
    ASSERT_EQ(picked, int(plan.signals.size()));
    const int offered_before = m->rowCount();
    click(button_by_id(sheet, 1073));
    ASSERT_EQ(m->rowCount(), offered_before - picked) << "the picked signals did not go into the set";
}

}  // namespace

namespace {

// The first trigger made active, with `address` of the simulated S7 dragged
// from the signal list into its first condition; `value` answers the dialog
// the drop shows.
void make_s7_trigger(ModalAnswers& modal, QWidget* sheet, const QString& address, ModalAnswers::Step value) {
    auto* triggers = qobject_cast<QListWidget*>(control(sheet, 1096));
    ASSERT_NE(triggers, nullptr);
    ASSERT_EQ(triggers->count(), 1);
    ASSERT_EQ(triggers->item(0)->text(), QStringLiteral("Trigger 1"));
    auto* active = qobject_cast<QAbstractButton*>(control(sheet, 1112));
    ASSERT_NE(active, nullptr);
    if (!active->isChecked()) click(active);
    ASSERT_TRUE(active->isChecked());
    auto* list = qobject_cast<QTreeWidget*>(control(sheet, 1269));
    QWidget* grid = control(sheet, 1017);
    ASSERT_TRUE(list && grid);
    QTreeWidgetItem* signal = nullptr;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (compact(item->text(0)) == compact(address) && item->text(3).startsWith(QStringLiteral("SIMATIC S7")))
            signal = item;
    }
    if (!signal) {
        QStringList offered;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            offered << list->topLevelItem(i)->text(0) + QStringLiteral(" | ") + list->topLevelItem(i)->text(3);
        FAIL() << address.toStdString()
               << " of the S7 is not offered, only: " << offered.join(QStringLiteral("; ")).toStdString();
    }
    list->scrollToItem(signal);
    const QPoint from = list->visualItemRect(signal).center();
    click_at(list->viewport(), from);
    // The first condition slot lies at the grid's top left.
    auto* area = qobject_cast<QAbstractScrollArea*>(grid);
    modal.Then(std::move(value));
    drag(list->viewport(), from, area->viewport(), QPoint(40, 20));
    ASSERT_EQ(modal.Left(), 0) << "the drop did not ask for the condition's value";
}

}  // namespace

void make_trigger(ModalAnswers& modal, QWidget* sheet) {
    // The drop asks for the bit's value: "1 - TRUE".
    make_s7_trigger(modal, sheet, QStringLiteral("E 0.0"), [](QWidget* value) {
        auto* choice = value->findChild<QComboBox*>();
        ASSERT_NE(choice, nullptr);
        choose(choice, choice->findText(QStringLiteral("1 - TRUE")));
        click(button_by_id(value, 1));
    });
}

void make_value_trigger(ModalAnswers& modal, QWidget* sheet, const QString& address, const QString& op,
                        const QString& value) {
    // The drop asks for the register's comparison: its operator and value.
    make_s7_trigger(modal, sheet, address, [op, value](QWidget* dialog) {
        auto* choice = qobject_cast<QComboBox*>(control(dialog, 1095));
        ASSERT_NE(choice, nullptr);
        const int entry = choice->findText(op);
        ASSERT_GE(entry, 0) << "no operator " << op.toStdString();
        choose(choice, entry);
        type_into(control(dialog, 1051), value);
        click(button_by_id(dialog, 1));
    });
}

void Journey::StoreUserFolders() {
    platform::Registry store((home_ / "registry").string());
    const std::string folder = projects_.string() + "/";
    store.set_string(korvex::core::kSettingsKey, "ProjectPath", folder);
    store.set_string(korvex::core::kSettingsKey, "SignalfilePath", folder);
    // The simulated S7 answers each read after this many ms.
    store.set_dword("Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Simulation", "ReadDelay", 2);
}

std::string Journey::SavedDemoProject() {
    MakeDemoProject();
    if (HasFatalFailure()) return {};
    std::string project;
    for (const auto& e : fs::directory_iterator(ProjectFolder()))
        if (named_with_extension(e.path(), "prj")) project = e.path().string();
    EXPECT_FALSE(project.empty()) << "the demo project was not saved";
    EXPECT_EQ(Exit(), 0);
    return HasFailure() ? std::string() : project;
}

void Journey::MakeDemoProject(WizardEnd end) {
    ProjectPlan plan;
    plan.drivers.assign(std::begin(kDrivers), std::end(kDrivers));
    plan.signals.assign(std::begin(kDemoSignals), std::end(kDemoSignals));
    MakeProject(plan, end);
}

void Journey::MakeProject(const ProjectPlan& plan, WizardEnd end) {
    StoreUserFolders();
    if (!program_) {
        ASSERT_TRUE(Start());
    }
    QString name;
    modal.Then([&](QWidget* sheet) {
        auto* name_field = qobject_cast<QLineEdit*>(control(sheet, 1050));
        if (name_field) name = name_field->text();
        // A page that cannot be filled leaves the wizard by Cancel, so the
        // journey ends instead of waiting.
        auto page = [&](auto&& fill) {
            if (!::testing::Test::HasFatalFailure()) fill();
        };
        const auto shows = [&] {
            if (wizard_page_shown && !::testing::Test::HasFatalFailure()) wizard_page_shown(sheet);
        };
        const auto next = [&] {
            press_next(sheet);
            if (after_wizard_next && !::testing::Test::HasFatalFailure()) after_wizard_next(sheet);
            shows();
        };
        page(shows);
        page(next);
        page([&] { add_drivers(modal, sheet, plan); });
        page(next);
        page([&] { add_addresses(modal, sheet, plan); });
        page(next);
        page([&] { fill_online_set(sheet, plan); });
        page(next);  // the scaling page keeps its defaults
        page(next);
        page([&] { plan.trigger ? plan.trigger(modal, sheet) : make_trigger(modal, sheet); });
        page(next);  // a permanent recording, one file
        if (::testing::Test::HasFatalFailure()) {
            SaveScreen(std::string("journey_wizard_failed_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
            click(button_by_id(sheet, 2));
            return;
        }
        if (end == WizardEnd::kEnterKey)
            press_key(Qt::Key_Return);
        else
            click(button_by_id(sheet, kWizardFinish));
    });
    // The project menu comes first in every language.
    const QString project_menu = MenuBarTitles().front();
    ClickMenu(project_menu, 32846);
    ASSERT_TRUE(modal.Done()) << "the wizard did not show";
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(name.isEmpty());
    project_folder_ = projects_ / name.toStdString();
    ASSERT_TRUE(fs::is_directory(project_folder_)) << project_folder_;
    // Saved, as a person saves a new project, so the end asks nothing.
    ClickMenu(project_menu, 32778);
    bool saved = false;
    for (const auto& e : fs::directory_iterator(project_folder_)) saved = saved || has_extension(e.path(), "prj");
    ASSERT_TRUE(saved) << "the project was not saved";
}

void Journey::OpenSignalFile(const std::string& path, ModalAnswers::Step then) {
    modal.Then([path](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            press_key(Qt::Key_Escape);
            FAIL() << "no file name field in " << dialog->windowTitle().toStdString();
        }
        click(name);
        name->selectAll();
        QTest::keyClicks(name, QString::fromStdString(path));
        press_key(Qt::Key_Return);
    });
    if (then) modal.Then(std::move(then));
    ClickMenu(QStringLiteral("Signaldatei"), 32772);
    EXPECT_TRUE(modal.Done()) << "no file dialog";
}

std::vector<QMdiSubWindow*> Journey::SignalWindows() {
    std::vector<QMdiSubWindow*> out;
    if (Frame())
        for (QMdiSubWindow* w : Frame()->findChild<QMdiArea*>()->subWindowList()) out.push_back(w);
    return out;
}

std::string Journey::S7Connection(const ModalAnswers::Step& then) {
    std::string shown;
    modal.Then([&](QWidget* dialog) {
        shown = s7_connection_listed(dialog);
        if (then)
            then(dialog);
        else
            click(button_by_id(dialog, 1));
    });
    ClickMenu(QStringLiteral("Erfassung"), korvex::ui::cmd::kPlcConnection);
    EXPECT_TRUE(wait_for([&] { return modal.Done(); }, 5000)) << modal.Left() << " windows did not show";
    modal.Clear();
    return shown;
}

void Journey::ChangeS7Station(QWidget* plc_connection, const QString& station, const std::string& screen,
                              std::string* listed) {
    modal.Then([station](QWidget* setup) {
        type_into(setup->findChild<QWidget*>(QStringLiteral("1003")), station);
        click(button(setup, QStringLiteral("OK")));
    });
    auto* list = plc_connection->findChild<QTreeWidget*>();
    int row = -1;
    for (int i = 0; list && i < list->topLevelItemCount() && row < 0; ++i)
        if (list->topLevelItem(i)->text(0).contains(QStringLiteral("S7"))) row = i;
    ASSERT_GE(row, 0) << "the PLC connection's dialog lists no S7";
    // The click returns once "Eigenschaften" has done all it does after
    // the settings' OK, windows shown again included.
    open_driver_settings(plc_connection, row);
    ASSERT_EQ(modal.Left(), 0) << "no driver settings";
    *listed = s7_connection_listed(plc_connection);
    SaveScreen(screen);
    click(button_by_id(plc_connection, 1));
}

QMdiSubWindow* Journey::Reopen(const std::string& path) {
    ClickMenu(QStringLiteral("Signaldatei"), 32806);
    OpenSignalFile(path);
    const QString name = QString::fromStdString(fs::path(path).filename().string());
    QMdiSubWindow* shown = nullptr;
    wait_for([&] {
        for (QMdiSubWindow* w : SignalWindows())
            if (w->windowTitle().contains(name)) shown = w;
        return shown != nullptr;
    });
    return shown;
}

void Journey::PlaceMarker(QMdiSubWindow* window, QPoint at, const QString& note, MarkerRoad road) {
    if (road == MarkerRoad::kContextMenu) {
        right_click_in_window(window, at, 33101);
    } else {
        click(control(window, 1050));
        ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Marker")}, 32861);
    }
    modal.Then([note](QWidget* box) {
        QWidget* edit = control(box, 1050);
        ASSERT_NE(edit, nullptr) << "no note field";
        QTest::keyClicks(edit, note);
        // A click beside the note commits it.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
    });
    click_in_window(window, at);
    if (!modal.Done()) {
        ADD_FAILURE() << "no note to write";
        modal.Clear();
    }
}

std::vector<std::string> Journey::ListedMarkers() {
    std::vector<std::string> listed;
    modal.Then([&](QWidget* dialog) {
        auto* markers = qobject_cast<korvex::ui::controls::CMultiColumnComboBox*>(control(dialog, 1292));
        if (markers)
            for (int r = 1; r < markers->Rows().RowCount(); ++r) listed.push_back(markers->Rows().Text(r, 0));
        click(button_by_id(dialog, 2));
        ASSERT_NE(markers, nullptr) << "no marker list";
    });
    ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Suchen")}, 32877);
    if (!modal.Done()) {
        ADD_FAILURE() << "the marker search did not show";
        modal.Clear();
    }
    return listed;
}

void Journey::LookAtMenu(const QString& title, const std::function<void(QMenu* popup)>& look) {
    QMenu* popup = MenuBarPopup(title);
    if (!popup) {
        ADD_FAILURE() << "no menu " << title.toStdString();
        return;
    }
    QMenuBar* bar = Frame()->menuBar();
    click_at(bar, bar->actionGeometry(popup->menuAction()).center());
    if (!wait_for([&] { return popup->isVisible(); })) {
        ADD_FAILURE() << "the menu " << title.toStdString() << " did not open";
        return;
    }
    look(popup);
    QTest::keyClick(popup, Qt::Key_Escape);
    wait_for([&] { return !popup->isVisible(); });
}

std::vector<std::string> Journey::WindowMenuEntries() {
    std::vector<std::string> out;
    LookAtMenu(QStringLiteral("Fenster"), [&](QMenu* popup) {
        for (QAction* a : popup->actions())
            if (!a->menu() && a->data().toUInt() >= 0xFF00 && a->data().toUInt() < 0xFF00 + 50)
                out.push_back(a->text().toStdString());
    });
    return out;
}

QMdiSubWindow* Journey::StartDemoRecording() {
    if (project_folder_.empty()) MakeDemoProject();
    if (HasFatalFailure()) return nullptr;
    ClickMenu(QStringLiteral("Erfassung"), 32826);
    const std::vector<QMdiSubWindow*> windows = SignalWindows();
    EXPECT_EQ(windows.size(), 1u);
    return windows.size() == 1u ? windows.front() : nullptr;
}

std::pair<std::string, std::string> Journey::MakeTwoRecordingsWithAFormula() {
    MakeDemoProject();
    if (HasFatalFailure()) return {};
    modal.Then([this](QWidget* sheet) { make_formula(modal, sheet, QStringLiteral("MW 10")); });
    ClickMenu(QStringLiteral("Projekt"), 32787);
    if (!modal.Done()) {
        ADD_FAILURE() << "no project settings";
        modal.Clear();
        return {};
    }
    return MakeTwoRecordings(2);
}

std::pair<std::string, std::string> Journey::MakeTwoRecordings(int seconds) {
    const std::string first = MakeRecording(seconds);
    if (first.empty()) return {};
    // File names and record times count in seconds.
    QElapsedTimer gap;
    gap.start();
    wait_for([&] { return gap.elapsed() >= 1500; }, 3000);
    return {first, MakeRecording(seconds)};
}

void Journey::TwoRecordingsThenNextDay(int seconds) {
    const auto [first, second] = MakeTwoRecordings(seconds);
    ASSERT_FALSE(first.empty() || second.empty());
    ClickMenu(QStringLiteral("Projekt"), 32778);
    ASSERT_EQ(Exit(), 0);
    EXPECT_TRUE(NextDay()) << "the next day failed";
}

QMdiSubWindow* Journey::RecordingTheNextDay(int seconds, size_t windows, std::string* recording,
                                            const std::function<void()>& beside) {
    const fs::path note = Home() / "recording.txt";
    if (Day() == 1) {
        *recording = MakeRecording(seconds);
        EXPECT_FALSE(recording->empty());
        if (recording->empty()) return nullptr;
        std::ofstream(note) << *recording;
        if (beside) beside();
        if (HasFatalFailure()) return nullptr;
        modal.Then([](QWidget* question) { answer(question, QMessageBox::Yes); });
        EXPECT_EQ(Exit(), 0);
        EXPECT_TRUE(NextDay()) << "the next day failed";
        return nullptr;
    }
    std::getline(std::ifstream(note), *recording);
    EXPECT_TRUE(Start());
    EXPECT_TRUE(wait_for([&] { return SignalWindows().size() == windows; }, 10000)) << SignalWindows().size() << " windows";
    for (QMdiSubWindow* w : SignalWindows())
        if (shows_file(w, *recording)) return w;
    ADD_FAILURE() << "the recording was not reopened";
    return nullptr;
}

std::string Journey::MakeRecording(int seconds) {
    if (project_folder_.empty()) MakeDemoProject();
    if (HasFatalFailure()) return {};
    std::set<fs::path> before;
    for (const auto& e : fs::directory_iterator(project_folder_)) before.insert(e.path());
    ClickMenu(QStringLiteral("Erfassung"), 32826);
    QElapsedTimer running;
    running.start();
    wait_for([&] { return running.elapsed() >= seconds * 1000; }, seconds * 1000 + 1000);
    ClickMenu(QStringLiteral("Erfassung"), 32805);
    std::vector<fs::path> made;
    for (const auto& e : fs::directory_iterator(project_folder_))
        if (!before.count(e.path()) && has_extension(e.path(), "sps")) made.push_back(e.path());
    EXPECT_EQ(made.size(), 1u) << "the recording made " << made.size() << " signal files";
    return made.empty() ? std::string() : made.front().string();
}

}  // namespace journey
