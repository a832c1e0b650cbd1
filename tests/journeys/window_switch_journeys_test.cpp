// Journeys of several signal windows at once: windows of a recording and of
// imported tables switched through the "Fenster" menu and tiled, and two
// recordings compared. Each window must show its own file's names beside
// their traces, whatever window was in front before.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "journey.h"
#include "core/config/project_config.h"
#include "recorded_values.h"
#include "signal_window/window/online_wnd.h"
#include "window_files.h"

namespace journey {
namespace window_switch {

namespace fs = std::filesystem;
using namespace window_files;

constexpr uint32_t kPrint = 57607;

// Ctrl+Y at a third of the signal area and a drag to its middle: a bar.
void make_bar(QMdiSubWindow* window) {
    const WindowPicture p = read_window(window);
    const int width = p.area_right - p.area_left;
    const QPoint from(p.area_left + width / 3, p.area_bottom / 2), to(p.area_left + width / 2, p.area_bottom / 2);
    click_in_window(window, from);
    press_key(Qt::Key_Y, Qt::ControlModifier);
    const auto [target, at] = content_at(window, from);
    drag(target, at, target, target->mapFrom(window->widget(), to));
}

// What a person checks of a window that compares two files: the front
// file's names beside its traces and, at a click, its values beside them;
// the other file's grey overlay; a label band above the rows exactly when
// the front file has bars.
void expect_front_file(QMdiSubWindow* window, const std::string& front, bool bars, const char* when) {
    ASSERT_NE(window, nullptr) << when;
    EXPECT_TRUE(shows_file(window, front)) << when << ": titled " << window->windowTitle().toStdString();
    // A slow machine draws the front file's rows one after another after
    // the switch: judged once each name has its trace.
    wait_for([&] {
        const WindowPicture drawn = read_window(window);
        return !drawn.names.empty() && drawn.traces.size() >= drawn.names.size();
    }, 5000);
    expect_own_names(window, front, when);
    // A click into the traces: each value at the height of its name.
    const WindowPicture shown = read_window(window);
    click_in_window(window, QPoint((shown.area_left + shown.area_right) / 2, shown.area_bottom - 4));
    // Judged once drawn, as a person sees it: a busy machine draws the
    // values and the other file's overlay after the click returns.
    WindowPicture p;
    wait_for([&] {
        p = read_window(window);
        return !p.names.empty() && row_values(p).size() == p.names.size() && p.overlay_pixels > 500;
    }, 5000);
    ASSERT_FALSE(p.names.empty()) << when;
    const std::vector<std::pair<int, int>> values = row_values(p);
    EXPECT_EQ(values.size(), p.names.size()) << when << ": values at y " << ::testing::PrintToString(values);
    for (size_t i = 0; i < values.size() && i < p.names.size(); ++i)
        EXPECT_LE(std::abs(values[i].first - p.names[i].first), 2) << when << ": value " << i;
    EXPECT_GT(p.overlay_pixels, 500) << when << ": no overlay of the other file";
    // The label band: ink above the first name's row across the bar's columns.
    int band_ink = 0;
    for (int y = 0; y + 4 < p.names.front().first; ++y)
        for (int x = p.area_left + 2; x < p.area_right - 2; ++x) {
            const QRgb c = p.image.pixel(x, y);
            band_ink += std::max({qRed(c), qGreen(c), qBlue(c)}) < 0xA0 && !(qGreen(c) > 100 && qRed(c) < 80);
        }
    if (bars)
        EXPECT_GT(band_ink, 100) << when << ": no label band above the rows, the first name at y " << p.names.front().first;
    else
        EXPECT_LT(p.names.front().first, 12) << when << ": the rows of a file without bars start at y "
                                             << p.names.front().first;
}

using namespace window_switch;

// A window whose rows may be scrolled: each name's bracket spans its
// row where the traces are drawn (both shifted by the one offset the
// scroll bar shows); at the bar's top the first name and the first trace
// stand at the top; at a click, a value beside every name.
void expect_names_in_their_rows(QMdiSubWindow* window, const char* when) {
    korvex::sigwin::COnlineWnd* w = online_window(window);
    ASSERT_NE(w, nullptr) << when;
    const korvex::core::OnlineSet* set = w->Set(w->m_window_index);
    ASSERT_TRUE(set && set->rows && set->row_count > 0) << when;
    const int offset = w->m_scroll_y;
    int checked = 0;
    for (int i = 0; i < w->m_name_pane.LabelCount(); ++i) {
        const korvex::sigwin::SignalNameLabel* label = w->m_name_pane.GetLabel(i);
        if (!label || label->IsComputed()) continue;
        for (int r = 0; r < set->row_count; ++r) {
            if (set->rows[r].record != label->m_signal) continue;
            const korvex::sigwin::GdiRect bracket = label->m_row_scale.GetRect();
            EXPECT_EQ(bracket.top, set->rows[r].high_y - offset)
                << when << ": " << label->m_text.toStdString() << " beside another row (offset " << offset << ")";
            EXPECT_EQ(bracket.bottom, set->rows[r].low_y - offset) << when << ": " << label->m_text.toStdString();
            ++checked;
        }
    }
    EXPECT_EQ(checked, set->row_count) << when << ": rows without a name";
    const QScrollBar* bar = w->VerticalBar();
    if (bar->isVisible()) {
        EXPECT_EQ(bar->value(), offset) << when << ": the scroll bar shows another offset";
    }
    const WindowPicture p = read_window(window);
    ASSERT_FALSE(p.names.empty() || p.traces.empty()) << when << ": nothing shown";
    if (!bar->isVisible() || bar->value() == 0) {
        const auto [top, bottom] = p.traces.front();
        const int name = (p.names.front().first + p.names.front().second) / 2;
        EXPECT_LT(top, 15) << when << ": the first trace starts at y " << top;
        EXPECT_TRUE(name >= top && name <= bottom)
            << when << ": the first name at y " << name << ", the first trace at " << top << ".." << bottom;
    }
    click_in_window(window, QPoint((p.area_left + p.area_right) / 2, p.area_bottom / 2));
    const WindowPicture clicked = read_window(window);
    const std::vector<std::pair<int, int>> values = row_values(clicked);
    EXPECT_EQ(values.size(), clicked.names.size()) << when << ": values at y " << ::testing::PrintToString(values)
                                                  << ", names at y " << ::testing::PrintToString(clicked.names);
    // A row the top edge cuts shows its name and value where each fits.
    for (size_t i = offset > 0 ? 1 : 0; i < values.size() && i < clicked.names.size(); ++i)
        EXPECT_LE(std::abs(values[i].first - clicked.names[i].first), 2) << when << ": value " << i;
}

// Wheel notches turned over the traces (negative: down).
void turn_wheel(QMdiSubWindow* window, int notches) {
    const WindowPicture p = read_window(window);
    const auto [target, at] = content_at(window, QPoint((p.area_left + p.area_right) / 2, p.area_bottom / 2));
    for (int i = 0; i < std::abs(notches); ++i) {
        const QPoint delta(0, notches < 0 ? -120 : 120);
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    }
    QApplication::processEvents();
}

QScrollBar* vertical_bar(QMdiSubWindow* window) {
    for (QScrollBar* bar : window->widget()->findChildren<QScrollBar*>())
        if (bar->orientation() == Qt::Vertical) return bar;
    return nullptr;
}

// A register row of a window's file: its address and its band in row
// coordinates (below the label band, before the vertical offset).
struct RegisterBand {
    std::string address;
    int top, bottom;
    int record;  // its index in the address table, -1 when not found
    uint32_t minimum, maximum;  // the value range its record had then
};
std::vector<RegisterBand> register_bands(QMdiSubWindow* window) {
    std::vector<RegisterBand> bands;
    korvex::sigwin::COnlineWnd* w = online_window(window);
    const korvex::core::OnlineSet* set = w ? w->Set(w->m_window_index) : nullptr;
    for (int r = 0; set && set->rows && r < set->row_count; ++r)
        if (!(set->rows[r].type & kRowTypeBit))
            bands.push_back({set->rows[r].address, set->rows[r].high_y, set->rows[r].low_y,
                             korvex::core::g_project_config->live()->index_of(set->rows[r].record),
                             set->rows[r].record ? set->rows[r].record->running_minimum : 0,
                             set->rows[r].record ? set->rows[r].record->running_maximum : 0});
    return bands;
}

// The lowest and highest value that `file` holds for each record (by its
// index in the address table) between the times `first` and `last` of a
// view, the value in force at `first` counted.
std::map<int, std::pair<uint32_t, uint32_t>> values_in_view(const std::string& file, int64_t first, int64_t last) {
    std::map<int, std::pair<uint32_t, uint32_t>> spans;
    for (const auto& [record, values] : stored_values(file, *korvex::core::g_project_config->live())) {
        std::vector<uint32_t> seen;
        if (const StoredValue* at_first = value_in_force(values, first)) seen.push_back(at_first->raw);
        for (const StoredValue& v : values)
            if (v.time > first && v.time <= last && !v.ended) seen.push_back(v.raw);
        if (!seen.empty()) spans[record] = {*std::min_element(seen.begin(), seen.end()), *std::max_element(seen.begin(), seen.end())};
    }
    return spans;
}

// A row whose values in the view take fewer than a few pixels of the part
// of it that can be seen (`top`..`bottom`, in the window; `shift` moves the
// row's band there) on its scale, the whole file's range: it is rightly
// drawn as flat lines there, which may lie on its edges, or its values lie
// where the area cuts the row off. A short recording on a busy machine may
// hold a slow register near one value in the view and reach its highest
// later.
bool flat_in_view(const RegisterBand& band, const std::map<int, std::pair<uint32_t, uint32_t>>& spans, int shift,
                  int top, int bottom) {
    const auto span = spans.find(band.record);
    if (span == spans.end() || band.maximum <= band.minimum) return true;
    const auto y_of = [&](uint32_t value) {
        return band.bottom + shift -
               double(value - band.minimum) * (band.bottom - band.top) / double(band.maximum - band.minimum);
    };
    const double highest = std::max<double>(y_of(span->second.second), top);
    const double lowest = std::min<double>(y_of(span->second.first), bottom);
    return lowest - highest < 6;
}

// The heights at which the grey overlay of a compared file shows inside
// each of its register rows (the rows' edges left out): a traced value
// takes more than one, a row drawn as a flat line at its edge none.
void expect_traced_overlay(QMdiSubWindow* window, const std::vector<RegisterBand>& bands, const char* when,
                           const std::map<int, std::pair<uint32_t, uint32_t>>& spans) {
    korvex::sigwin::COnlineWnd* w = online_window(window);
    ASSERT_NE(w, nullptr) << when;
    ASSERT_FALSE(bands.empty()) << when << ": the compared file has no register row";
    // Each band's range of y inside the view, and the heights the overlay takes there.
    const int shift = w->m_measurements.GetLabelHeight() - w->m_scroll_y;
    const auto heights_of = [&](const WindowPicture& p, const RegisterBand& band, int& top, int& bottom) {
        top = std::max(band.top + shift + 2, 0);
        bottom = std::min(band.bottom + shift - 2, p.area_bottom - 1);
        int heights = 0;
        for (int y = top; y <= bottom; ++y) {
            int grey = 0;
            for (int x = p.area_left + 1; x < p.area_right - 1; ++x) grey += p.image.pixel(x, y) == qRgb(0xA0, 0xA0, 0xA0);
            heights += grey > 0;
        }
        return heights;
    };
    const auto all_traced = [&](const WindowPicture& p) {
        for (const RegisterBand& band : bands) {
            int top = 0, bottom = 0;
            const int heights = heights_of(p, band, top, bottom);
            if (bottom > top && !flat_in_view(band, spans, shift, top, bottom) && heights <= 1) return false;
        }
        return true;
    };
    // A busy machine draws the overlay after the window shows: what a person
    // sees is the picture once drawn.
    wait_for([&] { return all_traced(read_window(window)); }, 15000);
    const WindowPicture p = read_window(window);
    for (const RegisterBand& band : bands) {
        int top = 0, bottom = 0;
        const int heights = heights_of(p, band, top, bottom);
        // Scrolled out of the view, or flat where it can be seen.
        if (bottom <= top || flat_in_view(band, spans, shift, top, bottom)) continue;
        EXPECT_GT(heights, 1) << when << ": " << band.address << " of the compared file drawn at " << heights
                              << " heights between y " << top << " and " << bottom << " (record " << band.record
                              << ", range " << band.minimum << ".." << band.maximum << ")";
    }
}

struct CompareScroll {
    const char* name;
    bool partner_table;  // an imported table, else a second recording
    bool scrolled;
};

class CompareFromScrolledWindow : public Journey, public ::testing::WithParamInterface<CompareScroll> {};

// A recording's window made low enough that its rows scroll, beside an
// imported table or a second recording; the wheel turned 6 notches down in
// it, or not. Vergleichen: the other file's names stand in their own rows.
// Vergleichen off and the recording's window chosen in the "Fenster" menu:
// its names in their rows again, and at a click a value beside each name.
TEST_P(CompareFromScrolledWindow, NamesStayInTheirRows) {
    const CompareScroll& c = GetParam();
    std::string recording, partner;
    if (c.partner_table) {
        recording = MakeRecording(2);
        ASSERT_FALSE(recording.empty());
        const std::vector<std::string> tables = import_tables(
            Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), kImportTable); }, {"tabelle.csv"});
        ASSERT_EQ(tables.size(), 1u);
        partner = tables.front();
    } else {
        const auto [first, second] = MakeTwoRecordings(2);
        ASSERT_FALSE(first.empty() || second.empty());
        recording = first;
        partner = second;
        OpenSignalFile(recording);
    }
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 2u; })) << SignalWindows().size() << " windows";
    QMdiSubWindow* shown = shown_window(SignalWindows(), recording);
    ASSERT_NE(shown, nullptr);
    choose_window(shown, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
    shown->showNormal();
    // Low enough for the recording's rows to scroll, tall enough for the
    // table's to fit beside the compare bar.
    shown->setGeometry(0, 0, 700, 500);
    QScrollBar* bar = vertical_bar(shown);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(wait_for([&] { return bar->isVisible() && bar->maximum() > 40; }, 5000))
        << "the rows do not scroll in a low window";
    if (c.scrolled) {
        turn_wheel(shown, -6);
        ASSERT_TRUE(wait_for([&] { return bar->value() > 0; }, 5000)) << "the wheel did not scroll";
    }
    SaveScreen(std::string("journey_compare_scroll_before_") + c.name);
    expect_names_in_their_rows(shown, "before Vergleichen");
    const std::vector<RegisterBand> compared_registers = register_bands(shown);
    korvex::sigwin::COnlineWnd* recording_window = online_window(shown);
    ASSERT_NE(recording_window, nullptr);
    const korvex::sigwin::GdiRect area = recording_window->SignalArea();
    const std::map<int, std::pair<uint32_t, uint32_t>> spans =
        values_in_view(recording, recording_window->XToTime(recording_window->m_window_index, area.left),
                     recording_window->XToTime(recording_window->m_window_index, area.right));

    ClickMenu(QStringLiteral("Signaldatei"), kCompareFiles);
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 1u; }, 5000)) << "Vergleichen kept both windows";
    SaveScreen(std::string("journey_compare_scroll_on_") + c.name);
    EXPECT_TRUE(shows_file(SignalWindows().front(), partner)) << SignalWindows().front()->windowTitle().toStdString();
    expect_names_in_their_rows(SignalWindows().front(), "compared");
    expect_traced_overlay(SignalWindows().front(), compared_registers, "compared", spans);
    if (HasFailure()) SaveScreen(std::string("journey_compare_scroll_failed_") + c.name);

    QMdiSubWindow* comparing = SignalWindows().front();
    ClickMenu(QStringLiteral("Signaldatei"), kCompareFiles);
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 2u; }, 5000)) << "Vergleichen off";
    // The window that compared, brought to the front by its title as a person does.
    ASSERT_EQ(shown_window(SignalWindows(), recording), comparing);
    click_title_button(comparing, QStyle::SC_TitleBarLabel);
    SaveScreen(std::string("journey_compare_scroll_off_clicked_") + c.name);
    expect_names_in_their_rows(comparing, "after Vergleichen off, its title clicked");
    shown = shown_window(SignalWindows(), recording);
    choose_window(shown, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
    SaveScreen(std::string("journey_compare_scroll_off_") + c.name);
    expect_names_in_their_rows(shown, "after Vergleichen off");
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A recording and an imported table, the table's window in front:
// Signaldatei > Drucken into a PDF file. The file is written, the table's
// window is still in front, and the next "Signaldatei schließen" closes
// the table, not the recording.
TEST_F(Journey, PrintingFromTheSecondWindowKeepsItInFront) {
    const std::string recording = MakeRecording(2);
    ASSERT_FALSE(recording.empty());
    const std::vector<std::string> tables = import_tables(
        Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), kImportTable); }, {"tabelle.csv"});
    ASSERT_EQ(SignalWindows().size(), 2u);
    QMdiSubWindow* table = shown_window(SignalWindows(), tables.front());
    ASSERT_NE(table, nullptr);
    choose_window(table, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
    auto* area = Frame()->findChild<QMdiArea*>();
    ASSERT_EQ(area->currentSubWindow(), table);

    const std::string pdf = (Home() / "tabelle.pdf").string();
    modal.Then([&](QWidget* dialog) {
        auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(file, nullptr) << "the print dialog offers no output file";
        ASSERT_TRUE(file->isVisible()) << "the print dialog prints to no file";
        type_into(file, QString::fromStdString(pdf));
        SaveScreen("journey_print_second_window_dialog");
        QPushButton* print = nullptr;
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->isDefault() && b->isVisible()) print = b;
        ASSERT_NE(print, nullptr);
        click(print);
    });
    ClickMenu(QStringLiteral("Signaldatei"), kPrint);
    ASSERT_TRUE(modal.Done()) << "the print dialog did not show";
    ASSERT_TRUE(wait_for([&] { return fs::exists(pdf) && fs::file_size(pdf) > 1000; }, 20000)) << "nothing printed";
    QApplication::processEvents();
    SaveScreen("journey_print_second_window_after");
    ASSERT_NE(area->currentSubWindow(), nullptr);
    EXPECT_EQ(area->currentSubWindow(), table) << "in front: " << area->currentSubWindow()->windowTitle().toStdString();

    ClickMenu(QStringLiteral("Signaldatei"), 32806);
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 1u; }, 5000));
    EXPECT_NE(shown_window(SignalWindows(), recording), nullptr) << "the close after printing took the recording";
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

