// Commands: one action per id, routing window -> frame -> application,
// update rules on the actions when a popup opens, context menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <QPointer>

#include "platform/dynlib.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/menus/bc_menu.h"
#include "ui/menus/menu_bridge.h"
#include "ui/resources/resource_source.h"
#include "ui_test_support.h"

namespace {

using namespace korvex::ui;
using namespace korvex::ui::menus;

TEST(CommandRegistryTest, CommandGoesToWindowThenFrameThenApplication) {
    CommandRegistry registry;
    std::vector<std::string> calls;
    CommandTable window;
    window.On(32900, [&](uint32_t) { calls.push_back("window 32900"); });
    registry.Frame().On(32900, [&](uint32_t) { calls.push_back("frame 32900"); });
    registry.Frame().On(32826, [&](uint32_t) { calls.push_back("frame 32826"); });
    registry.App().OnRange(57616, 57631, [&](uint32_t id) { calls.push_back("app " + std::to_string(id)); });

    EXPECT_TRUE(registry.Execute(32900));  // no window yet: the frame
    registry.SetActiveWindow(&window);
    EXPECT_TRUE(registry.Execute(32900));
    EXPECT_TRUE(registry.Execute(32826));
    registry.Action(57618)->trigger();
    EXPECT_FALSE(registry.Execute(40000));
    EXPECT_EQ(calls, (std::vector<std::string>{"frame 32900", "window 32900", "frame 32826", "app 57618"}));
    EXPECT_EQ(registry.Action(57618), registry.Action(57618));
    EXPECT_EQ(registry.Action(57618)->objectName(), "cmd57618");
}

// While no command is taken every action is off and nothing runs, a rule
// that would enable it included; taken again, the rules decide once more.
TEST(CommandRegistryTest, WhileNoCommandIsTakenEveryActionIsOffAndNothingRuns) {
    CommandRegistry registry;
    int runs = 0;
    registry.Frame().On(32847, [&](uint32_t) { ++runs; });
    registry.Frame().OnUpdate(32847, [](CommandUI& ui) { ui.Enable(true); });
    registry.App().On(57664, [&](uint32_t) { ++runs; });
    QAction* options = registry.Action(32847);
    QAction* about = registry.Action(57664);

    registry.TakeCommands(false);
    EXPECT_FALSE(options->isEnabled());
    EXPECT_FALSE(about->isEnabled());
    EXPECT_FALSE(registry.Evaluate(32847).Enabled());
    EXPECT_FALSE(registry.Execute(32847));
    options->trigger();
    EXPECT_EQ(runs, 0);

    registry.TakeCommands(true);
    EXPECT_TRUE(options->isEnabled());
    EXPECT_TRUE(about->isEnabled());
    EXPECT_TRUE(registry.Execute(57664));
    EXPECT_EQ(runs, 1);
}

TEST(CommandRegistryTest, UpdateRulesSetEnablingCheckAndText) {
    CommandRegistry registry;
    bool recording = false;
    registry.Frame().On(32805, [](uint32_t) {});
    registry.Frame().OnUpdate(32805, [&](CommandUI& ui) { ui.Enable(recording); });
    registry.Frame().On(32826, [&](uint32_t) { recording = true; });
    registry.Frame().OnUpdate(59393, [](CommandUI& ui) { ui.SetCheck(1); });
    CommandTable window;
    window.OnUpdate(33106, [](CommandUI& ui) { ui.SetText("Bitmessung aus"); });
    registry.SetActiveWindow(&window);

    registry.Update(32805);
    registry.Update(59393);
    registry.Update(33106);
    registry.Update(32847);  // nobody handles it
    EXPECT_FALSE(registry.Action(32805)->isEnabled());
    EXPECT_TRUE(registry.Action(59393)->isChecked());
    EXPECT_EQ(registry.Action(33106)->text(), "Bitmessung aus");
    EXPECT_FALSE(registry.Action(32847)->isEnabled());
    // Every command runs the rules again.
    registry.Execute(32826);
    EXPECT_TRUE(registry.Action(32805)->isEnabled());
}

TEST(CommandRegistryTest, AcceleratorTableGivesTheActionsTheirKeys) {
    ResourceSource::instance().UseBuiltIn();
    CommandRegistry registry;
    QWidget window;
    registry.ApplyAccelerators(ResourceSource::instance().Accelerators(128), &window);
    EXPECT_EQ(registry.Action(32826)->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(registry.Action(32781)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_EQ(registry.Action(57669)->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F1));
    EXPECT_EQ(registry.Action(1161)->shortcut(), QKeySequence(Qt::ALT | Qt::Key_R));
    EXPECT_TRUE(window.actions().contains(registry.Action(32805)));
}

class MenuBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResourceSource::instance().UseBuiltIn();
        ASSERT_EQ(menu_.LoadMenu(191u), 1);
        bridge_.BindMenuBar(menu_, frame_.menuBar());
        frame_.resize(900, 200);
    }
    QMenu* PopupOf(uint32_t command) {
        int pos = -1;
        BCMenu* popup = menu_.FindCommandMenu(command, &pos);
        return popup ? bridge_.QtMenu(popup->GetSafeHmenu(), nullptr) : nullptr;
    }

    CommandRegistry registry_;
    BCMenu menu_;
    MenuBridge bridge_{&registry_};
    QMainWindow frame_;
};

