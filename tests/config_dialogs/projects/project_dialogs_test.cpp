// The project dialogs on temporary folders: names proposed and checked,
// the project-name page in the wizard, the new-project dialog, the project
// manager's list, sorting, saving and deleting, and the project chooser.
#include <gtest/gtest.h>

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "config_dialogs/config_dialog_services.h"
#include "config_dialogs/projects/ui/project_dialogs.h"
#include "config_dialogs/projects/ui/project_file_dialog.h"
#include "config_dialogs/projects/ui/project_manager_dialog.h"
#include "config_dialogs/projects/ui/project_name_page.h"
#include "config_dialogs/projects/project_naming.h"
#include "config_dialogs/projects/ui/project_search.h"
#include "config_dialogs/sheet/ui/settings_sheet.h"
#include "core/config/program_settings.h"
#include "core/config/language_library.h"
#include "core/config/program_state.h"
#include "core/config/project_file.h"
#include "core/shared_helpers.h"
#include "core/signal_files/signal_file_format.h"
#include "platform/registry.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/pictures/pictures.h"
#include "ui/resources/resource_source.h"
#include "ui_test_support.h"

namespace {

using namespace korvex;
using namespace korvex::config_dialogs;
namespace fs = std::filesystem;
using ui::test::ScriptedUser;
using ui::test::message_codes;

platform::Registry& registry() { return platform::Registry::instance(); }

void put_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char((v >> (8 * i)) & 0xFF);
    return s;
}

// The smallest file the program takes for a project: two heading lines,
// the comment up to its end mark, a body, and the trailer naming the
// first block.
void put_project(const fs::path& path, const std::string& comment = "") {
    std::string head = "korvex\r\nprojekt\n" + comment + "\x1A";
    head.resize(600, '\0');
    put_file(path, head + std::string(16, '\x5A') + le32(core::kProjectFileMagic) + le32(0) + le32(600));
}

void put_signal_file(const fs::path& path) {
    uint8_t dir[core::kSignalFileDirectorySize];
    core::encode_directory(core::SignalFileDirectory{}, dir);
    put_file(path, std::string(64, '\0') + std::string(reinterpret_cast<const char*>(dir), sizeof dir));
}

std::string text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> paths_of(const ProjectManagerModel& model) {
    std::vector<std::string> out;
    for (const ProjectListItem& item : model.Items()) out.push_back(item.path);
    return out;
}

class ProjectDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ResourceSource::instance().UseBuiltIn();
        registry().delete_key(pm::kProjectsKey);
        registry().delete_value(core::kSettingsKey, pm::kSortValue);
        base_ = scratch_.path() / "projekte";
        fs::create_directories(base_);
        SetSetting(base_.string() + "/");
        std::memset(core::g_project_file, 0, sizeof core::g_project_file);
        std::memset(core::g_project_folder, 0, sizeof core::g_project_folder);
        std::memset(core::g_project_comment, 0, sizeof core::g_project_comment);
        std::memset(core::g_signal_file_path, 0, sizeof core::g_signal_file_path);
    }
    void TearDown() override { ui::set_dialog_script(nullptr); }
    void SetSetting(const std::string& setting) {
        core::copy_text_field(core::g_project_path, sizeof core::g_project_path, setting);
    }
    std::string B(const std::string& rest) const { return base_.string() + "/" + rest; }

    ui::test::ScratchFolder scratch_{"korvex_projects"};
    fs::path base_;
};

// ---- Names ---------------------------------------------------------------------

