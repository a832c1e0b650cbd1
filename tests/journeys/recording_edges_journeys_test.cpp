// Journeys of a recording at its edges: a change of file that finds no
// free name, the drivers an older file's conversion loads, and "-stop"
// beside a socket that greets but never answers.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/config/program_settings.h"
#include "core/signal_files/signal_file_reader.h"
#include "core/signal_files/signal_slots.h"
#include "journey.h"
#include "ui/commands/command_ids.h"

namespace journey {
namespace {

namespace fs = std::filesystem;
namespace kc = korvex::core;

// The names of the drivers a signal file lists, in its order.
std::vector<std::string> drivers_listed(const std::string& file) {
    kc::SignalFileReader reader;
    std::vector<uint8_t> block;
    std::vector<std::string> names;
    EXPECT_EQ(reader.open(file), kc::SfResult::kOk) << file;
    if (reader.read_driver_config(block) != kc::SfResult::kOk || block.size() < 4) return names;
    const uint32_t n = uint32_t(block[0] | block[1] << 8 | block[2] << 16 | uint32_t(block[3]) << 24);
    size_t at = 4;
    for (uint32_t i = 0; i < n && at + 468 <= block.size(); ++i) {
        const char* name = reinterpret_cast<const char*>(block.data() + at);
        names.emplace_back(name, strnlen(name, 128));
        const uint8_t* size = block.data() + at + 396;
        at += 468 + (size[0] | size[1] << 8 | size[2] << 16 | size_t(size[3]) << 24);
    }
    return names;
}

std::string content_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The settings sheet's step that stores "Neue Datei alle 1 Minuten" on the
// recording-mode page and presses OK.
ModalAnswers::Step choose_a_new_file_every_minute() {
    return [](QWidget* sheet) {
        QWidget* page = show_page_with(sheet, 1207);
        if (!page) {
            click(button_by_id(sheet, 2));
            FAIL() << "no recording-mode page";
        }
        click(button_by_id(page, 1207));
        type_into(control(page, 1050), QStringLiteral("1"));
        click(button_by_id(sheet, 1));
    };
}

// A permanent recording that changes its file every minute, in a project
// folder where another program has taken every name the change could
// choose: the recording stops, and the user is told that no free name was
// found in the folder. The stop shows the recording's own file, which holds
// everything recorded up to the stop; the other program's files stay as
// they were and are never opened.
TEST_F(Journey, RotationWithoutAFreeNameSaysSoAndShowsTheRecordingsOwnFile) {
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    modal.Then(choose_a_new_file_every_minute());
    ClickMenu(QStringLiteral("Projekt"), 32787);
    ASSERT_TRUE(modal.Done()) << "the settings did not show";
    ASSERT_EQ(kc::g_file_split_mode, 3);

    // Every name from 40 s to two minutes from now.
    std::set<fs::path> before;
    for (const auto& e : fs::directory_iterator(ProjectFolder())) before.insert(e.path());
    std::map<fs::path, std::string> others;
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = 40; s <= 120; ++s) {
        const fs::path name =
            ProjectFolder() / (now.addSecs(s).toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")).toStdString() + ".sps");
        others[name] = "recorded by another program as " + name.filename().string();
        std::ofstream(name, std::ios::binary) << others[name];
    }

    std::string told;
    modal.Then([&](QWidget* box) {
        SaveScreen("journey_rotation_no_free_name");
        told = confirm_message(box).toStdString();
    });
    ClickMenu(QStringLiteral("Erfassung"), 32826);
    std::string recorded;
    for (const auto& e : fs::directory_iterator(ProjectFolder()))
        if (!before.count(e.path()) && !others.count(e.path()) && e.path().extension() == ".sps")
            recorded = e.path().string();
    ASSERT_FALSE(recorded.empty()) << "the recording made no file";

    // The change comes after a minute of recording.
    ASSERT_TRUE(wait_for([&] { return modal.Done(); }, 150000)) << "nothing was said";
    EXPECT_NE(told.find("kein freier Name"), std::string::npos) << told;
    EXPECT_NE(told.find(ProjectFolder().string()), std::string::npos) << "the folder is not named: " << told;
    ASSERT_TRUE(wait_for([&] { return kc::signal_slot_find(recorded, nullptr) >= 0; }, 30000))
        << "the recording's own file is not shown";
    SaveScreen("journey_rotation_own_file_shown");
    for (const auto& [name, content] : others) {
        EXPECT_EQ(kc::signal_slot_find(name.string(), nullptr), -1) << name << " of the other program is shown";
        EXPECT_TRUE(content_of(name) == content) << name << " of the other program was changed";
    }

    // Nothing recorded was dropped at the change: the file goes on past the
    // minute until the stop.
    kc::SignalFileReader reader;
    ASSERT_EQ(reader.open(recorded), kc::SfResult::kOk);
    EXPECT_GT(reader.directory().end_time, int64_t(600000)) << "the file ends at the change";

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });  // the project lists its recordings
    EXPECT_EQ(Exit(), 0);
    // They are no signal files: the suite's check of every file left behind
    // would report them.
    for (const auto& [name, content] : others) fs::remove(name);
}

