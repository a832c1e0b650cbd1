// The signal window's commands on a window over fixture files: enabling
// over real files, the grid, statistics of an empty range, help, markers,
// the context menu per place, the trigger tool tip and the typed scale.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTextEdit>
#include <memory>
#include <string>
#include <vector>

#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/services.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/window/window_registry.h"
#include "sigwin_fixtures.h"
#include "signal_window/marks/ui/marker_note_dlg.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/menus/menu_bridge.h"
#include "ui/pictures/pictures.h"
#include "ui_test_support.h"

using namespace korvex;
using namespace korvex::sigwin;
using namespace sigwin_test;

namespace {

class CommandsRecordingHost final : public SignalWindowHost {
public:
    void SendFrameCommand(int command) override { commands.push_back(command); }
    int ChooseSignalWindow(int) override { return -1; }
    std::vector<int> commands;
};

class HelpFrame final : public core::FrameServices {
public:
    int OpenSignalFile(const std::string&) override { return 0; }
    int CloseSignalFile(int, int) override { return 0; }
    void UpdateSignalWindows(int) override {}
    int ReportProgress(int, const std::string&) override { return 0; }
    void CloseProject() override {}
    void StopRecording() override {}
    void WinHelp(uint32_t data, int command) override { calls.push_back({data, command}); }
    void PumpMessages() override {}
    std::vector<std::pair<uint32_t, int>> calls;
};

class StatisticsTool final : public core::HeadlessAnalysis {
public:
    int RunSignalStatistics(int window, int compute, int row, int64_t from, int64_t to) override {
        calls.push_back({window, compute, row, from, to});
        return core::kIdOk;
    }
    struct Call {
        int window, compute, row;
        int64_t from, to;
    };
    std::vector<Call> calls;
};

class CommandWindow : public RuntimeWindowTest {
protected:
    void SetUp() override {
        RuntimeWindowTest::SetUp();
        set_signal_window_host(&host_);
        core::g_project_modified = 0;
    }
    void TearDown() override {
        w_.reset();
        set_signal_window_host(nullptr);
        ui::menus::MenuBridge::SetPopupRunner(nullptr);
        TestDriver::status = 255;
        RuntimeWindowTest::TearDown();
    }
    // The window of set 0 over `slot`, graphic display, canvases made.
    COnlineWnd& Open(int file_slot) {
        w_.reset(create_signal_window(0));
        core::g_window_display_mode[0] = 1;
        w_->m_state.displayed_slot = file_slot;
        w_->m_signal_area = {kLeft, 0, kRight, 400};
        w_->resize(1200, 480);
        w_->Client()->resize(1200, 440);
        w_->Front() = QImage(1200, 440, QImage::Format_RGB32);
        w_->Front().fill(Qt::white);
        w_->CreateBackBuffers(0);
        w_->m_time_origin = g->m_time_origin;
        core::g_project_config->live()->signal_count = int16_t(Set().row_count);
        return *w_;
    }
    ui::CommandUI Rule(uint32_t id) {
        ui::CommandUI state(id);
        const ui::UpdateRule* rule = w_->Commands().Rule(id);
        EXPECT_NE(rule, nullptr) << id;
        if (rule) (*rule)(state);
        return state;
    }
    QPoint Screen(int x, int y) { return w_->Client()->mapToGlobal(QPoint(x, y)); }

