// The directories dialog and its command, and the status window that the
// start and stop of a real recording show while they call the drivers.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/acquisition/acquisition.h"
#include "core/acquisition/driver_types.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/shared_helpers.h"
#include "core/recording/signal_store.h"
#include "platform/registry.h"
#include "shell/directories_dlg.h"
#include "shell/main_frame.h"
#include "ui/commands/command_registry.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/dialogs/help_service.h"
#include "ui/frame_link.h"
#include "ui/resources/resource_source.h"
#include "ui/status/status.h"
#include "ui_test_support.h"

namespace fs = std::filesystem;
namespace kc = korvex::core;
namespace ku = korvex::ui;

namespace {

TEST(DirectoriesTest, FoldersShownAsStoredAndBrowseStarts) {
    struct Case {
        const char* setting;
        const char* extension;
        const char* shown;
        const char* browse;
    } cases[] = {
        {"/rec/X.sps", ".SPS", "/rec", "/rec/"},
        {"/Rec/Anlage/x.SpS", ".SPS", "/Rec/Anlage", "/Rec/Anlage/"},
        {"/rec/", ".SPS", "/rec", "/rec/"},
        {"/rec", ".SPS", "/rec", "/rec/"},
        {"/", ".SPS", "/", "/"},
        {"/X.sps", ".SPS", "/", "/"},
        {"/proj/anlage.prj", ".PRJ", "/proj", "/proj/"},
        {"/proj/anlage.prj/", ".PRJ", "/proj/anlage.prj", "/proj/anlage.prj/"},
        {"/rec/X.sps", ".PRJ", "/rec/X.sps", "/rec/X.sps/"},
        {"C:\\REC\\X.SPS", ".SPS", "C:\\REC", "C:\\REC\\"},
        {"C:\\", ".PRJ", "C:\\", "C:\\"},
        {"C:", ".PRJ", "C:\\", "C:/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(directories_shown_folder(c.setting, c.extension), c.shown) << c.setting;
        EXPECT_EQ(directories_browse_start(c.setting, c.extension), c.browse) << c.setting;
    }
}

// Notes the help calls.
class HelpLog final : public ku::HelpService {
public:
    void WinHelp(uint32_t data, int command) override { calls.push_back({data, command}); }
    std::vector<std::pair<uint32_t, int>> calls;
};

class DirectoriesDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        ku::ResourceSource::instance().UseBuiltIn();
        kc::copy_text_field(kc::g_signal_file_path, sizeof kc::g_signal_file_path, (dir_ / "signal/X.sps").string());
        kc::copy_text_field(kc::g_project_path, sizeof kc::g_project_path, (dir_ / "projects/").string());
        fs::create_directories(dir_ / "signal");
        fs::create_directories(dir_ / "projects");
        platform::Registry::instance().delete_key(kc::kSettingsKey);
    }
    void TearDown() override { ku::set_dialog_script(nullptr); }
    static QLineEdit* edit(QWidget* d, int id) { return ku::find_control<QLineEdit>(d, id); }
    static std::string stored(const char* name) {
        return platform::Registry::instance().get_string(kc::kSettingsKey, name).value_or("<none>");
    }
    // The folder picker, scripted: OK in `folder`, or Cancel when empty.
    static void pick(const fs::path& folder) {
        ku::set_dialog_script([folder](QDialog& d) {
            auto* f = dynamic_cast<QFileDialog*>(&d);
            if (!f || folder.empty()) return int(QDialog::Rejected);
            f->setDirectory(QString::fromStdString(folder.string()));
            return int(QDialog::Accepted);
        });
    }

    ku::test::ScratchFolder scratch_{"korvex_dirs"};
    const fs::path dir_ = scratch_.path();
};

TEST_F(DirectoriesDlgTest, InitialisationShowsTheFoldersAndCountsAsAChange) {
    CDirectoriesDlg dlg;
    EXPECT_EQ(edit(&dlg, kIdSignalFolderEdit)->text().toStdString(), (dir_ / "signal").string());
    EXPECT_EQ(edit(&dlg, kIdProjectFolderEdit)->text().toStdString(), (dir_ / "projects").string());
    EXPECT_EQ(dlg.signal_changed, 1);
    EXPECT_EQ(dlg.project_changed, 1);
    EXPECT_EQ(dlg.windowTitle(), "Verzeichnisse");
    EXPECT_EQ(ku::find_control<QLabel>(&dlg, kIdProjectFolderLabel)->text(), "Projekte:");
}

