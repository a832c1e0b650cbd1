// Journeys of the languages: Qt's own texts (standard buttons, file dialogs)
// in the chosen language, the commands' prompts on the toolbars and in the
// status bar, the help, and no text of another language in the windows.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QCursor>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QMdiSubWindow>
#include <QToolTip>
#include <cstdlib>
#include <fstream>
#include <set>

#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "dialog_texts.h"
#include "journey.h"
#include "shell/main_frame.h"
#include "shell/shell_state.h"
#include "signal_file_maker.h"
#include "shell/toolbars/toolbar_ex.h"
#include "talmuna/resource_table.h"

namespace fs = std::filesystem;

namespace journey {
namespace {

struct Language {
    int value;
    const char* code;
    int column;  // of the language libraries' tables
    QString signal_file_menu, options_menu;
    // Qt's own texts as a person reads them (without '&').
    QString yes, no, cancel, open;
};

const Language kGerman{0, "de", 0, "Signaldatei", "Optionen", "Ja", "Nein", "Abbrechen", "Öffnen"};
const Language kEnglish{1, "en", 1, "Signalfile", "Options", "Yes", "No", "Cancel", "Open"};
const Language kFrench{3, "fr", 2, "Fichier de signaux", "Options", "Oui", "Non", "Annuler", "Ouvrir"};

QString plain_text(QString text) { return text.remove('&'); }

CToolBarEx* bar_with_id(CMainFrame* frame, int id) {
    for (CToolBarEx* bar : frame->findChildren<CToolBarEx*>())
        if (bar->BarId() == id) return bar;
    return nullptr;
}

// The pointer put on a widget as a hand puts it there.
void hover(QWidget* widget, QPoint at) {
    activate(widget);
    QCursor::setPos(widget->mapToGlobal(at));
    QTest::mouseMove(widget, at);
}

// What the language journeys do through the journey's own hands.
struct Hands {
    ModalAnswers& modal;
    CMainFrame* frame;
    std::function<void(const QString& title, uint32_t id)> click_menu;
    std::function<void(const std::string& name)> save;
};

// A question with Yes, No and Cancel in the program's language: Qt's buttons
// speak it too; Cancel answers.
void expect_question_speaks(Hands& h, const Language& l) {
    QStringList buttons;
    QString question;
    h.modal.Then([&](QWidget* box) {
        auto* message_box = qobject_cast<QMessageBox*>(box);
        ASSERT_NE(message_box, nullptr);
        question = message_box->text();
        for (QAbstractButton* b : message_box->buttons()) buttons << plain_text(b->text());
        h.save(std::string("message_box_") + l.code);
        QAbstractButton* cancel = button(box, l.cancel);
        ASSERT_NE(cancel, nullptr) << "no " << l.cancel.toStdString();
        click(cancel);
    });
    // The question the program asks before it closes a changed signal file,
    // through the language library the program bound.
    const int answer = ::display_message(0x04410110, reinterpret_cast<intptr_t>("anlage.sps"), 0);
    ASSERT_TRUE(h.modal.Done());
    EXPECT_EQ(answer, 2);
    buttons.sort();
    QStringList expected{l.yes, l.no, l.cancel};
    expected.sort();
    EXPECT_EQ(buttons, expected);
    EXPECT_TRUE(question.contains("anlage.sps")) << question.toStdString();
}

// "Open signal file" shows Qt's file dialog in the language; Cancel leaves it.
void expect_file_dialog_speaks(Hands& h, const Language& l) {
    h.modal.Then([&](QWidget* dialog) {
        ASSERT_NE(qobject_cast<QFileDialog*>(dialog), nullptr) << dialog->metaObject()->className();
        h.save(std::string("file_open_") + l.code);
        QAbstractButton* open = button(dialog, l.open);
        QAbstractButton* cancel = button(dialog, l.cancel);
        EXPECT_NE(open, nullptr) << "no " << l.open.toStdString();
        ASSERT_NE(cancel, nullptr) << "no " << l.cancel.toStdString();
        click(cancel);
    });
    h.click_menu(l.signal_file_menu, 32772);
    ASSERT_TRUE(h.modal.Done());
}

// The "open project" button hovered: its tool tip and its status-bar prompt,
// from the language's library.
void expect_button_prompt(Hands& h, const Language& l) {
    CToolBarEx* bar = bar_with_id(h.frame, 59398);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->Button(1).command, 32782);
    const std::string prompt = talmuna::find_string(32782, l.column);
    const size_t newline = prompt.find('\n');
    ASSERT_NE(newline, std::string::npos);
    const QString status = QString::fromStdString(prompt.substr(0, newline));
    const QString tip = QString::fromStdString(prompt.substr(newline + 1));
    hover(bar, bar->ButtonRect(1).center());
    EXPECT_TRUE(wait_for([&] { return h.frame->statusBar()->currentMessage() == status; }, 5000))
        << h.frame->statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(wait_for([&] { return QToolTip::isVisible() && QToolTip::text() == tip; }, 5000))
        << QToolTip::text().toStdString();
    // The tip's own window reaches the display before the screen is read.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowType() == Qt::ToolTip && w->isVisible()) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w, 5000));
        }
    }
    h.save(std::string("toolbar_tooltip_") + l.code);
    // Away from the bar, the prompt goes.
    hover(h.frame->centralWidget(), h.frame->centralWidget()->rect().center());
    EXPECT_TRUE(wait_for([&] { return h.frame->statusBar()->currentMessage().isEmpty(); }, 5000));
}

