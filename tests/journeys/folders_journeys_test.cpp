// The user's folders (signal files, projects) as showing files, choosing
// their windows and saving the project leave them.
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <string>

#include "journey.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_file.h"
#include "shell/shell_state.h"
#include "shell/main_frame.h"

namespace journey {
namespace {

namespace fs = std::filesystem;
namespace kc = korvex::core;

std::string bytes_of_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool same_folder(const std::string& a, const std::string& b) {
    std::error_code ea, eb;
    return fs::weakly_canonical(a, ea) == fs::weakly_canonical(b, eb) && !ea && !eb;
}

// What a person reads in the folder dialog: both fields, then Cancel.
struct ShownFolders {
    std::string signal_files, projects;
};

}  // namespace

// A recording of the project and a table imported from elsewhere are shown
// while the user's signal-file folder is another one. Choosing either
// window in "Fenster" leaves the user's folders as they are: the folder
// dialog shows them, "Signaldatei öffnen" starts in the user's folder, and
// the project saved stores it.
TEST_F(Journey, ChoosingAShownFileLeavesTheUserFolders) {
    const std::string recording = MakeRecording();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(recording.empty());
    const fs::path users = Home() / "signale";
    const fs::path table = Home() / "tabellen" / "druck.csv";
    fs::create_directories(users);
    ASSERT_TRUE(write_file(table, "Relativzeit;Druck\r\n0;1\r\n10;2\r\n"));

    // The user's signal-file folder, set in the folder dialog.
    ShownFolders before;
    modal.Then([&](QWidget* dialog) {
        auto* projects = qobject_cast<QLineEdit*>(control(dialog, 1061));
        if (projects) before.projects = projects->text().toStdString();
        type_into(control(dialog, 1050), QString::fromStdString(users.string()));
        click(button_by_id(dialog, 1));
    });
    ClickMenu(QStringLiteral("Optionen"), 32807);
    ASSERT_TRUE(modal.Done()) << "no folder dialog";

    // The table imported: its window opens beside the recording's.
    const size_t windows_before = SignalWindows().size();
    modal.Then([&](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr) << "no file name field in " << dialog->windowTitle().toStdString();
        click(name);
        name->selectAll();
        QTest::keyClicks(name, QString::fromStdString(table.string()));
        press_key(Qt::Key_Return);
    });
    modal.Then([](QWidget* dialog) { click(button_by_id(dialog, 1)); });
    ClickMenu(QStringLiteral("Signaldatei"), 32873);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    ASSERT_EQ(SignalWindows().size(), windows_before + 1);

    struct Shown {
        const char* what;
        std::string file;
    };
    const Shown shown[] = {
        {"the recording of the project", fs::path(recording).filename().string()},
        {"the imported table", table.filename().string() + ".sps"},
    };
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.what);
        const std::vector<QMdiSubWindow*> windows = SignalWindows();
        const auto at = std::find_if(windows.begin(), windows.end(),
                                     [&](QMdiSubWindow* w) { return shows_file(w, s.file); });
        ASSERT_NE(at, windows.end()) << "no window shows " << s.file;
        ClickMenu(QStringLiteral("Fenster"), 0xFF00 + uint32_t(at - windows.begin()));
        ASSERT_TRUE(wait_for([&] { return Frame()->findChild<QMdiArea*>()->currentSubWindow() == *at; }, 5000));

        ShownFolders now;
        modal.Then([&](QWidget* dialog) {
            if (auto* f = qobject_cast<QLineEdit*>(control(dialog, 1050))) now.signal_files = f->text().toStdString();
            if (auto* f = qobject_cast<QLineEdit*>(control(dialog, 1061))) now.projects = f->text().toStdString();
            SaveScreen(std::string("journey_folders_after_choosing_") +
                       (&s == &shown[0] ? "the_recording" : "the_import"));
            click(button_by_id(dialog, 2));
        });
        ClickMenu(QStringLiteral("Optionen"), 32807);
        ASSERT_TRUE(modal.Done()) << "no folder dialog";
        EXPECT_EQ(now.signal_files, users.string());
        EXPECT_EQ(now.projects, before.projects);

        QString start;
        modal.Then([&](QWidget* dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(dialog)) start = files->directory().absolutePath();
            press_key(Qt::Key_Escape);
        });
        ClickMenu(QStringLiteral("Signaldatei"), 32772);
        ASSERT_TRUE(modal.Done()) << "no open dialog";
        EXPECT_TRUE(same_folder(start.toStdString(), users.string()))
            << "Signaldatei öffnen starts in " << start.toStdString();
    }

    // The project saved keeps the user's folder as its signal-file folder,
    // as the whole field the chunk stores it in.
    ClickMenu(QStringLiteral("Projekt"), 32778);
    const std::string project = bytes_of_file(kc::g_project_file);
    ASSERT_FALSE(project.empty()) << kc::g_project_file;
    EXPECT_NE(project.find(users.string() + "/" + std::string(1, '\0')), std::string::npos)
        << "the project does not store " << users.string();
    EXPECT_EQ(project.find("/Signal/" + std::string(1, '\0')), std::string::npos)
        << "the project stores the program's Signal folder";
    EXPECT_EQ(Exit(), 0);
}

// A project saved with a signal-file folder that is gone when it is opened
// again: the opening says which folder is missing and which one the
// program uses instead, the project's own folder, never one that does not
// exist either.
TEST_F(Journey, AProjectWhoseFolderIsGoneSaysWhichFolderItUses) {
    const auto set_signal_folder = [this](const fs::path& folder) {
        modal.Then([folder](QWidget* dialog) {
            type_into(control(dialog, 1050), QString::fromStdString(folder.string()));
            click(button_by_id(dialog, 1));
        });
        ClickMenu(QStringLiteral("Optionen"), 32807);
        EXPECT_TRUE(modal.Done()) << "no folder dialog";
    };
    const auto shown_signal_folder = [this] {
        std::string shown;
        modal.Then([&](QWidget* dialog) {
            if (auto* f = qobject_cast<QLineEdit*>(control(dialog, 1050))) shown = f->text().toStdString();
            click(button_by_id(dialog, 2));
        });
        ClickMenu(QStringLiteral("Optionen"), 32807);
        EXPECT_TRUE(modal.Done()) << "no folder dialog";
        return shown;
    };
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const fs::path gone = Home() / "weg";
    fs::create_directories(gone);
    set_signal_folder(gone);
    ClickMenu(QStringLiteral("Projekt"), 32778);
    const std::string project = kc::g_project_file;
    ASSERT_NE(bytes_of_file(project).find(gone.string() + "/"), std::string::npos) << "the project lacks its folder";

    fs::remove_all(gone);
    QString told;
    modal.Then([&](QWidget* box) {
        SaveScreen("journey_folders_project_folder_gone");
        told = confirm_message(box);
    });
    request_project_open(project);
    ClickMenu(QStringLiteral("Projekt"), 32782);
    ASSERT_TRUE(kc::g_project_open.load());
    EXPECT_TRUE(modal.Done()) << "the opening said nothing of the missing folder";
    modal.Clear();
    const std::string used = shown_signal_folder();
    EXPECT_TRUE(same_folder(used, ProjectFolder().string())) << used;
    EXPECT_TRUE(told.contains(QString::fromStdString(gone.string()))) << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromStdString(used))) << told.toStdString();
    EXPECT_EQ(Exit(), 0);
}

}  // namespace journey
