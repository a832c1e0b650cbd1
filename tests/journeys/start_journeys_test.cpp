// Journeys of the start and the frame: starting, ending, the language.
#include <QAction>
#include <QApplication>
#include <QMenuBar>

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
