// The address replacement over the address page with the S7 driver brisel:
// case-sensitive finding, upper-cased results, split bytes, another width
// class re-created at its row, computed signals renamed with their case,
// the search order and the replace-all bound; and both dialogs opened from
// the page's buttons.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config_dialogs/addresses/ui/address_page.h"
#include "config_dialogs/config_dialog_services.h"
#include "config_dialogs/addresses/ui/formula_dialog.h"
#include "config_dialogs/addresses/ui/replace_address.h"
#include "config_dialogs/sheet/ui/settings_sheet.h"
#include "core/acquisition/acquisition.h"
#include "core/config/config_chunk.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/triggers/pseudo_signals.h"
#include "core/acquisition/runtime_api.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"
#include "driver_copy.h"

namespace {

using namespace korvex;
using config_dialogs::AddressPageModel;
using config_dialogs::ReplaceAddressLogic;
namespace ai = config_dialogs::ai;
namespace ra = config_dialogs::ra;
namespace fd = config_dialogs::fd;

class ReplaceAddressTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(OUTPUT_DIR) / (std::string("replace_address_") + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "driver");
        // The S7 driver with its communication layer.
        fs::copy_file(BRISEL_PATH, dir_ / "driver" / "brisel_1.so");
        fs::copy_file(DUNMERE_PATH, dir_ / "driver" / "dunmere.so");
        platform::Registry::instance().delete_key("Software\\ORLEK");
        ui::ResourceSource::instance().UseBuiltIn();
        platform::set_message_box_hook([this](const std::string& text, const std::string&, int, int) {
            unsigned code = 0;
            std::sscanf(text.c_str(), "Meldung 0x%X", &code);
            if (code != core::kMsgDriverCapacityWarning) codes_.push_back(code);
            return int(platform::kIdOk);
        });
        core::acq_hooks().program_folder = dir_.string();
        core::acq_hooks().runtime_path = QUELLIX_PATH;
        ASSERT_EQ(core::acq_system_start(), core::kAcqStartOk);
        s7_ = load_driver_copy(0x250);
        ASSERT_NE(s7_, nullptr);
        config_dialogs::g_adr_input_driver_index = 0;
        core::g_project_config->BeginEdit();
        model_ = std::make_unique<AddressPageModel>();
        model_->Init();
        // As while the dialog runs: the lines stay where they are.
        model_->SetNoSort(true);
    }
    void TearDown() override {
        model_.reset();
        ui::set_dialog_script(nullptr);
        if (core::g_project_config) core::g_project_config->EndEdit(false);
        core::acq_system_stop();
        platform::set_message_box_hook(nullptr);
    }

    std::string Normal(const char* text) const {
        AddressRecord r{};
        std::snprintf(r.address, sizeof r.address, "%s", text);
        s7_->adr_check(&r, 0);
        return r.address;
    }
    std::vector<std::string> Addresses() const {
        std::vector<std::string> out;
        for (const auto& l : model_->Lines()) out.push_back(l.record->address);
        return out;
    }
    // Every used record of the working copy, split bits included.
    std::vector<std::string> Records() const {
        std::vector<std::string> out;
        core::g_project_config->edited()->for_each_used([&](int, AddressRecord& r) { out.push_back(r.address); });
        std::sort(out.begin(), out.end());
        return out;
    }
    ReplaceAddressLogic Replace(const char* find, const char* with) {
        ReplaceAddressLogic logic(*model_);
        logic.Init();
        logic.find = find;
        logic.replace = with;
        return logic;
    }

    std::filesystem::path dir_;
    SoftDriverSlot* s7_ = nullptr;
    std::unique_ptr<AddressPageModel> model_;
    std::vector<unsigned> codes_;
};

TEST_F(ReplaceAddressTest, FindingIsCaseSensitiveAndResultsAreUpperCased) {
    model_->PasteAddresses("DB10.DBW 0\nDB10.DBW 2\n");
    ASSERT_EQ(model_->Lines().size(), 2u);
    // The driver writes "DB   10DBW    0"; texts as a loaded project may hold
    // them.
    std::strcpy(model_->Lines()[0].record->address, "DB10.DBW 0");
    std::strcpy(model_->Lines()[1].record->address, "db10.dbw 2");
    ReplaceAddressLogic logic = Replace("DB10", "db11");
    logic.OnReplaceAll();
    EXPECT_EQ(Addresses(), (std::vector<std::string>{Normal("DB11.DBW 0"), "db10.dbw 2"}));
    EXPECT_TRUE(codes_.empty());
    // Nothing left to find: each button says so.
    logic.OnFindNext();
    logic.OnReplace();
    logic.OnReplaceAll();
    EXPECT_EQ(codes_, std::vector<unsigned>(3, ra::kMsgNotFound));
    EXPECT_EQ(core::g_project_config->edited()->signal_count, 2);
}