TEST_F(MenuBridgeTest, UpdateRuleIsSeenOnTheActionWhenItsPopupOpens) {
    int state = 0;
    registry_.Frame().On(cmd::kStopRecording, [](uint32_t) {});
    registry_.Frame().OnUpdate(cmd::kStopRecording, [&](CommandUI& ui) { ui.Enable(state >= 1 && state <= 3); });
    QMenu* recording = PopupOf(cmd::kStopRecording);
    ASSERT_NE(recording, nullptr);
    QAction* stop = registry_.Action(cmd::kStopRecording);
    ASSERT_TRUE(recording->actions().contains(stop));
    EXPECT_EQ(stop->text(), "&Erfassung stoppen\tF6");

    Q_EMIT recording->aboutToShow();
    EXPECT_FALSE(stop->isEnabled());
    state = 2;
    Q_EMIT recording->aboutToShow();
    EXPECT_TRUE(stop->isEnabled());
    korvex::ui::test::save_screen(&frame_, "menu_bar_191");
}

TEST_F(MenuBridgeTest, MenuLoadedAnewFromAnotherLibraryReplacesTheBar) {
    std::string error;
    void* english = platform::dynlib_open((std::string(KORVEX_BIN_DIR) + "talmuna_en.so").c_str(), &error);
    ASSERT_TRUE(ResourceSource::instance().UseLibrary(english)) << error;
    QPointer<QMenu> old_recording = PopupOf(cmd::kStopRecording);
    ASSERT_EQ(menu_.LoadMenu(191u), 1);
    bridge_.BindMenuBar(menu_, frame_.menuBar());
    ResourceSource::instance().UseBuiltIn();

    // Gone once events are handled again, not under a command that may
    // have run from it.
    EXPECT_FALSE(old_recording.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old_recording.isNull());
    const QList<QAction*> bar = frame_.menuBar()->actions();
    ASSERT_EQ(bar.size(), 8);
    EXPECT_EQ(bar[2]->text(), "&Signalfile");
    QMenu* recording = PopupOf(cmd::kStopRecording);
    Q_EMIT recording->aboutToShow();
    EXPECT_EQ(registry_.Action(cmd::kStopRecording)->text(), "S&top recording\tF6");
}

TEST_F(MenuBridgeTest, ItemsAddedToTheModelShowWhenThePopupOpens) {
    int pos = -1;
    BCMenu* tools = menu_.FindCommandMenu(cmd::kCustomizeTools, &pos);
    ASSERT_NE(tools, nullptr);
    // The tools list goes in front of "Customise...", as the frame does it.
    tools->InsertItemNarrow(0, "Editor", MF_BYPOSITION, cmd::kFirstTool);
    tools->InsertItemNarrow(1, nullptr, MF_BYPOSITION, 0);
    // And the framework adds a plain item behind the model.
    AppendMenu(tools->GetSafeHmenu(), MF_STRING, cmd::kFirstTool + 1, u"Rechner");
    registry_.App().OnRange(cmd::kFirstTool, cmd::kLastTool, [](uint32_t) {});

    QMenu* qtools = PopupOf(cmd::kCustomizeTools);
    Q_EMIT qtools->aboutToShow();
    const QList<QAction*> actions = qtools->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0], registry_.Action(cmd::kFirstTool));
    EXPECT_EQ(actions[0]->text(), "Editor");
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2], registry_.Action(cmd::kCustomizeTools));
    EXPECT_EQ(actions[3]->text(), "Rechner");
    EXPECT_TRUE(actions[3]->isEnabled());
    EXPECT_EQ(tools->RecordCount(), 4);  // synchronised before it showed
}

TEST_F(MenuBridgeTest, ContextMenuAtAPointReturnsTheChosenCommand) {
    BCMenu context;
    ASSERT_TRUE(context.CreatePopupMenu());
    context.AppendItemNarrow("&Neu\tStrg+Y", 0, cmd::kNewTimeDifference);
    context.AppendItemNarrow(nullptr, 0, 0);
    context.AppendItemNarrow("&Löschen\tEntf", 0, cmd::kDeleteTimeDifference);
    registry_.Frame().OnUpdate(cmd::kDeleteTimeDifference, [](CommandUI& ui) { ui.Enable(false); });
    bool executed = false;
    registry_.Frame().On(cmd::kNewTimeDifference, [&](uint32_t) { executed = true; });

    QPoint shown_at;
    QStringList offered;
    MenuBridge::SetPopupRunner([&](QMenu& menu, const QPoint& at) -> QAction* {
        shown_at = at;
        for (QAction* a : menu.actions())
            if (!a->isSeparator()) offered << a->text() + (a->isEnabled() ? "" : " (disabled)");
        return menu.actions().value(0);
    });
    EXPECT_EQ(bridge_.TrackPopupMenu(context, QPoint(120, 80), &frame_), int(cmd::kNewTimeDifference));
    EXPECT_FALSE(executed);  // returned to the caller, not executed
    EXPECT_EQ(shown_at, QPoint(120, 80));
    EXPECT_EQ(offered, (QStringList{"&Neu\tStrg+Y", "&Löschen\tEntf (disabled)"}));

    // A disabled item or no choice gives 0.
    MenuBridge::SetPopupRunner([](QMenu& menu, const QPoint&) { return menu.actions().value(2); });
    EXPECT_EQ(bridge_.TrackPopupMenu(context, QPoint(1, 1), &frame_), 0);
    MenuBridge::SetPopupRunner([](QMenu&, const QPoint&) -> QAction* { return nullptr; });
    EXPECT_EQ(bridge_.TrackPopupMenu(context, QPoint(1, 1), &frame_), 0);
    MenuBridge::SetPopupRunner(nullptr);
}

}  // namespace
