// Journeys of a project that is written only to its own file: an open
// project refused during a recording, Save As onto another saved project.
// Both projects' files are compared byte for byte before and after.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "analysis/status_report/ui/info_edit.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_file.h"
#include "core/signal_files/signal_slots.h"
#include "journey.h"
#include "platform/registry.h"
#include "shell/main_frame.h"
#include "ui/commands/command_ids.h"

namespace journey {
// Apart from the other journeys, which share one unity build.
namespace own_file_journeys {
namespace {

namespace fs = std::filesystem;
namespace kc = korvex::core;

constexpr uint32_t kSaveProjectAs = 32779;
constexpr uint32_t kFirstRecentProject = 57624;
constexpr int kProjectList = 1041, kProjectName = 1061, kAccept = 1272, kCancel = 2;

QString message_text(QWidget* box) {
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    return label ? label->text() : QString();
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> folder_bytes(const fs::path& folder) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file()) out[e.path().filename().string()] = file_bytes(e.path().string());
    return out;
}

std::string names(const std::map<std::string, std::string>& files) {
    std::string out;
    for (const auto& [name, bytes] : files) out += name + " (" + std::to_string(bytes.size()) + " bytes) ";
    return out;
}

std::string last_project() {
    return platform::Registry::instance().get_string(kc::kSettingsKey, "LastProject").value_or("");
}

// A second saved project, "AnlageY", in a folder of its own beside `b`'s.
fs::path second_project(const fs::path& b) {
    const fs::path y = b.parent_path().parent_path() / "AnlageY" / "AnlageY.PRJ";
    fs::create_directories(y.parent_path());
    fs::copy_file(b, y);
    return y;
}

// The signal files in `folder`.
std::set<fs::path> recordings(const fs::path& folder) {
    std::set<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (named_with_extension(e.path(), "sps")) out.insert(e.path());
    return out;
}

// In the project manager: the row of `project` clicked.
void click_project(QWidget* manager, const fs::path& project) {
    auto* list = qobject_cast<QTreeWidget*>(control(manager, kProjectList));
    ASSERT_NE(list, nullptr);
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (fs::path(list->topLevelItem(i)->text(2).toStdString()) == project) row = list->topLevelItem(i);
    ASSERT_NE(row, nullptr) << "the project manager does not list " << project;
    list->scrollToItem(row);
    const QRect rect = list->visualItemRect(row);
    click_at(list->viewport(), QPoint(list->columnWidth(0) / 2, rect.center().y()));
    ASSERT_EQ(list->currentItem(), row);
}

// Where a marker goes: the middle of the window's drawing area, a third
// down; none while the area is too narrow to hit.
std::optional<QPoint> marker_spot(QMdiSubWindow* window) {
    const WindowPicture p = read_window(window);
    if (p.area_right - p.area_left <= 100) return std::nullopt;
    return QPoint((p.area_left + p.area_right) / 2, p.area_bottom / 3);
}

}  // namespace

// Two saved projects: B open, Y in the recent list. During a recording
// (F5) Y is picked in the Projekt menu's recent list: refused with a
// message; F6 ends the recording. The refused open changes nothing: B's
// recording goes into B's index, and each way on names and writes B and
// only B: Ctrl+S, Save As (the dialog proposes B), Ctrl+O (the project
// manager shows), the frame's close button answered "Ja" (the question
// names B; the next start opens B). Y's folder stays byte for byte as it was.
TEST_F(Journey, ARefusedOpenLeavesTheOpenProjectItsOwnFile) {
    const fs::path b = SavedDemoProject();
    ASSERT_FALSE(b.empty());
    const fs::path y = second_project(b);
    ASSERT_TRUE(Start({y.string()}));
    ASSERT_EQ(Exit(), 0);
    const fs::path b_index = b.parent_path() / (b.stem().string() + ".PRI");
    const QString b_name = QString::fromStdString(b.filename().string());

    enum class Ending { kCtrlS, kSaveAs, kCtrlO, kCloseYes };
    const struct {
        Ending ending;
        const char* name;
    } rows[] = {{Ending::kCtrlS, "Ctrl+S"}, {Ending::kSaveAs, "Save As"}, {Ending::kCtrlO, "Ctrl+O"},
                {Ending::kCloseYes, "close, Ja"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(Start({b.string()}));
        const std::map<std::string, std::string> y_before = folder_bytes(y.parent_path());
        const std::set<fs::path> b_recordings = recordings(b.parent_path());

        activate(Frame());
        press_key(Qt::Key_F5);
        ASSERT_TRUE(wait_for(recording_runs)) << "F5 started no recording";
        // Y in the recent list of the Projekt menu.
        QMenu* menu = MenuBarPopup(QStringLiteral("Projekt"));
        ASSERT_NE(menu, nullptr);
        QMenuBar* bar = Frame()->menuBar();
        click_at(bar, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(wait_for([&] { return menu->isVisible(); }));
        QAction* recent = nullptr;
        for (QAction* a : menu->actions())
            if (!a->menu() && a->data().toUInt() >= kFirstRecentProject && a->data().toUInt() < kFirstRecentProject + 8 &&
                a->text().contains(QStringLiteral("AnlageY")))
                recent = a;
        if (!recent) QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_NE(recent, nullptr) << "Y is not in the recent list";
        QString told;
        modal.Then([&](QWidget* box) {
            SaveScreen("journey_own_file_recent_refused");
            told = confirm_message(box);
        });
        click_at(menu, menu->actionGeometry(recent).center());
        ASSERT_TRUE(wait_for([&] { return modal.Done(); }, 5000)) << "the pick said nothing";
        EXPECT_EQ(told.toStdString(), "Während einer Aufzeichnung kann kein Projekt geöffnet werden.");
        activate(Frame());
        press_key(Qt::Key_F6);
        ASSERT_TRUE(wait_for([] { return !recording_runs(); })) << "F6 did not stop the recording";
        std::set<fs::path> made;
        for (const fs::path& f : recordings(b.parent_path()))
            if (!b_recordings.count(f)) made.insert(f);
        ASSERT_EQ(made.size(), 1u) << "the recording is not in B's folder";
        const std::string recorded = made.begin()->filename().string();
        EXPECT_NE(file_bytes(b_index.string()).find(recorded), std::string::npos) << "B's index lacks its recording";
        EXPECT_EQ(names(folder_bytes(y.parent_path())), names(y_before)) << "at F6";
        EXPECT_TRUE(folder_bytes(y.parent_path()) == y_before) << "Y's files changed at F6";

        bool ended = false;
        switch (row.ending) {
            case Ending::kCtrlS:
                activate(Frame());
                press_key(Qt::Key_S, Qt::ControlModifier);
                EXPECT_NE(file_bytes(b.string()).find(recorded), std::string::npos) << "B was not saved";
                break;
            case Ending::kSaveAs: {
                QString proposed;
                modal.Then([&](QWidget* dialog) {
                    SaveScreen("journey_own_file_save_as_proposes");
                    if (auto* name = qobject_cast<QLineEdit*>(control(dialog, kProjectName))) proposed = name->text();
                    if (proposed.toStdString() != b.stem().string()) {
                        click(button_by_id(dialog, kCancel));
                        return;
                    }
                    click(button_by_id(dialog, kAccept));
                });
                ClickMenu(QStringLiteral("Projekt"), kSaveProjectAs);
                EXPECT_TRUE(wait_for([&] { return modal.Done(); }, 5000)) << "Save As showed no dialog";
                modal.Clear();
                EXPECT_EQ(proposed.toStdString(), b.stem().string()) << "Save As proposes another project";
                EXPECT_NE(file_bytes(b.string()).find(recorded), std::string::npos) << "B was not saved";
                break;
            }
            case Ending::kCtrlO: {
                bool manager = false;
                modal.Then([&](QWidget* shown) {
                    SaveScreen("journey_own_file_ctrl_o");
                    manager = control(shown, kProjectList) != nullptr;
                    if (manager)
                        click(button_by_id(shown, kCancel));
                    else if (auto* box = qobject_cast<QMessageBox*>(shown))
                        answer(box, QMessageBox::Cancel);
                });
                activate(Frame());
                press_key(Qt::Key_O, Qt::ControlModifier);
                EXPECT_TRUE(wait_for([&] { return modal.Done(); }, 5000)) << "Ctrl+O showed nothing";
                modal.Clear();
                EXPECT_TRUE(manager) << "Ctrl+O did not show the project manager";
                EXPECT_NE(kc::g_project_open.load(), 0) << "B was closed";
                break;
            }
            case Ending::kCloseYes: {
                QString asked;
                modal.Then([&](QWidget* question) {
                    asked = message_text(question);
                    SaveScreen("journey_own_file_close_question");
                    answer(question, asked.contains(b_name) ? QMessageBox::Yes : QMessageBox::Cancel);
                });
                const int code = RunUntilEnd([this] { press_close_button(Frame()); });
                modal.Clear();
                EXPECT_TRUE(asked.contains(b_name)) << "asked: " << asked.toStdString();
                EXPECT_FALSE(asked.contains(QStringLiteral("AnlageY"))) << "asked: " << asked.toStdString();
                ended = code == 0;
                EXPECT_TRUE(ended) << "the program did not end";
                EXPECT_NE(file_bytes(b.string()).find(recorded), std::string::npos) << "B was not saved";
                EXPECT_EQ(last_project(), b.string()) << "the next start would not open B";
                break;
            }
        }
        EXPECT_TRUE(kc::is_project_file(b.string())) << "B's file is no project";
        EXPECT_EQ(names(folder_bytes(y.parent_path())), names(y_before)) << "at the end";
        EXPECT_TRUE(folder_bytes(y.parent_path()) == y_before) << "Y's files changed";
        if (!ended) {
            // The project listed its recording: "Nein" ends without it.
            if (kc::g_project_modified) modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
            EXPECT_EQ(Exit(), 0);
            modal.Clear();
            EXPECT_EQ(last_project(), b.string()) << "the next start would not open B";
        }
    }
}

// Two saved projects, B open (with a recording listed in its index) and Y.
// Projekt speichern unter..., Y clicked in the list, Speichern: the
// dialog asks whether Y's file may be replaced, as New project does.
// "Nein" keeps the dialog; Abbrechen then leaves both projects' files as
// they were. "Ja" writes B there.
TEST_F(Journey, SaveAsOntoAnotherProjectAsksBeforeReplacingIt) {
    const fs::path b = SavedDemoProject();
    ASSERT_FALSE(b.empty());
    const fs::path y = second_project(b);
    ASSERT_TRUE(Start({y.string()}));
    // Y's own recording and index.
    activate(Frame());
    press_key(Qt::Key_F5);
    ASSERT_TRUE(wait_for(recording_runs)) << "F5 started no recording";
    wait_for([] { return false; }, 500);
    press_key(Qt::Key_F6);
    ASSERT_TRUE(wait_for([] { return !recording_runs(); })) << "F6 did not stop the recording";
    ClickMenu(QStringLiteral("Projekt"), korvex::ui::cmd::kSaveProject);
    ASSERT_EQ(Exit(), 0);
    ASSERT_TRUE(Start({b.string()}));
    ASSERT_FALSE(MakeRecording(1).empty());
    ClickMenu(QStringLiteral("Projekt"), korvex::ui::cmd::kSaveProject);
    const std::map<std::string, std::string> y_before = folder_bytes(y.parent_path()),
                                             b_before = folder_bytes(b.parent_path());
    ASSERT_EQ(y_before.count("AnlageY.PRI"), 1u) << names(y_before);

    for (const int reply : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(reply == QMessageBox::No ? "Nein" : "Ja");
        QString asked;
        bool kept = false;
        modal.Then([&](QWidget* dialog) {
            click_project(dialog, y);
            if (::testing::Test::HasFatalFailure()) {
                click(button_by_id(dialog, kCancel));
                return;
            }
            const QPointer<QWidget> manager(dialog);
            modal.Then([&](QWidget* question) {
                asked = message_text(question);
                SaveScreen(reply == QMessageBox::No ? "journey_save_as_onto_a_project_nein" : "journey_save_as_onto_a_project_ja");
                answer(question, reply);
            });
            // "Ja": the recording B shows may be copied along; it is not.
            if (reply == QMessageBox::Yes)
                modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
            click(button_by_id(dialog, kAccept));
            kept = manager && manager->isVisible();
            if (kept) click(button_by_id(dialog, kCancel));
        });
        ClickMenu(QStringLiteral("Projekt"), kSaveProjectAs);
        EXPECT_TRUE(wait_for([&] { return modal.Done(); }, 5000)) << modal.Left() << " windows did not show";
        modal.Clear();
        EXPECT_TRUE(asked.contains(QStringLiteral("AnlageY"))) << "asked: " << asked.toStdString();
        if (reply == QMessageBox::No) {
            EXPECT_TRUE(kept) << "Nein closed the dialog";
            EXPECT_EQ(names(folder_bytes(y.parent_path())), names(y_before));
            EXPECT_TRUE(folder_bytes(y.parent_path()) == y_before) << "Nein changed Y's files";
            EXPECT_TRUE(folder_bytes(b.parent_path()) == b_before) << "Nein changed B's files";
        } else {
            EXPECT_NE(file_bytes(y.string()), y_before.at("AnlageY.PRJ")) << "Ja did not write Y's file";
        }
    }
    EXPECT_EQ(Exit(), 0);
}

// The PLC connection's dialog: the S7's settings opened by "Eigenschaften",
// its station changed from 2 to 3, OK, and the dialog's OK. The list's
// Verbindung column names the new station at once; the change is the
// project's, so the end asks about it, "Ja" keeps it, and the next start
// lists the S7 on station 3.
TEST_F(Journey, StationChangedInTheDriverDialogIsAskedAboutAndKept) {
    const fs::path project = SavedDemoProject();
    ASSERT_FALSE(project.empty());
    ASSERT_TRUE(Start({project.string()}));
    ASSERT_EQ(S7Connection(), "MPI 2");
    std::string after_change;
    S7Connection([&](QWidget* dialog) {
        ChangeS7Station(dialog, QStringLiteral("3"), "journey_station_changed_in_the_driver_dialog", &after_change);
    });
    EXPECT_EQ(after_change, "MPI 3") << "the list keeps the old station";
    QString asked;
    modal.Then([&](QWidget* question) {
        asked = message_text(question);
        answer(question, QMessageBox::Yes);
    });
    EXPECT_EQ(Exit(), 0);
    EXPECT_TRUE(modal.Done()) << "the end did not ask about the changed station";
    modal.Clear();
    ASSERT_TRUE(Start({project.string()}));
    EXPECT_EQ(S7Connection(), "MPI 3") << "the station was not kept";
    EXPECT_EQ(Exit(), 0);
}

// A recording of the S7 on station 2 shown in the project's window: the
// PLC connection's dialog lists the project's drivers, not the shown file's.
// The station changed to 3 shows as "MPI 3" at once, when the dialog opens
// again, and after a restart that shows the recording of station 2 again.
TEST_F(Journey, DriverDialogListsTheProjectsStationWhileARecordingIsShown) {
    const std::string recorded = MakeRecording(2);
    ASSERT_FALSE(recorded.empty());
    ASSERT_EQ(SignalWindows().size(), 1u);
    ASSERT_TRUE(shows_file(SignalWindows().front(), recorded)) << "the recording is not shown";
    ASSERT_EQ(S7Connection(), "MPI 2");
    std::string after_change;
    S7Connection([&](QWidget* dialog) {
        ChangeS7Station(dialog, QStringLiteral("3"), "journey_station_changed_beside_a_recording", &after_change);
    });
    EXPECT_EQ(after_change, "MPI 3") << "the list shows the recording's station";
    EXPECT_EQ(S7Connection(), "MPI 3") << "the dialog opened again shows the recording's station";
    modal.Then([](QWidget* question) { answer(question, QMessageBox::Yes); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();

    ASSERT_TRUE(Start());
    ASSERT_EQ(SignalWindows().size(), 1u);
    ASSERT_TRUE(shows_file(SignalWindows().front(), recorded)) << "the next start shows another file";
    EXPECT_EQ(S7Connection([this](QWidget* dialog) {
                  SaveScreen("journey_station_listed_after_restart_beside_a_recording");
                  click(button_by_id(dialog, 1));
              }),
              "MPI 3")
        << "after a restart the list shows the recording's station";
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

// B saved with its recording shown in its window; "Projekt speichern
// unter..." as "Anlage B3", "Ja" to copying the open files: the copy lies
// in B3's folder. A marker with its note and Ctrl+S go into the copy, and
// B's recording stays byte for byte as it was; the next start opens B3
// with the copy and its marker, and B's file is still untouched.
TEST_F(Journey, SaveAsWithTheFilesCopiedWorksOnTheCopies) {
    const std::string recorded = MakeRecording(2);
    ASSERT_FALSE(recorded.empty());
    ClickMenu(QStringLiteral("Projekt"), korvex::ui::cmd::kSaveProject);
    ASSERT_EQ(SignalWindows().size(), 1u);
    ASSERT_TRUE(shows_file(SignalWindows().front(), recorded)) << "the recording is not shown";
    const std::string b_recording = file_bytes(recorded);

    QString copy_question;
    modal.Then([&](QWidget* dialog) {
        type_over(control(dialog, kProjectName), QStringLiteral("Anlage B3"));
        SaveScreen("journey_save_as_with_copies_named");
        modal.Then([&](QWidget* question) {
            copy_question = message_text(question);
            answer(question, QMessageBox::Yes);
        });
        click(button_by_id(dialog, kAccept));
    });
    ClickMenu(QStringLiteral("Projekt"), kSaveProjectAs);
    ASSERT_TRUE(wait_for([&] { return modal.Done(); }, 5000)) << modal.Left() << " windows did not show";
    modal.Clear();
    EXPECT_FALSE(copy_question.isEmpty()) << "the copy was not offered";
    const fs::path b3_folder = ProjectFolder().parent_path() / "Anlage B3";
    const fs::path copy = b3_folder / fs::path(recorded).filename();
    ASSERT_TRUE(fs::exists(copy)) << "no copy in " << b3_folder;
    const std::string copied = file_bytes(copy.string());

    ASSERT_EQ(SignalWindows().size(), 1u);
    QMdiSubWindow* window = SignalWindows().front();
    const std::optional<QPoint> spot = marker_spot(window);
    ASSERT_TRUE(spot) << "the window draws no area";
    PlaceMarker(window, *spot, QStringLiteral("Ventil B3"));
    ASSERT_FALSE(HasFailure()) << "no marker";
    activate(Frame());
    press_key(Qt::Key_S, Qt::ControlModifier);
    SaveScreen("journey_save_as_with_copies_marked");
    EXPECT_TRUE(file_bytes(recorded) == b_recording) << "B's recording was written by work in B3";
    EXPECT_TRUE(file_bytes(copy.string()) != copied) << "the marker was not saved into B3's copy";
    EXPECT_NE(file_bytes(copy.string()).find("Ventil B3"), std::string::npos) << "B3's copy lacks the note";
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();

    ASSERT_TRUE(Start());
    EXPECT_EQ(fs::path(kc::g_project_file).parent_path(), b3_folder) << "the next start opened " << kc::g_project_file;
    ASSERT_EQ(SignalWindows().size(), 1u);
    EXPECT_TRUE(shows_file(SignalWindows().front(), copy));
    SaveScreen("journey_save_as_with_copies_next_start");
    EXPECT_EQ(ListedMarkers(), std::vector<std::string>{"Ventil B3"}) << "the next start shows another file";
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
    EXPECT_TRUE(file_bytes(recorded) == b_recording) << "B's recording changed at the next start";
}

// B saved with its recording and a marker shown in its window; "Projekt
// speichern unter..." as "Anlage B3", "Nein" to copying the open files: the
// files close, and no window keeps drawing the closed file's traces under
// a title without a file; B3's folder gets no copy, B's recording stays as
// it was, the next start with B3 shows none of B's recording either, and a
// recording of B3 goes into its folder and shows in its window.
TEST_F(Journey, SaveAsWithoutTheFilesShowsNothingOfTheClosedFile) {
    const std::string recorded = MakeRecording(2);
    ASSERT_FALSE(recorded.empty());
    ASSERT_EQ(SignalWindows().size(), 1u);
    QMdiSubWindow* window = SignalWindows().front();
    const std::optional<QPoint> spot = marker_spot(window);
    ASSERT_TRUE(spot) << "the window draws no area";
    PlaceMarker(window, *spot, QStringLiteral("Ventil B"));
    ASSERT_FALSE(HasFailure()) << "no marker";
    ClickMenu(QStringLiteral("Projekt"), korvex::ui::cmd::kSaveProject);
    const std::string b_recording = file_bytes(recorded);

    modal.Then([&](QWidget* dialog) {
        type_over(control(dialog, kProjectName), QStringLiteral("Anlage B3"));
        modal.Then([&](QWidget* question) { answer(question, QMessageBox::No); });
        click(button_by_id(dialog, kAccept));
    });
    ClickMenu(QStringLiteral("Projekt"), kSaveProjectAs);
    ASSERT_TRUE(wait_for([&] { return modal.Done(); }, 5000)) << modal.Left() << " windows did not show";
    modal.Clear();
    const fs::path b3_folder = ProjectFolder().parent_path() / "Anlage B3";
    bool saved = false;
    for (const auto& e : fs::directory_iterator(b3_folder)) saved = saved || named_with_extension(e.path(), "prj");
    ASSERT_TRUE(saved) << "B3 was not saved";
    EXPECT_FALSE(fs::exists(b3_folder / fs::path(recorded).filename())) << "Nein copied the file";
    // What the person sees once the close has been drawn.
    wait_for([] { return false; }, 500);
    SaveScreen("journey_save_as_without_copies");
    const auto traces_of_the_closed_file = [&](const char* when) {
        for (QMdiSubWindow* w : SignalWindows()) {
            SCOPED_TRACE(w->windowTitle().toStdString());
            EXPECT_FALSE(shows_file(w, recorded)) << when << ": a window names the closed file";
            EXPECT_TRUE(read_window(w).traces.empty()) << when << ": a window draws traces of no file";
        }
    };
    traces_of_the_closed_file("after Nein");
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
    EXPECT_TRUE(file_bytes(recorded) == b_recording) << "B's recording changed";

    ASSERT_TRUE(Start());
    EXPECT_EQ(fs::path(kc::g_project_file).parent_path(), b3_folder) << "the next start opened " << kc::g_project_file;
    wait_for([] { return false; }, 500);
    SaveScreen("journey_save_as_without_copies_next_start");
    traces_of_the_closed_file("the next start");

    // B3 records into its own folder, and a window shows what it recorded.
    ClickMenu(QStringLiteral("Erfassung"), korvex::ui::cmd::kStartRecording);
    wait_for([] { return false; }, 1500);
    ClickMenu(QStringLiteral("Erfassung"), korvex::ui::cmd::kStopRecording);
    fs::path b3_recording;
    const auto b3_recording_shown = [&] {
        for (const auto& e : fs::directory_iterator(b3_folder))
            if (named_with_extension(e.path(), "sps")) b3_recording = e.path();
        // One list: begin and end of two separate copies would walk past both.
        const auto windows = SignalWindows();
        const auto shows = [&](QMdiSubWindow* w) { return shows_file(w, b3_recording); };
        return !b3_recording.empty() && std::any_of(windows.begin(), windows.end(), shows);
    };
    // A start still under way on a busy machine holds the stop until it is done.
    wait_for(b3_recording_shown, 5000);
    ASSERT_FALSE(b3_recording.empty()) << "B3 recorded nothing into its folder";
    EXPECT_TRUE(b3_recording_shown()) << "no window shows B3's recording";
    SaveScreen("journey_save_as_without_copies_recorded");
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// How a Save As of B (its recording shown and listed in its index) goes on.
struct SaveAsRoad {
    const char* name;
    bool onto_a_project;  // onto the saved project AnlageY, else as "Anlage B3"
    bool copy;            // the answer to copying the open files
};

class SaveAsRecordingList : public Journey, public ::testing::WithParamInterface<SaveAsRoad> {
protected:
    // Projekt > Statusreport: the view scrolled down to the recordings as a
    // person does, each row clicked, then OK. The number of rows, and what
    // the boxes the clicks brought said.
    int ClickEveryRecording(std::vector<QString>& told) {
        int rows = -1;
        modal.Then([&](QWidget* report) {
            auto* view = dynamic_cast<korvex::analysis::CInfoEdit*>(control(report, 1063));
            if (!view) {
                ADD_FAILURE() << "the report has no view";
                click(button_by_id(report, kCancel));
                return;
            }
            const korvex::analysis::ReportClickBand band = view->Band();
            rows = band.row_height > 0 ? (band.bottom - band.top) / band.row_height : 0;
            QScrollBar* bar = view->verticalScrollBar();
            const auto row_y = [&](int row) {
                return band.top + row * band.row_height + band.row_height / 2 - view->ScrollPosition();
            };
            // The recordings end the report.
            while (bar->value() < bar->maximum())
                click_at(bar, scroll_bar_part(bar, QStyle::SC_ScrollBarAddPage).center());
            SaveScreen(std::string("journey_save_as_list_") + GetParam().name + "_report");
            for (int row = 0; row < rows; ++row) {
                modal.Then([&](QWidget* box) { told.push_back(confirm_message(box)); });
                click_at(view->viewport(), QPoint(view->viewport()->width() / 2, row_y(row)));
                // A row whose file opens quietly brings no box.
                if (modal.Left() > 0) modal.Clear();
            }
            click(button_by_id(report, 1));
        });
        ClickMenu(QStringLiteral("Projekt"), korvex::ui::cmd::kStatusReport);
        EXPECT_TRUE(wait_for([&] { return modal.Done(); }, 5000)) << "the status report did not show";
        modal.Clear();
        return rows;
    }
};

// B saved with its recording shown and listed in its index; "Projekt
// speichern unter..." under a new name or onto another saved project, the
// open files copied or not. The new project's Statusreport lists its own
// copy (copied) or nothing (not copied); a click on each row opens nothing
// of B's (the copy's row says the copy is open already). A marker and
// Ctrl+S in the new project, and its end, leave B's folder byte for byte
// as it was; neither the new project's file nor its index names anything
// in B's folder.
TEST_P(SaveAsRecordingList, NamesOnlyTheNewProjectsOwnFiles) {
    const SaveAsRoad& road = GetParam();
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const fs::path b_folder = ProjectFolder();
    std::optional<fs::path> y;
    if (road.onto_a_project) y = second_project(fs::path(kc::g_project_file));
    const std::string recorded = MakeRecording(2);
    ASSERT_FALSE(recorded.empty());
    ClickMenu(QStringLiteral("Projekt"), korvex::ui::cmd::kSaveProject);
    const std::map<std::string, std::string> b_before = folder_bytes(b_folder);
    bool b_index = false;
    for (const auto& [name, bytes] : b_before)
        b_index = b_index || (named_with_extension(name, "pri") && bytes.find(recorded) != std::string::npos);
    ASSERT_TRUE(b_index) << "B's index does not list its recording: " << names(b_before);

    modal.Then([&](QWidget* dialog) {
        if (y) {
            click_project(dialog, *y);
            modal.Then([](QWidget* replace) { answer(replace, QMessageBox::Yes); });
        } else {
            type_over(control(dialog, kProjectName), QStringLiteral("Anlage B3"));
        }
        modal.Then([&](QWidget* question) { answer(question, road.copy ? QMessageBox::Yes : QMessageBox::No); });
        click(button_by_id(dialog, kAccept));
    });
    ClickMenu(QStringLiteral("Projekt"), kSaveProjectAs);
    ASSERT_TRUE(wait_for([&] { return modal.Done(); }, 5000)) << modal.Left() << " windows did not show";
    modal.Clear();
    const fs::path new_folder = y ? y->parent_path() : b_folder.parent_path() / "Anlage B3";
    ASSERT_EQ(fs::path(kc::g_project_file).parent_path(), new_folder) << "the project was not saved there";
    const fs::path copy = new_folder / fs::path(recorded).filename();
    ASSERT_EQ(fs::exists(copy), road.copy);

    std::vector<QString> told;
    const int rows = ClickEveryRecording(told);
    EXPECT_EQ(rows, road.copy ? 1 : 0) << "the list does not hold the new project's own recordings";
    for (const QString& text : told)
        EXPECT_FALSE(text.contains(QString::fromStdString(b_folder.string()))) << "a row named B's file: "
                                                                               << text.toStdString();
    // The copy's row leads to the copy, which the window already shows.
    if (road.copy) {
        ASSERT_EQ(told.size(), 1u) << "the copy's row said nothing";
        EXPECT_TRUE(told[0].contains(QString::fromStdString(copy.string()))) << told[0].toStdString();
    }
    for (int s = 0; s < kc::kProjectSlot; ++s) {
        if (kc::signal_slot_is_valid(s)) {
            EXPECT_NE(fs::path(kc::signal_slot_file_name(s)).parent_path(), b_folder)
                << "a row opened B's file " << kc::signal_slot_file_name(s);
        }
    }
    if (road.copy) {
        ASSERT_FALSE(SignalWindows().empty());
        QMdiSubWindow* window = SignalWindows().front();
        EXPECT_TRUE(shows_file(window, copy)) << "the window left the copy";
        const std::optional<QPoint> spot = marker_spot(window);
        ASSERT_TRUE(spot) << "the window draws no area";
        PlaceMarker(window, *spot, QStringLiteral("Ventil B3"));
    }
    activate(Frame());
    press_key(Qt::Key_S, Qt::ControlModifier);
    SaveScreen(std::string("journey_save_as_list_") + road.name + "_saved");
    if (road.copy) {
        EXPECT_NE(file_bytes(copy.string()).find("Ventil B3"), std::string::npos) << "the copy lacks the note";
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();

    EXPECT_EQ(names(folder_bytes(b_folder)), names(b_before));
    EXPECT_TRUE(folder_bytes(b_folder) == b_before) << "work in the new project changed B's files";
    for (const auto& [name, bytes] : folder_bytes(new_folder)) {
        if (named_with_extension(name, "prj") || named_with_extension(name, "pri")) {
            EXPECT_EQ(bytes.find(b_folder.string() + "/"), std::string::npos) << name << " names a file in B's folder";
        }
    }
}

const SaveAsRoad kSaveAsRoads[] = {
    {"copies", false, true},
    {"no_copies", false, false},
    {"onto_a_project_no_copies", true, false},
};

INSTANTIATE_TEST_SUITE_P(Journey, SaveAsRecordingList, ::testing::ValuesIn(kSaveAsRoads),
                         [](const ::testing::TestParamInfo<SaveAsRoad>& info) { return std::string(info.param.name); });

}  // namespace own_file_journeys
}  // namespace journey