TEST_F(ReplaceAddressTest, ASplitByteRewritesItsEightBits) {
    model_->PasteAddresses("DB10.DBB 4\nDB10.DBW 8\n");
    ASSERT_EQ(core::g_project_config->edited()->signal_count, 10);  // the byte brings its bits
    // One bit renamed meanwhile: the byte's part 3 has no signal any more.
    AddressRecord byte{};
    std::strcpy(byte.address, Normal("DB10.DBB 4").c_str());
    AddressRecord part{};
    ASSERT_EQ(s7_->adr_get_split(&byte, 3, &part), 0);
    part.driver = s7_;
    const int index = core::g_project_config->FindSignal(&part);
    ASSERT_GE(index, 0);
    std::strcpy(core::g_project_config->edited()->address_records[size_t(index)].address, "DB10.DBX 9.3");
    ReplaceAddressLogic logic = Replace("10DBB", "12DBB");
    logic.OnReplaceAll();
    std::vector<std::string> expected = {Normal("DB12.DBB 4"), Normal("DB10.DBW 8"), "DB10.DBX 9.3"};
    for (int bit = 0; bit < 8; ++bit) {
        AddressRecord new_byte{}, new_part{};
        std::strcpy(new_byte.address, Normal("DB12.DBB 4").c_str());
        s7_->adr_get_split(&new_byte, bit, &new_part);
        if (bit != 3) expected.push_back(new_part.address);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Records(), expected);
    EXPECT_TRUE(codes_.empty());

    // A byte of another area in place: it and its bits take the new area's
    // type word.
    model_->PasteAddresses("MB 3\n");
    ReplaceAddressLogic area = Replace(Normal("MB 3").c_str(), "EB 3");
    area.OnReplaceAll();
    AddressRecord checked{};
    std::strcpy(checked.address, "EB 3");
    s7_->adr_check(&checked, 0);
    core::ProjectConfigRecord& r = *core::g_project_config->edited();
    int bits = 0;
    r.for_each_used([&](int, AddressRecord& rec) {
        if (std::strcmp(rec.address, checked.address) == 0) {
            EXPECT_EQ(rec.type, checked.type);
        }
        AddressRecord bit{};
        s7_->adr_get_split(&checked, 0, &bit);
        if (std::strncmp(rec.address, bit.address, std::strlen(bit.address) - 1) == 0) {
            ++bits;
            EXPECT_EQ(rec.type, bit.type) << rec.address;
        }
    });
    EXPECT_EQ(bits, 8);
    EXPECT_TRUE(codes_.empty());
}

TEST_F(ReplaceAddressTest, AnotherWidthClassIsReCreatedAtTheSameRow) {
    model_->PasteAddresses("DB10.DBW 0\nDB10.DBW 2\nDB10.DBW 4\n");
    const std::vector<std::string> words = Addresses();
    ReplaceAddressLogic logic = Replace(words[1].c_str(), "db10.dbx 2.1");
    logic.OnReplace();  // row 0 does not match: the search moves to row 1
    EXPECT_EQ(model_->Selection(), std::vector<int>{1});
    EXPECT_EQ(Addresses(), words);
    logic.OnReplace();
    EXPECT_EQ(Addresses(), (std::vector<std::string>{words[0], Normal("DB10.DBX 2.1"), words[2]}));
    // An address the driver refuses: the old one comes back at its row.
    ReplaceAddressLogic refused = Replace(words[2].c_str(), "XY 4");
    refused.OnReplaceAll();
    EXPECT_EQ(Addresses(), (std::vector<std::string>{words[0], Normal("DB10.DBX 2.1"), words[2]}));
    EXPECT_EQ(codes_, std::vector<unsigned>{ai::kMsgAddressRefused});
    EXPECT_EQ(core::g_project_config->edited()->signal_count, 2 + 9);  // the bit came with its byte
}