constexpr CompareScroll kCompareScrolls[] = {
    {"TableScrolled", true, true},
    {"TableUnscrolled", true, false},
    {"RecordingScrolled", false, true},
    {"RecordingUnscrolled", false, false},
};
INSTANTIATE_TEST_SUITE_P(Journey, CompareFromScrolledWindow, ::testing::ValuesIn(kCompareScrolls),
                         [](const ::testing::TestParamInfo<CompareScroll>& info) { return std::string(info.param.name); });

// A recording shown in the project's window, then two tables imported (each
// opens a window of its own). Tiled, every window shows its own file; each
// chosen in the "Fenster" menu, too, and the recording's window shows the
// values at a click and draws anew at a new time base; after Optionen > OK
// in any of them, every window still shows its own file.
TEST_F(Journey, WindowsChosenInTheWindowMenuShowTheirOwnFiles) {
    const std::string recording = MakeRecording(2);
    ASSERT_FALSE(recording.empty());
    const std::vector<std::string> tables =
        import_tables(Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), kImportTable); });
    ASSERT_EQ(SignalWindows().size(), 3u);
    // Tiled at once: each window shows its own file.
    ClickMenu(QStringLiteral("Fenster"), kTileWindows);
    SaveScreen("journey_imports_tiled");
    expect_own_names(shown_window(SignalWindows(), recording), recording, "tiled after the imports");
    for (const std::string& table : tables)
        expect_own_names(shown_window(SignalWindows(), table), table, "tiled after the imports");

    const auto choose = [this](QMdiSubWindow* window) {
        choose_window(window, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
    };
    QMdiSubWindow* shown = shown_window(SignalWindows(), recording);
    ASSERT_NE(shown, nullptr);
    // To each table's window and back.
    for (const std::string& table : tables) {
        choose(shown_window(SignalWindows(), table));
        expect_own_names(shown_window(SignalWindows(), table), table, "a table chosen in the window menu");
        choose(shown);
        SaveScreen("journey_window_menu_recording");
        expect_own_names(shown, recording, "chosen in the window menu");
    }

    // A click into the traces: a value beside every name.
    WindowPicture p = read_window(shown);
    click_in_window(shown, QPoint((p.area_left + p.area_right) / 2, p.area_bottom / 2));
    p = read_window(shown);
    EXPECT_EQ(p.values.size(), p.names.size()) << "values at y " << ::testing::PrintToString(p.values);
    // A finer time base draws the view anew.
    const QImage before = p.image.copy(p.area_left, 0, p.area_right - p.area_left, p.area_bottom);
    type_into(control(shown, 1059), QStringLiteral("1"));
    type_into(control(shown, 1064), QStringLiteral("ms"));
    click(control(shown, 1059));
    press_key(Qt::Key_Return);
    p = read_window(shown);
    SaveScreen("journey_window_menu_time_base");
    EXPECT_NE(p.image.copy(p.area_left, 0, p.area_right - p.area_left, p.area_bottom), before)
        << "a new time base left the traces as they were";
    expect_own_names(shown, recording, "after a new time base");

    // Optionen > OK, with no change, in each window in turn.
    for (const std::string& file : {recording, tables[0], tables[1]}) {
        choose(shown_window(SignalWindows(), file));
        modal.Then([](QWidget* sheet) { click(button_by_id(sheet, 1)); });
        ClickMenu(QStringLiteral("Optionen"), kOptionsSheet);
        ASSERT_TRUE(modal.Done()) << "no options sheet";
        SaveScreen("journey_window_menu_options_ok");
        expect_own_names(shown_window(SignalWindows(), recording), recording, "after Optionen > OK");
        for (const std::string& table : tables)
            expect_own_names(shown_window(SignalWindows(), table), table, "after Optionen > OK");
    }

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// Two recordings of one project, the first with a time-difference bar
// (saved), the second without. The first opened beside the second and
// brought to the front, Vergleichen: the second comes to the front with
// its names beside its traces and no label band, the first as the grey
// overlay. Switched off, and started again from the second's window: the
// first comes to the front with its bar's label band.
TEST_F(Journey, CompareShowsTheFrontFilesNamesAndBarsWhicheverWindowStartedIt) {
    const std::string first = MakeRecording(2);
    ASSERT_FALSE(first.empty());
    make_bar(SignalWindows().front());
    modal.Then([](QWidget* question) { answer(question, QMessageBox::Yes); });
    ClickMenu(QStringLiteral("Signaldatei"), 32806);
    ASSERT_TRUE(modal.Done()) << "closing the changed file asked nothing";
    const std::string second = MakeRecording(2);
    ASSERT_FALSE(second.empty());
    OpenSignalFile(first);
    ASSERT_TRUE(wait_for([&] { return shown_window(SignalWindows(), first) != nullptr; })) << "the first is not shown";
    ASSERT_EQ(SignalWindows().size(), 2u);

    struct Start {
        const std::string& from;
        const std::string& front;
        bool bars;
        const char* screen;
    };
    for (const Start& start : {Start{first, second, false, "journey_compare_from_the_first"},
                               Start{second, first, true, "journey_compare_from_the_second"}}) {
        QMdiSubWindow* from = shown_window(SignalWindows(), start.from);
        ASSERT_NE(from, nullptr) << start.screen;
        const WindowPicture p = read_window(from);
        click_in_window(from, QPoint((p.area_left + p.area_right) / 2, p.area_bottom - 4));
        ClickMenu(QStringLiteral("Signaldatei"), kCompareFiles);
        ASSERT_EQ(SignalWindows().size(), 1u) << start.screen;
        SaveScreen(start.screen);
        expect_front_file(SignalWindows().front(), start.front, start.bars, start.screen);
        // Off again: each file in a window of its own.
        ClickMenu(QStringLiteral("Signaldatei"), kCompareFiles);
        ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 2u; }, 5000)) << start.screen;
    }

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// The recording and two imported tables open when the program ends with
// its project saved and its windows tiled; started again, it shows them
// again, and the recording's window chosen in the "Fenster" menu shows its
// own names and draws its traces to the end of the view or of its data,
// tiled and maximised.
TEST_F(Journey, FilesReopenedAfterARestartShowTheirOwnNamesAndData) {
    std::string recording;
    QMdiSubWindow* shown = RecordingTheNextDay(2, 3, &recording, [this] {
        import_tables(Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), kImportTable); });
        ASSERT_EQ(SignalWindows().size(), 3u);
        // Left tiled, with a table's window in front.
        ClickMenu(QStringLiteral("Fenster"), kTileWindows);
    });
    if (Day() == 1 || !shown) return;
    choose_window(shown, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
    SaveScreen("journey_restart_recording");
    expect_own_names(shown, recording, "after a restart");
    expect_traces_to_the_end(shown, "after a restart");
    shown->showMaximized();
    wait_for([&] { return read_window(shown).area_right > 700; }, 5000);
    SaveScreen("journey_restart_recording_maximised");
    expect_own_names(shown, recording, "maximised after a restart");
    expect_traces_to_the_end(shown, "maximised after a restart");
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// The recording opened again from the recent-file list and maximised; three
// tables imported over it and tiled at once, then the recording maximised
// again. Each window chosen by keyboard in the "Fenster"
// menu (its digit) shows its own names; the recording's window shows values
// at a click and draws anew at a new time base. Tiled, a click into each
// window keeps every window's own names. Ended with the project saved and
// the last table maximised, the next day's start reopens all four windows,
// and the recording's window, chosen and maximised, shows its own names and
// draws to the end.
TEST_F(Journey, WindowsOfARecordingReopenedAndThreeImportsChosenByKeyboard) {
    const fs::path note = Home() / "files.txt";
    const auto by_keyboard = [this](QMdiSubWindow* window) {
        choose_window(window, [this](uint32_t item) {
            QMenu* popup = MenuBarPopup(QStringLiteral("Fenster"));
            ASSERT_NE(popup, nullptr);
            QMenuBar* bar = Frame()->menuBar();
            click_at(bar, bar->actionGeometry(popup->menuAction()).center());
            ASSERT_TRUE(wait_for([&] { return popup->isVisible(); }));
            // An open menu takes the keys itself: its digit chooses the item.
            QTest::keyClick(popup, Qt::Key(Qt::Key_1 + int(item - 0xFF00)));
        });
        // A window brought to the front maximised draws after its new
        // layout; a person sees the end of that, not its first frame. One
        // that stays blank fails the checks that follow.
        wait_for([&] {
            const WindowPicture p = read_window(window);
            return !p.names.empty() && p.traces.size() >= p.names.size();
        }, 3000);
    };
    if (Day() == 1) {
        const std::string recording = MakeRecording(2);
        ASSERT_FALSE(recording.empty());
        ClickMenu(QStringLiteral("Signaldatei"), 32806);
        ASSERT_TRUE(wait_for([&] { return SignalWindows().empty(); }));
        ClickMenu(QStringLiteral("Signaldatei"), 57616);
        ASSERT_TRUE(wait_for([&] { return shown_window(SignalWindows(), recording) != nullptr; }))
            << "the recent list did not open " << recording;
        QMdiSubWindow* shown = shown_window(SignalWindows(), recording);
        shown->showMaximized();
        wait_for([&] { return read_window(shown).area_right > 700; }, 5000);
        const std::vector<std::string> tables =
            import_tables(Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), kImportTable); },
                          {"erste.csv", "zweite.csv", "dritte.csv"});
        ASSERT_EQ(SignalWindows().size(), 4u);
        std::ofstream(note) << recording << '\n' << tables[0] << '\n' << tables[1] << '\n' << tables[2];
        // Tiled at once from the last import's maximised window: each its own names.
        ClickMenu(QStringLiteral("Fenster"), kTileWindows);
        SaveScreen("journey_keyboard_tiled_after_imports");
        expect_own_names(shown, recording, "tiled after imports over a maximised window");
        for (const std::string& table : tables)
            expect_own_names(shown_window(SignalWindows(), table), table, "tiled after imports over a maximised window");
        shown->showMaximized();
        wait_for([&] { return read_window(shown).area_right > 700; }, 5000);
        for (const std::string& table : tables) {
            by_keyboard(shown_window(SignalWindows(), table));
            SaveScreen("journey_keyboard_table");
            expect_own_names(shown_window(SignalWindows(), table), table, "a table chosen by keyboard");
            by_keyboard(shown);
            SaveScreen("journey_keyboard_recording");
            expect_own_names(shown, recording, "the recording chosen by keyboard");
        }
        expect_click_and_time_base(shown, recording, "a new time base after the switch");
        SaveScreen("journey_keyboard_time_base");

        ClickMenu(QStringLiteral("Fenster"), kTileWindows);
        for (const std::string& file : {recording, tables[0], tables[1], tables[2]}) {
            QMdiSubWindow* w = shown_window(SignalWindows(), file);
            ASSERT_NE(w, nullptr);
            const WindowPicture p = read_window(w);
            click_in_window(w, QPoint((p.area_left + p.area_right) / 2, p.area_bottom / 2));
            SaveScreen("journey_tiled_clicked");
            expect_own_names(shown_window(SignalWindows(), recording), recording, "tiled, clicked into each");
            for (const std::string& table : tables)
                expect_own_names(shown_window(SignalWindows(), table), table, "tiled, clicked into each");
        }
        // Left with the last table's window maximised in front.
        by_keyboard(shown_window(SignalWindows(), tables[2]));
        shown_window(SignalWindows(), tables[2])->showMaximized();
        modal.Then([](QWidget* question) { answer(question, QMessageBox::Yes); });
        ASSERT_EQ(Exit(), 0);
        EXPECT_TRUE(NextDay()) << "the next day failed";
        return;
    }
    const std::vector<std::string> files = read_lines(note.string());
    ASSERT_EQ(files.size(), 4u);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 4u; }, 10000)) << SignalWindows().size() << " windows";
    SaveScreen("journey_keyboard_restart");
    for (const std::string& file : files) expect_own_names(shown_window(SignalWindows(), file), file, "after a restart");
    QMdiSubWindow* shown = shown_window(SignalWindows(), files[0]);
    by_keyboard(shown);
    shown->showMaximized();
    wait_for([&] { return read_window(shown).area_right > 700; }, 5000);
    SaveScreen("journey_keyboard_restart_maximised");
    expect_own_names(shown, files[0], "chosen and maximised after a restart");
    expect_traces_to_the_end(shown, "chosen and maximised after a restart");
    expect_click_and_time_base(shown, files[0], "a new time base after a restart");
    // Maximised, each window in turn and back to the recording, twice.
    for (int round = 0; round < 2; ++round)
        for (size_t i = 1; i <= files.size(); ++i) {
            const std::string& file = files[i % files.size()];
            by_keyboard(shown_window(SignalWindows(), file));
            SaveScreen("journey_keyboard_restart_window_" + std::to_string(i % files.size()));
            expect_own_names(shown_window(SignalWindows(), file), file, "maximised, chosen after a restart");
        }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// The recording closed, three tables imported, then the recording opened