TEST_F(ProjectDialogsTest, ProposalsFoldersAndUsableNames) {
    put_project(B("Project1.prj"));
    fs::create_directories(B("Project2"));
    EXPECT_EQ(ProjectNaming::FirstFreeName(B("")), "Project3");
    put_file(B("Project3.prj"), "x");  // any entry of that name takes it
    fs::create_directories(B("Project4"));
    EXPECT_EQ(ProjectNaming::FirstFreeName(B("")), "Project5");

    struct Folder {
        const char* setting;
        const char* base;
    };
    for (const Folder& f : {Folder{"/data/Projekte", "/data/Projekte/"}, Folder{"/data/Projekte/", "/data/Projekte/"},
                            Folder{"/data/Projekte/alt.PRJ", "/data/Projekte/"}, Folder{"C:\\P\\a.prj", "C:\\P\\"},
                            Folder{"", ""}})
        EXPECT_EQ(ProjectNaming::BaseFolder(f.setting), f.base) << f.setting;
    EXPECT_EQ(ProjectNaming::ProjectFolder("/data/Projekte", "anlage.Prj"), "/data/Projekte/anlage/");
    EXPECT_EQ(ProjectNaming::ProjectFolder("", "anlage"), "");
    EXPECT_EQ(ProjectNaming::ProjectFile("/p/A/", "A"), "/p/A/A.PRJ");
    EXPECT_EQ(ProjectNaming::ProjectFile("/p/A/", "A.prj"), "/p/A/A.prj");

    struct Name {
        std::string name;
        bool usable;
    };
    const Name names[] = {{"Anlage 7", true}, {"anlage.prj", true}, {"", false},       {".prj", false},
                          {"../x", false},    {"a/b", false},       {"a\\b", false},   {"a..b", false},
                          {".", false},       {"a\tb", false},      {"a\x7f", false},  {std::string(4000, 'n'), false},
                          {std::string(2000, 'n'), true}};
    for (const Name& n : names) EXPECT_EQ(ProjectNaming::UsableName(n.name, "/p/"), n.usable) << n.name.substr(0, 12);
}

// ---- The project-name page -------------------------------------------------------

// The last page of a wizard: it offers Finish.
class LastPage : public CSettingsPage {
public:
    LastPage() : CSettingsPage(293, 0x20000 + 293) {}
    bool OnSetActive() override {
        Sheet()->SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
        return true;
    }
};

TEST_F(ProjectDialogsTest, ProjectNamePageInTheWizard) {
    put_project(B("Project1.prj"));
    fs::create_directories(B("Project2"));
    put_project(B("Anlage/Anlage.PRJ"));
    ScriptedUser user;
    auto run = [&](const std::function<int(CAdress&, CAdrProjectName&)>& play) {
        CAdress sheet(0);
        sheet.SetWizardMode();
        auto* page = new CAdrProjectName;
        sheet.AddPage(page);
        sheet.AddPage(new LastPage);
        ui::set_dialog_script([&](QDialog& d) { return play(static_cast<CAdress&>(d), *page); });
        return sheet.DoModal();
    };
    // Refusals keep the wizard on the page; Cancel leaves the globals.
    const int cancelled = run([&](CAdress& sheet, CAdrProjectName& page) {
        sheet.show();
        QApplication::processEvents();
        auto* name = ui::find_control<QLineEdit>(&page, pj::kName);
        EXPECT_EQ(name->text(), "Project3");
        EXPECT_EQ(name->selectedText(), "Project3");
        auto* comment = ui::find_control<QPlainTextEdit>(&page, pj::kComment);
        comment->setFocus();
        QApplication::clipboard()->setText(QString(85, QLatin1Char('k')));
        comment->paste();
        EXPECT_EQ(comment->toPlainText(), QString(80, QLatin1Char('k')));
        EXPECT_EQ(QApplication::clipboard()->text(), QString(5, QLatin1Char('k')));
        ui::test::save_screen(&sheet, "project_name_page");

        name->setText("../x");
        EXPECT_EQ(sheet.PressButton(ui::kIdWizNext), 0);
        EXPECT_FALSE(fs::exists(scratch_.path() / "x"));
        name->setText("Anlage");
        user.Answer(7);  // No to replacing
        EXPECT_EQ(sheet.PressButton(ui::kIdWizNext), 0);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        return sheet.PressButton(ui::kIdCancel);
    });
    EXPECT_EQ(cancelled, ui::kIdCancel);
    EXPECT_EQ(message_codes(user.Seen()), (std::vector<unsigned>{pj::kMsgBadName, pj::kMsgReplaceProject}));
    EXPECT_EQ(core::g_project_file[0], '\0');
    EXPECT_EQ(core::g_project_comment[0], '\0');

    // Yes goes on; Finish sets the project, its folders and the comment.
    QString long_comment;
    for (int i = 0; i < 10; ++i) long_comment += QString(59, QChar('a' + i)) + QLatin1Char('\n');
    const int finished = run([&](CAdress& sheet, CAdrProjectName& page) {
        ui::find_control<QLineEdit>(&page, pj::kName)->setText("Anlage.prj");
        ui::find_control<QPlainTextEdit>(&page, pj::kComment)->setPlainText(long_comment);
        user.Answer(6);
        EXPECT_EQ(sheet.PressButton(ui::kIdWizNext), 0);
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        return sheet.PressButton(ui::kIdWizFinish);
    });
    EXPECT_EQ(finished, ui::kIdWizFinish);
    EXPECT_EQ(std::string(core::g_project_file), B("Anlage/Anlage.PRJ"));
    EXPECT_EQ(std::string(core::g_project_folder), B("Anlage/"));
    EXPECT_EQ(std::string(core::g_signal_file_path), B("Anlage/"));
    EXPECT_EQ(QString::fromUtf8(core::g_project_comment), long_comment.left(499));

    // Without a project folder setting nothing is made.
    SetSetting("");
    user.Answer(1);
    run([&](CAdress& sheet, CAdrProjectName&) {
        EXPECT_EQ(sheet.PressButton(ui::kIdWizNext), 0);
        return sheet.PressButton(ui::kIdCancel);
    });
    EXPECT_EQ(message_codes(user.Seen()).back(), pj::kMsgNoProjectFolder);
}

