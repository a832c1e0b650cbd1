// The settings sheet through the service the shell calls, with the test in
// the opener's place: it begins the edit, runs the sheet and ends the edit
// as the sheet's result says. Cancel leaves the live record, the
// computed-signal table and the settings as they were; OK commits.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <cstdio>
#include <cstring>
#include <vector>

#include "config_dialogs/config_dialog_services.h"
#include "config_dialogs/sheet/ui/settings_sheet.h"
#include "config_dialogs/triggers/ui/trigger_page.h"
#include "core/config/config_chunk.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/triggers/pseudo_signals.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"

namespace {

using namespace korvex;
using core::ConfigPage;

std::vector<uint8_t> bytes_of(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return {b, b + n};
}

std::vector<uint8_t> table_bytes(const core::CPseudoSignalTable& table) {
    std::vector<uint8_t> out(table.Serialize(nullptr));
    table.Serialize(out.data());
    return out;
}

class OpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ResourceSource::instance().UseBuiltIn();
        config_dialogs::set_screen_size_source([] { return QSize(1280, 1024); });
        saved_settings_ = core::g_settings_block;
        saved_config_ = core::g_project_config;
        saved_computed_ = core::g_computed_signals;
        config_ = std::make_unique<core::CProjectConfig>();
        core::g_project_config = config_.get();
        table_ = std::make_unique<core::CPseudoSignalTable>(config_->live());
        core::g_computed_signals = table_.get();
        for (const char* name : {"Trigger A", "Trigger B", "Trigger C"}) table_->Add(name, nullptr, 0, 0);
        core::address_set_comment(*table_->GetTypeFlags(0), "Kommentar A");
        table_->GetTypeFlags(0)->driver = reinterpret_cast<SoftDriverSlot*>(&driver_stand_in_);
        core::ProjectConfigRecord* live = config_->live();
        live->signal_count = 1;
        live->address_records[0].reference_count = 1;
        std::strcpy(live->address_records[0].address, "E 1.0");
        core::g_recording_mode = 1;
        core::g_file_split_mode = 1;
        core::g_project_modified = 0;
    }
    void TearDown() override {
        ui::set_dialog_script(nullptr);
        config_dialogs::set_screen_size_source(nullptr);
        core::g_computed_signals = saved_computed_;
        core::g_project_config = saved_config_;
        core::g_settings_block = saved_settings_;
        core::g_project_modified = 0;
    }

    // The opener of the settings command around the sheet.
    int Open(const core::SettingsSheetRequest& request) {
        config_->WaitStable();
        config_->BeginEdit();
        const int result = dialogs_.RunSettingsSheet(request);
        const bool commit = result == (request.wizard ? core::kIdWizardFinish : core::kIdOk);
        config_->EndEdit(commit);
        return result;
    }

    // What the user and the pages do while the sheet is open: a signal of
    // the working copy, the live computed signals (as the address and
    // scaling pages change them) and the recording mode on its page.
    void EditEverything(config_dialogs::CAdress& sheet) {
        sheet.show();
        QApplication::processEvents();
        std::strcpy(config_->edited()->address_records[0].symbol, "geändert");
        table_->GetTypeFlags(0)->colours[3] = 0x123456;
        core::address_set_comment(*table_->GetTypeFlags(0), "anders");
        table_->Remove(1);
        table_->Add("Trigger D", nullptr, 0, 1);
        sheet.SetActivePage(4);
        ui::find_control<QAbstractButton>(sheet.GetActivePage(), 1054)->click();
        ui::find_control<QAbstractButton>(sheet.GetActivePage(), 1316)->click();
    }

    static core::SettingsSheetRequest SettingsRequest() {
        core::SettingsSheetRequest request;
        request.caption_string_id = 32;
        request.pages = {ConfigPage::AdrInput50, ConfigPage::AdrOnline50, ConfigPage::AdrScale50,
                         ConfigPage::AdrTrigger50, ConfigPage::AdrRecordMode50};
        return request;
    }

    int driver_stand_in_ = 0;
    std::unique_ptr<core::CProjectConfig> config_;
    std::unique_ptr<core::CPseudoSignalTable> table_;
    config_dialogs::CConfigDialogs dialogs_;
    core::SettingsBlock saved_settings_;
    core::CProjectConfig* saved_config_ = nullptr;
    core::CPseudoSignalTable* saved_computed_ = nullptr;
};

