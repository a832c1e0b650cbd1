// The Tools popup of the main menu built from the list, starting a tool and
// the customise command's rollback on Cancel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QString>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "shell/tools_list.h"
#include "shell/tools_menu.h"
#include "ui/commands/command_ids.h"
#include "ui/dialogs/shell_service.h"
#include "ui/resources/resource_ids.h"

namespace fs = std::filesystem;
namespace km = korvex::ui::menus;

namespace {

class RecordingShell final : public korvex::ui::ShellService {
public:
    bool Open(const QString& path) override {
        opened = path.toStdString();
        return true;
    }
    bool Run(const QString& program, const QStringList& arguments, const QString& folder) override {
        ran = (QStringList{program} + arguments).join('|').toStdString() + " in " + folder.toStdString();
        return true;
    }
    QIcon Icon(const QString&) override { return QIcon(); }
    QString DisplayName(const QString& path) override { return path; }
    std::string opened, ran;
};

class ToolsMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = std::string(SHELL_TEST_TMP_DIR) + "/toolsmenu_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(::getpid());
        fs::create_directories(SHELL_TEST_TMP_DIR);
        fs::remove(file_);
        registry = std::make_unique<platform::Registry>(file_);
        korvex::ui::set_shell_service(&shell);
    }
    void TearDown() override {
        korvex::ui::set_shell_service(nullptr);
        registry.reset();
        fs::remove(file_);
    }
    std::unique_ptr<platform::Registry> registry;
    RecordingShell shell;

private:
    std::string file_;
};

std::string item_text(km::MenuHandle menu, int position) {
    km::BCMenu* owner = km::BCMenu::FromHandle(menu);
    std::string text;
    if (owner) owner->GetItemText(position, &text, km::MF_BYPOSITION);
    return text;
}

TEST_F(ToolsMenuTest, ThreeToolsComeBeforeASeparatorAndTheCustomiseItemEachTimeTheMenuIsRebuilt) {
    km::BCMenu menu;
    ASSERT_EQ(menu.LoadMenu(korvex::ui::res::kMenuMain), 1);
    int position = -1;
    km::BCMenu* tools = menu.FindCommandMenu(korvex::ui::cmd::kCustomizeTools, &position);
    ASSERT_NE(tools, nullptr);
    set_tool(*registry, 0, "/usr/bin/one", "Eins");
    set_tool(*registry, 1, "/usr/bin/two", "Zwei");
    set_tool(*registry, 2, "/usr/bin/three", "Drei");
    for (int round = 0; round < 2; ++round) {  // a second rebuild replaces, not adds
        ASSERT_TRUE(rebuild_tools_menu(menu, *registry));
        const km::MenuHandle popup = tools->GetSafeHmenu();
        ASSERT_EQ(km::GetMenuItemCount(popup), 5);
        const char* names[] = {"Eins", "Zwei", "Drei"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(km::GetMenuItemID(popup, i), 35001u + static_cast<uint32_t>(i));
            EXPECT_EQ(item_text(popup, i), names[i]);
        }
        EXPECT_NE(km::GetMenuState(popup, 3, km::MF_BYPOSITION) & km::MF_SEPARATOR, 0u);
        EXPECT_EQ(km::GetMenuItemID(popup, 4), korvex::ui::cmd::kCustomizeTools);
        EXPECT_EQ(item_text(popup, 4), "Anpassen...");
    }
    EXPECT_TRUE(run_program(*registry, 1));
    EXPECT_EQ(shell.ran, "/usr/bin/two in /usr/bin");
    EXPECT_FALSE(run_program(*registry, 3));

    km::BCMenu bare;
    ASSERT_TRUE(bare.CreatePopupMenu());
    bare.AppendItemNarrow("x", km::MF_STRING, 1);
    EXPECT_FALSE(rebuild_tools_menu(bare, *registry));
}

TEST_F(ToolsMenuTest, CancelWritesTheListBackAndOkKeepsTheEdits) {
    set_tool(*registry, 0, "/usr/bin/one", "Eins");
    set_tool(*registry, 1, "/usr/bin/two", "");
    const auto edit = [&] {
        remove_tool(*registry, 0);
        set_tool(*registry, 0, nullptr, "Renamed");
        set_tool(*registry, 5, "/usr/bin/new1", "N1");
        set_tool(*registry, 5, "/usr/bin/new2", "N2");
        return false;  // Cancel
    };
    EXPECT_FALSE(customize_tools(*registry, edit));
    EXPECT_EQ(tool_count(*registry), 2);
    EXPECT_EQ(*registry->get_string(kToolsKey, "App0"), "/usr/bin/one");
    EXPECT_EQ(*registry->get_string(kToolsKey, "Name0"), "Eins");
    EXPECT_EQ(*registry->get_string(kToolsKey, "App1"), "/usr/bin/two");
    EXPECT_EQ(*registry->get_string(kToolsKey, "Name1"), "");
    EXPECT_FALSE(registry->get_string(kToolsKey, "App2"));

    EXPECT_TRUE(customize_tools(*registry, [&] { return remove_tool(*registry, 0) == 1; }));
    EXPECT_EQ(tool_count(*registry), 1);
    EXPECT_EQ(*registry->get_string(kToolsKey, "App0"), "/usr/bin/two");
}

}  // namespace

