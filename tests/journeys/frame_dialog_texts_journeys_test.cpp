// Every dialog a person meets from the frame and a signal window, opened
// through its menu in each language: its caption and texts are the chosen
// language's, and no text is cut by its control. Each dialog is saved as
// a picture (dialogs-<language>-<dialog>) to be looked at.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPrintDialog>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "core/recording/signal_store.h"
#include "core/signal_files/signal_file_writer.h"
#include "journey.h"
#include "shell/main_frame.h"
#include "shell/shell_state.h"
#include "dialog_texts.h"
#include "signal_file_maker.h"
#include "talmuna/resource_table.h"
#include "ui/commands/command_ids.h"

namespace fs = std::filesystem;
namespace kc = korvex::core;

namespace journey {
namespace {

namespace cmd = korvex::ui::cmd;

// The menu titles (without '&') on the way to the item of `command`, in
// language column `column`, as the frame's menu is built from the table.
QStringList frame_menu_path(uint32_t command, int column) {
    // Each open popup: its title and whether it ends its own parent.
    std::vector<std::pair<QString, bool>> open;
    for (size_t i = 0; i < talmuna::kMainMenuCount; ++i) {
        const talmuna::MenuItemEntry& e = talmuna::kMainMenu[i];
        if (e.flags & talmuna::kMfPopup) {
            open.emplace_back(QString::fromUtf8(e.text[column]).remove('&'), (e.flags & talmuna::kMfEnd) != 0);
            continue;
        }
        if (e.id == command) {
            QStringList path;
            for (const auto& p : open) path << p.first;
            return path;
        }
        if (e.flags & talmuna::kMfEnd) {
            bool ends_parent = true;
            while (ends_parent && !open.empty()) {
                ends_parent = open.back().second;
                open.pop_back();
            }
        }
    }
    return {};
}

const char* const kFrameDialogCodes[] = {"de", "en", "fr"};
// The trigger page's list of triggers.
constexpr int kFrameTriggerList = 1096;

// How a dialog is reached.
enum class FrameRoad {
    kSignalFile,     // its command, with a signal file shown
    kRecording,      // its command, with a recording of bits shown and a marker placed in it
    kImportTable,    // in a project, the import's file dialog, a table's name typed, then the import dialog
    kTriggerNotes,   // the project's settings, its trigger page, the notifications button
    kFullDisk,       // a recording into a full disk: the box that says so
    kLive,           // the frame while a recording runs in the project's window
};

struct FrameDialogRow {
    const char* name;
    FrameRoad road;
    uint32_t command = 0;
    int inner = 0;  // a button of the dialog that opens a second one, looked at too
};

const FrameDialogRow kFrameDialogs[] = {
    {"export", FrameRoad::kSignalFile, cmd::kExport, 1203},
    {"signal-selection", FrameRoad::kRecording, cmd::kSignalSelection},
    {"statistics", FrameRoad::kSignalFile, cmd::kStatistics},
    {"save-section", FrameRoad::kRecording, cmd::kSaveSection},
    {"delete-markers", FrameRoad::kRecording, cmd::kDeleteMarkers},
    {"search-bit-pattern", FrameRoad::kRecording, cmd::kSearchBitPattern},
    {"search-edge", FrameRoad::kRecording, cmd::kSearchEdge},
    {"search-analog", FrameRoad::kSignalFile, cmd::kSearchAnalog},
    {"search-trigger", FrameRoad::kSignalFile, cmd::kSearchTrigger},
    {"search-time", FrameRoad::kSignalFile, cmd::kSearchTime},
    {"search-marker", FrameRoad::kRecording, cmd::kSearchMarker},
    {"print", FrameRoad::kSignalFile, cmd::kPrint},
    {"open", FrameRoad::kSignalFile, cmd::kOpenSignalFile},
    {"save-as", FrameRoad::kSignalFile, cmd::kSaveSignalFileAs},
    {"options", FrameRoad::kSignalFile, cmd::kOptions},
    {"directories", FrameRoad::kSignalFile, cmd::kDirectories},
    {"customize-tools", FrameRoad::kSignalFile, cmd::kCustomizeTools},
    {"status-report", FrameRoad::kRecording, cmd::kStatusReport},
    {"about", FrameRoad::kSignalFile, cmd::kAbout},
    {"import", FrameRoad::kImportTable, cmd::kImport},
    {"trigger-notification", FrameRoad::kTriggerNotes, cmd::kProjectSettings, 1268},
    {"full-disk", FrameRoad::kFullDisk, cmd::kStartRecording},
    // No command: the frame with the recording's window, its status bar and time base.
    {"frame", FrameRoad::kRecording},
    {"frame-live", FrameRoad::kLive},
};

using FrameDialogCase = std::tuple<FrameDialogRow, int>;

class FrameDialogTexts : public Journey, public ::testing::WithParamInterface<FrameDialogCase> {
protected:
    const FrameDialogRow& Row() const { return std::get<0>(GetParam()); }
    int Column() const { return std::get<1>(GetParam()); }
    std::string Picture(const std::string& what) const {
        return std::string("dialogs-") + kFrameDialogCodes[Column()] + "-" + what;
    }