// ---- The new-project dialog --------------------------------------------------------

TEST_F(ProjectDialogsTest, NewProjectDialogNamesTheFilesInUpperCase) {
    put_project(B("Project1.prj"));
    put_project(B("Project2.prj"));
    fs::create_directories(B("Project3"));
    SetSetting(base_.string());  // without its separator; never upper-cased
    ScriptedUser user;
    CConfigDialogs services;
    core::ProjectFileDialogResult result;
    ui::set_dialog_script([&](QDialog& d) {
        auto* name = ui::find_control<QLineEdit>(&d, pj::kName);
        EXPECT_EQ(name->text(), "Project4");
        auto* comment = ui::find_control<QLineEdit>(&d, pj::kComment);
        comment->setFocus();
        QApplication::clipboard()->setText(QString(60, QLatin1Char('c')) + QString(40, QLatin1Char('d')));
        comment->paste();
        EXPECT_EQ(comment->text(), QString(60, QLatin1Char('c')) + QString(20, QLatin1Char('d')));
        EXPECT_EQ(QApplication::clipboard()->text(), QString(20, QLatin1Char('d')));
        ui::test::save_screen(&d, "new_project_dialog");

        auto* ok = ui::find_control<QPushButton>(&d, ui::kIdOk);
        for (const char* bad : {"", "../x", "a/b"}) {
            name->setText(QString::fromUtf8(bad));
            user.Answer(1);
            ok->click();
            EXPECT_EQ(d.result(), 0) << bad;
        }
        name->setText("anlage.prj");
        ok->click();
        return d.result();
    });
    EXPECT_EQ(services.RunProjectFileDialog(&result), ui::kIdOk);
    EXPECT_EQ(message_codes(user.Seen()), (std::vector<unsigned>(3, pj::kMsgBadName)));
    EXPECT_EQ(result.project_file, B("ANLAGE/ANLAGE.PRJ"));
    EXPECT_EQ(result.project_folder, B("ANLAGE/"));
    EXPECT_EQ(std::string(core::g_project_file), B("ANLAGE/ANLAGE.PRJ"));
    EXPECT_EQ(std::string(core::g_project_comment), std::string(60, 'c') + std::string(20, 'd'));
    EXPECT_TRUE(fs::is_directory(B("ANLAGE")));
    EXPECT_FALSE(fs::exists(scratch_.path() / "x"));
    EXPECT_FALSE(fs::exists(B("a")));

    // An existing project: No and Cancel stay, Yes replaces.
    put_project(B("ANLAGE/ANLAGE.PRJ"));
    std::memset(core::g_project_file, 0, sizeof core::g_project_file);
    for (int answer : {7, 2}) user.Answer(answer);
    user.Answer(6);
    ui::set_dialog_script([&](QDialog& d) {
        ui::find_control<QLineEdit>(&d, pj::kName)->setText("Anlage");
        auto* ok = ui::find_control<QPushButton>(&d, ui::kIdOk);
        for (int i = 0; i < 2; ++i) {
            ok->click();
            EXPECT_EQ(d.result(), 0);
            EXPECT_EQ(ui::find_control<QLineEdit>(&d, pj::kName)->text(), "Anlage");
            EXPECT_EQ(core::g_project_file[0], '\0');
        }
        ok->click();
        return d.result();
    });
    EXPECT_EQ(services.RunProjectFileDialog(&result), ui::kIdOk);
    EXPECT_EQ(std::string(core::g_project_file), B("ANLAGE/ANLAGE.PRJ"));

    // No project folder: a message, then Cancel with nothing stored.
    SetSetting("");
    std::memset(core::g_project_file, 0, sizeof core::g_project_file);
    user.Answer(1);
    ui::set_dialog_script([&](QDialog& d) {
        ui::find_control<QPushButton>(&d, ui::kIdOk)->click();
        return d.result();
    });
    EXPECT_EQ(services.RunProjectFileDialog(&result), ui::kIdCancel);
    EXPECT_EQ(message_codes(user.Seen()).back(), pj::kMsgNoProjectFolder);
    EXPECT_EQ(core::g_project_file[0], '\0');
}