#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTreeWidget>

#include "message_codes.h"
#include "ui/message_box.h"
#include "shell/tools_customize_dlg.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/help_service.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui_test_support.h"

namespace {

TEST_F(ToolsMenuTest, TheDialogAddsRenamesAndRemovesInTheRegistryAndRefusesAnEleventhTool) {
    set_tool(*registry, 0, "/usr/bin/one", "Eins");
    CToolsCustomizeDlg dialog(*registry);
    auto* list = korvex::ui::find_control<QTreeWidget>(&dialog, kIdToolsList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->headerItem()->text(0), "Name");
    EXPECT_EQ(list->headerItem()->text(1), "Pfad");
    int picked = 0;
    const auto desktop_picker = CToolsCustomizeDlg::ProgramPicker();
    CToolsCustomizeDlg::ProgramPicker() = [&](QWidget*) {
        ++picked;
        return QString("/usr/bin/p%1").arg(picked);
    };
    auto* add = korvex::ui::find_control<QPushButton>(&dialog, kIdToolAdd);
    ASSERT_NE(add, nullptr);
    korvex::ui::install_qt_message_box();
    korvex::ui::test::ScriptedUser user;
    user.Answer(1);
    for (int i = 0; i < 10; ++i) add->click();  // the tenth click finds the list full
    EXPECT_EQ(picked, 9);
    EXPECT_EQ(shell_test::message_codes(user), std::vector<unsigned>{kMsgToolsListFull});
    EXPECT_EQ(tool_count(*registry), kMaxTools);
    ASSERT_EQ(list->topLevelItemCount(), kMaxTools);
    EXPECT_EQ(list->topLevelItem(9)->text(1), "/usr/bin/p9");

    list->topLevelItem(1)->setText(0, "Neu");
    EXPECT_EQ(*registry->get_string(kToolsKey, "Name1"), "Neu");
    list->setCurrentItem(list->topLevelItem(0));
    korvex::ui::find_control<QPushButton>(&dialog, kIdToolRemove)->click();
    EXPECT_EQ(tool_count(*registry), kMaxTools - 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "Neu");
    CToolsCustomizeDlg::ProgramPicker() = desktop_picker;
}

TEST_F(ToolsMenuTest, TheDialogsControlsCarryTheirPopupHelpIds) {
    CToolsCustomizeDlg dialog(*registry);
    dialog.resize(420, 240);
    dialog.show();
    ASSERT_NE(dialog.Help(), nullptr);
    const struct {
        int id;
        uint32_t popup;
    } cases[] = {{kIdToolsList, 65904}, {kIdToolAdd, 65905}, {kIdToolRemove, 65906},
                 {korvex::ui::kIdOk, 65792}, {korvex::ui::kIdCancel, 65793}};
    for (const auto& c : cases) {
        QWidget* w = korvex::ui::find_control<QWidget>(&dialog, c.id);
        ASSERT_NE(w, nullptr) << c.id;
        EXPECT_EQ(dialog.Help()->PopupIdAt(w->mapToGlobal(w->rect().center())), c.popup) << c.id;
    }
    // The help key opens the dialog's own topic.
    struct HelpLog final : korvex::ui::HelpService {
        void WinHelp(uint32_t data, int command) override { calls.push_back({data, command}); }
        std::vector<std::pair<uint32_t, int>> calls;
    } help;
    korvex::ui::set_help_service(&help);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &f1);
    korvex::ui::set_help_service(nullptr);
    EXPECT_EQ(help.calls, (std::vector<std::pair<uint32_t, int>>{{131322, 1}}));
}

class XvfbScreensTools : public ToolsMenuTest {};

TEST_F(XvfbScreensTools, CustomiseDialogWithThreeTools) {
    if (!std::getenv("KORVEX_XVFB")) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    set_tool(*registry, 0, "/usr/bin/gnuplot", "Gnuplot");
    set_tool(*registry, 1, "/usr/bin/libreoffice", "");
    set_tool(*registry, 2, "/opt/plant/bin/report-generator", "Anlagenbericht & Auswertung");
    CToolsCustomizeDlg dialog(*registry);
    dialog.resize(460, 240);
    dialog.show();
    QApplication::processEvents();
    korvex::ui::test::save_screen(&dialog, "tools_customize_dialog");
    EXPECT_EQ(korvex::ui::find_control<QTreeWidget>(&dialog, kIdToolsList)->topLevelItemCount(), 3);
}

}  // namespace