    CommandsRecordingHost host_;
    std::unique_ptr<COnlineWnd> w_;
};

TEST_F(CommandWindow, SaveRangeIsDisabledInCycleExactFilesWhilePrintAndExportStay) {
    TestDriver::status = 0x10;
    MakeRows(1, kAddrTypeBit);
    Show(write_cycle_exact_file(scratch_dir(), 3, 50));
    Open(slot);
    EXPECT_FALSE(Rule(wcmd::kPrintRange).Enabled());  // no range yet
    w_->m_marked_start = 1200;
    w_->m_marked_end = 1500;
    EXPECT_FALSE(Rule(wcmd::kSaveRange).Enabled());
    EXPECT_TRUE(Rule(wcmd::kPrintRange).Enabled());
    EXPECT_TRUE(Rule(wcmd::kExportRange).Enabled());
    EXPECT_FALSE(Rule(wcmd::kSearchTime).Enabled());
    EXPECT_TRUE(Rule(wcmd::kSearchBitPattern).Enabled());  // a bit row
    // The same file read as time-stamped may save its range.
    TestDriver::status = 255;
    w_->GetCycleMode(0, true);
    EXPECT_TRUE(Rule(wcmd::kSaveRange).Enabled());
    EXPECT_TRUE(Rule(wcmd::kSearchTime).Enabled());
    // During a recording the window's file commands are off.
    core::g_recording_state = 1;
    EXPECT_FALSE(Rule(wcmd::kPrintRange).Enabled());
    EXPECT_FALSE(Rule(wcmd::kFileInfo).Enabled());
    EXPECT_TRUE(Rule(wcmd::kGrid).Enabled());
}

TEST_F(CommandWindow, CommandImagesComeFromTheStrips) {
    COnlineWnd& w = Open(-1);
    QImage kept(20, 10, QImage::Format_RGB32);
    kept.fill(Qt::red);
    const QImage before = kept;
    EXPECT_EQ(w.GetCommandImage(&kept, wcmd::kHelp), nullptr);  // no image: the bitmap stays
    EXPECT_EQ(kept, before);
    ASSERT_EQ(w.GetCommandImage(&kept, wcmd::kGrid), &kept);
    ASSERT_EQ(kept.size(), QSize(16, 16));
    const QImage strip = ui::toolbar_strip(230);
    EXPECT_EQ(kept.convertToFormat(QImage::Format_RGB32),
              strip.copy(32, 0, 16, 16).convertToFormat(QImage::Format_RGB32));
    QImage empty;
    ASSERT_EQ(w.GetCommandImage(&empty, wcmd::kNewMarker), &empty);
    EXPECT_EQ(empty.convertToFormat(QImage::Format_RGB32),
              ui::toolbar_strip(236).copy(64, 0, 16, 16).convertToFormat(QImage::Format_RGB32));
}

TEST_F(CommandWindow, GridToggledTwiceGivesTheSamePicture) {
    MakeRows(2);
    Show(write_timed_file(scratch_dir(), 0, 200000, {}, core::SignalFileDate{0, 0, 0, 12, 1, 6, 2024}));
    COnlineWnd& w = Open(slot);
    for (int x = kLeft; x < kRight; x += 3) w.m_trace_canvas.setPixel(x, 50 + x % 200, 0xFF000000u);
    CDC screen(&w.Front());
    w.RepaintRect(screen, 0, 0, 0, 0, 0);
    const QImage before = w.Front();
    EXPECT_EQ(Rule(wcmd::kGrid).Check(), 0);
    ASSERT_TRUE(w.ExecuteCommand(wcmd::kGrid));
    EXPECT_EQ(Set().grid, 1);
    EXPECT_EQ(Rule(wcmd::kGrid).Check(), 1);
    EXPECT_NE(w.Front(), before);
    w.ExecuteCommand(wcmd::kGrid);
    EXPECT_EQ(Set().grid, 0);
    EXPECT_EQ(w.Front(), before);
}

TEST_F(CommandWindow, StatisticsOfAMarkedRangeWithEqualEndsShowTheMessage) {
    MakeRows(2);
    Show(write_timed_file(scratch_dir(), 0, 100000, {}, core::SignalFileDate{0, 0, 0, 12, 1, 6, 2024}));
    COnlineWnd& w = Open(slot);
    StatisticsTool tool;
    core::set_analysis_services(&tool);
    ui::test::ScriptedUser user;
    user.Answer(1);
    w.m_cursor_time = 5000;
    w.m_bit_measurement = 1;
    w.ExecuteCommand(wcmd::kMarkRange);
    EXPECT_EQ(w.m_marked_start, 5000);
    EXPECT_EQ(w.FrameView()->mark_time_b, 5000);
    EXPECT_EQ(w.m_range_marking, 1);
    EXPECT_EQ(w.m_bit_measurement, 0);
    w.ExecuteCommand(wcmd::kStatistics);
    EXPECT_EQ(ui::test::message_codes(user.Seen()), std::vector<unsigned>{0x20100303});
    EXPECT_TRUE(tool.calls.empty());
    // A range the other way round goes to the dialog smaller end first; the
    // command computes over the shown file also after a click in the name
    // column (only that column's "Signalinfo" computes nothing).
    w.m_marked_start = 9000;
    w.m_marked_end = 3000;
    w.m_last_mouse = QPoint(10, 10);
    w.ExecuteCommand(wcmd::kStatistics);
    ASSERT_EQ(tool.calls.size(), 1u);
    EXPECT_EQ(tool.calls[0].compute, 1);
    EXPECT_EQ(tool.calls[0].from, 3000);
    EXPECT_EQ(tool.calls[0].to, 9000);
    core::set_analysis_services(nullptr);
}

TEST_F(CommandWindow, HelpOverColumnsTheAreaTheBarAndItsControls) {
    Show(write_timed_file(scratch_dir(), 0, 100000, {}, core::SignalFileDate{0, 0, 0, 12, 1, 6, 2024}));
    COnlineWnd& w = Open(slot);
    w.LayoutHeaderBar(0);
    EXPECT_EQ(w.GetHelpContext(Screen(60, 100)), 65847u);
    EXPECT_EQ(w.GetHelpContext(Screen(1150, 100)), 65848u);
    EXPECT_EQ(w.GetHelpContext(Screen(500, 100)), 0u);
    QWidget* cursor_field = w.Bar()->Control(1050);
    ASSERT_FALSE(cursor_field->isHidden());
    EXPECT_EQ(w.GetHelpContext(cursor_field->mapToGlobal(cursor_field->rect().center())), 65843u);
    // The bottom band where no control lies.
    int free_x = -1;
    for (int x = 5; x < 1195 && free_x < 0; ++x) {
        bool on_control = false;
        for (int id : CTimeAxisBar::kControlIds) {
            const QWidget* c = w.Bar()->Control(id);
            on_control = on_control || (!c->isHidden() && QRect(c->mapToGlobal(QPoint(0, 0)), c->size()).adjusted(0, 0, 1, 1)
                                                              .contains(Screen(x, 440 - 20)));
        }
        if (!on_control) free_x = x;
    }
    ASSERT_GE(free_x, 0);
    EXPECT_EQ(w.GetHelpContext(Screen(free_x, 440 - 20)), 0u);
    EXPECT_EQ(w.GetHelpContext(Screen(60, 440 - 45)), 0u);
    EXPECT_EQ(w.GetHelpContext(Screen(60, 440 - 46)), 65847u);
    // The help command shows the context of the point of the last request.
    HelpFrame frame;
    core::set_frame_services(&frame);
    w.m_help_point = Screen(1150, 100);
    w.ExecuteCommand(wcmd::kHelp);
    core::set_frame_services(nullptr);
    ASSERT_EQ(frame.calls.size(), 1u);
    EXPECT_EQ(frame.calls[0], std::make_pair(65848u, core::kHelpContextPopup));
    EXPECT_EQ(w.m_help_point, QPoint(0, 0));
}

TEST_F(CommandWindow, MarkersFoundByTheirNotesAndDeletedToAnEmptySet) {
    Show(write_timed_file(scratch_dir(), 0, 100000, {}, core::SignalFileDate{0, 0, 0, 12, 1, 6, 2024}));
    COnlineWnd& w = Open(slot);
    const int label = w.m_measurements.GetLabelHeight();
    ASSERT_EQ(w.AddMarker(0, 300, label + 50, 280, label + 90, "Ventil auf"), 1);
    core::SignalMarker& m = Set().markers[0];
    m.drawn_width = 60;
    m.drawn_height = 16;
    EXPECT_EQ(w.FindMarkerAt(300, label + 50), 0);
    EXPECT_EQ(w.FindMarkerAt(360, label + 66), 0);
    EXPECT_EQ(w.FindMarkerAt(361, label + 66), -1);
    w.m_scroll_y = 20;  // the notes scroll with the rows
    EXPECT_EQ(w.FindMarkerAt(300, label + 50), -1);
    EXPECT_EQ(w.FindMarkerAt(300, label + 30), 0);
    w.m_scroll_y = 0;

    // No marker under the mouse: the frame's marker dialog instead.
    w.m_last_mouse = QPoint(600, 200);
    w.ExecuteCommand(wcmd::kDeleteMarker);
    EXPECT_EQ(host_.commands, std::vector<int>{int(wcmd::kFrameDeleteMarkers)});
    EXPECT_EQ(Set().markers.size(), 1u);
    signal_window_registry().DeleteMarker(0, 3, true);  // no such marker
    signal_window_registry().DeleteMarker(0, -1, true);
    EXPECT_EQ(Set().markers.size(), 1u);
    EXPECT_EQ(core::g_project_modified.load(), 0);
    w.m_last_mouse = QPoint(310, label + 55);
    w.ExecuteCommand(wcmd::kDeleteMarker);
    EXPECT_TRUE(Set().markers.empty());
    EXPECT_EQ(Set().markers.capacity(), 0u);
    EXPECT_EQ(core::g_project_modified.load(), 1);
    EXPECT_EQ(host_.commands.size(), 1u);
    ASSERT_EQ(w.AddMarker(0, 300, label + 50, 280, label + 90, "neu"), 1);
    EXPECT_EQ(Set().markers.size(), 1u);
}

// The note popup as the user leaves it: OK with `text`, or cancelled.
void answer_note(const char* text, bool ok) {
    ui::set_dialog_script([=](QDialog& d) {
        auto& note = static_cast<CMarkerNoteDlg&>(d);
        note.Edit()->setPlainText(QString::fromUtf8(text));
        if (!ok) return int(QDialog::Rejected);
        note.OnOK();
        return int(QDialog::Accepted);
    });
}

TEST_F(CommandWindow, NewMarkersArePlacedAndEditedOrDeletedThroughTheirNote) {
    Show(write_timed_file(scratch_dir(), 0, 100000, {}, core::SignalFileDate{0, 0, 0, 12, 1, 6, 2024}));
    COnlineWnd& w = Open(slot);
    w.m_bit_measurement = 1;
    w.ExecuteCommand(wcmd::kNewMarker);
    EXPECT_EQ(w.m_new_marker_armed, 1);
    EXPECT_EQ(w.m_bit_measurement, 0);
    answer_note("", false);
    w.PlaceNewMarker();
    EXPECT_TRUE(Set().markers.empty());
    answer_note("", true);  // an empty note adds nothing either
    w.PlaceNewMarker();
    EXPECT_TRUE(Set().markers.empty());
    EXPECT_EQ(core::g_project_modified.load(), 0);
    answer_note("Ventil auf", true);
    w.PlaceNewMarker();
    ASSERT_EQ(Set().markers.size(), 1u);
    core::SignalMarker& m = Set().markers[0];
    EXPECT_EQ(m.text, "Ventil auf");
    EXPECT_GT(m.popup_width, 0);
    EXPECT_EQ(core::g_project_modified.load(), 1);

    // Editing: over the note the text changes; an emptied note goes.
    m.drawn_width = 40;
    m.drawn_height = 14;
    const QPoint on_note(w.TimeToX(m.note_time, 0) + 2, w.m_measurements.GetLabelHeight() + m.note_y + 2);
    w.m_last_mouse = on_note + QPoint(100, 0);
    answer_note("anders", true);
    w.OnEditMarker();
    EXPECT_EQ(Set().markers[0].text, "Ventil auf");  // no marker under the mouse
    w.m_last_mouse = on_note;
    w.OnEditMarker();
    EXPECT_EQ(Set().markers[0].text, "anders");
    answer_note("weg", false);  // cancelled: the text stays
    w.OnEditMarker();
    EXPECT_EQ(Set().markers[0].text, "anders");
    // The set's markers move while the note is open: the note's size and
    // text still go to the edited marker at its new place.
    Set().markers.shrink_to_fit();
    ui::set_dialog_script([&](QDialog& d) {
        auto& note = static_cast<CMarkerNoteDlg&>(d);
        for (int i = 0; i < 64; ++i) Set().markers.push_back(Set().markers[0]);
        note.Edit()->setPlainText(QStringLiteral("verschoben"));
        note.SizeTo(150, 40);
        note.OnOK();
        return int(QDialog::Accepted);
    });
    w.OnEditMarker();
    EXPECT_EQ(Set().markers[0].text, "verschoben");
    EXPECT_EQ(Set().markers[0].popup_width, 150);
    EXPECT_EQ(Set().markers[0].popup_open, 0);
    Set().markers.resize(1);
    answer_note("", true);
    w.OnEditMarker();
    EXPECT_TRUE(Set().markers.empty());
    ui::set_dialog_script(nullptr);
}

// The offered items of a popup, "text{...}" for a submenu, "!" for a
// disabled item, "*" for a checked one.
std::string describe(QMenu& menu) {
    std::string out;
    for (QAction* a : menu.actions()) {
        if (!out.empty()) out += "|";
        if (a->isSeparator()) {
            out += "-";
            continue;
        }
        out += a->text().toStdString();
        if (!a->isEnabled()) out += "!";
        if (a->isChecked()) out += "*";
        if (a->menu()) out += "{" + describe(*a->menu()) + "}";
    }
    return out;
}

// The frame closes a window on its own (a trigger's file switch), also while
// the window's context menu is open: the menu goes once, and the choice made
// in it runs nowhere.
TEST_F(CommandWindow, WindowDeletedWhileItsContextMenuIsOpen) {
    MakeRows(1);
    Show(write_timed_file(scratch_dir(), 0, 100000, {}, core::SignalFileDate{0, 0, 0, 12, 1, 6, 2024}));
    Open(slot);
    const QPoint at = Screen(500, 100);
    COnlineWnd* window = w_.release();
    const QPointer<COnlineWnd> alive(window);
    core::g_recording_state = core::kStateShowingStoredFile;
    bool shown = false;
    ui::menus::MenuBridge::SetPopupRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        shown = true;
        delete window;
        for (QAction* a : menu.actions())
            if (a->isEnabled() && !a->isSeparator() && !a->menu()) return a;
        return nullptr;
    });
    window->OnContextMenu(at);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(CommandWindow, ContextMenusPerPlace) {
    MakeRows(1);
    Show(write_timed_file(scratch_dir(), 0, 100000, {}, core::SignalFileDate{0, 0, 0, 12, 1, 6, 2024}));
    COnlineWnd& w = Open(slot);
    std::vector<std::string> shown;
    QString choose;
    ui::menus::MenuBridge::SetPopupRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        shown.push_back(describe(menu));
        for (QAction* a : menu.actions())
            if (a->text() == choose) return a;
        return nullptr;
    });
    // During a recording the signal area offers the grid alone; choosing it toggles it.
    core::g_recording_state = 1;
    choose = QStringLiteral("Raster");
    w.OnContextMenu(Screen(500, 100));
    EXPECT_EQ(shown.back(), "Raster");
    EXPECT_EQ(Set().grid, 1);
    choose.clear();
    w.OnContextMenu(Screen(500, 100));
    EXPECT_EQ(shown.back(), "Raster*");

    // A stored file with three markers: the full menu.
    core::g_recording_state = core::kStateShowingStoredFile;
    for (int i = 0; i < 3; ++i) w.AddMarker(0, 300 + 100 * i, 60, 280, 90, "m");
    w.m_last_mouse = QPoint(500, 300);
    w.OnContextMenu(Screen(500, 100));
    EXPECT_EQ(shown.back(),
              "&Zeitmessung{&Zeitdifferenz\tCtrl+Y|Bitmessung ein!|-|Löschen\tEntf!}|"
              "Bereich{Bereich markieren|-|Speichern...!|Drucken...!|Exportieren...!}|"
              "Markierung{Neu|Löschen...}|-|"
              "Suchen{&Bitmuster...!|&Flanke...!|&Trigger...|&Zeit...|Analogwert...|&Markierung...}|-|"
              "Auswahl|Skalierung|Signalstatistik...|-|Raster*|Abtastpunkte anzeigen|-|Signaldatei-Info");
    // Over a note: delete and edit; in bit measurement its end.
    const core::SignalMarker& m = Set().markers[1];
    w.m_last_mouse = QPoint(w.TimeToX(m.note_time, 0) + 1, w.m_measurements.GetLabelHeight() + m.note_y + 1);
    Set().markers[1].drawn_width = 30;
    Set().markers[1].drawn_height = 14;
    w.OnContextMenu(Screen(500, 100));
    EXPECT_EQ(shown.back(), "Löschen|Bearbeiten");
    w.m_last_mouse = QPoint(500, 300);
    w.m_bit_measurement = 1;
    w.OnContextMenu(Screen(500, 100));
    EXPECT_EQ(shown.back(), "Bitmessung aus!");
    // Right of the signal area: the value column's help, which choosing shows.
    HelpFrame frame;
    core::set_frame_services(&frame);
    w.m_last_mouse = QPoint(-5, -5);
    choose = QStringLiteral("Direkthilfe");
    w.OnContextMenu(Screen(1195, 100));
    core::set_frame_services(nullptr);
    EXPECT_EQ(shown.back(), "Direkthilfe");
    ASSERT_EQ(frame.calls.size(), 1u);
    EXPECT_EQ(frame.calls[0], std::make_pair(65848u, core::kHelpContextPopup));
    // Over the bar's free band nothing shows.
    const size_t menus = shown.size();
    w.OnContextMenu(Screen(60, 440 - 10));
    EXPECT_EQ(shown.size(), menus);
}