    void Menu(uint32_t command) {
        const QStringList path = frame_menu_path(command, Column());
        ASSERT_FALSE(path.isEmpty()) << "no menu holds " << command;
        ClickMenu(path, command);
    }

    // The program's language as a person chooses it on the options sheet.
    void ChooseLanguage() {
        if (Column() == 0) return;
        modal.Then([&](QWidget* sheet) { choose_language(sheet, "Sprache", Column() == 1 ? "English" : "Fran"); });
        ClickMenu("Optionen", cmd::kOptions);
        ASSERT_TRUE(modal.Done());
        ASSERT_TRUE(wait_for([&] { return MenuBarTitles().front() == QString(Column() == 1 ? "Project" : "Projet"); }));
    }

    // What the window shows wrongly: texts of another language (its caption
    // too) and cut texts, each line named by the window's caption.
    void Look(QWidget* window, const std::string& picture) {
        QApplication::processEvents();
        SaveScreen(Picture(picture));
        QStringList shown = visible_texts(window);
        shown << window->windowTitle();
        const QString where = QString::fromStdString(picture);
        for (const QString& text : foreign_texts(shown, Column())) found << where + ": foreign: " + text;
        // Qt lays out its own file and print dialogs (a long path's end shows).
        const bool qts_own = qobject_cast<QFileDialog*>(window) || qobject_cast<QPrintDialog*>(window);
        if (!qts_own)
            for (const QString& text : clipped_texts(window))
                if (!WholeWhereSeen(window, text)) found << where + ": cut: " + text;
        // A dialog's or box's caption is one of the program's texts in the language.
        const QString caption = comparable(window->windowTitle());
        // Qt's file and print dialogs take theirs from Qt's translations.
        if (window != Frame() && !qts_own && !caption.isEmpty() && !library_texts(Column()).count(caption))
            found << where + ": caption not the language's own: " + caption;
    }

    // A label placed partly past its parent's edge (the signal window's bar
    // keeps its fixed places) is no fault while its text shows whole in
    // the part that is seen.
    static bool WholeWhereSeen(QWidget* window, const QString& finding) {
        if (!finding.contains(" outside its parent ")) return false;
        auto* label = window->findChild<QLabel*>(finding.section(' ', 0, 0));
        if (!label || !label->parentWidget()) return false;
        const int seen = label->parentWidget()->rect().intersected(label->geometry()).width();
        return label->fontMetrics().horizontalAdvance(label->text()) <= seen;
    }