// Two older signal files converted one after the other beside a project's
// recording: each converted file lists the one driver its signals came
// through, not the project's drivers nor the driver an earlier conversion
// loaded, and the project's next recording lists the project's drivers
// alone.
TEST_F(Journey, ConvertedFilesAndLaterRecordingsListOnlyTheirOwnDrivers) {
    const std::string first = MakeRecording(1);
    ASSERT_FALSE(first.empty());
    const std::vector<std::string> project_drivers = drivers_listed(first);
    ASSERT_EQ(project_drivers.size(), 2u) << "the demo project records through the S7 and the S5 driver";

    std::vector<std::string> converted;
    for (const char* name : {"presse.sps", "walze.sps"}) {
        const std::string older = (Home() / name).string();
        ASSERT_TRUE(write_file(older, older_signal_file()));
        OpenSignalFile(older, [](QWidget* box) { answer(box, QMessageBox::Ok); });
        ASSERT_TRUE(wait_for([&] { return kc::signal_slot_find(older, nullptr) >= 0; }))
            << name << " was not converted";
        converted.push_back(older);
    }
    SaveScreen("journey_two_conversions_beside_a_recording");
    for (const std::string& file : converted) {
        const std::vector<std::string> listed = drivers_listed(file);
        EXPECT_EQ(listed.size(), 1u) << file << " lists " << ::testing::PrintToString(listed);
    }

    const std::string next = MakeRecording(1);
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(drivers_listed(next), project_drivers);

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });  // the project lists its recordings
    EXPECT_EQ(Exit(), 0);
}

// A socket in the instance folder greets as an instance does and then never
// answers: "-stop" gives it up after a few seconds, as one that never
// greeted, tells the running program behind it to close, and says that a
// socket did not answer.
TEST_F(Journey, StopGivesUpASocketThatGreetsAndNeverAnswers) {
    ASSERT_TRUE(Start());
    QLocalServer planted;
    QObject::connect(&planted, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* socket = planted.nextPendingConnection()) socket->write("korvex\n");
    });
    // Its name comes first in the folder.
    ASSERT_TRUE(planted.listen(QString::fromStdString((RuntimeDir() / "korvex" / "0").string())));
    QProcess stopper;
    const int code = RunUntilEnd([&] { start_stop(stopper); });
    EXPECT_EQ(code, 0) << "the program behind the silent socket was not told to close";
    ASSERT_TRUE(ended(stopper)) << "-stop still waits on the silent socket";
    const std::string told = said(stopper);
    EXPECT_EQ(stopper.exitCode(), 1) << "a socket that did not answer is no instance stopped";
    EXPECT_NE(told.find("did not answer"), std::string::npos) << told;
}