// The statistics from the context menus: over the traces "Signalstatistik"
// computes over the shown file; over a name, "Signalinfo" shows the
// signal's symbol and comment and computes nothing.
TEST_F(CommandWindow, StatisticsOverTheTracesComputeAndSignalinfoDoesNot) {
    MakeRows(2);
    Show(write_timed_file(scratch_dir(), 0, 100000, {}, core::SignalFileDate{0, 0, 0, 12, 1, 6, 2024}));
    COnlineWnd& w = Open(slot);
    core::g_recording_state = core::kStateShowingStoredFile;
    for (SignalRow* row : {&Set().rows[0], &Set().rows[1]}) {
        std::snprintf(row->address, sizeof row->address, "%s", "EB 3");
        std::snprintf(row->symbol, sizeof row->symbol, "%s", "EB 3");
    }
    w.LayoutRows(0);
    QImage pane(kLeft, 440, QImage::Format_RGB32);
    CDC dc(&pane);
    w.m_name_pane.Rebuild(dc, 0, 440, kLeft);
    // A point on a name's text (not on its row scale).
    QPoint on_name(-1, -1);
    for (int y = 1; y < 440 && on_name.y() < 0; ++y)
        for (int x = 1; x < kLeft && on_name.y() < 0; ++x) {
            int index = -1, part = 0;
            if (w.m_name_pane.HitTest(QPoint(x, y), &index, &part, true) && part == 1) on_name = QPoint(x, y);
        }
    ASSERT_GE(on_name.y(), 0) << "no name to click";
    StatisticsTool tool;
    core::set_analysis_services(&tool);
    QString choose;
    ui::menus::MenuBridge::SetPopupRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->text() == choose) return a;
        return nullptr;
    });
    choose = QStringLiteral("Signalstatistik...");
    w.m_last_mouse = QPoint(500, 300);
    w.OnContextMenu(Screen(500, 100));
    choose = QStringLiteral("Signalinfo");
    w.m_last_mouse = on_name;
    w.OnContextMenu(Screen(on_name.x(), on_name.y()));
    core::set_analysis_services(nullptr);
    ASSERT_EQ(tool.calls.size(), 2u);
    EXPECT_EQ(tool.calls[0].compute, 1) << "over the traces";
    EXPECT_EQ(tool.calls[1].compute, 0) << "Signalinfo";
}