// The seven bars as the frame shows them (disabled buttons included), one
// under the other, saved as one picture.
void save_toolbars_picture(CMainFrame* frame) {
    std::vector<QPixmap> bars;
    int width = 0, height = 0;
    for (CToolBarEx* bar : frame->findChildren<CToolBarEx*>()) {
        if (!bar->isVisible()) continue;
        bars.push_back(bar->grab());
        width = std::max(width, bars.back().width());
        height += bars.back().height() + 4;
    }
    EXPECT_EQ(bars.size(), 7u);
    QImage all(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    all.fill(Qt::white);
    QPainter p(&all);
    int y = 0;
    for (const QPixmap& bar : bars) {
        p.drawPixmap(0, y, bar);
        y += bar.height() + 4;
    }
    p.end();
    QDir().mkpath(QStringLiteral(JOURNEY_SCREENS_DIR));
    EXPECT_TRUE(all.save(QStringLiteral(JOURNEY_SCREENS_DIR "/toolbars_pictures.png")));
}

// The language page's title and the entry to pick there, per language.
struct LanguageSwitch {
    const Language* to;
    QString options_menu, page, pick;
};

// The program started in German, then switched on the options sheet to
// English and to French: each time the question's buttons, the file dialog
// and the toolbar prompts speak the language chosen.
TEST_F(Journey, QtsOwnTextsAndThePromptsSpeakTheChosenLanguage) {
    ASSERT_TRUE(Start());
    Hands hands{modal, Frame(), [this](const QString& title, uint32_t id) { ClickMenu(title, id); },
                [this](const std::string& name) { SaveScreen(name); }};
    const LanguageSwitch switches[] = {
        {&kGerman, "", "", ""},
        {&kEnglish, "Optionen", "Sprache", "English"},
        {&kFrench, "Options", "Language", "Fran"},
    };
    save_toolbars_picture(Frame());
    for (const LanguageSwitch& s : switches) {
        SCOPED_TRACE(s.to->code);
        if (!s.pick.isEmpty()) {
            modal.Then([&](QWidget* sheet) { choose_language(sheet, s.page, s.pick); });
            ClickMenu(s.options_menu, 32847);
            ASSERT_TRUE(modal.Done());
            ASSERT_TRUE(wait_for([&] { return MenuBarTitles().at(2) == s.to->signal_file_menu; }));
        }
        expect_question_speaks(hands, *s.to);
        expect_file_dialog_speaks(hands, *s.to);
        expect_button_prompt(hands, *s.to);

        // The menu item of the same command, hovered: its status text.
        QMenu* project = MenuBarPopup(MenuBarTitles().front());
        ASSERT_NE(project, nullptr);
        QMenuBar* bar = Frame()->menuBar();
        click_at(bar, bar->actionGeometry(project->menuAction()).center());
        ASSERT_TRUE(wait_for([&] { return project->isVisible(); }));
        QAction* open = nullptr;
        for (QAction* a : project->actions())
            if (a->data().toUInt() == 32782 || a->objectName() == "cmd32782") open = a;
        ASSERT_NE(open, nullptr);
        QTest::mouseMove(project, project->actionGeometry(open).center());
        const std::string prompt = talmuna::find_string(32782, s.to->column);
        const QString status = QString::fromStdString(prompt.substr(0, prompt.find('\n')));
        EXPECT_TRUE(wait_for([&] { return Frame()->statusBar()->currentMessage() == status; }, 5000))
            << Frame()->statusBar()->currentMessage().toStdString();
        SaveScreen(std::string("journey_menu_prompt_") + s.to->code);
        project->close();

        // The options sheet's toolbar page describes the first picture of
        // the project-file bar by its command's status text.
        const std::string new_prompt = talmuna::find_string(32781, s.to->column);
        const QString described = QString::fromStdString(new_prompt.substr(0, new_prompt.find('\n')));
        const QString toolbars_page = QString::fromUtf8(talmuna::find_dialog_text(224, 0, s.to->column));
        modal.Then([&](QWidget* sheet) {
            auto* tabs = sheet->findChild<QTabWidget*>();
            ASSERT_NE(tabs, nullptr);
            int page = -1;
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i).remove('&') == toolbars_page) page = i;
            ASSERT_GE(page, 0) << "no page " << toolbars_page.toStdString();
            click_at(tabs->tabBar(), tabs->tabBar()->tabRect(page).center());
            ASSERT_TRUE(wait_for([&] { return tabs->currentIndex() == page; }));
            auto* description = qobject_cast<QLabel*>(control(sheet, 1224));
            ASSERT_NE(description, nullptr);
            EXPECT_TRUE(wait_for([&] { return description->text() == described; }, 5000))
                << description->text().toStdString();
            SaveScreen(std::string("journey_toolbar_page_") + s.to->code);
            click(button_by_id(sheet, 2));
        });
        ClickMenu(s.to->value == 0 ? "Optionen" : "Options", 32847);
        ASSERT_TRUE(modal.Done());
    }
    EXPECT_EQ(Exit("Projet"), 0);
}