// again through "Signaldatei öffnen" after them: chosen in the "Fenster"
// menu after each table, it shows its own names and draws anew at a new
// time base; tiled, a click into each window keeps every window's names.
TEST_F(Journey, ARecordingOpenedAfterThreeImportsShowsItsOwnNames) {
    const std::string recording = MakeRecording(2);
    ASSERT_FALSE(recording.empty());
    ClickMenu(QStringLiteral("Signaldatei"), 32806);
    ASSERT_TRUE(wait_for([&] { return SignalWindows().empty(); }));
    const std::vector<std::string> tables =
        import_tables(Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), kImportTable); },
                      {"erste.csv", "zweite.csv", "dritte.csv"});
    OpenSignalFile(recording);
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 4u; })) << SignalWindows().size() << " windows";
    QMdiSubWindow* shown = shown_window(SignalWindows(), recording);
    const auto choose = [this](QMdiSubWindow* window) {
        choose_window(window, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
    };
    for (const std::string& table : tables) {
        choose(shown_window(SignalWindows(), table));
        expect_own_names(shown_window(SignalWindows(), table), table, "a table chosen in the window menu");
        choose(shown);
        SaveScreen("journey_opened_after_imports");
        expect_own_names(shown, recording, "opened after the imports, chosen in the window menu");
    }
    expect_click_and_time_base(shown, recording, "opened after the imports, a new time base");
    ClickMenu(QStringLiteral("Fenster"), kTileWindows);
    for (const std::string& file : {tables[2], tables[1], tables[0], recording}) {
        QMdiSubWindow* w = shown_window(SignalWindows(), file);
        ASSERT_NE(w, nullptr);
        const WindowPicture p = read_window(w);
        click_in_window(w, QPoint((p.area_left + p.area_right) / 2, p.area_bottom / 2));
        SaveScreen("journey_opened_after_imports_tiled");
        expect_own_names(shown_window(SignalWindows(), recording), recording, "tiled, clicked into each");
        for (const std::string& table : tables)
            expect_own_names(shown_window(SignalWindows(), table), table, "tiled, clicked into each");
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// Two recordings of one day and an imported table, each in a window of its
// own; Vergleichen in the table's window asks which window to compare
// with. Each entry shows the window's whole title, so the two recordings
// are told apart, and one entry is marked from the start: OK without a
// click compares with it.
TEST_F(Journey, CompareWindowChooserShowsWholeTitlesAndTakesTheMarkedEntry) {
    const auto [first, second] = MakeTwoRecordings(2);
    ASSERT_FALSE(first.empty() || second.empty());
    OpenSignalFile(first);
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 2u; })) << SignalWindows().size() << " windows";
    const std::vector<std::string> tables =
        import_tables(Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), kImportTable); }, {"tabelle.csv"});
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 3u; })) << SignalWindows().size() << " windows";
    QMdiSubWindow* table = shown_window(SignalWindows(), tables.front());
    ASSERT_NE(table, nullptr);
    choose_window(table, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
    std::vector<QString> titles;
    for (QMdiSubWindow* w : SignalWindows())
        if (w != table) titles.push_back(w->windowTitle());
    ASSERT_NE(shown_window(SignalWindows(), first), nullptr);
    const QString first_title = shown_window(SignalWindows(), first)->windowTitle();

    std::vector<QString> entries;
    QString marked;
    modal.Then([&](QWidget* dialog) {
        auto* list = qobject_cast<QListWidget*>(control(dialog, 1041));
        ASSERT_NE(list, nullptr) << "no window list";
        SaveScreen("journey_compare_window_chooser");
        const QFontMetrics metrics = list->fontMetrics();
        for (int i = 0; i < list->count(); ++i) {
            const QListWidgetItem* item = list->item(i);
            entries.push_back(item->text());
            // The whole text lies inside the list's visible width.
            EXPECT_LE(metrics.horizontalAdvance(item->text()) + 4, list->viewport()->width())
                << "cut: " << item->text().toStdString();
        }
        if (list->currentItem() && list->currentItem()->isSelected()) marked = list->currentItem()->text();
        click(button_by_id(dialog, 1));
    });
    ClickMenu(QStringLiteral("Signaldatei"), kCompareFiles);
    ASSERT_TRUE(modal.Done()) << "the window chooser did not show";
    std::sort(entries.begin(), entries.end());
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(entries, titles) << "the entries are not the other windows' titles";
    ASSERT_FALSE(marked.isEmpty()) << "no entry is marked";
    const std::string chosen = marked == first_title ? first : second;
    // The chosen file leaves its own window and comes to the front of the table's.
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 2u; }, 5000)) << "OK compared nothing";
    SaveScreen("journey_compare_window_chooser_ok");
    EXPECT_TRUE(shows_file(table, chosen)) << "the comparing window shows " << table->windowTitle().toStdString();
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

}  // namespace window_switch
}  // namespace journey