TEST_F(CommandWindow, TriggerTipWithinThreePixels) {
    MakeRows(1);
    const FixtureFile file =
        write_timed_file(scratch_dir(), 0, 100000, {20000}, core::SignalFileDate{0, 0, 0, 12, 1, 6, 2024});
    Show(file);
    COnlineWnd& w = Open(slot);
    std::snprintf(core::g_project_config->live()->triggers[0].name, 50, "%s", "Start");
    const int x = w.TimeToX(20000, 0);
    ASSERT_EQ(x, kLeft + 100);
    EXPECT_EQ(w.ShowEventTip(x - 2, 100), 1);
    EXPECT_TRUE(w.m_trigger_tip.text.startsWith(QStringLiteral("Start (t = ")));
    EXPECT_TRUE(w.m_trigger_tip.text.endsWith(QStringLiteral(")\n\n")));
    EXPECT_EQ(w.ShowEventTip(x + 2, 100), 1);
    EXPECT_EQ(w.ShowEventTip(x - 4, 100), 0);
    EXPECT_TRUE(w.m_trigger_tip.text.isEmpty());
    EXPECT_EQ(w.ShowEventTip(x + 4, 100), 0);
}

TEST_F(CommandWindow, SignalTipNamesTheRowUnderTheMouse) {
    MakeRows(1, kAddrTypeByte);
    Show(write_timed_file(scratch_dir(), 0, 100000, {}, core::SignalFileDate{0, 0, 0, 12, 1, 6, 2024}));
    COnlineWnd& w = Open(slot);
    SignalRow& row = Set().rows[0];
    std::snprintf(row.address, sizeof row.address, "%s", "EB 3");
    std::snprintf(row.symbol, sizeof row.symbol, "%s", "EB 3");
    records[0]->positions[0] = 1;
    records[0]->option_word |= kAddrOptionFixedRange;
    records[0]->raw_maximum = 100;
    w.LayoutRows(0);
    QImage pane(kLeft, 440, QImage::Format_RGB32);
    CDC dc(&pane);
    w.m_name_pane.Rebuild(dc, 0, 440, kLeft);
    const GdiRect scale = w.m_name_pane.GetRowScale(0)->GetRect();
    const QPoint on_row(scale.right - 10, w.m_measurements.GetLabelHeight() + scale.top + 20);
    core::g_show_tooltip_difference = 1;
    w.ShowSignalTip(on_row.x(), on_row.y());
    const QString one = w.m_signal_tip.text;
    EXPECT_TRUE(one.startsWith(QStringLiteral("EB 3\ntest driver\n\nCursor: t = "))) << one.toStdString();
    EXPECT_TRUE(one.contains(QStringLiteral("\n        y = "))) << one.toStdString();
    // With the second cursor the lines widen and the differences follow.
    std::snprintf(row.symbol, sizeof row.symbol, "%s", "Zufuhr");
    w.m_second_cursor_on = 1;
    w.m_second_column = kLeft + 50;
    w.ShowSignalTip(on_row.x(), on_row.y());
    const QString two = w.m_signal_tip.text;
    EXPECT_TRUE(two.startsWith(QStringLiteral("EB 3 - Zufuhr\ntest driver\n\nCursor:     t = "))) << two.toStdString();
    EXPECT_TRUE(two.contains(QStringLiteral("\n            y = "))) << two.toStdString();
    EXPECT_TRUE(two.contains(QStringLiteral("\nDifferenz: dt = "))) << two.toStdString();
    // Off every label the tip goes.
    w.ShowSignalTip(5, 5);
    EXPECT_TRUE(w.m_signal_tip.text.isEmpty());
    core::g_show_tooltip_difference = 0;
}

