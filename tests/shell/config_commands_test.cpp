// The frame's configuration commands over a scripted sheet that edits the
// store's working copy: the commit, Cancel, the drawing semaphore and the
// first page of the signal selection.
#include <gtest/gtest.h>
#include <QMdiSubWindow>
#include <functional>
#include <memory>
#include <vector>

#include "core/config_commit.h"
#include "core/driver_states.h"
#include "core/program_settings.h"
#include "core/program_state.h"
#include "core/project_config.h"
#include "core/services.h"
#include "platform/message_box.h"
#include "shell/config_commands.h"
#include "shell/main_frame.h"
#include "message_codes.h"
#include "scripted_sheet.h"
#include "ui/commands/command_registry.h"
#include "ui_test_support.h"

namespace kc = korvex::core;
namespace ku = korvex::ui;

namespace {

SoftDriverSlot g_fake_driver{};

class ConfigCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kc::g_project_config) kc::g_project_config = new kc::CProjectConfig;
        frame = std::make_unique<CMainFrame>(registry);
        ASSERT_TRUE(frame->Create());
        kc::g_project_config->Reset(false, true);
        kc::g_project_config->SetStable();
        kc::g_project_open = 0;
        kc::g_window_fit_busy = 0;
        kc::set_config_dialog_services(&sheet);
        user = std::make_unique<ku::test::ScriptedUser>();
    }
    void TearDown() override {
        user.reset();
        kc::set_config_dialog_services(nullptr);
        kc::g_window_fit_busy = 0;
        live().selected_driver = nullptr;
        frame.reset();
    }
    static kc::ProjectConfigRecord& live() { return *kc::g_project_config->live(); }
    std::vector<unsigned> Codes() const { return shell_test::message_codes(*user); }

    ku::CommandRegistry registry;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<ku::test::ScriptedUser> user;
    shell_test::ScriptedSheet sheet;
};

TEST_F(ConfigCommandsTest, WithoutADriverOnlyTheMessageAndWhileFittingNothing) {
    for (int i = 0; i < 3; ++i) user->Answer(platform::kIdOk);
    for (auto command : {&CMainFrame::OnSettings, &CMainFrame::OnSignalSelection, &CMainFrame::OnSignalScaling}) {
        (frame.get()->*command)();
    }
    EXPECT_EQ(Codes(), (std::vector<unsigned>{kMsgNoDriverSelected, kMsgNoDriverSelected, kMsgNoDriverSelected}));
    EXPECT_TRUE(sheet.requests.empty());

    kc::g_window_fit_busy = 1;
    live().selected_driver = &g_fake_driver;
    frame->OnSettings();
    frame->OnDriverDialog();
    EXPECT_TRUE(sheet.requests.empty());
    EXPECT_EQ(sheet.driver_dialogs, 0);
    EXPECT_EQ(Codes().size(), 3u);
}

TEST_F(ConfigCommandsTest, SettingsOkWithoutSignalsIsStableAtOnceAndHoldsTheDrawingSemaphore) {
    live().selected_driver = &g_fake_driver;
    sheet.edit = [](kc::ProjectConfigRecord& r) { r.current_trigger = 3; };
    frame->OnSettings();
    ASSERT_EQ(sheet.requests.size(), 1u);
    const kc::SettingsSheetRequest& request = sheet.requests[0];
    EXPECT_EQ(request.caption_string_id, kStringProjectSettings);
    EXPECT_EQ(request.pages, (std::vector<kc::ConfigPage>{kc::ConfigPage::AdrInput50, kc::ConfigPage::AdrOnline50,
                                                          kc::ConfigPage::AdrScale50, kc::ConfigPage::AdrTrigger50,
                                                          kc::ConfigPage::AdrRecordMode50}));
    EXPECT_TRUE(sheet.working_during_sheet);
    EXPECT_FALSE(sheet.draw_free_during_sheet);
    EXPECT_EQ(live().current_trigger, 3);
    EXPECT_TRUE(kc::g_project_config->IsStable());
    EXPECT_EQ(kc::g_project_config->working(), nullptr);
    EXPECT_TRUE(kc::saved_driver_states().empty());
    // Released after the command.
    ASSERT_TRUE(kc::g_draw_semaphore.wait(0));
    kc::g_draw_semaphore.release();
}