// ---- The project manager's list -------------------------------------------------------

TEST_F(ProjectDialogsTest, ListFromTheRegistryToItsGapAndTheFolder) {
    const fs::path other = scratch_.path() / "woanders";
    put_project(other / "X/X.prj");
    put_project(other / "Y.prj");
    put_project(B("A/A.prj"));
    put_project(B("GROSS/GROSS.PRJ"));  // as the new-project dialog names it
    put_project(B("lose.prj"));
    put_file(B("fremd.prj"), "not a project at all");
    put_file(B("kurz.prj"), std::string("\xD4\x13\x5D", 3));
    put_project(B("Sub/anders.prj"));  // not named after its folder: not scanned
    registry().set_string(pm::kProjectsKey, "Project1", (other / "X/X.prj").string());
    registry().set_string(pm::kProjectsKey, "Project2", B("A/A.prj"));
    registry().set_string(pm::kProjectsKey, "Project3", B("weg.prj"));  // deleted since
    registry().set_string(pm::kProjectsKey, "Project5", (other / "Y.prj").string());  // after the gap
    {
        ProjectManagerModel model(pm::kOpenMode, B("A/A.prj"));
        model.ClickColumn(2);  // by path, ascending
        model.Fill();
        EXPECT_EQ(paths_of(model), (std::vector<std::string>{B("A/A.prj"), B("GROSS/GROSS.PRJ"), B("lose.prj"),
                                                             (other / "X/X.prj").string()}));
        // Opening a listed project adds no second entry.
        model.SelectProject(B("lose.prj"));
        ASSERT_TRUE(model.Accept());
        EXPECT_EQ(model.Items().size(), 4u);
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(registry().get_string(pm::kProjectsKey, "Project" + std::to_string(n)),
                      model.Items()[size_t(n - 1)].path);
        EXPECT_EQ(registry().get_string(pm::kProjectsKey, "Project5"), (other / "Y.prj").string());
        // One that is not listed is added and written.
        model.TakeChosenFile((other / "Y").string());
        EXPECT_EQ(model.SelectedProjectPath(), (other / "Y.prj").string());
        ASSERT_TRUE(model.Accept());
        EXPECT_EQ(model.Items().size(), 5u);
    }
    // A value longer than any path ends the list like a gap.
    registry().set_string(pm::kProjectsKey, "Project1", std::string(5000, 'p'));
    ProjectManagerModel model(pm::kOpenMode, "");
    model.Fill();
    EXPECT_EQ(model.Items().size(), 3u);  // the folder's own
}