TEST_F(CommandWindow, TypedTimeScaleIsTheTimePerPixel) {
    Show(write_timed_file(scratch_dir(), 0, 100000, {}, core::SignalFileDate{0, 0, 0, 12, 1, 6, 2024}));
    COnlineWnd& w = Open(slot);
    struct Case {
        const char* value;
        const char* unit;
        float scale;  // after the command
    };
    for (const Case& c : {Case{"2", "ms", 0.05f}, Case{"abc", "ms", 0.05f}, Case{"-3", "s", 0.05f},
                          Case{"2,5", "s", float(1 / 25000.0)}, Case{"0", "ms", 0.1f}}) {
        w.Bar()->SetText(CTimeAxisBar::kScaleValue, c.value);
        w.Bar()->SetText(CTimeAxisBar::kScaleUnit, c.unit);
        w.ExecuteCommand(wcmd::kApplyScale);
        EXPECT_FLOAT_EQ(Set().time_scale, c.scale) << c.value << " " << c.unit;
    }
    // A refused text shows the scale in force again.
    w.Bar()->SetText(CTimeAxisBar::kScaleValue, "x");
    w.ExecuteCommand(wcmd::kApplyScale);
    EXPECT_EQ(w.Bar()->Text(CTimeAxisBar::kScaleValue), "1");
    EXPECT_EQ(w.Bar()->Text(CTimeAxisBar::kScaleUnit), "ms");
}

}  // namespace