// The help key and "Verkaufsinformationen" without help pages: the program
// says that the help could not be started. With the language's page in the
// help folder: the help key opens it at its start, and the command opens it
// at the command's topic.
TEST_F(Journey, HelpWithoutPagesSaysSoAndWithAPageOpensItAtTheTopic) {
    const fs::path help = Home() / "help";
    fs::create_directories(help);
    setenv("KORVEX_HELP_DIR", help.c_str(), 1);
    ASSERT_TRUE(Start());
    QStringList told;
    for (int i = 0; i < 2; ++i)
        modal.Then([&](QWidget* box) {
            if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) told << label->text();
            if (told.size() == 1) SaveScreen("journey_help_failed");
            click(button(box, "OK"));
        });
    activate(Frame());
    QTest::keyClick(Frame(), Qt::Key_F1);
    ClickMenu("Hilfe", 32859);
    ASSERT_TRUE(modal.Done());
    EXPECT_EQ(told, QStringList({"Die Hilfe konnte nicht gestartet werden.", "Die Hilfe konnte nicht gestartet werden."}));

    // The German help page, its sales topic far down.
    {
        std::ofstream page(help / "korGER.html");
        page << "<html><head><title>Hilfe</title></head><body><h1>Inhalt</h1>";
        for (int i = 0; i < 200; ++i) page << "<p>Absatz " << i << "</p>";
        page << "<a name=\"0x1805B\"></a><h2>Verkaufsinformationen</h2><p>Preise</p></body></html>";
    }
    activate(Frame());
    QTest::keyClick(Frame(), Qt::Key_F1);
    QTextBrowser* viewer = nullptr;
    ASSERT_TRUE(wait_for([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "helpWindow" && w->isVisible()) viewer = qobject_cast<QTextBrowser*>(w);
        return viewer != nullptr;
    }));
    EXPECT_EQ(viewer->source().fileName(), "korGER.html");
    EXPECT_TRUE(viewer->source().fragment().isEmpty());
    EXPECT_EQ(viewer->windowTitle(), "Hilfe");
    EXPECT_EQ(viewer->verticalScrollBar()->value(), 0);

    ClickMenu("Hilfe", 32859);
    EXPECT_EQ(viewer->source().fragment(), "0x1805B");
    // Scrolled to the topic, which the page's start is far above.
    EXPECT_TRUE(wait_for([&] { return viewer->verticalScrollBar()->value() > 0; }, 5000));
    SaveScreen("journey_help_page");

    // The help key on the options sheet's language page: the page's topic.
    modal.Then([&](QWidget* sheet) {
        auto* tabs = sheet->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        int language_page = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i).remove('&') == "Sprache") language_page = i;
        ASSERT_GE(language_page, 0);
        click_at(tabs->tabBar(), tabs->tabBar()->tabRect(language_page).center());
        ASSERT_TRUE(wait_for([&] { return tabs->currentIndex() == language_page; }));
        QWidget* list = tabs->currentWidget()->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        click(list);
        press_key(Qt::Key_F1);
        EXPECT_TRUE(wait_for([&] { return viewer->source().fragment() == "0x200DB"; }, 5000))
            << viewer->source().toString().toStdString();
        click(button_by_id(sheet, 2));
    });
    ClickMenu("Optionen", 32847);
    EXPECT_TRUE(modal.Done());

    // The English page beside it; the language switched while the help
    // shows: the open help shows the same topic in English.
    {
        std::ofstream page(help / "korENG.html");
        page << "<html><head><title>Help</title></head><body><h1>Contents</h1>"
             << "<a name=\"0x200DB\"></a><h2>Language</h2><p>Choose</p></body></html>";
    }
    ASSERT_TRUE(viewer->isVisible()) << "the help closed with the options";
    modal.Then([&](QWidget* sheet) { choose_language(sheet, "Sprache", "English"); });
    ClickMenu("Optionen", 32847);
    ASSERT_TRUE(modal.Done());
    ASSERT_TRUE(wait_for([&] { return MenuBarTitles().at(2) == QStringLiteral("Signalfile"); }));
    EXPECT_TRUE(wait_for([&] { return viewer->source().fileName() == "korENG.html"; }, 5000))
        << "the open help kept " << viewer->source().fileName().toStdString() << " after the switch to English";
    EXPECT_EQ(viewer->source().fragment(), "0x200DB");
    EXPECT_EQ(viewer->windowTitle(), "Help");
    SaveScreen("journey_help_page_after_switch_to_english");
    unsetenv("KORVEX_HELP_DIR");
    EXPECT_EQ(Exit("Project"), 0);
}