TEST_F(ProjectDialogsTest, SortStatesAndTheirKeeping) {
    const auto now = fs::file_time_type::clock::now();
    struct P {
        const char* name;
        int hours_old;
    };
    for (const P& p : {P{"b/b.prj", 2}, P{"C/C.prj", 1}, P{"a/a.prj", 3}}) {
        put_project(B(p.name));
        fs::last_write_time(B(p.name), now - std::chrono::hours(p.hours_old));
    }
    auto names = [](const ProjectManagerModel& m) {
        std::string out;
        for (const ProjectListItem& item : m.Items()) out += item.name;
        return out;
    };
    {
        ProjectManagerModel model(pm::kOpenMode, "");
        EXPECT_EQ(model.SortState(), 0);
        model.Fill();
        EXPECT_EQ(names(model), "Cba");  // newest first
        EXPECT_EQ(model.Items()[0].date.size(), std::string("01.02.2026  10:11").size());
        struct Click {
            int column, state;
            const char* order;
        };
        const Click clicks[] = {{1, 1, "abC"}, {1, 0, "Cba"}, {0, 2, "abC"}, {0, 3, "Cba"},
                                {1, 0, "Cba"}, {0, 2, "abC"}, {1, 0, "Cba"}, {2, 4, "abC"}, {2, 5, "Cba"}};
        for (const Click& c : clicks) {
            model.ClickColumn(c.column);
            EXPECT_EQ(model.SortState(), c.state) << c.column;
            EXPECT_EQ(names(model), c.order) << c.column;
        }
    }
    EXPECT_EQ(registry().get_dword(core::kSettingsKey, pm::kSortValue), 5u);
    ProjectManagerModel again(pm::kOpenMode, "");
    EXPECT_EQ(again.SortState(), 5);
    again.Fill();
    EXPECT_EQ(names(again), "Cba");
    // A project whose file cannot be read goes last in both date orders.
    fs::permissions(B("b/b.prj"), fs::perms::none);
    if (::access(B("b/b.prj").c_str(), R_OK) != 0) {  // not when the tests run as root
        again.ClickColumn(1);
        EXPECT_EQ(names(again).back(), 'b');
        again.ClickColumn(1);
        EXPECT_EQ(names(again).back(), 'b');
    }
    fs::permissions(B("b/b.prj"), fs::perms::owner_all);
}

// The index is the save's to carry: only it knows which files were copied
// along, and an index written here would lead back to the old project's.
TEST_F(ProjectDialogsTest, SavingMakesTheFolderAndLeavesTheIndexToTheSave) {
    struct Step {
        const char* name;
        const char* folder;
    };
    {
        ProjectManagerModel model(pm::kSaveMode, "/P/A/A.prj");
        EXPECT_EQ(model.Folder(), "/P/A/");
        for (const Step& s : {Step{"AB", "/P/AB/"}, Step{"", "/P//"}, Step{"X", "/P/X/"}}) {
            model.SetName(s.name);
            EXPECT_EQ(model.Folder(), s.folder) << s.name;
        }
        model.SetFolder("/P/anders/");
        model.SetName("Y");
        EXPECT_EQ(model.Folder(), "/P/anders/Y/");
    }
    put_project(B("alt/ALT.PRJ"));
    put_file(B("alt/ALT.PRI"), "index");
    ScriptedUser user;
    ProjectManagerModel model(pm::kSaveMode, B("alt/ALT.PRJ"));
    model.Fill();
    EXPECT_EQ(model.InitialRow(), 0);
    model.SetName("../x");
    user.Answer(1);
    EXPECT_FALSE(model.Accept());
    EXPECT_EQ(message_codes(user.Seen()), (std::vector<unsigned>{pm::kMsgBadName}));
    EXPECT_FALSE(fs::exists(B("x")));
    EXPECT_FALSE(fs::exists(scratch_.path() / "x"));

    model.SetName("anlage.prj");
    model.SetFolder(B("neu/tief"));
    ASSERT_TRUE(model.Accept());
    EXPECT_EQ(model.SelectedProjectPath(), B("neu/tief/anlage.prj"));
    EXPECT_TRUE(fs::is_directory(B("neu/tief")));
    EXPECT_FALSE(fs::exists(B("neu/tief/anlage.prI")));
    EXPECT_EQ(text(B("alt/ALT.PRI")), "index");
    EXPECT_EQ(registry().get_string(pm::kProjectsKey, "Project2"), B("neu/tief/anlage.prj"));
}

