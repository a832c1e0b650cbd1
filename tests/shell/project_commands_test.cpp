// The frame's project commands and its close, with a scripted user, a
// scripted sheet and project dialogs, in temporary folders: the questions
// and what each answer leaves behind, older and unreadable project files,
// the deletion of a never-saved project's recordings, "LastProject".
#include <gtest/gtest.h>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/config/project_file.h"
#include "core/services.h"
#include "core/signal_files/signal_file_format.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "platform/file.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "shell/config_commands.h"
#include "shell/main_frame.h"
#include "shell/project_commands.h"
#include "shell/project_defaults.h"
#include "shell/shell_state.h"
#include "message_codes.h"
#include "scripted_sheet.h"
#include "signal_file_maker.h"
#include "ui/commands/command_registry.h"
#include "ui_test_support.h"

namespace {

namespace kc = korvex::core;
namespace ku = korvex::ui;
namespace fs = std::filesystem;

SoftDriverSlot g_selected{};

class ProjectCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kc::g_project_config) kc::g_project_config = new kc::CProjectConfig;
        kc::signal_slots_init();
        kc::replay_init();
        dir_ = fs::path(SHELL_TEST_TMP_DIR) /
               (std::string("prj_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        frame = std::make_unique<CMainFrame>(registry);
        ASSERT_TRUE(frame->Create());
        kc::g_project_config->Reset(false, true);
        kc::g_project_config->SetStable();
        kc::g_recording_state = kc::kStateIdle;
        kc::g_project_open = 0;
        kc::g_project_modified = 0;
        kc::g_project_new = 0;
        kc::g_auto_save = 0;
        kc::g_project_file[0] = '\0';
        // The folders an earlier test set are gone with its files: a project
        // saved here would store them, and its load would say they are missing.
        for (char* folder : {kc::g_project_folder, kc::g_signal_file_path, kc::g_project_path})
            kc::copy_text_field(folder, kc::kSettingsPathSize, dir_.string() + "/");
        kc::g_export_file[0] = '\0';
        g_open_request = 0;
        g_closing = 0;
        forget_recorded_signal_files();
        kc::set_config_dialog_services(&sheet);
        user = std::make_unique<ku::test::ScriptedUser>();
    }
    void TearDown() override {
        for (const auto& box : user->Seen()) EXPECT_FALSE(box.unexpected) << box.text.toStdString();
        user.reset();
        kc::set_config_dialog_services(nullptr);
        for (QMdiSubWindow* w : frame->MdiArea()->subWindowList())
            if (auto* s = dynamic_cast<CStandInSignalWindow*>(w)) s->refuse_close = false;
        frame->CloseAllWindows();
        for (int s = 0; s < kc::kProjectSlot; ++s) kc::signal_slot_clear_modified(s);
        frame->CloseAllSignalFiles(0, 0);
        for (kc::OnlineSet& s : live().online_sets) {
            kc::signal_rows_free(&s.rows);
            s.row_count = 0;
        }
        frame.reset();
        kc::replay_deinit();
        kc::signal_slots_deinit();
        live().reset(true);
        kc::g_project_open = 0;
        kc::g_project_modified = 0;
        kc::g_project_new = 0;
        kc::g_auto_save = 0;
        kc::g_project_file[0] = '\0';
        g_closing = 0;
        forget_recorded_signal_files();
        fs::remove_all(dir_);
    }
    static kc::ProjectConfigRecord& live() { return *kc::g_project_config->live(); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::vector<unsigned> Codes() const { return shell_test::message_codes(*user); }
    // A loaded project of that file (written when `saved`).
    static void Loaded(const std::string& path, bool saved, bool modified, bool never_saved = false) {
        kc::copy_text_field(kc::g_project_file, sizeof kc::g_project_file, path);
        kc::copy_text_field(kc::g_project_folder, sizeof kc::g_project_folder, fs::path(path).parent_path().string() + "/");
        if (saved) {
            ASSERT_EQ(kc::project_file_save(path), 1);
        }
        kc::g_project_open = 1;
        kc::g_project_modified = modified ? 1 : 0;
        kc::g_project_new = never_saved ? 1 : 0;
    }
    static std::string LastProject() {
        return platform::Registry::instance().get_string(kc::kSettingsKey, "LastProject").value_or("<none>");
    }

    fs::path dir_;
    ku::CommandRegistry registry;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<ku::test::ScriptedUser> user;
    shell_test::ScriptedSheet sheet;
};

TEST_F(ProjectCommandsTest, NewWithUnsavedChangesCancelledDoesNothingElse) {
    const std::string path = Path("OLD.prj");
    Loaded(path, true, true);
    live().selected_driver = &g_selected;
    user->Answer(platform::kIdCancel);
    frame->OnNewProject();
    EXPECT_EQ(Codes(), std::vector<unsigned>{kMsgSaveProject});
    EXPECT_EQ(kc::g_project_open, 1);
    EXPECT_EQ(kc::g_project_modified, 1);
    EXPECT_STREQ(kc::g_project_file, path.c_str());
    EXPECT_EQ(sheet.project_file_dialogs, 0);
    EXPECT_TRUE(sheet.requests.empty());
    live().selected_driver = nullptr;
}

TEST_F(ProjectCommandsTest, OnlyAFinishedWizardOpensTheProject) {
    for (int answer : {kc::kIdOk, kc::kIdCancel, kc::kIdWizardFinish}) {
        SCOPED_TRACE(answer);
        kc::g_last_project = Path("LOADED.prj");
        sheet.requests.clear();
        sheet.answer = answer;
        frame->OnProjectWizard();
        ASSERT_EQ(sheet.requests.size(), 1u);
        EXPECT_TRUE(sheet.requests[0].wizard);
        EXPECT_EQ(sheet.requests[0].pages.size(), 7u);
        EXPECT_EQ(sheet.requests[0].pages[0], kc::ConfigPage::AdrProjectName);
        EXPECT_EQ(kc::g_project_open, answer == kc::kIdWizardFinish ? 1 : 0);
        EXPECT_EQ(kc::g_project_modified, answer == kc::kIdWizardFinish ? 1 : 0);
        // A project opened after a cancelled wizard is no new one.
        EXPECT_EQ(kc::g_project_new, answer == kc::kIdWizardFinish ? 1 : 0);
        // The project the close then asks about and saves is the one made.
        EXPECT_EQ(kc::g_last_project, answer == kc::kIdWizardFinish ? std::string(kc::g_project_file) : Path("LOADED.prj"));
        EXPECT_EQ(kc::g_project_config->working(), nullptr);
    }
    // The committed project's sets are in use, the others not.
    for (int i = 0; i < kc::kMaxOnlineSets; ++i)
        EXPECT_EQ(live().online_sets[size_t(i)].in_use, i < live().online_set_count ? 1 : 0) << i;
}

// While recording only the message; without a driver the message and the
// driver dialog; otherwise the name dialog and the sheet, whose OK opens
// a new, modified project.
TEST_F(ProjectCommandsTest, NewProjectRefusesWhileRecordingOrWithoutADriverAndOpensAfterTheSheet) {
    const struct {
        uint8_t state;
        bool driver;
        unsigned code;  // 0: none
    } refused[] = {{2, true, kMsgNewWhileRecording}, {kc::kStateIdle, false, kMsgNoDriverSelected}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.code);
        kc::g_recording_state = c.state;
        live().selected_driver = c.driver ? &g_selected : nullptr;
        user->Answer(platform::kIdOk);
        frame->OnNewProject();
        EXPECT_EQ(Codes().back(), c.code);
        EXPECT_EQ(sheet.project_file_dialogs, 0);
    }
    EXPECT_EQ(sheet.driver_dialogs, 1);
    kc::g_recording_state = kc::kStateIdle;
    live().selected_driver = &g_selected;

    const fs::path folder = dir_ / "FRESH";
    fs::create_directories(folder);
    sheet.project_file_answer = kc::kIdOk;
    sheet.new_project = {(folder / "FRESH.prj").string(), folder.string() + "/", folder.string() + "/", "note"};
    frame->OnNewProject();
    EXPECT_EQ(sheet.project_file_dialogs, 1);
    ASSERT_EQ(sheet.requests.size(), 1u);
    EXPECT_FALSE(sheet.requests[0].wizard);
    EXPECT_EQ(sheet.requests[0].caption_string_id, kStringProjectSettings);
    EXPECT_EQ(sheet.requests[0].pages.size(), 5u);
    EXPECT_EQ(kc::g_project_open, 1);
    EXPECT_EQ(kc::g_project_modified, 1);
    EXPECT_EQ(kc::g_project_new, 1);
    EXPECT_STREQ(kc::g_project_file, sheet.new_project.project_file.c_str());
    EXPECT_STREQ(kc::g_project_comment, "note");
    EXPECT_STREQ(kc::g_signal_file_path, sheet.new_project.signal_file.c_str());
    EXPECT_EQ(Codes().size(), 2u);
    live().selected_driver = nullptr;
}

