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
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

#include "journey.h"
#include "shell/main_frame.h"
#include "shell/toolbars/toolbar_ex.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/help_pages.h"
#include "ui/dialogs/property_sheet.h"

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

// A click on the help's scroll bar, beside its handle, as the display
// delivers it: a window that a modal dialog blocks never gets it, and its
// page stays where it was. The page goes back to its section after.
void expect_help_takes_a_click(QTextBrowser* viewer) {
    QScrollBar* bar = viewer->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible()) << "the help page is too short to scroll";
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    const int from = bar->value();
    const QStyle::SubControl track = from < bar->maximum() ? QStyle::SC_ScrollBarAddPage : QStyle::SC_ScrollBarSubPage;
    const QRect page = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, track, bar);
    click_on_display(bar, page.center());
    EXPECT_TRUE(wait_for([&] { return bar->value() != from; }, 5000)) << "the help takes no click";
    bar->setValue(from);
}

// The help window in front, as a person sees it: active, on top at its
// middle, taking clicks; and beside the window `helped` where the screen
// has room for half a help window there; else against the screen's side,
// over it.
void expect_in_front_beside(const QWidget* helped) {
    ASSERT_TRUE(wait_for([&] { return help_window() && QApplication::activeWindow() == help_window(); }, 5000))
        << "the help is not the active window";
    QTextBrowser* viewer = help_window();
    const QWidget* on_top = QApplication::widgetAt(viewer->frameGeometry().center());
    EXPECT_TRUE(on_top && on_top->window() == viewer) << "another window covers the help";
    expect_help_takes_a_click(viewer);
    const QRect help = help_window()->frameGeometry(), at = helped->frameGeometry();
    const QRect area = helped->screen()->availableGeometry();
    const int room = std::max(area.right() - at.right(), at.left() - area.left());
    if (room >= 320) {
        EXPECT_FALSE(help.intersects(at)) << "the help lies over the window it helps";
        EXPECT_TRUE(help.left() == at.right() + 1 || help.right() == at.left() - 1) << "the help is not beside it";
    } else {
        EXPECT_TRUE(help.left() == area.left() || help.right() == area.right());
    }
    EXPECT_TRUE(area.contains(help));
}

// F1 where the focus is, in `window`: the help opens anew in front and
// beside it, at a section of the page that has text; its anchor.
QString help_key_in(QWidget* window, const QString& page) {
    if (help_window()) help_window()->close();
    EXPECT_TRUE(wait_for([] { return help_window() == nullptr; }, 5000));
    activate(window);
    press_key(Qt::Key_F1);
    QTextBrowser* viewer = nullptr;
    EXPECT_TRUE(wait_for([&] {
        viewer = help_window();
        return viewer && !viewer->source().fragment().isEmpty();
    }, 5000)) << "F1 opened no section in " << window->windowTitle().toStdString();
    if (!viewer) return {};
    EXPECT_EQ(viewer->source().fileName().toStdString(), page.toStdString());
    EXPECT_TRUE(shows_own_anchor(viewer)) << viewer->source().toString().toStdString();
    expect_in_front_beside(window);
    return viewer->source().fragment();
}

// One row: how a dialog is opened in the frame, how it is left, the
// section its F1 opens (from its template), and a nested dialog it opens.
struct DialogHelp {
    const char* name;
    QString menu[3];  // de, en, fr
    uint32_t command;
    uint32_t topic;
    int open_inner = 0;       // a button that opens a second dialog
    uint32_t inner_topic = 0;
};

