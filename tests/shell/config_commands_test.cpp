// The frame's configuration commands over a scripted sheet that edits the
// store's working copy: the commit, Cancel, the drawing semaphore, the
// window walk, the first page of the signal selection, and over the
// simulated S5 driver the address-active list and the symbol refresh.
#include <gtest/gtest.h>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/acquisition/acquisition.h"
#include "core/config/config_commit.h"
#include "core/acquisition/driver_config.h"
#include "core/acquisition/driver_states.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/services.h"
#include "core/signal_files/signal_slots.h"
#include "platform/message_box.h"
#include "shell/config_commands.h"
#include "shell/main_frame.h"
#include "message_codes.h"
#include "scripted_sheet.h"
#include "ui/commands/command_registry.h"
#include "ui/frame_link.h"
#include "ui_test_support.h"

namespace kc = korvex::core;
namespace ku = korvex::ui;
namespace fs = std::filesystem;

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

TEST_F(ConfigCommandsTest, OutsideAFitTheDriverDialogShows) {
    frame->OnDriverDialog();
    EXPECT_EQ(sheet.driver_dialogs, 1);
    EXPECT_TRUE(Codes().empty());
}

// Windows ahead of the project's window give their sets up for the sheet;
// the commit gives the remembered sets (in list order) and then the sets
// after the open windows their place back; Cancel restores what they had.
TEST_F(ConfigCommandsTest, SettingsWalksTheWindowsAndKeepsTheInUseBookkeeping) {
    live().selected_driver = &g_fake_driver;
    for (int answer : {kc::kIdOk, kc::kIdCancel}) {
        SCOPED_TRACE(answer);
        frame->CloseAllWindows();
        kc::ProjectConfigRecord& r = live();
        r.open_window_count = 0;
        for (kc::OnlineSet& s : r.online_sets) s.in_use = 0, s.set_flags = 0, s.owner_key = -1;
        r.online_set_count = 3;
        for (int w = 0; w < 4; ++w) ASSERT_NE(frame->CreateSignalWindow(0, "w"), nullptr);
        frame->MdiArea()->setActiveSubWindow(frame->SetWindow(0));
        const struct {
            int32_t owner, in_use, set_flags;
        } before[] = {{3, 1, 0}, {3, 0, 0}, {4, 2, 0}, {kc::kProjectSlot, 1, 0}, {-1, 0, 0}};
        for (int i = 0; i < 5; ++i) {
            r.online_sets[size_t(i)].owner_key = before[i].owner;
            r.online_sets[size_t(i)].in_use = before[i].in_use;
            r.online_sets[size_t(i)].set_flags = before[i].set_flags;
            // The windows show their sets' files.
            if (kc::SignalWindowState* w = frame->StandInWindows().Window(i)) w->displayed_slot = before[i].owner;
        }
        frame->StandInWindows().calls.clear();
        sheet.answer = answer;
        std::vector<int32_t> in_use_during;
        int active_during = -1;
        sheet.edit = [&](kc::ProjectConfigRecord&) {
            for (int i = 0; i < 5; ++i) in_use_during.push_back(live().online_sets[size_t(i)].in_use);
            active_during = frame->ActiveWindowIndex();
        };
        frame->OnSettings();
        EXPECT_EQ(in_use_during, (std::vector<int32_t>{0, 0, 0, 1, 0}));
        // The walk stopped at the project's window and activated it; the
        // window active after the command has its time measurements back.
        EXPECT_EQ(active_during, 3);
        const int active = frame->ActiveWindowIndex();
        ASSERT_GE(active, 0);
        EXPECT_NE(std::find(frame->StandInWindows().calls.begin(), frame->StandInWindows().calls.end(),
                            StandInSignalWindows::Call{"reattach", active, 0}),
                  frame->StandInWindows().calls.end());
        const struct {
            int32_t in_use, set_flags;
        } ok_after[] = {{1, 1}, {0, 0}, {1, 1}, {1, 0}, {1, 1}};
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const kc::OnlineSet& s = live().online_sets[size_t(i)];
            EXPECT_EQ(s.in_use, answer == kc::kIdOk ? ok_after[i].in_use : before[i].in_use);
            EXPECT_EQ(s.set_flags, answer == kc::kIdOk ? ok_after[i].set_flags : before[i].set_flags);
        }
    }
    // A set marked for the project stops the walk too, without activating,
    // also where the project's record names the project's slot for a window
    // that shows a recording: its activation would load the recording's
    // configuration for the sheet.
    live().online_sets[0].set_flags = 1;
    live().online_sets[0].owner_key = kc::kProjectSlot;
    live().online_sets[1].in_use = 1;
    sheet.answer = kc::kIdCancel;
    frame->MdiArea()->setActiveSubWindow(frame->SetWindow(1));
    int active_during = -1;
    sheet.edit = [&](kc::ProjectConfigRecord&) {
        EXPECT_EQ(live().online_sets[1].in_use, 1);
        active_during = frame->ActiveWindowIndex();
    };
    frame->OnSettings();
    EXPECT_EQ(active_during, 1);
    frame->CloseAllWindows();
}

