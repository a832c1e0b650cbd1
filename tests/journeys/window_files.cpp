// What the window journeys check of a signal window against its file, and
// how they bring files and windows to the front.
#include "window_files.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <memory>

#include "core/config/config_chunk.h"
#include "core/signal_files/signal_file_reader.h"
#include "signal_window/window/online_wnd.h"

namespace journey {
namespace window_files {

namespace fs = std::filesystem;
namespace kc = korvex::core;

namespace {

QString simplified(const char* field, size_t size) {
    return QString::fromUtf8(field, qsizetype(strnlen(field, size))).simplified().remove(QLatin1Char(' '));
}

}  // namespace

// The addresses of the signals in the first online set of a signal file,
// as its stored configuration holds them, sorted.
std::unique_ptr<kc::ProjectConfigRecord> stored_configuration(const std::string& path) {
    kc::SignalFileReader reader;
    std::vector<uint8_t> chunk;
    if (reader.open(path) != kc::SfResult::kOk || reader.read_config_chunk(chunk) != kc::SfResult::kOk) return nullptr;
    auto record = std::make_unique<kc::ProjectConfigRecord>();
    std::vector<SoftDriverSlot> drivers(16);
    kc::ConfigChunkEnv env;
    env.record = record.get();
    for (SoftDriverSlot& d : drivers) env.drivers.push_back(&d);
    std::string error;
    if (!kc::config_chunk_read(env, chunk.data(), chunk.size(), 3, &error)) {
        ADD_FAILURE() << path << ": " << error;
        return nullptr;
    }
    return record;
}

std::vector<QString> file_names(const std::string& path, int set) {
    std::vector<QString> out;
    const std::unique_ptr<kc::ProjectConfigRecord> record = stored_configuration(path);
    if (!record) return out;
    for (const AddressRecord& r : record->address_records)
        if (r.positions[size_t(set)] != 0 && r.address[0]) out.push_back(simplified(r.address, sizeof r.address));
    std::sort(out.begin(), out.end());
    return out;
}

korvex::sigwin::COnlineWnd* online_window(QMdiSubWindow* window) {
    return dynamic_cast<korvex::sigwin::COnlineWnd*>(window);
}

// The addresses the window's name pane draws (each label's last line), sorted.
std::vector<QString> shown_names(QMdiSubWindow* window) {
    std::vector<QString> out;
    korvex::sigwin::COnlineWnd* w = online_window(window);
    for (int i = 0; w && i < w->m_name_pane.LabelCount(); ++i)
        if (const korvex::sigwin::SignalNameLabel* label = w->m_name_pane.GetLabel(i); label && !label->IsComputed())
            out.push_back(label->m_text.split(QLatin1Char('\n')).last().simplified().remove(QLatin1Char(' ')));
    std::sort(out.begin(), out.end());
    return out;
}

QMdiSubWindow* shown_window(const std::vector<QMdiSubWindow*>& windows, const std::string& file) {
    const QString name = QString::fromStdString(fs::path(file).filename().string());
    for (QMdiSubWindow* w : windows)
        if (w->windowTitle().contains(name)) return w;
    return nullptr;
}

// What a person checks of a window that shows `file`: its own names in the
// name pane, each beside its own trace; a window tall enough shows them all.
void expect_own_names(QMdiSubWindow* window, const std::string& file, const char* when) {
    ASSERT_NE(window, nullptr) << when << ": no window shows " << file;
    const std::vector<QString> stored = file_names(file);
    ASSERT_FALSE(stored.empty()) << when << ": " << file << " names no signal";
    EXPECT_EQ(shown_names(window), stored) << when << ": the names of " << file;
    // A window just brought to the front or resized is drawn after it
    // shows: what a person reads is the picture once drawn.
    wait_for([&] { return !read_window(window).names.empty(); }, 5000);
    const WindowPicture p = read_window(window);
    ASSERT_FALSE(p.names.empty()) << when << ": no name on the screen";
    if (p.area_bottom > 500) {
        EXPECT_EQ(p.names.size(), stored.size()) << when << ": names at y " << ::testing::PrintToString(p.names);
    }
    EXPECT_GE(p.traces.size(), p.names.size()) << when << ": traces at y " << ::testing::PrintToString(p.traces);
    for (size_t i = 0; i < p.names.size(); ++i)
        EXPECT_EQ(nearest_trace(p, (p.names[i].first + p.names[i].second) / 2), int(i))
            << when << ": name " << i << " at y " << p.names[i].first << ", traces at "
            << ::testing::PrintToString(p.traces);
}

// A table whose three columns swing from 0 to 10 and back at every line,
// so that each row's trace fills its row.
void write_table(const std::string& path, int lines) {
    std::ofstream out(path, std::ios::binary);
    out << "Relativzeit;A;B;C\r\n";
    for (int i = 0; i < lines; ++i) out << i * 10 << ';' << (i % 2) * 10 << ';' << (i / 2 % 2) * 10 << ';' << ((i + 1) % 2) * 10 << "\r\n";
}



// A file dialog answered with `path` typed into its name field.
ModalAnswers::Step type_file_name(const std::string& path) {
    return [path](QWidget* dialog) {
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        click(field);
        field->selectAll();
        QTest::keyClicks(field, QString::fromStdString(path));
        press_key(Qt::Key_Return);
    };
}

// Tables imported through "Signaldatei", each into a window of its own;
// the signal files made.
std::vector<std::string> import_tables(const fs::path& home, ModalAnswers& modal, const std::function<void()>& import,
                                       const std::vector<const char*>& names, int lines) {
    std::vector<std::string> csvs;
    for (const char* name : names) {
        csvs.push_back((home / name).string());
        write_table(csvs.back(), lines);
    }
    return import_written_tables(modal, import, csvs);
}

std::vector<std::string> import_written_tables(ModalAnswers& modal, const std::function<void()>& import,
                                               const std::vector<std::string>& csvs) {
    std::vector<std::string> tables;
    for (const std::string& csv : csvs) {
        modal.Then(type_file_name(csv));
        modal.Then([](QWidget* dialog) { click(button_by_id(dialog, 1)); });
        import();
        EXPECT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
        tables.push_back(csv + ".sps");
    }
    return tables;
}

// Chooses `window` in the "Fenster" menu, whose items count the MDI
// area's windows from 0xFF00; `click_item` clicks an item there.
void choose_window(QMdiSubWindow* window, const std::function<void(uint32_t)>& click_item) {
    ASSERT_NE(window, nullptr);
    auto* area = window->mdiArea();
    const QList<QMdiSubWindow*> windows = area->subWindowList();
    const qsizetype at = windows.indexOf(window);
    ASSERT_GE(at, 0);
    click_item(0xFF00 + uint32_t(at));
    ASSERT_TRUE(wait_for([&] { return area->currentSubWindow() == window; }, 5000));
}

void click_title_button(QMdiSubWindow* window, QStyle::SubControl control) {
    QStyleOptionTitleBar option;
    option.initFrom(window);
    option.titleBarFlags = window->windowFlags();
    option.titleBarState = int(window->windowState());
    option.subControls = QStyle::SC_All;
    option.rect = QRect(0, 0, window->width(), window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, window));
    const QRect button = window->style()->subControlRect(QStyle::CC_TitleBar, &option, control, window);
    QTest::mouseMove(window, button.center());
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, button.center());
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, button.center());
}

