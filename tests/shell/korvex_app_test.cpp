// The application object: start-up with the acquisition system, the frame
// with menu 191 and table 128 from the resources, the exit command, exit.
#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "core/acquisition.h"
#include "core/language_library.h"
#include "core/program_settings.h"
#include "shell/korvex_app.h"
#include "ui/commands/command_ids.h"
#include "ui_test_support.h"

namespace {

namespace kc = korvex::core;

QMainWindow* frame() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "mainFrame") return qobject_cast<QMainWindow*>(w);
    return nullptr;
}

TEST(KorvexAppTest, StartsShowsTheMenuBarAndEndsWithTheExitCommand) {
    CKorvexApp* app = CKorvexApp::Instance();
    ASSERT_NE(app, nullptr);
    kc::acq_hooks().runtime_path = QUELLIX_PATH;
    kc::acq_hooks().program_folder = KORVEX_BIN_DIR;
    kc::g_language = 1;  // the library is looked for beside the program, not here
    ASSERT_TRUE(app->InitInstance());
    EXPECT_TRUE(kc::acq_system_started());

    QMainWindow* main = frame();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->windowTitle(), "VEXALOMITRON pro");
    const QList<QAction*> bar = main->menuBar()->actions();
    ASSERT_EQ(bar.size(), 8);
    EXPECT_EQ(bar[0]->text(), "&Projekt");  // the built-in set: no library applies
    EXPECT_EQ(bar[2]->text(), "&Signaldatei");
    QAction* start = app->Commands().Action(korvex::ui::cmd::kStartRecording);
    EXPECT_EQ(start->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_TRUE(main->actions().contains(start));
    korvex::ui::test::save_screen(main, "korvex_app_frame");

    app->Commands().Action(korvex::ui::cmd::kExit)->trigger();
    EXPECT_FALSE(main->isVisible());
    app->ExitInstance();
    EXPECT_FALSE(kc::acq_system_started());
    EXPECT_EQ(frame(), nullptr);
}

}  // namespace