TEST_F(DirectoriesDlgTest, BrowseChangesTheSettingAtOnceAndCancelRestoresBoth) {
    fs::create_directories(dir_ / "elsewhere");
    fs::create_directories(dir_ / "other");
    CDirectoriesDlg dlg;
    pick(dir_ / "elsewhere");
    dlg.OnBrowseProject();
    EXPECT_STREQ(kc::g_project_path, (dir_ / "elsewhere").c_str());
    EXPECT_EQ(edit(&dlg, kIdProjectFolderEdit)->text().toStdString(), (dir_ / "elsewhere").string());
    pick(dir_ / "other");
    dlg.OnBrowseSignal();
    EXPECT_STREQ(kc::g_signal_file_path, (dir_ / "other").c_str());
    pick({});
    dlg.OnBrowseSignal();  // cancelled: the setting stays as the last pick left it
    EXPECT_STREQ(kc::g_signal_file_path, (dir_ / "other").c_str());

    auto* cancel = ku::find_control<QPushButton>(&dlg, ku::kIdCancel);
    cancel->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_STREQ(kc::g_project_path, (dir_ / "projects/").c_str());
    EXPECT_STREQ(kc::g_signal_file_path, (dir_ / "signal/X.sps").c_str());
    EXPECT_EQ(stored("ProjectPath"), "<none>");
}

TEST_F(DirectoriesDlgTest, OkCreatesANewFolderLevelByLevelAndStoresBothFolders) {
    ku::test::ScriptedUser user;
    user.Answer(6);  // yes, create it
    CDirectoriesDlg dlg;
    const fs::path typed = dir_ / "neu" / "tief";
    edit(&dlg, kIdProjectFolderEdit)->setText(QString::fromStdString(typed.string()));
    ku::find_control<QPushButton>(&dlg, ku::kIdOk)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(user.Seen().size(), 1u);
    EXPECT_EQ(user.Seen()[0].buttons, int(QMessageBox::Yes | QMessageBox::No));
    EXPECT_TRUE(fs::is_directory(typed));
    EXPECT_STREQ(kc::g_project_path, (typed.string() + "/").c_str());
    EXPECT_EQ(stored("ProjectPath"), typed.string() + "/");
    // The signal folder went through the same check.
    EXPECT_STREQ(kc::g_signal_file_path, (dir_ / "signal/").c_str());
    EXPECT_EQ(stored("SignalfilePath"), (dir_ / "signal/").string());
}

TEST_F(DirectoriesDlgTest, FoldersThatCannotBeUsedLeaveTheirSettingAndTheOtherIsStillTaken) {
    std::ofstream(dir_ / "file.txt") << "x";
    fs::create_directories(dir_ / "fresh");
    struct Case {
        std::string signal_text;
        std::vector<int> answers;
    } cases[] = {
        {(dir_ / "file.txt").string(), {6}},          // a file's name
        {(dir_ / "file.txt" / "sub").string(), {6}},  // cannot be created
        {(dir_ / "nowhere").string(), {7}},           // not wanted
        {(dir_ / "fresh" / "...").string(), {}},      // left aside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal_text);
        kc::copy_text_field(kc::g_signal_file_path, sizeof kc::g_signal_file_path, (dir_ / "signal/X.sps").string());
        kc::copy_text_field(kc::g_project_path, sizeof kc::g_project_path, (dir_ / "projects/").string());
        ku::test::ScriptedUser user;
        for (int a : c.answers) user.Answer(a);
        CDirectoriesDlg dlg;
        edit(&dlg, kIdSignalFolderEdit)->setText(QString::fromStdString(c.signal_text));
        edit(&dlg, kIdProjectFolderEdit)->setText(QString::fromStdString((dir_ / "fresh").string()));
        dlg.OnOK();
        EXPECT_EQ(user.Seen().size(), c.answers.size());
        EXPECT_STREQ(kc::g_signal_file_path, (dir_ / "signal/X.sps").c_str());
        EXPECT_EQ(stored("SignalfilePath"), (dir_ / "signal/X.sps").string());
        EXPECT_STREQ(kc::g_project_path, (dir_ / "fresh/").c_str());
        EXPECT_EQ(stored("ProjectPath"), (dir_ / "fresh/").string());
        EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
    }
}

TEST_F(DirectoriesDlgTest, HelpIdsOfTheControlsAndIdZeroWithoutOne) {
    HelpLog help;
    ku::set_help_service(&help);
    CDirectoriesDlg dlg;
    dlg.resize(500, 160);
    dlg.show();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&dlg, &f1);
    ku::set_help_service(nullptr);
    ASSERT_EQ(help.calls.size(), 1u);
    EXPECT_EQ(help.calls[0], (std::pair<uint32_t, int>{0, kc::kHelpContextPopup}));

    ku::ContextHelp* context = dlg.Help();
    ASSERT_NE(context, nullptr);
    struct Case {
        int id;
        uint32_t popup;
    } cases[] = {{kIdSignalFolderLabel, 0x10007}, {kIdProjectFolderLabel, 0x10008}, {kIdSignalFolderBrowse, 0x10009},
                 {kIdProjectFolderBrowse, 0x10010}, {ku::kIdOk, 0x10100}, {ku::kIdCancel, 0x10101},
                 {kIdSignalFolderEdit, 0}};
    for (const Case& c : cases) {
        QWidget* w = ku::find_control<QWidget>(&dlg, c.id);
        ASSERT_NE(w, nullptr) << c.id;
        EXPECT_EQ(context->PopupIdAt(w->mapToGlobal(w->rect().center())), c.popup) << c.id;
    }
}

