// A new user's first steps: the help every F1 opens, and the toolbars
// after the options sheet.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QListWidget>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

#include "journey.h"
#include "shell/main_frame.h"
#include "shell/toolbars/toolbar_ex.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/dialogs/help_pages.h"

namespace journey {
namespace {

namespace cmd = korvex::ui::cmd;

QTextBrowser* help_window() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "helpWindow" && w->isVisible()) return qobject_cast<QTextBrowser*>(w);
    return nullptr;
}

// Whether the shown help page holds the anchor it was opened at (the page
// as it lies beside the program).
bool shows_own_anchor(const QTextBrowser* viewer) {
    QFile page(viewer->source().toLocalFile());
    if (!page.open(QIODevice::ReadOnly)) return false;
    const QString fragment = viewer->source().fragment();
    return fragment.isEmpty() || QString::fromUtf8(page.readAll()).contains("name=\"" + fragment + "\"");
}

// The help window comes to show `page` at `anchor` ("" for the page's
// start), or a failure.
void expect_help_shown(const QString& page, const QString& anchor) {
    QTextBrowser* viewer = nullptr;
    ASSERT_TRUE(wait_for([&] {
        viewer = help_window();
        return viewer && viewer->source().fileName() == page && viewer->source().fragment() == anchor;
    }, 5000)) << (viewer ? viewer->source().toString().toStdString() : std::string("no help window"));
    EXPECT_TRUE(shows_own_anchor(viewer)) << viewer->source().toString().toStdString();
    EXPECT_FALSE(viewer->toPlainText().trimmed().isEmpty());
}

// F1 in `window`, on its focused control.
void expect_help(QWidget* window, const QString& page, const QString& anchor) {
    activate(window);
    QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_F1);
    expect_help_shown(page, anchor);
}

struct HelpLanguage {
    const char* code;
    QString options_menu, options_page, pick;  // how this language is chosen
    QString project_menu, recording_menu, program_page, driver_page;
};

TEST_F(Journey, HelpKeyOpensEachLanguagesPageAtTheWindowsSection) {
    ASSERT_TRUE(Start());
    MakeDemoProject();
    const HelpLanguage languages[] = {
        {"de", "", "", "", "Projekt", "Erfassung", "korGER.html", "vexger.html"},
        {"en", "Optionen", "Sprache", "English", "Project", "Recording", "korENG.html", "vexeng.html"},
        {"fr", "Options", "Language", "Fran", "Projet", "Acquisition", "korFRA.html", "vexeng.html"},
    };
    for (const HelpLanguage& l : languages) {
        SCOPED_TRACE(l.code);
        if (!l.pick.isEmpty()) {
            modal.Then([&](QWidget* sheet) { choose_language(sheet, l.options_page, l.pick); });
            ClickMenu(l.options_menu, cmd::kOptions);
            ASSERT_TRUE(modal.Done());
        }
        // The frame: the page from its start; pressed again over the frame,
        // the open help window comes back in front.
        expect_help(Frame(), l.program_page, "");
        help_window()->showMinimized();
        expect_help(Frame(), l.program_page, "");
        EXPECT_TRUE(wait_for([] {
            return help_window() && !help_window()->isMinimized() && help_window()->isActiveWindow();
        }, 5000));
        SaveScreen(std::string("journey_help_frame_") + l.code);

        // F1 over a menu's command: the menu closes, the command's section opens.
        {
            QMenuBar* bar = Frame()->menuBar();
            QMenu* popup = MenuBarPopup(l.recording_menu);
            ASSERT_NE(popup, nullptr);
            activate(Frame());
            click_at(bar, bar->actionGeometry(popup->menuAction()).center());
            ASSERT_TRUE(wait_for([&] { return popup->isVisible(); }));
            QAction* item = nullptr;
            for (QAction* a : popup->actions())
                if (a->data().toUInt() == cmd::kPlcConnection) item = a;
            ASSERT_NE(item, nullptr);
            // The pointer onto the command, from outside the menu.
            QTest::mouseMove(Frame(), QPoint(Frame()->width() / 2, Frame()->height() / 2));
            QTest::mouseMove(popup, popup->actionGeometry(item).center());
            ASSERT_TRUE(wait_for([&] { return popup->activeAction() == item; }));
            QTest::keyClick(popup, Qt::Key_F1);
            expect_help_shown(l.program_page, korvex::ui::help_anchor(0x10000 + cmd::kPlcConnection));
            EXPECT_TRUE(wait_for([&] { return !popup->isVisible(); }));
        }

        // Three dialogs: the options sheet's language page, a new project,
        // the PLC connection.
        modal.Then([&](QWidget* sheet) {
            auto* tabs = sheet->findChild<QTabWidget*>();
            ASSERT_NE(tabs, nullptr);
            QTabBar* bar = tabs->tabBar();
            for (int i = 0; i < bar->count(); ++i)
                if (bar->tabText(i).remove('&') == (l.pick.isEmpty() ? "Sprache" : l.code == QString("en") ? "Language" : "Langue"))
                    click_at(bar, bar->tabRect(i).center());
            ASSERT_TRUE(wait_for([&] { return tabs->currentWidget()->findChild<QListWidget*>() != nullptr; }));
            click(tabs->currentWidget()->findChild<QListWidget*>());
            expect_help(sheet, l.program_page, "0x200DB");
            click(button_by_id(sheet, 2));
        });
        ClickMenu(l.options_menu.isEmpty() ? "Optionen" : l.code == QString("en") ? "Options" : "Options", cmd::kOptions);
        ASSERT_TRUE(modal.Done());
        modal.Then([&](QWidget* dialog) {
            expect_help(dialog, l.program_page, "0x200AE");
            SaveScreen(std::string("journey_help_new_project_") + l.code);
            click(button_by_id(dialog, 2));
        });
        ClickMenu(l.project_menu, cmd::kNewProject);
        ASSERT_TRUE(modal.Done());

        // Each driver's settings dialog, from the PLC connection's list.
        for (int row = 0; row < 2; ++row) {
            QPointer<QWidget> driver_dialog;
            modal.Then([&, row](QWidget* dialog) {
                driver_dialog = dialog;
                expect_help(dialog, l.program_page, "0x20094");
                open_driver_settings(dialog, row);
            });
            modal.Then([&, row](QWidget* setup) {
                expect_help(setup, l.driver_page, "");
                SaveScreen(std::string("journey_help_driver_") + l.code + std::to_string(row));
                // The driver's own dialog: its buttons carry no ids.
                auto* buttons = setup->findChild<QDialogButtonBox*>();
                ASSERT_NE(buttons, nullptr);
                QAbstractButton* cancel = nullptr;
                for (QAbstractButton* b : buttons->buttons())
                    if (buttons->buttonRole(b) == QDialogButtonBox::RejectRole) cancel = b;
                ASSERT_NE(cancel, nullptr);
                click(cancel);
                // Back in the PLC connection's own loop, which no step waits for.
                QTimer::singleShot(0, driver_dialog, [&] { click(button_by_id(driver_dialog, 1)); });
            });
            ClickMenu(l.recording_menu, cmd::kPlcConnection);
            ASSERT_TRUE(wait_for([&] { return modal.Done(); }));
        }
    }
}