TEST_F(ReplaceAddressTest, AComputedSignalKeepsItsCaseAndTheBoundEndsAGrowingText) {
    model_->PasteAddresses("DB10.DBW 0\n");
    core::g_computed_signals->Add("Pseudo 1", nullptr, 0, 0);
    model_->FillAddressList();
    ASSERT_EQ(model_->Lines().size(), 2u);
    ReplaceAddressLogic logic = Replace("Pseudo", "Summe");
    logic.OnReplaceAll();
    EXPECT_STREQ(core::g_computed_signals->Entry(0)->name, "Summe 1");
    EXPECT_STREQ(model_->Lines()[1].record->address, "Summe 1");
    // Each round doubles the e's until the name would pass 99 characters.
    ReplaceAddressLogic growing = Replace("e", "ee");
    growing.OnReplaceAll();
    EXPECT_EQ(std::string(core::g_computed_signals->Entry(0)->name), "Summ" + std::string(64, 'e') + " 1");
    EXPECT_EQ(Addresses()[0], Normal("DB10.DBW 0"));
    EXPECT_TRUE(codes_.empty());
}

TEST_F(ReplaceAddressTest, WithoutSelectionTheSearchStartsBehindRowZeroAndReachesItLast) {
    model_->PasteAddresses("DB10.DBW 0\nDB10.DBW 2\nDB10.DBW 4\n");
    model_->SetSelection({});
    ReplaceAddressLogic logic(*model_);
    logic.Init();
    EXPECT_EQ(logic.find, "");
    logic.find = "DBW";
    std::vector<int> found;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(logic.FindNext());
        found.push_back(model_->GetFirstSelectedIndex());
    }
    EXPECT_EQ(found, (std::vector<int>{1, 2, 0, 1}));
    // An empty text is held by every row.
    EXPECT_TRUE(logic.RowMatches(2, ""));
    // With a selection the find text is its address and the search goes
    // once round to it.
    model_->SetSelection({2});
    ReplaceAddressLogic selected(*model_);
    selected.Init();
    EXPECT_EQ(selected.find, Normal("DB10.DBW 4"));
    EXPECT_EQ(selected.CurrentRow(), 2);
    EXPECT_TRUE(selected.FindNext());
    EXPECT_EQ(selected.CurrentRow(), 2);
}

// The page's buttons run both dialogs; a formula stored at OK goes again
// when the sheet around the page is cancelled.
TEST_F(ReplaceAddressTest, ThePageButtonsRunBothDialogs) {
    model_.reset();
    auto page = std::make_unique<config_dialogs::CAdrInput50>();
    page->resize(1000, 600);
    page->show();
    page->OnSetActive();
    page->Model().PasteAddresses("DB10.DBW 0\nDB10.DBW 2\n");
    page->ShowAddressList();
    auto* list = ui::find_control<QTableView>(page.get(), ai::kAddressList);
    list->selectRow(0);
    bool replaced = false;
    ui::set_dialog_script([&](QDialog& dialog) {
        auto* replace = dynamic_cast<config_dialogs::CReplaceAddress*>(&dialog);
        if (!replace) return int(ui::kIdCancel);
        dialog.show();
        // Left of the list, centred on it.
        const QRect at(list->mapToGlobal(QPoint(0, 0)), list->size());
        EXPECT_EQ(dialog.x() + dialog.width(), at.left() - 5);
        EXPECT_EQ(dialog.y() + dialog.height() / 2, at.top() + at.height() / 2);
        EXPECT_EQ(ui::find_control<QLineEdit>(&dialog, ra::kFind)->text().toStdString(), Normal("DB10.DBW 0"));
        EXPECT_TRUE(ui::find_control<QLineEdit>(&dialog, ra::kFind)->hasSelectedText());
        ui::find_control<QLineEdit>(&dialog, ra::kFind)->setText("DB   10");
        ui::find_control<QLineEdit>(&dialog, ra::kReplaceWith)->setText("DB   20");
        ui::find_control<QAbstractButton>(&dialog, ra::kReplaceAll)->click();
        // The page shows each replacement at once.
        EXPECT_EQ(list->model()->index(1, 0).data().toString().toStdString(), Normal("DB20.DBW 2"));
        replaced = true;
        ui::find_control<QAbstractButton>(&dialog, ra::kClose)->click();
        return dialog.result();
    });
    ui::find_control<QAbstractButton>(page.get(), ai::kReplace)->click();
    EXPECT_TRUE(replaced);
    EXPECT_EQ(list->model()->index(0, 0).data().toString().toStdString(), Normal("DB20.DBW 0"));
    page.reset();
    core::g_project_config->EndEdit(true);

    // The sheet's address page opens the formula dialog, whose OK stores a
    // new computed signal; the sheet's Cancel puts the table back.
    config_dialogs::set_screen_size_source([] { return QSize(1280, 1024); });
    config_dialogs::CConfigDialogs dialogs;
    core::SettingsSheetRequest request;
    request.caption_string_id = 32;
    request.pages = {core::ConfigPage::AdrInput50};
    int listed = -1;
    ui::set_dialog_script([&](QDialog& dialog) {
        if (auto* formula = dynamic_cast<config_dialogs::CFormelDlg*>(&dialog)) {
            ui::find_control<QAbstractButton>(formula, fd::kNew)->click();
            for (int id : {fd::kDigits[1], fd::kPlus, fd::kDigits[2]})
                ui::find_control<QAbstractButton>(formula, id)->click();
            ui::find_control<QAbstractButton>(formula, ui::kIdOk)->click();
            return formula->result();
        }
        auto& sheet = static_cast<config_dialogs::CAdress&>(dialog);
        sheet.show();
        QApplication::processEvents();
        auto* input = static_cast<config_dialogs::CAdrInput50*>(sheet.GetActivePage());
        ui::find_control<QAbstractButton>(input, ai::kFormula)->click();
        EXPECT_EQ(core::g_computed_signals->Count(), 1);
        listed = ui::find_control<QTableView>(input, ai::kAddressList)->model()->rowCount();
        return sheet.PressButton(ui::kIdCancel);
    });
    core::g_project_config->BeginEdit();
    EXPECT_EQ(dialogs.RunSettingsSheet(request), core::kIdCancel);
    config_dialogs::set_screen_size_source(nullptr);
    EXPECT_EQ(listed, 3);
    EXPECT_EQ(core::g_computed_signals->Count(), 0);
}