TEST_F(DirectoriesDlgTest, CommandRunsTheDialogWhenNothingRecords) {
    if (!kc::g_project_config) kc::g_project_config = new kc::CProjectConfig;
    ku::CommandRegistry registry;
    CMainFrame frame(registry);
    ASSERT_TRUE(frame.Create());
    int shown = 0;
    ku::set_dialog_script([&](QDialog& d) {
        shown += dynamic_cast<CDirectoriesDlg*>(&d) != nullptr;
        return int(QDialog::Rejected);
    });
    kc::g_recording_state = 4;  // a stored file is shown
    registry.UpdateAll();
    EXPECT_TRUE(registry.Action(32807)->isEnabled());
    EXPECT_TRUE(registry.Execute(32807));
    EXPECT_EQ(shown, 1);
    kc::g_recording_state = 1;
    registry.UpdateAll();
    EXPECT_FALSE(registry.Action(32807)->isEnabled());
    kc::g_recording_state = 0;
}

// ---- a real recording ---------------------------------------------------------

// What the status window showed while the driver was called.
struct Seen {
    bool exists = false, visible = false, animating = false;
    std::string text;
};
Seen g_at_connect, g_at_kill;

Seen look_at_status_window() {
    Seen s;
    ku::CStatus* w = ku::g_status_window;
    if (!w) return s;
    s.exists = true;
    s.visible = w->isVisible();
    s.animating = w->running.load() == 1;
    if (auto* text = ku::find_control<QLabel>(w, ku::kIdStatusText)) s.text = text->text().toStdString();
    return s;
}

int fake_establish() {
    g_at_connect = look_at_status_window();
    return 0;
}
int dirs_fake_kill() {
    g_at_kill = look_at_status_window();
    return 0;
}
int dirs_fake_ok() { return 0; }

class RecordingTest : public DirectoriesDlgTest {
protected:
    void SetUp() override {
        DirectoriesDlgTest::SetUp();
        fs::create_directories(dir_ / "driver");
        fs::copy_file(FIXDRV_PATH, dir_ / "driver" / "fixdrv_1.so");
        kc::acq_hooks().program_folder = dir_.string();
        kc::acq_hooks().runtime_path = QUELLIX_PATH;
        ku::install_gui_hooks();
    }
    void TearDown() override {
        kc::acq_system_stop();
        kc::acq_hooks() = kc::AcquisitionHooks{};
        DirectoriesDlgTest::TearDown();
    }
};

TEST_F(RecordingTest, StartAndStopShowTheStatusWindowAndTheDialogShowsTheRecordingFolder) {
    if (!kc::g_project_config) kc::g_project_config = new kc::CProjectConfig;
    ASSERT_EQ(kc::acq_system_start(), kc::kAcqStartOk);
    ASSERT_EQ(kc::g_installed_driver_count, 1);
    SoftDriverSlot* slot = kc::g_quellix_api.load_softdriver(&kc::g_installed_drivers[0]);
    ASSERT_NE(slot, nullptr);
    slot->establish_connection = fake_establish;
    slot->kill = dirs_fake_kill;
    slot->start = dirs_fake_ok;
    slot->disconnect = dirs_fake_ok;
    slot->signal_count = 1;
    const fs::path recording = dir_ / "aufnahmen" / "X.sps";
    fs::create_directories(recording.parent_path());
    kc::copy_text_field(kc::g_signal_file_path, sizeof kc::g_signal_file_path, recording.string());

    ASSERT_EQ(kc::start_acquisition(1), 1);
    EXPECT_TRUE(g_at_connect.exists);
    EXPECT_TRUE(g_at_connect.visible);
    EXPECT_TRUE(g_at_connect.animating);
    EXPECT_EQ(g_at_connect.text, "Die Erfassung wird gestartet...");
    EXPECT_EQ(ku::g_status_window, nullptr);

    kc::stop_acquisition(0);
    EXPECT_TRUE(g_at_kill.visible);
    EXPECT_TRUE(g_at_kill.animating);
    EXPECT_EQ(g_at_kill.text, "Die Erfassung wird beendet...");
    EXPECT_EQ(ku::g_status_window, nullptr);
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(dynamic_cast<ku::CStatus*>(w), nullptr);

    // The setting holds the recording's file (a recording without data
    // leaves no file behind); the dialog shows its folder.
    const std::string after(kc::g_signal_file_path);
    ASSERT_EQ(fs::path(after).parent_path(), recording.parent_path()) << after;
    CDirectoriesDlg dlg;
    EXPECT_EQ(edit(&dlg, kIdSignalFolderEdit)->text().toStdString(), recording.parent_path().string());
}

TEST(XvfbScreens, DirectoriesDialog) {
    if (!std::getenv("KORVEX_XVFB")) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    ku::ResourceSource::instance().UseBuiltIn();
    kc::copy_text_field(kc::g_signal_file_path, sizeof kc::g_signal_file_path, "/home/anlage/Aufnahmen/Linie 3/X.sps");
    kc::copy_text_field(kc::g_project_path, sizeof kc::g_project_path, "/home/anlage/Projekte/");
    CDirectoriesDlg dlg;
    dlg.show();
    QApplication::processEvents();
    ku::test::save_screen(&dlg, "directories_dialog");
    dlg.reject();
}

}  // namespace