// F1 in each kind of dialog a first job meets: right after each "Weiter"
// of the wizard (the focus on its buttons), the export and its properties,
// the options sheet's first page, the About box, the open and save file
// dialogs, in German, English and French; the help comes up in front of
// the dialog, beside it, at the dialog's section.
TEST_F(Journey, HelpKeyOpensEveryDialogsSectionInFrontBesideIt) {
    ASSERT_TRUE(Start());
    int pages = 0;
    after_wizard_next = [&](QWidget* wizard) {
        SCOPED_TRACE("wizard page " + std::to_string(pages + 2));
        const QString shown = help_key_in(wizard, "korGER.html");
        if (pages++ == 0) SaveScreen("journey_help_wizard_page_de");
        // What the page's own help opens, asked on the page itself.
        auto* sheet = dynamic_cast<korvex::ui::CPropertySheet*>(wizard);
        ASSERT_NE(sheet, nullptr);
        QTest::keyClick(sheet->GetActivePage(), Qt::Key_F1);
        ASSERT_TRUE(wait_for([] { return help_window() != nullptr; }, 5000));
        EXPECT_EQ(shown.toStdString(), help_window()->source().fragment().toStdString());
        help_window()->close();
        activate(wizard);
    };
    const std::string recording = MakeRecording(1);
    after_wizard_next = nullptr;
    ASSERT_FALSE(recording.empty());
    EXPECT_EQ(pages, 6);

    using korvex::ui::kHelpTopicBase;
    const DialogHelp rows[] = {
        {"export", {"Signaldatei", "Signalfile", "Fichier de signaux"}, cmd::kExport, kHelpTopicBase + 262, 1203,
         kHelpTopicBase + 285},
        {"options", {"Optionen", "Options", "Options"}, cmd::kOptions, kHelpTopicBase + 291},
        {"about", {"Hilfe", "Help", "Aide"}, cmd::kAbout, kHelpTopicBase + 295},
        {"open", {"Signaldatei", "Signalfile", "Fichier de signaux"}, cmd::kOpenSignalFile, kHelpTopicBase + 161},
        {"save_as", {"Signaldatei", "Signalfile", "Fichier de signaux"}, cmd::kSaveSignalFileAs, kHelpTopicBase + 161},
    };
    const struct {
        const char* code;
        QString page, pick;
    } languages[] = {{"de", "korGER.html", ""}, {"en", "korENG.html", "English"}, {"fr", "korFRA.html", "Fran"}};
    QString options_menu = "Optionen", language_page = "Sprache";
    for (const auto& l : languages) {
        SCOPED_TRACE(l.code);
        if (!l.pick.isEmpty()) {
            modal.Then([&](QWidget* sheet) { choose_language(sheet, language_page, l.pick); });
            ClickMenu(options_menu, cmd::kOptions);
            ASSERT_TRUE(modal.Done());
            options_menu = "Options";
            language_page = l.pick == "English" ? "Language" : "Langue";
        }
        const int column = l.pick.isEmpty() ? 0 : l.pick == "English" ? 1 : 2;
        for (const DialogHelp& row : rows) {
            SCOPED_TRACE(row.name);
            modal.Then([&](QWidget* dialog) {
                // A sheet on its first page.
                if (auto* tabs = dialog->findChild<QTabWidget*>())
                    click_at(tabs->tabBar(), tabs->tabBar()->tabRect(0).center());
                EXPECT_EQ(help_key_in(dialog, l.page).toStdString(), korvex::ui::help_anchor(row.topic).toStdString());
                SaveScreen(std::string("journey_help_") + row.name + "_" + l.code);
                if (row.open_inner) {
                    modal.Then([&](QWidget* inner) {
                        EXPECT_EQ(help_key_in(inner, l.page).toStdString(), korvex::ui::help_anchor(row.inner_topic).toStdString());
                        SaveScreen(std::string("journey_help_") + row.name + "_properties_" + l.code);
                        if (help_window()) help_window()->close();
                        activate(inner);
                        press_key(Qt::Key_Escape);
                    });
                    // The dialog takes the click with the help in front; the
                    // second dialog's loop runs its step before the click returns.
                    QAbstractButton* properties = button_by_id(dialog, row.open_inner);
                    ASSERT_NE(properties, nullptr);
                    click_on_display(properties, properties->rect().center());
                    EXPECT_EQ(modal.Left(), 0) << "the properties did not open";
                }
                if (help_window()) help_window()->close();
                activate(dialog);
                press_key(Qt::Key_Escape);
            });
            ClickMenu(row.menu[column], row.command);
            ASSERT_TRUE(wait_for([&] { return modal.Done(); })) << "no dialog";
        }
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit("Projet"), 0);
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