void set_time_base(QMdiSubWindow* window, const char* value, const char* unit) {
    type_into(control(window, 1059), QString::fromUtf8(value));
    type_into(control(window, 1064), QString::fromUtf8(unit));
    click(control(window, 1059));
    press_key(Qt::Key_Return);
}

std::string time_base(QMdiSubWindow* window) {
    auto* value = qobject_cast<QLineEdit*>(control(window, 1059));
    auto* unit = qobject_cast<QLineEdit*>(control(window, 1064));
    if (!value || !unit) return "<no time-axis bar>";
    return (value->text() + QLatin1Char(' ') + unit->text()).toStdString();
}

// The traces reach the right edge of the view, or the file's end where the
// view goes past it: a click there shows no later time than a click at the
// last column with ink.
void expect_traces_to_the_end(QMdiSubWindow* shown, const char* when) {
    auto* cursor_time = qobject_cast<QLineEdit*>(control(shown, 1050));
    ASSERT_NE(cursor_time, nullptr) << when;
    const WindowPicture p = read_window(shown);
    int last = 0;
    for (int x = p.area_left; x < p.area_right; ++x)
        for (const auto& [top, bottom] : p.traces)
            for (int y = top; y <= bottom; ++y)
                if (std::max({qRed(p.image.pixel(x, y)), qGreen(p.image.pixel(x, y)), qBlue(p.image.pixel(x, y))}) < 110)
                    last = x;
    click_in_window(shown, QPoint(p.area_right - 2, p.area_bottom / 2));
    const int64_t end_clicked = clock_ms(cursor_time->text());
    click_in_window(shown, QPoint(last, p.area_bottom / 2));
    const int64_t last_drawn = clock_ms(cursor_time->text());
    EXPECT_GE(last_drawn + 50, end_clicked) << when << ": traces end at x " << last << " of " << p.area_left << ".."
                                            << p.area_right << ": at " << last_drawn << " ms of the day, the view at "
                                            << end_clicked;
}

