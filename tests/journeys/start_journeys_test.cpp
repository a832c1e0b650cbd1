// Journeys of the start and the frame: starting, ending, the language.
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>

#include "journey.h"
#include "core/config/program_settings.h"
#include "platform/registry.h"
#include "shell/main_frame.h"

namespace journey {
namespace {

TEST_F(Journey, StartShowsTheFrameAndBeendenEndsTheProgram) {
    ::testing::internal::CaptureStderr();
    const bool started = Start();
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << said;
    // No watchdog was asked for, so none is talked of.
    EXPECT_EQ(said.find("watchdog"), std::string::npos) << said;
    EXPECT_EQ(MenuBarTitles(), (std::vector<QString>{"Projekt", "Erfassung", "Signaldatei", "Ansicht", "Optionen",
                                                     "Extras", "Fenster", "Hilfe"}));
    SaveScreen("journey_start");
    EXPECT_EQ(Exit(), 0);
    // It ended in order: the frame's placement is stored for the next start.
    platform::Registry stored((Home() / "registry").string());
    EXPECT_TRUE(stored.get_binary(korvex::core::kSettingsKey, "WindowPos"));
}

// Picks `language` on the options sheet's language page, titled `page` in
// the language shown, and presses OK.
void choose_language(QWidget* sheet, const QString& page, const QString& language) {
    auto* tabs = sheet->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    QTabBar* bar = tabs->tabBar();
    int index = -1;
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabText(i).remove('&') == page) index = i;
    ASSERT_GE(index, 0) << "no language page";
    click_at(bar, bar->tabRect(index).center());
    QListWidget* list = tabs->currentWidget()->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    const auto found = list->findItems(language, Qt::MatchContains);
    ASSERT_FALSE(found.isEmpty()) << "no " << language.toStdString();
    click_at(list->viewport(), list->visualItemRect(found.front()).center());
    click(button_by_id(sheet, 1));
}

// Every switch, each from the menu of the language before it.
TEST_F(Journey, LanguageSwitchThroughTheOptionsSheet) {
    ASSERT_TRUE(Start());
    const struct Switch {
        QString pick, options_menu, page;
        std::vector<QString> titles;
    } switches[] = {
        {"English", "Optionen", "Sprache", {"Project", "Recording", "Signalfile", "View", "Options", "Tools", "Window", "Help"}},
        {"Fran", "Options", "Language", {"Projet", "Acquisition", "Fichier de signaux", "Affichage", "Options", "Outils",
                             "Fenêtres", "Aide"}},
        {"Deutsch", "Options", "Langue", {"Projekt", "Erfassung", "Signaldatei", "Ansicht", "Optionen", "Extras", "Fenster",
                                "Hilfe"}},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.pick.toStdString());
        modal.Then([&](QWidget* sheet) { choose_language(sheet, s.page, s.pick); });
        ClickMenu(s.options_menu, 32847);
        ASSERT_TRUE(modal.Done());
        // The program lives on in the new language.
        ASSERT_TRUE(wait_for([&] { return MenuBarTitles() == s.titles; }))
            << MenuBarTitles().front().toStdString();
        if (s.pick == QStringLiteral("English")) SaveScreen("journey_language_english");
    }
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
}  // namespace journey