// A version-4 project converted after OK: its copy is kept, the project is
// open and saved in today's version, and the title names it.
TEST_F(ProjectCommandsTest, AVersion4ProjectIsConvertedAfterOkAndNamedInTheTitle) {
    const std::string old = Path("PLANT4.prj");
    live().online_set_count = 2;
    ASSERT_EQ(kc::project_file_save(old), 1);
    const auto stamp = [&old](uint32_t version) {
        platform::File f;
        ASSERT_TRUE(f.open(old, platform::File::kReadWrite));
        uint8_t v[4];
        kc::sf_put_u32(v, version);
        ASSERT_EQ(f.pwrite(v, 4, f.size() - 8), 4u);
    };
    stamp(0x00040000);
    const std::string before = [&old] {
        std::ifstream in(old, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    sheet.project_answer = kc::kIdOk;
    sheet.project_selected = old;
    sheet.project_comment = "converted";
    user->Answer(platform::kIdOk);
    frame->OnOpenProject();
    EXPECT_EQ(Codes(), std::vector<unsigned>{kMsgConvertProject});
    ASSERT_TRUE(fs::exists(Path("PLANT4.BAK")));
    {
        std::ifstream in(Path("PLANT4.BAK"), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    }
    EXPECT_EQ(kc::g_project_open, 1);
    EXPECT_EQ(kc::g_project_modified, 0);
    EXPECT_STREQ(kc::g_project_comment, "converted");
    EXPECT_EQ(kc::project_file_load(old, 0), kc::kProjectLoaded);  // today's version now
    EXPECT_EQ(frame->windowTitle(), "ORLEK VEXALOMITRON pro 5 [PLANT4.prj]");
    for (int i = 0; i < kc::kMaxOnlineSets; ++i)
        EXPECT_EQ(live().online_sets[size_t(i)].in_use, i < live().online_set_count ? 1 : 0) << i;
}

// The commands that make or open a project, while something stays open
// that the user keeps with Cancel: a changed project at its question, or a
// changed signal file at its question. The command ends there; the project
// keeps its file, folder and signals, the file stays open and changed, and
// nothing else is asked or shown.
TEST_F(ProjectCommandsTest, CancelAtAQuestionEndsTheNewAndOpenCommands) {
    // A project picked from the recent list is asked for apart from the
    // open project's file.
    const std::string recent = Path("RECENT/RECENT.prj");
    auto open_recent = [&] {
        request_project_open(recent);
        frame->OnOpenProject();
    };
    const struct {
        const char* name;
        std::function<void()> command;
    } commands[] = {{"new", [&] { frame->OnNewProject(); }},
                    {"wizard", [&] { frame->OnProjectWizard(); }},
                    {"open", [&] { frame->OnOpenProject(); }},
                    {"open from the recent list", open_recent}};
    live().selected_driver = &g_selected;
    sheet.project_answer = kc::kIdOk;
    sheet.project_selected = Path("OTHER/OTHER.prj");
    sheet.project_file_answer = kc::kIdOk;
    for (bool project : {true, false}) {
        const std::string path = Path("KEPT.prj");
        const std::string file = shell_test::write_sets_file(Path("KEPT.sps"), 1, 2);
        if (project) {
            shell_test::fill_live_sets(1, 2);
            Loaded(path, true, true);
        } else {
            ASSERT_EQ(frame->OpenSignalFile(file, 0, 0), 1);
            kc::signal_slot_mark_modified();
        }
        live().selected_driver = &g_selected;
        const std::string folder = kc::g_project_folder;
        const int slot = kc::signal_slot_active();
        for (const auto& c : commands) {
            SCOPED_TRACE(std::string(c.name) + (project ? " over a changed project" : " over a changed file"));
            const size_t seen = Codes().size();
            user->Answer(platform::kIdCancel);
            c.command();
            const std::vector<unsigned> codes = Codes();
            ASSERT_EQ(codes.size(), seen + 1);
            EXPECT_EQ(codes.back(), project ? kMsgSaveProject : kMsgSaveSignalFile);
            EXPECT_EQ(sheet.project_file_dialogs, 0);
            EXPECT_TRUE(sheet.requests.empty());
            EXPECT_EQ(live().signal_count, 2) << "the configuration was reset";
            if (project) {
                EXPECT_EQ(kc::g_project_open, 1);
                EXPECT_EQ(kc::g_project_modified, 1);
                // So a save goes into the project's own file.
                EXPECT_STREQ(kc::g_project_file, path.c_str());
                EXPECT_STREQ(kc::g_project_folder, folder.c_str());
            } else {
                EXPECT_EQ(kc::g_project_open, 0);
                EXPECT_TRUE(kc::signal_slot_is_valid(slot));
                EXPECT_EQ(kc::signal_slot_is_modified(slot), 1);
                EXPECT_EQ(kc::g_recording_state, kc::kStateShowingStoredFile);
            }
        }
        kc::g_project_open = 0;
        kc::g_project_modified = 0;
        for (int s = 0; s < kc::kProjectSlot; ++s) kc::signal_slot_clear_modified(s);
        frame->CloseAllSignalFiles(0, 0);
        frame->CloseAllWindows();
    }
    live().selected_driver = nullptr;
}

// A recording keeps its state, and so its stop, whatever a command around
// it refuses or closes: the wizard is refused as New is, and closing files
// or taking a project's defaults leaves a running recording running.
TEST_F(ProjectCommandsTest, ARunningRecordingKeepsItsStateAndTheWizardIsRefused) {
    for (uint8_t state : {uint8_t(1), uint8_t(2), uint8_t(3)}) {
        SCOPED_TRACE(int(state));
        kc::g_recording_state = state;
        user->Answer(platform::kIdOk);
        frame->OnProjectWizard();
        EXPECT_EQ(Codes().back(), kMsgNewWhileRecording);
        EXPECT_TRUE(sheet.requests.empty());
        EXPECT_EQ(kc::g_recording_state, state);
        frame->CloseAllSignalFiles(1, 0);
        EXPECT_EQ(kc::g_recording_state, state);
        set_project_defaults();
        EXPECT_EQ(kc::g_recording_state, state);
    }
    kc::g_recording_state = kc::kStateIdle;
}

// A project saved while a file is shown and no project exists takes the
// file's configuration without a word; opened again it brings the file
// back, and with its sets shown there is nothing to ask.
TEST_F(ProjectCommandsTest, AProjectSavedBesideAFileBringsItBackWhenOpened) {
    const std::string file = shell_test::write_sets_file(Path("SHOWN.sps"), 2, 1);
    ASSERT_EQ(frame->OpenSignalFile(file, 0, 0), 1);
    const std::string project = Path("WITHFILE.prj");
    ASSERT_EQ(kc::project_file_save(project), 1);
    EXPECT_TRUE(Codes().empty());
    EXPECT_EQ(kc::signal_slot_is_valid(kc::kProjectSlot), 0);
    for (int s = 0; s < kc::kProjectSlot; ++s) kc::signal_slot_clear_modified(s);
    frame->CloseAllSignalFiles(0, 0);
    frame->CloseAllWindows();

    sheet.project_answer = kc::kIdOk;
    sheet.project_selected = project;
    frame->OnOpenProject();
    EXPECT_TRUE(Codes().empty());
    EXPECT_EQ(kc::g_project_open, 1);
    int shown = -1;
    for (int s = 0; s < kc::kProjectSlot; ++s)
        if (kc::signal_slot_is_valid(s)) shown = s;
    ASSERT_GE(shown, 0);
    EXPECT_TRUE(kc::same_signal_file(kc::signal_slot_file_name(shown), file));
    EXPECT_EQ(live().online_set_count, 2);
    for (int i = 0; i < kc::kMaxOnlineSets; ++i)
        EXPECT_EQ(live().online_sets[size_t(i)].in_use, i < 2 ? 1 : 0) << i;
    EXPECT_EQ(frame->windowTitle(), "VEXALOMITRON pro");
}

// A name without ".PRJ" goes to Save As; the extension counts in any case.
TEST_F(ProjectCommandsTest, SaveOfANameWithoutTheProjectExtensionRunsSaveAs) {
    const struct {
        const char* name;
        bool save_as;
    } cases[] = {{"x.proj", true}, {"y.Prj", false}, {"z.PRJ", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sheet.project_dialogs.clear();
        Loaded(Path(c.name), false, true);
        frame->OnSaveProject();
        EXPECT_EQ(sheet.project_dialogs, c.save_as ? std::vector<int>{0} : std::vector<int>{});
        // Save As was cancelled: nothing written, nothing may close.
        EXPECT_EQ(frame->save_result, c.save_as ? 0 : 1);
        EXPECT_EQ(fs::exists(Path(c.name)), !c.save_as);
        EXPECT_EQ(kc::g_project_modified, c.save_as ? 1 : 0);
    }
    EXPECT_TRUE(Codes().empty());
}

TEST_F(ProjectCommandsTest, AnOlderProjectCancelledAtTheConversionLeavesNoBackupAndThePreviousProjectClosed) {
    const std::string old = Path("OLD1.prj");
    ASSERT_EQ(kc::project_file_save(old), 1);
    {
        platform::File f;
        ASSERT_TRUE(f.open(old, platform::File::kReadWrite));
        uint8_t version[4];
        kc::sf_put_u32(version, 0x00010000);
        ASSERT_EQ(f.pwrite(version, 4, f.size() - 8), 4u);
    }
    Loaded(Path("PREVIOUS.prj"), true, false);
    sheet.project_answer = kc::kIdOk;
    sheet.project_selected = old;
    user->Answer(platform::kIdCancel);
    frame->OnOpenProject();
    EXPECT_EQ(Codes(), std::vector<unsigned>{kMsgConvertProject});
    EXPECT_FALSE(fs::exists(project_backup_name(old)));
    EXPECT_EQ(project_backup_name(old), Path("OLD1.BAK"));
    EXPECT_EQ(kc::g_project_open, 0);
}

// Unreadable files: the message, the configuration reset and no project named.
TEST_F(ProjectCommandsTest, AMissingDamagedOrForeignProjectFileShowsItsMessage) {
    const std::string whole = Path("WHOLE.prj");
    ASSERT_EQ(kc::project_file_save(whole), 1);
    fs::copy_file(whole, Path("CUT.prj"));
    {
        // The first block claims more bytes than the file has.
        platform::File f;
        ASSERT_TRUE(f.open(Path("CUT.prj"), platform::File::kReadWrite));
        const uint8_t length[4] = {0xFF, 0xFF, 0xFF, 0x7F};
        ASSERT_EQ(f.pwrite(length, 4, kc::kProjectFirstBlock + 1), 4u);
    }
    std::ofstream(Path("FOREIGN.prj")) << "not a project at all, only some text of a size\r\n";
    const struct {
        const char* name;
        unsigned code;
    } cases[] = {{"MISSING.prj", kMsgProjectCannotOpen},
                 {"CUT.prj", kMsgProjectUnreadable},
                 {"FOREIGN.prj", kMsgProjectDamaged}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sheet.project_answer = kc::kIdOk;
        sheet.project_selected = Path(c.name);
        user->Answer(platform::kIdOk);
        frame->OnOpenProject();
        ASSERT_FALSE(Codes().empty());
        EXPECT_EQ(Codes().back(), c.code);
        EXPECT_EQ(kc::g_project_open, 0);
        EXPECT_STREQ(kc::g_project_file, "");
    }
}

// Answered No, then Yes to the deletion: the project's own recordings go;
// a signal file it did not record stays, and with it the folder.
TEST_F(ProjectCommandsTest, ANeverSavedProjectsRecordingsAreDeletedAndOnlyThey) {
    for (bool foreign : {true, false}) {
        SCOPED_TRACE(foreign);
        const fs::path folder = dir_ / (foreign ? "NEW1" : "NEW2");
        fs::create_directories(folder);
        std::vector<std::string> recorded;
        for (const char* name : {"R1.sps", "R2.sps"}) {
            recorded.push_back(shell_test::write_sets_file((folder / name).string(), 1, 1, 3));
            note_recorded_signal_file(recorded.back());
        }
        if (foreign) shell_test::write_sets_file((folder / "old.sps").string(), 1, 1, 3);
        Loaded((folder / "NEW.prj").string(), false, true, true);
        user->Answer(platform::kIdNo);
        user->Answer(platform::kIdYes);
        frame->OnCloseProject();
        EXPECT_EQ(Codes(), (std::vector<unsigned>{kMsgSaveNewProject, kMsgDeleteRecordedFiles}));
        // In the words the user reads: the question speaks of a folder and
        // names the project's folder.
        ASSERT_EQ(kc::bind_language_library(1, KORVEX_BIN_DIR), kc::kLanguageBound);
        const fs::path again = dir_ / "NEW4";
        fs::create_directories(again);
        recorded.push_back(shell_test::write_sets_file((again / "R1.sps").string(), 1, 1, 3));
        note_recorded_signal_file(recorded.back());
        Loaded((again / "NEW4.prj").string(), false, true, true);
        user->Answer(platform::kIdNo);
        user->Answer(platform::kIdYes);
        frame->OnCloseProject();
        kc::unbind_language_library();
        const QString asked = user->Seen().back().text;
        EXPECT_TRUE(asked.contains(QString::fromStdString("folder " + again.string() + " "))) << asked.toStdString();
        EXPECT_FALSE(asked.contains("NEW4.prj")) << asked.toStdString();
        for (const std::string& f : recorded) EXPECT_FALSE(fs::exists(f)) << f;
        EXPECT_EQ(fs::exists(folder / "old.sps"), foreign);
        EXPECT_EQ(fs::exists(folder), foreign);
        EXPECT_EQ(kc::g_project_open, 0);
        user.reset();  // the old one lets go of the message boxes first
        user = std::make_unique<ku::test::ScriptedUser>();
    }
    // Without recordings of its own nothing is offered.
    const fs::path folder = dir_ / "NEW3";
    fs::create_directories(folder);
    shell_test::write_sets_file((folder / "old.sps").string(), 1, 1, 3);
    Loaded((folder / "NEW.prj").string(), false, true, true);
    user->Answer(platform::kIdNo);
    frame->OnCloseProject();
    EXPECT_EQ(Codes(), std::vector<unsigned>{kMsgSaveNewProject});
    EXPECT_TRUE(fs::exists(folder / "old.sps"));
}

// "-sa" saves without a question, and the orderly close names the project.
TEST_F(ProjectCommandsTest, AutoSaveSavesWithoutAskingAndTheCloseRemembersTheProject) {
    kc::g_auto_save = 1;
    const std::string path = Path("AUTO.prj");
    Loaded(path, false, true);
    EXPECT_TRUE(frame->OnClose());
    EXPECT_TRUE(Codes().empty());
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(kc::g_project_modified, 0);
    EXPECT_EQ(LastProject(), path);
    EXPECT_EQ(g_closing, 1);

    // Without a project file on disk the value is emptied.
    g_closing = 0;
    Loaded(Path("GONE.prj"), false, false);
    EXPECT_TRUE(frame->OnClose());
    EXPECT_EQ(LastProject(), "");
}

// A save that fails keeps the program and the project as they were, for
// the close of the frame and the close of the project alike.
TEST_F(ProjectCommandsTest, AFailedSaveKeepsTheProgramOpenAndTheProjectModified) {
    std::ofstream(Path("plain")) << "a file where a folder should be";
    const std::string path = Path("plain/X.prj");
    platform::Registry::instance().set_string(kc::kSettingsKey, "LastProject", "before");
    for (bool whole_program : {true, false}) {
        SCOPED_TRACE(whole_program);
        Loaded(path, false, true);
        user->Answer(platform::kIdYes);
        user->Answer(platform::kIdOk);
        if (whole_program)
            EXPECT_FALSE(frame->OnClose());
        else
            frame->OnCloseProject();
        EXPECT_EQ(Codes(), (std::vector<unsigned>{kMsgSaveProject, kMsgProjectSaveFailed}));
        EXPECT_EQ(kc::g_project_open, 1);
        EXPECT_EQ(kc::g_project_modified, 1);
        EXPECT_EQ(g_closing, 0);
        EXPECT_EQ(frame->save_result, 0);
        user.reset();  // the old one lets go of the message boxes first
        user = std::make_unique<ku::test::ScriptedUser>();
    }
    EXPECT_EQ(LastProject(), "before");
}

TEST_F(ProjectCommandsTest, TwoModifiedFilesWithoutProjectYesThenCancelWritesTheFirstAndStaysOpen) {
    std::vector<int> slots;
    for (const char* name : {"A.sps", "B.sps"}) {
        const std::string file = shell_test::write_sets_file(Path(name), 1, 2);
        ASSERT_EQ(frame->OpenSignalFile(file, 0, 0), 1);
        kc::signal_slot_mark_modified();
        slots.push_back(kc::signal_slot_active());
    }
    ASSERT_LT(slots[0], slots[1]);
    user->Answer(platform::kIdYes);
    user->Answer(platform::kIdCancel);
    EXPECT_FALSE(frame->OnClose());
    EXPECT_EQ(Codes(), (std::vector<unsigned>{kMsgSaveSignalFile, kMsgSaveSignalFile}));
    EXPECT_EQ(kc::signal_slot_is_modified(slots[0]), 0);
    EXPECT_EQ(kc::signal_slot_is_modified(slots[1]), 1);
    EXPECT_EQ(g_closing, 0);
    EXPECT_TRUE(kc::signal_slot_is_valid(slots[0]));
}

// A modified file is asked about after the modified project answered No;
// Yes saves the project with its files. Cancel at either question keeps
// the program open with the project and the file as they were.
TEST_F(ProjectCommandsTest, TheEndAsksAboutEachModifiedFileAfterTheModifiedProject) {
    const int kYes = platform::kIdYes, kNo = platform::kIdNo, kCancel = platform::kIdCancel;
    const struct Case {
        const char* name;
        std::vector<int> answers;  // the project's, then the file's
        bool closes, project_saved, file_written;
    } cases[] = {
        {"no_yes", {kNo, kYes}, true, false, true},
        {"no_no", {kNo, kNo}, true, false, false},
        {"yes", {kYes}, true, true, true},
        {"no_cancel", {kNo, kCancel}, false, false, false},
        {"cancel", {kCancel}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = shell_test::write_sets_file(Path(std::string(c.name) + ".sps"), 1, 2);
        ASSERT_EQ(frame->OpenSignalFile(file, 0, 0), 1);
        kc::signal_slot_mark_modified();
        const int slot = kc::signal_slot_active();
        std::string before;
        ASSERT_TRUE(platform::read_whole_file(file, before));
        const std::string project = Path(std::string(c.name) + ".prj");
        Loaded(project, false, true);
        for (int a : c.answers) user->Answer(a);
        g_closing = 0;
        EXPECT_EQ(frame->OnClose(), c.closes);
        std::vector<unsigned> asked{kMsgSaveProject, kMsgSaveSignalFile};
        asked.resize(c.answers.size());
        EXPECT_EQ(Codes(), asked);
        EXPECT_EQ(fs::exists(project), c.project_saved);
        std::string after;
        ASSERT_TRUE(platform::read_whole_file(file, after));
        EXPECT_EQ(after != before, c.file_written);
        if (!c.closes) {
            EXPECT_EQ(kc::g_project_open, 1);
            EXPECT_EQ(kc::g_project_modified, 1);
            EXPECT_EQ(kc::signal_slot_is_modified(slot), 1);
            kc::signal_slot_clear_modified(slot);
            frame->CloseAllWindows();
        }
        user.reset();  // the old one lets go of the message boxes first
        user = std::make_unique<ku::test::ScriptedUser>();
    }
}

TEST_F(ProjectCommandsTest, ARefusingWindowRefusesTheEndOfTheSession) {
    auto* window = dynamic_cast<CStandInSignalWindow*>(frame->CreateSignalWindow(0, "w"));
    ASSERT_NE(window, nullptr);
    window->refuse_close = true;
    EXPECT_EQ(frame->OnQueryEndSession(), 0);
    EXPECT_EQ(frame->SetWindow(0), window);
    window->refuse_close = false;
    EXPECT_EQ(frame->OnQueryEndSession(), 1);
    EXPECT_EQ(frame->SetWindow(0), nullptr);
}

}  // namespace
