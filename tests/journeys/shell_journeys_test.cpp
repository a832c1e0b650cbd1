// Journeys of the shell: the recent-file menus, the command line.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QLabel>
#include <QMenuBar>
#include <cstdio>

#include "core/config/program_settings.h"
#include "journey.h"
#include "platform/registry.h"
#include "shell/korvex_app.h"
#include "shell/main_frame.h"
#include "shell/shell_state.h"
#include "signal_file_maker.h"

namespace fs = std::filesystem;

namespace journey {
namespace {

// The titles of the signal windows shown.
std::vector<QString> window_titles(CMainFrame* frame) {
    std::vector<QString> titles;
    for (QMdiSubWindow* w : frame->MdiArea()->subWindowList())
        if (w->isVisible()) titles.push_back(w->windowTitle());
    return titles;
}

std::string titles_text(CMainFrame* frame) {
    std::string out;
    for (QMdiSubWindow* w : frame->MdiArea()->subWindowList())
        out += "[" + w->windowTitle().toStdString() + (w->isVisible() ? "" : " hidden") + "] ";
    return out;
}

bool shows_file(CMainFrame* frame, const QString& name) {
    for (const QString& t : window_titles(frame))
        if (t.contains(name)) return true;
    return false;
}

// Four signal files opened (the open command with the name given, as the
// command line gives it) and closed in turn: "Signaldatei" lists them, the
// last opened first, and picking the third opens that file again.
TEST_F(Journey, RecentSignalFilesAreListedAndReopened) {
    ASSERT_TRUE(Start());
    std::vector<std::string> files;
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "anlage_" + std::to_string(i) + ".sps";
        files.push_back(shell_test::write_sets_file((Projects() / name).string(), 1, 1));
        ASSERT_FALSE(files.back().empty());
    }
    for (const std::string& file : files) {
        const QString name = QString::fromStdString(fs::path(file).filename().string());
        g_signal_file_to_open = file;
        g_open_request = 1;
        ClickMenu("Signaldatei", 32772);
        ASSERT_TRUE(wait_for([&] { return shows_file(Frame(), name); }))
            << file << " shown: " << titles_text(Frame());
        ClickMenu("Signaldatei", 32806);
        ASSERT_TRUE(wait_for([&] { return window_titles(Frame()).empty(); })) << file;
    }

    QMenu* popup = MenuBarPopup("Signaldatei");
    ASSERT_NE(popup, nullptr);
    QMenuBar* bar = Frame()->menuBar();
    click_at(bar, bar->actionGeometry(popup->menuAction()).center());
    ASSERT_TRUE(wait_for([&] { return popup->isVisible(); }));
    std::vector<std::string> listed;
    QAction* third = nullptr;
    for (QAction* a : popup->actions()) {
        const uint id = a->data().toUInt();
        if (a->menu() || id < 57616 || id > 57623) continue;
        listed.push_back(a->text().toStdString());
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        if (id == 57618) third = a;
    }
    SaveScreen("recent_files_menu");
    // Shown relative to the current folder (the journey's home).
    EXPECT_EQ(listed, (std::vector<std::string>{"&1 projects/anlage_4.sps", "&2 projects/anlage_3.sps",
                                            "&3 projects/anlage_2.sps", "&4 projects/anlage_1.sps"}));
    ASSERT_NE(third, nullptr);
    click_at(popup, popup->actionGeometry(third).center());
    EXPECT_TRUE(wait_for([&] { return shows_file(Frame(), "anlage_2.sps"); })) << titles_text(Frame());
    SaveScreen("journey_recent_picked");
    EXPECT_EQ(window_titles(Frame()).size(), 1u);
    EXPECT_EQ(Exit(), 0);
}

// The stored signal folder is another one, which the start-up enters before
// it opens the named file.
void store_signal_folder(const fs::path& home, const fs::path& folder) {
    platform::Registry store((home / "registry").string());
    ASSERT_TRUE(store.set_string(korvex::core::kSettingsKey, "SignalfilePath", folder.string()));
}

// "korvex data/plc.sps" from the home folder opens home/data/plc.sps.
TEST_F(Journey, CommandLineRelativeNameOpensTheFile) {
    fs::create_directories(Home() / "data");
    ASSERT_FALSE(shell_test::write_sets_file((Home() / "data" / "plc.sps").string(), 1, 1).empty());
    store_signal_folder(Home(), Projects());
    ASSERT_TRUE(Start({"data/plc.sps"}));
    EXPECT_TRUE(wait_for([&] { return shows_file(Frame(), "plc.sps"); }));
    SaveScreen("journey_command_line_relative");
    EXPECT_EQ(Exit(), 0);
}

// A file named on the command line that is no signal file is refused as
// the open command refuses it: with its message, the program goes on.
TEST_F(Journey, CommandLineDamagedFileIsRefusedWithItsMessage) {
    fs::create_directories(Home() / "data");
    {
        std::FILE* f = std::fopen((Home() / "data" / "broken.sps").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a recording, cut off in the middle of", f);
        std::fclose(f);
    }
    store_signal_folder(Home(), Projects());
    QString told;
    modal.Then([&](QWidget* box) {
        if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) told = label->text();
        SaveScreen("journey_command_line_damaged");
        QAbstractButton* ok = button(box, "OK");
        ASSERT_NE(ok, nullptr);
        click(ok);
    });
    ASSERT_TRUE(Start({"data/broken.sps"}));
    ASSERT_TRUE(wait_for([&] { return modal.Done(); })) << "no message";
    EXPECT_TRUE(told.contains("broken.sps")) << told.toStdString();
    EXPECT_TRUE(window_titles(Frame()).empty());
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
}  // namespace journey