// The visible labels of a dialog that show a literal '&': a label's '&'
// marks its mnemonic only where the label has a field as its buddy.
QStringList labels_showing_ampersands(QWidget* dialog) {
    QStringList shown;
    for (QLabel* l : dialog->findChildren<QLabel*>())
        if (l->isVisible() && l->text().contains('&') && !l->buddy()) shown << l->text();
    return shown;
}

// The texts of the popup menu a right click on `target` brings up, closed
// again; empty when none comes.
QStringList context_menu_of(QWidget* target) {
    QStringList offered;
    QTimer::singleShot(300, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions()) offered << a->text();
            menu->close();
        }
    });
    const QPoint at = target->rect().center();
    activate(target);
    QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &menu);
    QTest::mouseRelease(target, Qt::RightButton, Qt::NoModifier, at);
    wait_for([&] { return !offered.isEmpty(); }, 1000);
    return offered;
}

void cancel_driver_setup(QWidget* setup) {
    auto* buttons = setup->findChild<QDialogButtonBox*>();
    if (!buttons) return;
    for (QAbstractButton* b : buttons->buttons())
        if (buttons->buttonRole(b) == QDialogButtonBox::RejectRole) click(b);
}

struct DialogLanguage {
    const char* code;
    QString options_menu, options_page, pick, recording_menu;
    QString station, project_path, direct_help, name;
};

// The drivers' settings dialogs from the PLC connection's list, in each
// language: the S7 dialog speaks the program's language, with no label
// showing a '&', its project path and symbol set labelled, and Alt with a
// label's letter taking the keyboard to its field; the S5 dialog offers
// "Direkthilfe" on a right click over its port field as over its label.
TEST_F(Journey, DriverDialogsSpeakTheProgramsLanguageWithMnemonicsAndHelpOnThePort) {
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const DialogLanguage languages[] = {
        {"de", "", "", "", "Erfassung", "S&tationsadresse:", "Projektpfad:", "Direkthilfe", "Name:"},
        {"en", "Optionen", "Sprache", "English", "Recording", "S&tation address:", "Project path:", "What's This?", "Name:"},
        {"fr", "Options", "Language", "Fran", "Acquisition", "Adresse de la s&tation :", "Chemin du projet :",
         "Aide directe", "Nom :"},
    };
    for (const DialogLanguage& l : languages) {
        SCOPED_TRACE(l.code);
        if (!l.pick.isEmpty()) {
            modal.Then([&](QWidget* sheet) { choose_language(sheet, l.options_page, l.pick); });
            ClickMenu(l.options_menu, korvex::ui::cmd::kOptions);
            ASSERT_TRUE(modal.Done());
        }
        for (int row = 0; row < 2; ++row) {
            QPointer<QWidget> driver_dialog;
            modal.Then([&, row](QWidget* dialog) {
                driver_dialog = dialog;
                open_driver_settings(dialog, row);
            });
            modal.Then([&, row](QWidget* setup) {
                SaveScreen(std::string("journey_driver_dialog_") + l.code + (row == 0 ? "_s7" : "_s5"));
                const QStringList literal = labels_showing_ampersands(setup);
                EXPECT_TRUE(literal.isEmpty()) << "labels show a literal '&': " << literal.join(" | ").toStdString();
                QStringList shown;
                for (QLabel* label : setup->findChildren<QLabel*>())
                    if (label->isVisible()) shown << label->text();
                EXPECT_TRUE(shown.contains(l.name)) << "no name label in: " << shown.join(" | ").toStdString();
                if (row == 0) {
                    auto* station = setup->findChild<QLabel*>(QStringLiteral("1021"));
                    auto* path = setup->findChild<QLabel*>(QStringLiteral("1032"));
                    auto* set = setup->findChild<QLabel*>(QStringLiteral("1033"));
                    ASSERT_TRUE(station && path && set);
                    EXPECT_EQ(station->text().toStdString(), l.station.toStdString());
                    EXPECT_EQ(path->text().toStdString(), l.project_path.toStdString());
                    EXPECT_FALSE(set->text().isEmpty()) << "the symbol set has no label";
                    // Alt+T, the station's letter, takes the keyboard there.
                    QTest::keyClick(setup, Qt::Key_T, Qt::AltModifier);
                    EXPECT_TRUE(wait_for([&] { return setup->focusWidget() == setup->findChild<QWidget*>("1003"); }, 2000))
                        << "Alt+T did not reach the station address";
                } else {
                    QWidget* port = setup->findChild<QComboBox*>(QStringLiteral("ctl1015"));
                    QWidget* port_label = setup->findChild<QLabel*>(QStringLiteral("ctl1012"));
                    ASSERT_TRUE(port && port_label);
                    const std::string help = l.direct_help.toStdString();
                    EXPECT_EQ(context_menu_of(port_label).join(" | ").toStdString(), help);
                    EXPECT_EQ(context_menu_of(port).join(" | ").toStdString(), help) << "no help on the port field";
                }
                cancel_driver_setup(setup);
                // Back in the PLC connection's own loop, which no step waits for.
                QTimer::singleShot(0, driver_dialog, [&] { click(button_by_id(driver_dialog, 1)); });
            });
            ClickMenu(l.recording_menu, korvex::ui::cmd::kPlcConnection);
            ASSERT_TRUE(wait_for([&] { return modal.Done(); }));
        }
    }
    EXPECT_EQ(Exit(QStringLiteral("Projet")), 0);
}