std::vector<std::pair<int, int>> row_values(const WindowPicture& p) {
    std::vector<std::pair<int, int>> values;
    for (const auto& v : p.values)
        if (!p.names.empty() && v.second >= p.names.front().first - 2) values.push_back(v);
    return values;
}

// A click into the middle of the traces shows a value beside every name;
// a finer time base then draws the view anew, beside the same names.
void expect_click_and_time_base(QMdiSubWindow* shown, const std::string& file, const char* when) {
    WindowPicture p = read_window(shown);
    click_in_window(shown, QPoint((p.area_left + p.area_right) / 2, p.area_bottom / 2));
    p = read_window(shown);
    const std::vector<std::pair<int, int>> values = row_values(p);
    EXPECT_EQ(values.size(), p.names.size()) << when << ": values at y " << ::testing::PrintToString(values)
                                             << ", names at y " << ::testing::PrintToString(p.names);
    for (size_t i = 0; i < values.size() && i < p.names.size(); ++i)
        EXPECT_LE(std::abs(values[i].first - p.names[i].first), 2) << when << ": value " << i;
    const QImage before = p.image.copy(p.area_left, 0, p.area_right - p.area_left, p.area_bottom);
    // The time base kept from an earlier day may be 1 ms already.
    auto* time_base = qobject_cast<QLineEdit*>(control(shown, 1059));
    ASSERT_NE(time_base, nullptr) << when;
    type_into(time_base, time_base->text() == QStringLiteral("1") ? QStringLiteral("2") : QStringLiteral("1"));
    type_into(control(shown, 1064), QStringLiteral("ms"));
    click(time_base);
    press_key(Qt::Key_Return);
    p = read_window(shown);
    EXPECT_NE(p.image.copy(p.area_left, 0, p.area_right - p.area_left, p.area_bottom), before)
        << when << ": a new time base left the traces as they were";
    expect_own_names(shown, file, when);
}

void drag_title_bar(QMdiSubWindow* window, QPoint by) {
    QStyleOptionTitleBar option;
    option.initFrom(window);
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, window);
    const QPoint grip(window->width() / 2, title / 2), from = window->mapToParent(grip);
    QTest::mouseMove(window, grip);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, grip);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) QTest::mouseMove(window, window->mapFromParent(from + by * i / steps));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, window->mapFromParent(from + by));
}

}  // namespace window_files
}  // namespace journey