// Saving a project under its own name in another case keeps its one index:
// a second index beside it would take the later recordings on its own.
TEST_F(ProjectDialogsTest, SaveInAnotherCaseKeepsOneRecordingIndex) {
    put_project(B("P/Presse3.PRJ"));
    put_file(B("P/Presse3.PRI"), "index");
    ScriptedUser user;
    ProjectManagerModel model(pm::kSaveMode, B("P/Presse3.PRJ"));
    model.Fill();
    model.SetName("Presse3.prj");
    model.SetFolder(B("P"));
    ASSERT_TRUE(model.Accept());
    std::vector<std::string> indexes;
    for (const auto& e : fs::directory_iterator(B("P")))
        if (strcasecmp(e.path().filename().c_str(), "presse3.pri") == 0) indexes.push_back(e.path().filename());
    EXPECT_EQ(indexes, std::vector<std::string>{"Presse3.PRI"});
    EXPECT_EQ(core::recording_index_path(model.SelectedProjectPath()), B("P/Presse3.PRI"));
}

TEST_F(ProjectDialogsTest, DeleteAsksTwiceAndNamesTheFolder) {
    put_project(B("A/A.prj"));
    put_signal_file(B("A/r1.sps"));
    put_file(B("A/A.PRI"), "index");
    put_project(B("lose.prj"));
    put_signal_file(B("andere.sps"));
    // The questions in German, with the names they insert.
    ASSERT_EQ(core::bind_language_library(0, KORVEX_BIN_DIR), core::kLanguageBound);
    struct Unbind {
        ~Unbind() { core::unbind_language_library(); }
    } unbind;
    ScriptedUser user;
    ProjectManagerModel model(pm::kOpenMode, "");
    model.ClickColumn(0);  // by name: A, lose
    model.Fill();
    ASSERT_EQ(model.Items().size(), 2u);

    // No to the first question: nothing goes.
    model.SelectProject(B("lose.prj"));
    user.Answer(7);
    EXPECT_EQ(model.DeleteSelected(), pm::kNothingDeleted);
    EXPECT_TRUE(fs::exists(B("lose.prj")));
    // A loose project shares its folder: the second question names it, and
    // No keeps every recording.
    user.Answer(6);
    user.Answer(7);
    EXPECT_EQ(model.DeleteSelected(), 0);
    EXPECT_FALSE(fs::exists(B("lose.prj")));
    EXPECT_TRUE(fs::exists(B("andere.sps")));
    const std::vector<ScriptedUser::Box> seen = user.Seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[1].text.contains(QStringLiteral("lose.prj"))) << seen[1].text.toStdString();
    EXPECT_TRUE(seen[2].text.contains(QString::fromStdString(B("")))) << seen[2].text.toStdString();
    EXPECT_TRUE(seen[2].text.contains(QStringLiteral("Signaldateien"))) << seen[2].text.toStdString();
    ASSERT_EQ(model.Items().size(), 1u);

    // Yes to both: the project file and the signal files go, the folder
    // stays while its index is in it.
    model.SelectProject(B("A/A.prj"));
    user.Answer(6);
    user.Answer(6);
    EXPECT_EQ(model.DeleteSelected(), -1);
    EXPECT_FALSE(fs::exists(B("A/A.prj")));
    EXPECT_FALSE(fs::exists(B("A/r1.sps")));
    EXPECT_EQ(text(B("A/A.PRI")), "index");
    // Without a project file nothing is asked and nothing goes.
    const size_t asked = user.Seen().size();
    EXPECT_EQ(model.DeleteSelected(), pm::kNothingDeleted);
    EXPECT_EQ(user.Seen().size(), asked);
}