// Every toolbar button shows its command's state; a disabled command's
// button does not come alive from the options sheet's toolbar page.
TEST_F(Journey, ToolbarButtonsFollowTheCommandsAfterTheToolbarOptions) {
    MakeRecording(2);
    auto mismatches = [&] {
        QStringList wrong;
        for (int i = 0; i < 7; ++i) {
            auto* bar = dynamic_cast<CToolBarEx*>(Frame()->Toolbar(i));
            if (!bar) continue;
            for (int b = 0; b < bar->ButtonCount(); ++b) {
                const ToolButton& button = bar->Button(b);
                if (button.style & kTbStyleSeparator) continue;
                const bool shown = button.state & kTbEnabled;
                if (shown != Frame()->Commands().Action(button.command)->isEnabled())
                    wrong << QString::number(button.command);
            }
        }
        return wrong;
    };
    Frame()->Commands().UpdateAll();
    ASSERT_FALSE(Frame()->Commands().Action(cmd::kStopRecording)->isEnabled());
    EXPECT_EQ(mismatches().join(" ").toStdString(), "") << "buttons whose state is not their command's";

    for (int ok = 0; ok < 2; ++ok) {
        SCOPED_TRACE(ok ? "OK" : "Abbrechen");
        modal.Then([&](QWidget* sheet) {
            auto* tabs = sheet->findChild<QTabWidget*>();
            ASSERT_NE(tabs, nullptr);
            QTabBar* bar = tabs->tabBar();
            for (int i = 0; i < bar->count(); ++i)
                if (bar->tabText(i).remove('&') == "Symbolleisten") click_at(bar, bar->tabRect(i).center());
            ASSERT_TRUE(wait_for([&] { return tabs->tabText(tabs->currentIndex()).remove('&') == "Symbolleisten"; }));
            SaveScreen("journey_toolbar_page");
            click(button_by_id(sheet, ok ? 1 : 2));
        });
        ClickMenu("Optionen", cmd::kOptions);
        ASSERT_TRUE(modal.Done());
        QApplication::processEvents();
        SaveScreen(ok ? "journey_toolbar_after_ok" : "journey_toolbar_after_cancel");
        EXPECT_EQ(mismatches().join(" ").toStdString(), "") << "buttons whose state is not their command's";
    }
    // A click on the grey Stop button starts no stop and asks nothing.
    auto* project_bar = dynamic_cast<CToolBarEx*>(Frame()->Toolbar(2));
    ASSERT_NE(project_bar, nullptr);
    for (int b = 0; b < project_bar->ButtonCount(); ++b) {
        if (project_bar->Button(b).command == cmd::kStopRecording) {
            EXPECT_FALSE(project_bar->Button(b).state & kTbEnabled);
        }
    }
    // The project lists the new recording: the end asks whether to save it.
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
}  // namespace journey