// "Mit Signaldatei" ticked on the trigger page of a program that runs on,
// with no new start and after a recording without it, in the
// trigger-controlled mode: the next F5 starts a new signal file at the end
// of every window of the trigger (short windows: E 0.0 fires often).
TEST_F(Journey, WithSignalFileTickedWhileTheProgramRunsGivesAFilePerWindowAtTheNextStart) {
    const std::string project = SavedDemoProject();
    ASSERT_FALSE(project.empty());
    ASSERT_TRUE(Start({project}));
    const auto settings = [&](bool with_file) {
        modal.Then([&, with_file](QWidget* sheet) {
            show_page_with(sheet, 1055);
            check(qobject_cast<QAbstractButton*>(control(sheet, 1055)));
            show_page_with(sheet, 1278);
            check(qobject_cast<QAbstractButton*>(control(sheet, 1272)));
            // Short windows: no pre-trigger time, 100 ms after each firing.
            type_into(control(sheet, 1048), QStringLiteral("0"));
            type_into(control(sheet, 1053), QStringLiteral("ms"));
            type_into(control(sheet, 1052), QStringLiteral("100"));
            auto* box = qobject_cast<QAbstractButton*>(control(sheet, 1278));
            if (box->isChecked() != with_file) click_at(box, QPoint(std::min(8, box->width() / 2), box->height() / 2));
            EXPECT_EQ(box->isChecked(), with_file);
            if (with_file) SaveScreen("journey_with_signal_file_ticked");
            click(button_by_id(sheet, 1));
        });
        ClickMenu(QStringLiteral("Projekt"), 32787);
        ASSERT_TRUE(modal.Done()) << "the settings did not show";
    };
    const auto files = [&] {
        std::set<fs::path> out;
        for (const auto& e : fs::directory_iterator(ProjectFolder()))
            if (named_with_extension(e.path(), "sps")) out.insert(e.path());
        return out;
    };
    // Files of a recording through F5 and F6 that runs until it has made
    // three files, or ten seconds.
    const auto record = [&] {
        const std::set<fs::path> before = files();
        ClickMenu(QStringLiteral("Erfassung"), 32826);
        wait_for([&] { return files().size() >= before.size() + 3; }, 10000);
        ClickMenu(QStringLiteral("Erfassung"), 32805);
        return files().size() - before.size();
    };
    settings(false);
    EXPECT_EQ(record(), 1u) << "windows without their own file";
    settings(true);
    EXPECT_GE(record(), 2u) << "one file for every window of the trigger";
    SaveScreen("journey_with_signal_file_after_the_stop");
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// "Erfassung starten" while the recorded file shown in the project's window
// carries a new marker: the start asks whether to save the file, and
// "Abbrechen" keeps it open. A recording then must not run beside it: the
// window would draw the file into the running recording, with the file's
// configuration and its replayed scans taking the live ones' place. The
// start ends there, the file shown with its marker; "Nein" then records.
TEST_F(Journey, StartWithAModifiedFileKeptOpenRecordsNothingBesideIt) {
    const std::string recorded = MakeRecording(2);
    ASSERT_FALSE(recorded.empty());
    const QString file_name = QString::fromStdString(fs::path(recorded).filename().string());
    std::vector<QMdiSubWindow*> windows = SignalWindows();
    ASSERT_EQ(windows.size(), 1u);
    QMdiSubWindow* window = windows.front();
    ASSERT_TRUE(window->windowTitle().contains(file_name)) << window->windowTitle().toStdString();
    const WindowPicture shown = read_window(window);
    PlaceMarker(window, QPoint((shown.area_left + shown.area_right) / 2, shown.area_bottom / 3),
                QStringLiteral("Ventil auf"));
    ASSERT_FALSE(HasFailure()) << "no marker";
    const auto signal_files = [this] {
        std::set<fs::path> files;
        for (const auto& e : fs::directory_iterator(ProjectFolder()))
            if (e.path().extension() == ".sps") files.insert(e.path());
        return files;
    };
    const std::set<fs::path> before = signal_files();

    QString asked;
    modal.Then([&](QWidget* question) {
        asked = qobject_cast<QMessageBox*>(question)->text();
        answer(question, QMessageBox::Cancel);
    });
    ClickMenu(QStringLiteral("Erfassung"), 32826);
    EXPECT_TRUE(modal.Done()) << "the start did not ask about the modified file";
    modal.Clear();
    EXPECT_TRUE(asked.contains(file_name)) << asked.toStdString();
    // What the window does while it stays: it is drawn anew at another size.
    window->resize(window->width() - 40, window->height() - 20);
    QElapsedTimer running;
    running.start();
    wait_for([&] { return running.elapsed() >= 1500; }, 3000);
    const bool runs = kc::g_recording_state >= 1 && kc::g_recording_state <= 3;
    const int active = kc::signal_slot_active();
    if (runs) ClickMenu(QStringLiteral("Erfassung"), 32805);
    EXPECT_FALSE(runs) << "a recording ran beside the file kept open; the live configuration was slot's " << active;
    EXPECT_EQ(signal_files(), before) << "a recording was made";
    windows = SignalWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(windows.front()->windowTitle().contains(file_name)) << windows.front()->windowTitle().toStdString();
    EXPECT_EQ(ListedMarkers(), std::vector<std::string>{"Ventil auf"});
    SaveScreen("journey_start_cancelled_for_the_modified_file");

    // "Nein" lets the file go without its marker, and the recording runs.
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    ClickMenu(QStringLiteral("Erfassung"), 32826);
    EXPECT_TRUE(modal.Done()) << "the second start did not ask about the modified file";
    modal.Clear();
    EXPECT_TRUE(kc::g_recording_state >= 1 && kc::g_recording_state <= 3) << "state " << int(kc::g_recording_state);
    EXPECT_EQ(kc::signal_slot_count(), 0);
    running.restart();
    wait_for([&] { return running.elapsed() >= 1000; }, 3000);
    ClickMenu(QStringLiteral("Erfassung"), 32805);
    EXPECT_EQ(signal_files().size(), before.size() + 1) << "the second start recorded nothing";
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
}  // namespace journey