TEST_F(OpenerTest, CancelLeavesRecordComputedSignalsAndSettingsAsTheyWere) {
    const auto record = bytes_of(config_->live()->address_records.data(), sizeof(AddressRecord) * 2);
    const auto computed = table_bytes(*table_);
    const core::PseudoSignalRecord* first = table_->Entry(0);
    const core::PseudoSignalRecord* last = table_->Entry(2);
    const auto settings = bytes_of(&core::g_settings_block, sizeof core::g_settings_block);
    for (bool by_escape : {false, true}) {
        ui::set_dialog_script([&](QDialog& dialog) {
            auto& sheet = static_cast<config_dialogs::CAdress&>(dialog);
            EditEverything(sheet);
            if (!by_escape) return sheet.PressButton(ui::kIdCancel);
            sheet.RunCommand(ui::kIdCancel);  // Esc on the recording-mode page
            return sheet.result();
        });
        EXPECT_EQ(Open(SettingsRequest()), core::kIdCancel);
        EXPECT_EQ(bytes_of(config_->live()->address_records.data(), sizeof(AddressRecord) * 2), record);
        EXPECT_EQ(bytes_of(&core::g_settings_block, sizeof core::g_settings_block), settings);
        EXPECT_EQ(core::g_project_modified, 0);
        ASSERT_EQ(table_->Count(), 3);
        EXPECT_EQ(table_bytes(*table_), computed);
        // Windows and channel groups keep pointing at the surviving entries.
        EXPECT_EQ(table_->Entry(0), first);
        EXPECT_EQ(table_->Entry(2), last);
        EXPECT_STREQ(table_->Entry(0)->record.comment, "Kommentar A");
        EXPECT_EQ(table_->Entry(0)->record.driver, reinterpret_cast<SoftDriverSlot*>(&driver_stand_in_));
        EXPECT_STREQ(table_->Entry(1)->name, "Trigger B");
    }
}

class OpenerCommitTest : public OpenerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OpenerCommitTest, OkAndFinishCommit) {
    const bool wizard = GetParam();
    core::SettingsSheetRequest request = SettingsRequest();
    if (wizard) {
        request.wizard = true;
        request.pages.insert(request.pages.begin(), {ConfigPage::AdrProjectName, ConfigPage::AdrDriver50});
    }
    ui::set_dialog_script([&](QDialog& dialog) {
        auto& sheet = static_cast<config_dialogs::CAdress&>(dialog);
        sheet.show();
        QApplication::processEvents();
        std::strcpy(config_->edited()->address_records[0].symbol, "geändert");
        table_->Remove(1);
        sheet.SetActivePage(sheet.GetPageCount() - 1);
        ui::find_control<QAbstractButton>(sheet.GetActivePage(), 1055)->click();
        return sheet.PressButton(wizard ? ui::kIdWizFinish : ui::kIdOk);
    });
    EXPECT_EQ(Open(request), wizard ? core::kIdWizardFinish : core::kIdOk);
    EXPECT_STREQ(config_->live()->address_records[0].symbol, "geändert");
    EXPECT_EQ(table_->Count(), 2);
    EXPECT_EQ(core::g_recording_mode, 2);
    EXPECT_EQ(core::g_project_modified, 1);
}

INSTANTIATE_TEST_SUITE_P(SheetAndWizard, OpenerCommitTest, ::testing::Bool());

TEST_F(OpenerTest, EveryPageHasItsWidgets) {
    ui::set_dialog_script([&](QDialog& dialog) {
        auto& sheet = static_cast<config_dialogs::CAdress&>(dialog);
        EXPECT_EQ(sheet.GetPageCount(), 5);
        for (int page = 0; page < sheet.GetPageCount(); ++page)
            EXPECT_FALSE(sheet.GetPage(page)->findChildren<QWidget*>().isEmpty()) << page;
        EXPECT_NE(ui::find_control<QWidget>(sheet.GetPage(3), 1017), nullptr);
        EXPECT_EQ(sheet.GetPage(3)->windowTitle(), "Trigger");
        EXPECT_EQ(sheet.GetPage(1)->windowTitle(), "Onlinefenster");
        EXPECT_EQ(sheet.GetPage(0)->windowTitle(), "Signale");
        EXPECT_EQ(sheet.GetPage(4)->windowTitle(), "Aufzeichnung");
        return sheet.PressButton(ui::kIdOk);
    });
    EXPECT_EQ(Open(SettingsRequest()), core::kIdOk);
    EXPECT_EQ(table_->Count(), 3);
}

TEST_F(OpenerTest, CancelLeavesTheTriggersAndTheirSignalsAsTheyWere) {
    core::ProjectConfigRecord* live = config_->live();
    live->trigger_count = 3;
    for (int i = 0; i < 3; ++i) std::snprintf(live->triggers[size_t(i)].name, 50, "Trigger %c", 'A' + i);
    std::strcpy(live->triggers[1].comment, "bleibt");
    const auto computed = table_bytes(*table_);
    ui::set_dialog_script([&](QDialog& dialog) {
        auto& sheet = static_cast<config_dialogs::CAdress&>(dialog);
        sheet.show();
        sheet.SetActivePage(3);
        QApplication::processEvents();
        QWidget* page = sheet.GetActivePage();
        ui::find_control<QAbstractButton>(page, 1071)->click();  // New: a trigger and its signal
        auto& model = static_cast<config_dialogs::CAdrTrigger50*>(page)->Model();
        model.SwitchTo(1);
        model.EditComment("anders");
        model.StoreFields();
        model.RenameTrigger(1, "Umbenannt");
        EXPECT_EQ(table_->Count(), 4);
        EXPECT_STREQ(table_->Entry(1)->name, "Umbenannt");
        return sheet.PressButton(ui::kIdCancel);
    });
    EXPECT_EQ(Open(SettingsRequest()), core::kIdCancel);
    EXPECT_EQ(live->trigger_count, 3);
    EXPECT_STREQ(live->triggers[1].name, "Trigger B");
    EXPECT_STREQ(live->triggers[1].comment, "bleibt");
    EXPECT_EQ(table_bytes(*table_), computed);
}

}  // namespace