TEST_F(ProjectDialogsTest, FileTestsForTheShell) {
    put_project(B("A/A.PRJ"));
    put_signal_file(B("A/r.SPS"));
    put_project(B("L/L.prj"));
    put_file(B("L/falsch.sps"), "no signal file");
    put_file(B("F/F.prj"), "no project");
    CConfigDialogs services;
    struct Case {
        std::string path;
        bool exists, signal_files;
    };
    const Case cases[] = {{B("A/A.PRJ"), true, true},    {B("A/A"), true, true},     {B("L/L.prj"), true, false},
                          {B("L/L"), true, false},       {B("F/F.prj"), false, false}, {B("G/G.prj"), false, false},
                          {B("A/anders"), false, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(services.ProjectFileExists(c.path), c.exists) << c.path;
        EXPECT_EQ(services.HasSignalFiles(c.path), c.signal_files) << c.path;
    }
    EXPECT_TRUE(services.HasSignalFiles(B("A/")));  // a folder as the shell passes one
}

// ---- The dialog on its widgets ---------------------------------------------------------

TEST_F(ProjectDialogsTest, ProjectManagerOnItsWidgets) {
    put_project(B("Anlage/Anlage.prj"), "Kommentar der Anlage");
    put_project(B("Presse/Presse.prj"), "Presse 2");
    put_signal_file(B("Presse/r.sps"));
    fs::last_write_time(B("Anlage/Anlage.prj"), fs::file_time_type::clock::now() - std::chrono::hours(1));
    ScriptedUser user;
    {
        CProjectDialog open(pm::kOpenMode, B("Presse/Presse.prj"));
        ui::set_dialog_script([&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Projekt öffnen"));
            EXPECT_EQ(ui::find_control<QPushButton>(&d, pj::kAccept)->text(), QString::fromUtf8("Öffnen"));
            for (int id : {pj::kManagerName, pj::kManagerFolder, pj::kNameLabel, pj::kFolderLabel})
                EXPECT_TRUE(ui::find_control(&d, id)->isHidden()) << id;
            auto* list = ui::find_control<QTreeWidget>(&d, pj::kList);
            auto* comment = ui::find_control<QPlainTextEdit>(&d, pj::kManagerComment);
            auto* browse = ui::find_control<QPushButton>(&d, pj::kBrowse);
            EXPECT_EQ(browse->geometry().bottom() + 1, comment->geometry().top());
            EXPECT_EQ(list->geometry().bottom() + 1, comment->geometry().top() - browse->height() * 3 / 2);
            EXPECT_TRUE(comment->isReadOnly());
            EXPECT_EQ(list->topLevelItemCount(), 2);
            EXPECT_EQ(list->headerItem()->text(1), QString::fromUtf8("Geändert am"));
            ui::test::save_screen(&d, "project_manager_open");
            // Delete with No to the signal files keeps them.
            list->setCurrentItem(list->topLevelItem(1));
            EXPECT_EQ(comment->toPlainText(), "Kommentar der Anlage");
            list->setCurrentItem(list->topLevelItem(0));
            EXPECT_EQ(comment->toPlainText(), "Presse 2");
            user.Answer(6);
            user.Answer(7);
            QTest::keyClick(list, Qt::Key_Delete);
            EXPECT_FALSE(fs::exists(B("Presse/Presse.prj")));
            EXPECT_TRUE(fs::exists(B("Presse/r.sps")));
            EXPECT_EQ(list->topLevelItemCount(), 1);
            EXPECT_EQ(list->currentItem()->text(0), "Anlage");
            list->itemDoubleClicked(list->currentItem(), 0);
            return d.result();
        });
        EXPECT_EQ(open.DoModal(), ui::kIdOk);
        EXPECT_EQ(open.GetSelectedProjectPath(), B("Anlage/Anlage.prj"));
        EXPECT_EQ(open.GetComment(), "Kommentar der Anlage");
    }
    EXPECT_EQ(message_codes(user.Seen()), (std::vector<unsigned>{pm::kMsgDeleteProject, pm::kMsgDeleteSignalFiles}));

    CConfigDialogs services;
    std::string path, comment;
    ui::set_dialog_script([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Projektdatei speichern unter"));
        auto* name = ui::find_control<QLineEdit>(&d, pj::kManagerName);
        auto* folder = ui::find_control<QLineEdit>(&d, pj::kManagerFolder);
        EXPECT_EQ(name->text(), "Anlage");
        name->setFocus();
        name->end(false);
        QTest::keyClicks(name, "2");
        EXPECT_EQ(folder->text().toStdString(), B("Anlage2/"));
        ui::test::save_screen(&d, "project_manager_save");
        ui::find_control<QPushButton>(&d, pj::kAccept)->click();
        return d.result();
    });
    EXPECT_EQ(services.RunProjectDialog(pm::kSaveMode, B("Anlage/Anlage.prj"), &path, &comment), ui::kIdOk);
    EXPECT_EQ(path, B("Anlage2/Anlage2.prj"));
    EXPECT_EQ(comment, "Kommentar der Anlage");
    EXPECT_TRUE(fs::is_directory(B("Anlage2")));

    // Browse starts in the project folder as it is spelt; saving a chosen
    // file gives the project a folder of its own.
    ui::set_dialog_script([&](QDialog& d) {
        ui::set_dialog_script([&](QDialog& chooser) {
            auto& search = static_cast<CProjectSearch&>(chooser);
            EXPECT_EQ(search.directory().absolutePath().toStdString(), base_.string());
            search.selectFile(QString::fromStdString(B("Neu.prj")));
            chooser.accept();
            return chooser.result();
        });
        ui::find_control<QPushButton>(&d, pj::kBrowse)->click();
        return d.result();
    });
    EXPECT_EQ(services.RunProjectDialog(pm::kSaveMode, B("Anlage/Anlage.prj"), &path, &comment), ui::kIdOk);
    EXPECT_EQ(path, B("Neu/Neu.prj"));
    EXPECT_TRUE(fs::is_directory(B("Neu")));
}

// ---- The project chooser --------------------------------------------------------------

TEST_F(ProjectDialogsTest, ProjectSearchTakesAProjectFolderTheUserEnters) {
    put_project(B("projekte.prj"));  // the start folder is a project folder itself
    put_project(B("Anlage/anlage.PRJ"));
    put_file(B("Anlage/notiz.txt"), "x");
    put_project(B("Zwei/Zwei.prj"));
    put_project(B("Zwei/Drei.prj"));
    put_project(B("Ordner/Ordner.prj"));
    fs::create_directories(B("Ordner/alt.prj"));
    put_project(B("Fremd/anders.prj"));
    struct Case {
        const char* folder;
        bool project;
    };
    for (const Case& c : {Case{"Anlage", true}, Case{"Zwei", false}, Case{"Ordner", false}, Case{"Fremd", false},
                          Case{"", true}})
        EXPECT_EQ(CProjectSearch::IsProjectFolder(B(c.folder)), c.project) << c.folder;
    EXPECT_EQ(CProjectSearch::FindProjectFileInFolder(B("Zwei")), "Drei.prj");
    EXPECT_TRUE(CProjectSearch::IsProjectFile(B("Anlage/anlage.PRJ")));
    EXPECT_FALSE(CProjectSearch::IsProjectFile(B("Anlage/notiz.txt")));

    CProjectSearch search(1, B("*.prj"));
    const QImage file_icon = ui::picture_icon(250).pixmap(16).toImage();
    const QImage folder_icon = ui::picture_icon(252).pixmap(16).toImage();
    auto icon_of = [&](const std::string& p) {
        return search.iconProvider()->icon(QFileInfo(QString::fromStdString(p))).pixmap(16).toImage();
    };
    EXPECT_EQ(icon_of(B("Anlage/anlage.PRJ")), file_icon);
    EXPECT_EQ(icon_of(B("Anlage")), folder_icon);
    EXPECT_NE(icon_of(B("Zwei")), folder_icon);
    ui::set_dialog_script([&](QDialog& d) {
        // The list as the user sees it, once its folder has been read.
        auto* files = d.findChild<QFileSystemModel*>();
        if (!files) {
            ADD_FAILURE() << "no file list";
            return 0;
        }
        QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
        d.show();
        if (files->rowCount(files->index(QString::fromStdString(base_.string()))) < 5) {
            EXPECT_TRUE(loaded.wait());
        }
        auto* ok = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
        auto* cancel = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
        EXPECT_EQ(ok->geometry().top(), cancel->geometry().top());
        EXPECT_LT(ok->geometry().right(), cancel->geometry().left());
        ui::test::save_screen(&d, "project_search_open");
        for (const char* folder : {"", "Zwei", "Ordner", "Fremd"}) {
            Q_EMIT search.directoryEntered(QString::fromStdString(B(folder)));
            EXPECT_EQ(d.result(), 0) << folder;
        }
        Q_EMIT search.directoryEntered(QString::fromStdString(B("Anlage")));
        return d.result();
    });
    EXPECT_EQ(search.DoModal(), ui::kIdOk);
    EXPECT_EQ(search.GetPathName(), B("Anlage/anlage.PRJ"));
}

}  // namespace