namespace {

TEST_F(CommandWindow, ZoomEntriesRedrawAShownFileAndTheShiftSpinMovesTheView) {
    MakeRows(1, kAddrTypeByte);
    Show(write_timed_file(scratch_dir(), 0, 100000, {}, core::SignalFileDate{0, 0, 0, 12, 1, 6, 2024}));
    records[0]->positions[0] = 1;
    Set().window_index = 0;
    SetGroup(0, records);
    COnlineWnd& w = Open(slot);
    CDC dc(&w.Front());
    w.RecalcLayout(0, dc, QRect());
    const QRect area = w.SignalArea().ToQRect();
    const auto blank_area = [&] {
        w.Front().fill(Qt::white);
        return w.Front().copy(area);
    };
    // An unchanged scale draws nothing; a changed one draws the file anew.
    ASSERT_FLOAT_EQ(Set().time_scale, 0.005f);
    QImage blank = blank_area();
    w.Bar()->SetText(CTimeAxisBar::kScaleValue, "20");
    w.Bar()->SetText(CTimeAxisBar::kScaleUnit, "ms");
    w.ExecuteCommand(wcmd::kApplyScale);
    EXPECT_FLOAT_EQ(Set().time_scale, 0.005f);
    EXPECT_EQ(w.Front().copy(area), blank);
    w.Bar()->SetText(CTimeAxisBar::kScaleValue, "2");
    w.Bar()->SetText(CTimeAxisBar::kScaleUnit, "ms");
    w.ExecuteCommand(wcmd::kApplyScale);
    EXPECT_FLOAT_EQ(Set().time_scale, 0.05f);
    EXPECT_NE(w.Front().copy(area), blank);
    blank = blank_area();
    w.OnZoomSpin(1);
    const float finer = Set().time_scale;
    EXPECT_GT(finer, 0.05f);
    EXPECT_NE(w.Front().copy(area), blank);
    w.OnZoomSpin(-1);
    EXPECT_LT(Set().time_scale, finer);
    const float unit = Set().time_scale;
    w.OnUnitSpin(-1);
    EXPECT_NE(Set().time_scale, unit);

    // Spin 1216: the view moves against the delta, not left of the bar's start.
    w.ShiftView(100 - w.m_scroll_x);
    w.OnShiftSpin(10);
    EXPECT_EQ(w.m_scroll_x, 90);
    EXPECT_EQ(w.Bar()->Text(1061), "90");
    w.OnShiftSpin(500);
    EXPECT_EQ(w.m_scroll_x, 0);
    // In compare mode the typed offset is where the view goes.
    w.m_compare_mode = 1;
    w.m_compare_reference = 40;
    Set().time_scale = 0.05f;  // typed again below: the scale stays
    w.Bar()->SetText(CTimeAxisBar::kScaleValue, "2");
    w.Bar()->SetText(CTimeAxisBar::kScaleUnit, "ms");
    w.Bar()->SetText(1061, "250");
    w.ExecuteCommand(wcmd::kApplyScale);
    EXPECT_EQ(w.m_scroll_x, 290);
    EXPECT_EQ(w.Bar()->Text(1061), "250");
    for (const char* refused : {"x", "12px", "9000000000000000000", "-9223372036854775808", ""}) {
        w.Bar()->SetText(1061, refused);  // not a number, or one no view reaches: the view stays
        w.ExecuteCommand(wcmd::kApplyScale);
        EXPECT_EQ(w.m_scroll_x, 290) << refused;
    }
    w.m_compare_mode = 0;

    // The row arrangement and sample points through their commands.
    ASSERT_EQ(Set().row_arrangement & 1, 0);
    EXPECT_TRUE(Rule(wcmd::kSnapRows).Enabled());
    w.ExecuteCommand(wcmd::kRowArrangement);
    EXPECT_EQ(Set().row_arrangement & 1, 1);
    EXPECT_EQ(Rule(wcmd::kRowArrangement).Check(), 1);
    EXPECT_FALSE(Rule(wcmd::kSnapRows).Enabled());
    w.ExecuteCommand(wcmd::kRowArrangement);
    EXPECT_EQ(Set().row_arrangement & 1, 0);
    const uint8_t points = Set().sample_points;
    w.ExecuteCommand(wcmd::kSamplePoints);
    EXPECT_NE(Set().sample_points, points);
}

}  // namespace