// ---- over the simulated S5 driver -------------------------------------------

// Lets every packet through, noting the address-active lists: their entries,
// whether the store was still unstable when the list left, and then wipes
// the counts it names, so only the consumer can bring them back.
struct AddressActiveTap {
    struct Sent {
        int channel;
        std::vector<AddressActiveEntry> entries;
        bool stable_when_sent;
    };
    static inline std::vector<Sent> sent;
    static inline quellix_send_ip_packet_fn real = nullptr;
    static void send(int ip_num, int sub, unsigned size, const void* payload) {
        if (ip_num == IP_ADDRESS_ACTIVE) {
            const auto* e = static_cast<const AddressActiveEntry*>(payload);
            sent.push_back({sub, std::vector<AddressActiveEntry>(e, e + size / sizeof *e),
                            kc::g_project_config->IsStable()});
            std::lock_guard lock(kc::g_acq_transfer_lock);
            for (const AddressActiveEntry& entry : sent.back().entries) entry.record->use_counter = 0;
        }
        real(ip_num, sub, size, payload);
    }
};

class ConfigCommandsWithDriver : public ConfigCommandsTest {
protected:
    void SetUp() override {
        ConfigCommandsTest::SetUp();
        dir_ = fs::path(SHELL_TEST_TMP_DIR) /
               (std::string("cfg_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "driver");
        fs::copy_file(MARVOT_PATH, dir_ / "driver" / "marvot_1.so");
        kc::acq_hooks().program_folder = dir_.string();
        kc::acq_hooks().runtime_path = QUELLIX_PATH;
        ku::install_gui_hooks();
        ASSERT_EQ(kc::acq_system_start(), kc::kAcqStartOk);
        for (int i = 0; i < kc::g_installed_driver_count && !driver; ++i) {
            if (kc::g_installed_drivers[i].type_id != kS5TypeId) continue;
            driver = kc::g_quellix_api.load_softdriver(&kc::g_installed_drivers[i]);
            ASSERT_NE(driver, nullptr);
            ASSERT_EQ(driver->init(kc::g_quellix_api.get_drv_crit_sec_ptr(), kc::g_driver_path), DRV_INIT_OK);
            ASSERT_EQ(driver->allocate_channels(driver, -1, nullptr), 0);
        }
        ASSERT_NE(driver, nullptr);
        kc::ProjectConfigRecord& r = live();
        ku::test::use_one_active_address_set();
        r.selected_driver = driver;
        AddressActiveTap::sent.clear();
        AddressActiveTap::real = kc::g_quellix_api.send_ip_packet;
        kc::g_quellix_api.send_ip_packet = AddressActiveTap::send;
    }
    void TearDown() override {
        if (AddressActiveTap::real) kc::g_quellix_api.send_ip_packet = AddressActiveTap::real;
        AddressActiveTap::real = nullptr;
        ConfigCommandsTest::TearDown();
        kc::acq_system_stop();
        kc::acq_hooks() = kc::AcquisitionHooks{};
        kc::g_project_open = 0;
        fs::remove_all(dir_);
    }
    // Adds the addresses to the edited record as the address page does.
    static void AddSignals(std::initializer_list<const char*> addresses) {
        for (const char* text : addresses) {
            AddressRecord rec{};
            std::strncpy(rec.address, text, sizeof rec.address - 1);
            ASSERT_EQ(kc::g_project_config->AddSignal(&rec, 0, false), kc::kSignalAdded) << text;
        }
    }
    static std::vector<AddressRecord*> UsedSignals() {
        std::vector<AddressRecord*> out;
        live().for_each_used([&](int, AddressRecord& a) { out.push_back(&a); });
        return out;
    }

    static constexpr int kS5TypeId = 1024;
    fs::path dir_;
    SoftDriverSlot* driver = nullptr;
};

TEST_F(ConfigCommandsWithDriver, SettingsOkWithSignalsSendsOneListThatTheConsumerApplies) {
    sheet.edit = [](kc::ProjectConfigRecord&) { AddSignals({"MW 10", "MB 3"}); };
    frame->OnSettings();
    // Without a project there is no project slot to activate: the drivers stay.
    EXPECT_TRUE(Codes().empty());
    EXPECT_EQ(kc::loaded_driver_slots(), std::vector<SoftDriverSlot*>{driver});
    ASSERT_EQ(AddressActiveTap::sent.size(), 1u);
    const AddressActiveTap::Sent& list = AddressActiveTap::sent[0];
    EXPECT_EQ(list.channel, SB_MAIN_PROGRAM_CHANNEL);
    EXPECT_FALSE(list.stable_when_sent);
    // One entry per used signal of the live record, in record order.
    const std::vector<AddressRecord*> used = UsedSignals();
    ASSERT_GE(used.size(), 2u);
    ASSERT_EQ(list.entries.size(), used.size());
    for (size_t i = 0; i < used.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.entries[i].record, used[i]);
        EXPECT_EQ(list.entries[i].use_counter, 1);
    }
    kc::g_project_config->WaitStable();
    for (AddressRecord* a : used) EXPECT_EQ(a->use_counter, 1) << a->address;
    EXPECT_EQ(kc::acq_dropped_count(), 0);
    EXPECT_TRUE(kc::saved_driver_states().empty());
}

// The project's question answered Yes: the driver reads the path the dialog
// left, and every used signal takes symbol and comment from the new table;
// a signal the table lacks, and every signal once the file is gone, gets
// its address as symbol and loses its comment.
TEST_F(ConfigCommandsWithDriver, LoadSymbolsYesRereadsTheTableAndAMissingOneLeavesTheAddresses) {
    ASSERT_EQ(kc::g_project_config->BeginEdit(), 1);
    AddSignals({"MB 10", "MB 3"});
    ASSERT_EQ(kc::g_project_config->EndEdit(true), 1);
    // The two bytes and their bits; the table names the first byte only.
    const std::vector<AddressRecord*> used = UsedSignals();
    ASSERT_GT(used.size(), 2u);
    AddressRecord* listed = used[0];
    ASSERT_EQ(std::string(listed->address).substr(0, 2), "MB") << listed->address;
    ASSERT_EQ(std::string(listed->address).find("10"), std::string(listed->address).size() - 2) << listed->address;
    for (AddressRecord* a : used) kc::address_set_comment(*a, "old comment");
    const std::string table = (dir_ / "PLANT.SEQ").string();
    {
        std::ofstream f(table, std::ios::binary);
        f << "x\tMB 10\tLevel\tTank level\r\n";
    }
    kc::g_project_open = 1;
    sheet.symbols_changed = true;
    const struct {
        std::string path;
        const char* symbol_of_first;  // null: its address
        const char* comment_of_first;
    } cases[] = {{table, "Level", "Tank level"}, {(dir_ / "GONE.SEQ").string(), nullptr, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        sheet.symbol_dialog = [this, &c] {
            std::snprintf(driver->symbol_file_path, sizeof driver->symbol_file_path, "%s", c.path.c_str());
        };
        user->Answer(platform::kIdYes);
        frame->OnLoadSymbols();
        EXPECT_EQ(Codes().back(), kMsgRefreshProjectSymbols);
        EXPECT_STREQ(driver->symbol_file_path, c.path.c_str());
        EXPECT_EQ(driver->symbol_table != nullptr, c.symbol_of_first != nullptr);
        for (AddressRecord* a : used) {
            SCOPED_TRACE(a->address);
            const bool in_table = a == listed && c.symbol_of_first;
            EXPECT_STREQ(a->symbol, in_table ? c.symbol_of_first : a->address);
            if (in_table)
                EXPECT_STREQ(a->comment, c.comment_of_first);
            else
                EXPECT_TRUE(a->comment == nullptr || a->comment[0] == '\0');
        }
    }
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