// Addresses typed as a person writes them find the driver's padded texts:
// blanks and the point before a letter do not count, the case does.
TEST_F(ReplaceAddressTest, TypedAddressesFindThePaddedTexts) {
    model_.reset();
    struct Case {
        const char* find;
        const char* with;
        std::vector<const char*> rows;  // after Replace all, as typed
        unsigned message;               // 0: none
    };
    const std::vector<Case> cases = {
        {"DB10.DBW", "DB11.DBW", {"DB11.DBW 0", "DB11.DBW 2", "EW 4", "MW 10"}, 0},
        {"EW4", "AW 6", {"DB10.DBW 0", "DB10.DBW 2", "AW 6", "MW 10"}, 0},
        {"MW 10", "MW12", {"DB10.DBW 0", "DB10.DBW 2", "EW 4", "MW 12"}, 0},
        {"db10.dbw", "DB11.DBW", {"DB10.DBW 0", "DB10.DBW 2", "EW 4", "MW 10"}, ra::kMsgNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.find);
        codes_.clear();
        auto page = std::make_unique<config_dialogs::CAdrInput50>();
        page->resize(1000, 600);
        page->show();
        page->OnSetActive();
        page->Model().PasteAddresses("DB10.DBW 0\nDB10.DBW 2\nEW 4\nMW 10\n");
        page->ShowAddressList();
        auto* list = ui::find_control<QTableView>(page.get(), ai::kAddressList);
        list->clearSelection();
        ui::set_dialog_script([&](QDialog& dialog) {
            dialog.show();
            auto* find = ui::find_control<QLineEdit>(&dialog, ra::kFind);
            auto* with = ui::find_control<QLineEdit>(&dialog, ra::kReplaceWith);
            find->clear();
            QTest::keyClicks(find, c.find);
            QTest::keyClicks(with, c.with);
            ui::find_control<QAbstractButton>(&dialog, ra::kReplaceAll)->click();
            ui::find_control<QAbstractButton>(&dialog, ra::kClose)->click();
            return dialog.result();
        });
        ui::find_control<QAbstractButton>(page.get(), ai::kReplace)->click();
        std::vector<std::string> shown;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            shown.push_back(list->model()->index(row, 0).data().toString().toStdString());
        std::vector<std::string> expected;
        for (const char* row : c.rows) expected.push_back(Normal(row));
        std::sort(shown.begin(), shown.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(codes_, c.message ? std::vector<unsigned>{c.message} : std::vector<unsigned>{});
        page.reset();
        core::g_project_config->EndEdit(false);
        core::g_project_config->BeginEdit();
    }
}

}  // namespace