TEST_F(ConfigCommandsTest, CancelLeavesTheLiveRecordAndFreesTheTable) {
    live().selected_driver = &g_fake_driver;
    const int16_t trigger = live().current_trigger;
    sheet.edit = [trigger](kc::ProjectConfigRecord& r) { r.current_trigger = int16_t(trigger + 2); };
    sheet.answer = kc::kIdCancel;
    for (auto command : {&CMainFrame::OnSettings, &CMainFrame::OnSignalSelection, &CMainFrame::OnSignalScaling}) {
        (frame.get()->*command)();
        EXPECT_EQ(live().current_trigger, trigger);
        EXPECT_EQ(kc::g_project_config->working(), nullptr);
        EXPECT_TRUE(kc::saved_driver_states().empty());
        EXPECT_FALSE(sheet.draw_free_during_sheet);
    }
    ASSERT_EQ(sheet.requests.size(), 3u);
    EXPECT_EQ(sheet.requests[1].caption_string_id, kStringSignalFile);
    EXPECT_EQ(sheet.requests[1].pages, std::vector<kc::ConfigPage>{kc::ConfigPage::AdrOnline50});
    EXPECT_EQ(sheet.requests[2].pages, std::vector<kc::ConfigPage>{kc::ConfigPage::AdrScale50});
}

TEST_F(ConfigCommandsTest, SymbolQuestionsAnsweredNoChangeNothing) {
    kc::g_project_open = 1;
    sheet.symbols_changed = true;
    const char before[] = "untouched";
    std::snprintf(live().address_records[0].symbol, sizeof live().address_records[0].symbol, "%s", before);
    user->Answer(platform::kIdNo);
    frame->OnLoadSymbols();
    EXPECT_STREQ(live().address_records[0].symbol, before);
    EXPECT_EQ(Codes(), std::vector<unsigned>{kMsgRefreshProjectSymbols});
}

}  // namespace

TEST(ConfigCommandRules, SignalSelectionPageCountsEarlierSetsOfTheSameFile) {
    auto record = std::make_unique<kc::ProjectConfigRecord>();
    record->online_set_count = 4;
    const int32_t keys[] = {2, 2, 5, 2};
    for (int i = 0; i < 4; ++i) record->online_sets[size_t(i)].owner_key = keys[i];
    const struct {
        int window, page;
    } cases[] = {{-1, 0}, {0, 0}, {2, 0}, {3, 2}};
    for (const auto& c : cases) EXPECT_EQ(signal_selection_page(*record, c.window), c.page) << c.window;
    record->online_set_count = 2;  // capped below the count
    EXPECT_EQ(signal_selection_page(*record, 3), 1);
}

TEST(ConfigCommit, PayloadHasOneEntryPerDriverRecordAndNoneWithoutSignals) {
    auto record = std::make_unique<kc::ProjectConfigRecord>();
    EXPECT_TRUE(kc::build_address_active_payload(*record).empty());
    record->signal_count = 2;
    record->address_records[3].driver = &g_fake_driver;
    record->address_records[3].use_counter = 2;
    record->address_records[7].driver = &g_fake_driver;
    record->address_records[7].use_counter = 0;
    record->address_records[9].driver = &g_fake_driver;  // beyond the count
    const auto payload = kc::build_address_active_payload(*record);
    ASSERT_EQ(payload.size(), 2u);
    EXPECT_EQ(payload[0].record, &record->address_records[3]);
    EXPECT_EQ(payload[0].use_counter, 2);
    EXPECT_EQ(payload[1].record, &record->address_records[7]);
    EXPECT_EQ(payload[1].use_counter, 0);
}
