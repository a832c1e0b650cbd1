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
    ASSERT_TRUE(Start());
    EXPECT_EQ(MenuBarTitles(), (std::vector<QString>{"Projekt", "Erfassung", "Signaldatei", "Ansicht", "Optionen",
                                                     "Extras", "Fenster", "Hilfe"}));
    SaveScreen("journey_start");
    EXPECT_EQ(Exit(), 0);
    // It ended in order: the frame's placement is stored for the next start.
    platform::Registry stored((Home() / "registry").string());
    EXPECT_TRUE(stored.get_binary(korvex::core::kSettingsKey, "WindowPos"));
}

// Picks `language` on the options sheet's "Sprache" page and presses OK.
void choose_language(QWidget* sheet, const QString& language) {
    auto* tabs = sheet->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    QTabBar* bar = tabs->tabBar();
    int index = -1;
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabText(i).remove('&') == QStringLiteral("Sprache")) index = i;
    ASSERT_GE(index, 0) << "no language page";
    click_at(bar, bar->tabRect(index).center());
    QListWidget* list = tabs->currentWidget()->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    const auto found = list->findItems(language, Qt::MatchContains);
    ASSERT_FALSE(found.isEmpty()) << "no " << language.toStdString();
    click_at(list->viewport(), list->visualItemRect(found.front()).center());
    click(button_by_id(sheet, 1));
}

TEST_F(Journey, LanguageSwitchThroughTheOptionsSheet) {
    ASSERT_TRUE(Start());
    modal.Then([](QWidget* sheet) { choose_language(sheet, QStringLiteral("English")); });
    ClickMenu(QStringLiteral("Optionen"), 32847);
    ASSERT_TRUE(modal.Done());
    // The program lives on, in English, and its menus work.
    ASSERT_TRUE(wait_for([&] { return MenuBarTitles().front() == QStringLiteral("Project"); }));
    EXPECT_EQ(MenuBarTitles(), (std::vector<QString>{"Project", "Recording", "Signalfile", "View", "Options", "Tools",
                                                     "Window", "Help"}));
    SaveScreen("journey_language_english");
    EXPECT_EQ(Exit(QStringLiteral("Project")), 0);
}

}  // namespace
}  // namespace journey
