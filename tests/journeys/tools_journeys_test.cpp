// Journeys of the Extras menu's tools and the about dialog's update check.
#include <QAbstractButton>
#include <QAction>
#include <QHostAddress>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTcpServer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/config/program_settings.h"
#include "journey.h"
#include "platform/registry.h"
#include "shell/main_frame.h"
#include "shell/tools_list.h"

namespace fs = std::filesystem;

namespace journey {
namespace {

std::string file_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Two tools as an earlier customising left them: "Log & Trace", a script
// with arguments that notes where it runs and what it got, and one whose
// program is gone. The menu lists the first under its name and not the
// second; picking it runs the script in its folder. Once the script is
// gone too, picking it says so.
TEST_F(Journey, ToolsMenuStartsItsProgramInItsFolder) {
    const fs::path folder = Home() / "werkzeuge";
    fs::create_directories(folder);
    const fs::path script = folder / "protokoll.sh";
    std::ofstream(script) << "#!/bin/sh\npwd > ran.tmp\necho \"$@\" >> ran.tmp\nmv ran.tmp ran.txt\n";
    fs::permissions(script, fs::perms::owner_all);
    {
        platform::Registry store((Home() / "registry").string());
        ASSERT_EQ(set_tool(store, 0, (script.string() + " --tag \"eins zwei\"").c_str(), "Log & Trace"), 1);
        ASSERT_EQ(set_tool(store, 1, (folder / "fehlt.sh").c_str(), "Fehlt"), 1);
    }
    ASSERT_TRUE(Start());

    QMenu* extras = MenuBarPopup("Extras");
    ASSERT_NE(extras, nullptr);
    QMenuBar* bar = Frame()->menuBar();
    click_at(bar, bar->actionGeometry(extras->menuAction()).center());
    ASSERT_TRUE(wait_for([&] { return extras->isVisible(); }));
    std::vector<std::string> items;
    for (QAction* a : extras->actions())
        if (!a->isSeparator()) items.push_back(a->text().toStdString());
    SaveScreen("journey_tools_menu");
    extras->close();
    // "&&" shows one '&'.
    EXPECT_EQ(items, (std::vector<std::string>{"Log && Trace", "Anpassen..."}));

    ClickMenu("Extras", 35001);
    const fs::path ran = folder / "ran.txt";
    ASSERT_TRUE(wait_for([&] { return fs::exists(ran); })) << "the tool did not run";
    EXPECT_EQ(file_text(ran), folder.string() + "\n--tag eins zwei\n");

    fs::remove(script);
    QString told;
    modal.Then([&](QWidget* box) { told = confirm_message(box); });
    ClickMenu("Extras", 35001);
    EXPECT_TRUE(modal.Done()) << "nothing was said";
    EXPECT_TRUE(told.contains("kann nicht gestartet werden")) << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromStdString(script.string()))) << told.toStdString();
    EXPECT_EQ(Exit(), 0);
}

// The update check against a server that cannot be reached says so, and
// not that no newer version is available.
TEST_F(Journey, UpdateCheckSaysWhenTheServerCannotBeReached) {
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
    const std::string host = "http://127.0.0.1:" + std::to_string(gone.serverPort());
    gone.close();
    {
        platform::Registry store((Home() / "registry").string());
        ASSERT_TRUE(store.set_string(korvex::core::kSettingsKey, "UpdateHost", host));
    }
    ASSERT_TRUE(Start());
    QString told;
    modal.Then([&](QWidget* about) {
        modal.Then([&](QWidget* box) {
            SaveScreen("journey_update_check_failed");
            told = confirm_message(box);
        });
        click(button_by_id(about, 1203));
        click(button_by_id(about, 1));
    });
    ClickMenu("Hilfe", 57664);
    EXPECT_TRUE(modal.Done());
    EXPECT_TRUE(told.contains("nicht erreichbar")) << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromStdString(host))) << told.toStdString();
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
}  // namespace journey