    // The dialog looked at, each page of a sheet in turn; its inner dialog
    // too; then left by Cancel, or by Escape where it has none.
    void LookAtDialog(QWidget* dialog, const std::string& picture, int inner, bool pages = true) {
        if (auto* tabs = dialog->findChild<QTabWidget*>(); tabs && pages) {
            for (int i = 0; i < tabs->count(); ++i) {
                click_at(tabs->tabBar(), tabs->tabBar()->tabRect(i).center());
                ASSERT_TRUE(wait_for([&] { return tabs->currentIndex() == i; }));
                Look(dialog, picture + "-" + std::to_string(i + 1));
            }
        } else if (pages) {
            Look(dialog, picture);
        }
        if (inner) {
            if (dialog->findChild<QTabWidget*>()) show_page_with(dialog, inner);
            // The first entry of the page's list chosen, which the button acts on.
            if (auto* list = qobject_cast<QAbstractItemView*>(control(dialog, kFrameTriggerList));
                list && list->model()->rowCount() > 0)
                click_at(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
            QAbstractButton* opener = button_by_id(dialog, inner);
            ASSERT_NE(opener, nullptr) << "no button " << inner;
            modal.Then([&](QWidget* second) { LookAtDialog(second, picture + "-inner", 0); });
            EXPECT_TRUE(opener->isEnabled()) << "button " << inner << " is disabled";
            click(opener);
            EXPECT_EQ(modal.Left(), 0) << "the inner dialog did not open";
        }
        Leave(dialog);
    }

    static void Leave(QWidget* dialog) {
        activate(dialog);
        if (QAbstractButton* cancel = button_by_id(dialog, 2); cancel && cancel->isVisible()) click(cancel);
        else press_key(Qt::Key_Escape);
    }

    // A signal file shown, then the language chosen.
    void StartWithSignalFile() {
        ASSERT_TRUE(Start());
        const std::string file = shell_test::write_sets_file((Projects() / "anlage.sps").string(), 1, 2);
        ASSERT_FALSE(file.empty());
        g_signal_file_to_open = file;
        g_open_request = 1;
        ClickMenu("Signaldatei", cmd::kOpenSignalFile);
        ASSERT_TRUE(wait_for([&] { return !SignalWindows().empty(); }));
        ChooseLanguage();
    }

    int ExitInLanguage() { return Exit(QString::fromUtf8(talmuna::kMainMenu[0].text[Column()]).remove('&')); }

    QStringList found;
};

TEST_P(FrameDialogTexts, SpeakTheLanguageWhole) {
    const FrameDialogRow& row = Row();
    switch (row.road) {
        case FrameRoad::kSignalFile:
            StartWithSignalFile();
            break;
        case FrameRoad::kRecording: {
            ASSERT_FALSE(MakeRecording(1).empty());
            QMdiSubWindow* window = SignalWindows().front();
            const WindowPicture p = read_window(window);
            // Two markers: with one, its deletion asks nothing.
            PlaceMarker(window, QPoint((p.area_left * 2 + p.area_right) / 3, p.area_bottom / 3), "Ventil auf");
            PlaceMarker(window, QPoint((p.area_left + p.area_right * 2) / 3, p.area_bottom / 3), "Ventil zu");
            ChooseLanguage();
            break;
        }
        case FrameRoad::kImportTable:
        case FrameRoad::kTriggerNotes:
        case FrameRoad::kFullDisk:
        case FrameRoad::kLive:
            ASSERT_TRUE(Start());
            MakeDemoProject();
            ChooseLanguage();
            break;
    }
    if (HasFatalFailure()) return;

    switch (row.road) {
        case FrameRoad::kSignalFile:
        case FrameRoad::kRecording:
            if (!row.command) {
                Look(Frame(), row.name);
                break;
            }
            modal.Then([&](QWidget* dialog) { LookAtDialog(dialog, row.name, row.inner); });
            Menu(row.command);
            ASSERT_TRUE(wait_for([&] { return modal.Done(); })) << "no dialog";
            break;
        case FrameRoad::kImportTable: {
            const fs::path table = Home() / "werte.csv";
            ASSERT_TRUE(write_file(table, "Zeit;Wert\r\n01.02.2026 10:00:00,000;1\r\n01.02.2026 10:00:01,000;2\r\n"));
            modal.Then([&](QWidget* files) {
                Look(files, std::string(row.name) + "-file");
                auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                type_into(name, QString::fromStdString(table.string()));
                modal.Then([&](QWidget* dialog) { LookAtDialog(dialog, row.name, 0); });
                press_key(Qt::Key_Return);
            });
            Menu(row.command);
            ASSERT_TRUE(wait_for([&] { return modal.Done(); })) << "no dialog";
            break;
        }
        case FrameRoad::kTriggerNotes:
            modal.Then([&](QWidget* sheet) { LookAtDialog(sheet, row.name, row.inner, false); });
            Menu(row.command);
            ASSERT_TRUE(wait_for([&] { return modal.Done(); })) << "no dialog";
            break;
        case FrameRoad::kFullDisk: {
            ASSERT_NE(kc::g_signal_writer, nullptr);
            kc::g_signal_writer->hooks().write_fault = [](const std::string& path, int64_t offset, size_t size) {
                constexpr int64_t kRoom = 16 * 1024;
                if (!named_with_extension(path, "sps") || offset + int64_t(size) <= kRoom) return size;
                return offset >= kRoom ? size_t(0) : size_t(kRoom - offset);
            };
            // Each box looked at and confirmed.
            int boxes = 0;
            for (int i = 0; i < 8; ++i)
                modal.Then([&](QWidget* box) {
                    Look(box, std::string(row.name) + "-" + std::to_string(++boxes));
                    auto* message_box = qobject_cast<QMessageBox*>(box);
                    ASSERT_NE(message_box, nullptr);
                    click(message_box->buttons().front());
                });
            Menu(row.command);
            ASSERT_TRUE(wait_for([&] { return boxes > 0 && !Frame()->RecordingTimerActive(); }, 60000))
                << "no full disk box";
            ASSERT_TRUE(wait_for([&] { return !QApplication::activeModalWidget(); }));
            modal.Clear();
            break;
        }
        case FrameRoad::kLive:
            activate(Frame());
            press_key(Qt::Key_F5);
            ASSERT_TRUE(wait_for(recording_runs)) << "F5 started no recording";
            ASSERT_TRUE(wait_for([&] { return !SignalWindows().empty(); })) << "no window shows the recording";
            wait_for([] { return false; }, 500);
            Look(Frame(), row.name);
            press_key(Qt::Key_F6);
            ASSERT_TRUE(wait_for([] { return !recording_runs(); })) << "F6 did not stop the recording";
            break;
    }
    EXPECT_EQ(found.join("\n").toStdString(), "");
    // The end asks whether to save the changed signal file (its markers) and
    // the project that lists the recording.
    if (row.road == FrameRoad::kRecording || row.road == FrameRoad::kTriggerNotes || row.road == FrameRoad::kFullDisk ||
        row.road == FrameRoad::kLive)
        for (int i = 0; i < 2; ++i) modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(ExitInLanguage(), 0);
    modal.Clear();
}

std::string frame_case_name(const ::testing::TestParamInfo<FrameDialogCase>& info) {
    std::string name = std::string(std::get<0>(info.param).name) + "_" + kFrameDialogCodes[std::get<1>(info.param)];
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Journey, FrameDialogTexts, ::testing::Combine(::testing::ValuesIn(kFrameDialogs), ::testing::Values(0, 1, 2)),
                         frame_case_name);

}  // namespace
}  // namespace journey