// ---- texts of another language ----------------------------------------------------

// The texts of the popup menu the signal window `widget` opens for its key,
// its submenus' included; the menu is closed again.
QStringList context_menu_texts(QWidget* widget) {
    QStringList texts;
    bool seen = false;
    // The menu runs its own loop; a timer reads it from there.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        poll.stop();
        std::function<void(QMenu*)> walk = [&](QMenu* m) {
            for (QAction* a : m->actions()) {
                texts << a->text();
                if (a->menu()) walk(a->menu());
            }
        };
        walk(menu);
        seen = true;
        menu->close();
    });
    poll.start();
    // A click into the signals gives the window the keys; Ctrl+Down is its
    // key for the popup menu.
    click(widget);
    press_key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_TRUE(wait_for([&] { return seen; }, 5000)) << "no popup menu";
    poll.stop();
    return texts;
}

// In each language, the menus, the options sheet (every page), the PLC
// driver dialog and the directories dialog, and in German a signal window's
// popup menu, show no text that the libraries give only in another language.
TEST_F(Journey, WindowsShowNoTextOfAnotherLanguage) {
    ASSERT_TRUE(Start());
    const std::string file = shell_test::write_sets_file((Projects() / "anlage.sps").string(), 1, 2);
    ASSERT_FALSE(file.empty());
    g_signal_file_to_open = file;
    g_open_request = 1;
    ClickMenu("Signaldatei", 32772);
    ASSERT_TRUE(wait_for([&] { return !SignalWindows().empty(); }));
    const LanguageSwitch switches[] = {
        {&kGerman, "", "", ""},
        {&kEnglish, "Optionen", "Sprache", "English"},
        {&kFrench, "Options", "Language", "Fran"},
    };
    const QString options_menu[] = {"Optionen", "Options", "Options"};
    const QString driver_menu[] = {"Erfassung", "Recording", "Acquisition"};
    for (const LanguageSwitch& s : switches) {
        SCOPED_TRACE(s.to->code);
        const int column = s.to->column;
        if (!s.pick.isEmpty()) {
            modal.Then([&](QWidget* sheet) { choose_language(sheet, s.page, s.pick); });
            ClickMenu(s.options_menu, 32847);
            ASSERT_TRUE(modal.Done());
            ASSERT_TRUE(wait_for([&] { return MenuBarTitles().at(2) == s.to->signal_file_menu; }));
        }
        QStringList shown = visible_texts(Frame()->menuBar());
        // Each page of the options sheet shown in turn.
        modal.Then([&](QWidget* sheet) {
            for_each_page(sheet, [&](int) { shown << visible_texts(sheet); });
            click(button_by_id(sheet, 2));
        });
        ClickMenu(options_menu[column], 32847);
        ASSERT_TRUE(modal.Done());
        for (uint32_t dialog : {32804u, 32807u}) {
            modal.Then([&](QWidget* window) {
                shown << visible_texts(window);
                SaveScreen(std::string("journey_language_dialog_") + std::to_string(dialog) + "_" + s.to->code);
                // Cancel, or the window's close key where it has none.
                if (QAbstractButton* cancel = button_by_id(window, 2)) click(cancel);
                else QTest::keyClick(window, Qt::Key_Escape);
            });
            ClickMenu(dialog == 32804u ? driver_menu[column] : options_menu[column], dialog);
            ASSERT_TRUE(modal.Done()) << dialog;
        }
        // Qt's print dialog for the shown file.
        modal.Then([&](QWidget* dialog) {
            EXPECT_NE(qobject_cast<QPrintDialog*>(dialog), nullptr) << dialog->metaObject()->className();
            SaveScreen(std::string("journey_language_print_") + s.to->code);
            QAbstractButton* cancel = button(dialog, s.to->cancel);
            ASSERT_NE(cancel, nullptr) << "no " << s.to->cancel.toStdString();
            click(cancel);
        });
        activate(SignalWindows().front());
        ClickMenu(s.to->signal_file_menu, 57607);
        ASSERT_TRUE(modal.Done());
        // The signal window's popup menu, read in the program's first
        // language (after a switch its key opens none; left to the signal
        // window's own work).
        if (s.pick.isEmpty()) shown << context_menu_texts(SignalWindows().front()->widget());
        EXPECT_EQ(foreign_texts(shown, column).join(" | ").toStdString(), "") << "in " << s.to->code;
    }
    EXPECT_EQ(Exit("Projet"), 0);
}

}  // namespace
}  // namespace journey
