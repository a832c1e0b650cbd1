// The address page over the real runtime with the S7 driver brisel (and the
// S5 driver marvot where a second driver is needed): adding, pasting,
// renaming, moving between drivers, deleting, the address sets, the layout,
// the column widths and Cancel through the opener.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "language_resources.h"
#include "config_dialogs/addresses/ui/address_page.h"
#include "config_dialogs/addresses/ui/formula_dialog.h"
#include "config_dialogs/config_dialog_services.h"
#include "config_dialogs/sheet/ui/settings_sheet.h"
#include "core/acquisition/acquisition.h"
#include "core/acquisition/acq_locks.h"
#include "core/config/config_chunk.h"
#include "core/acquisition/driver_types.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/triggers/pseudo_signals.h"
#include "core/acquisition/runtime_api.h"
#include "platform/dynlib.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/dialogs/help_service.h"
#include "ui/menus/menu_bridge.h"
#include "ui/resources/resource_source.h"
#include "driver_copy.h"
#include "ui_test_support.h"

namespace {

using namespace korvex;
using config_dialogs::AddressPageModel;
using config_dialogs::RenameResult;
namespace ai = config_dialogs::ai;

constexpr int kS7TypeId = 0x250;
constexpr int kS5TypeId = 1024;

// A line of the address list as text: address, symbol, comment, driver.
struct Shown {
    std::string address, symbol, comment;
    bool operator==(const Shown&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << "{" << s.address << " | " << s.symbol << " | " << s.comment << "}";
}

// Notes the help calls instead of opening help.
struct RecordingHelp : ui::HelpService {
    std::vector<std::pair<uint32_t, int>> calls;
    void WinHelp(uint32_t data, int command) override { calls.push_back({data, command}); }
};

class AddressPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        using namespace core;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(OUTPUT_DIR) / (std::string("address_page_") + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "driver");
        for (auto [from, to] : {std::pair{BRISEL_PATH, "brisel_1.so"}, std::pair{MARVOT_PATH, "marvot_1.so"},
                                std::pair{DUNMERE_PATH, "dunmere.so"}, std::pair{NULVANE_PATH, "nulvane_1.so"}})
            fs::copy_file(from, dir_ / "driver" / to);
        platform::Registry::instance().delete_key("Software\\ORLEK");
        ui::ResourceSource::instance().UseBuiltIn();
        platform::set_message_box_hook([this](const std::string& text, const std::string&, int, int) {
            unsigned code = 0;
            std::sscanf(text.c_str(), "Meldung 0x%X", &code);
            codes_.push_back(code);
            if (answers_.empty()) return int(platform::kIdOk);
            const int answer = answers_.front();
            answers_.erase(answers_.begin());
            return answer;
        });
        acq_hooks().program_folder = dir_.string();
        acq_hooks().runtime_path = QUELLIX_PATH;
        ASSERT_EQ(acq_system_start(), kAcqStartOk);
        s7_ = load_copy(kS7TypeId);
        ASSERT_NE(s7_, nullptr);
        config_dialogs::g_adr_input_driver_index = 0;
        g_project_modified = 0;
        g_project_config->BeginEdit();
    }
    void TearDown() override {
        if (core::g_project_config) core::g_project_config->EndEdit(false);
        ui::menus::MenuBridge::SetPopupRunner(nullptr);
        ui::set_dialog_script(nullptr);
        config_dialogs::set_screen_size_source(nullptr);
        core::acq_system_stop();
        platform::set_message_box_hook(nullptr);
    }

    static SoftDriverSlot* load_copy(int type_id) { return load_driver_copy(type_id); }

    // A symbol table for the driver from a ".SEQ" file of (operand, symbol,
    // comment) rows.
    void GiveSymbols(SoftDriverSlot* driver, const std::vector<std::array<const char*, 3>>& rows) {
        const std::string path = (dir_ / "symbols.seq").string();
        std::ofstream out(path, std::ios::binary);
        for (const auto& r : rows) out << "0\t" << r[0] << "\t" << r[1] << "\t" << r[2] << "\r\n";
        out.close();
        std::snprintf(driver->symbol_file_path, sizeof driver->symbol_file_path, "%s", path.c_str());
        core::runtime_free(driver->symbol_table);
        int count = -1;
        driver->symbol_table = driver->translate_symbol_file(driver->symbol_file_path, &count);
        ASSERT_NE(driver->symbol_table, nullptr);
    }

    std::string Normal(SoftDriverSlot* driver, const char* text) const {
        AddressRecord r{};
        std::snprintf(r.address, sizeof r.address, "%s", text);
        driver->adr_check(&r, 0);
        return r.address;
    }

    static std::vector<Shown> Lines(const AddressPageModel& m) {
        std::vector<Shown> out;
        for (const auto& l : m.Lines())
            out.push_back({l.record->address, l.record->symbol, l.record->comment ? l.record->comment : ""});
        return out;
    }
    static std::vector<std::string> Addresses(const AddressPageModel& m) {
        std::vector<std::string> out;
        for (const auto& l : m.Lines()) out.push_back(l.record->address);
        return out;
    }
    core::ProjectConfigRecord& Edited() { return *core::g_project_config->edited(); }
    // The page as the sheet shows it, 1000 pixels wide.
    static std::unique_ptr<config_dialogs::CAdrInput50> OpenPage() {
        auto page = std::make_unique<config_dialogs::CAdrInput50>();
        page->resize(1000, 600);
        page->show();
        page->OnSetActive();
        return page;
    }
    // The messages the page shows itself (the store's own capacity warnings
    // left out).
    std::vector<unsigned> PageCodes() const {
        std::vector<unsigned> out;
        for (unsigned c : codes_)
            if (c != core::kMsgDriverCapacityWarning) out.push_back(c);
        return out;
    }

    std::filesystem::path dir_;
    SoftDriverSlot* s7_ = nullptr;
    std::vector<unsigned> codes_;
    std::vector<int> answers_;
};

TEST_F(AddressPageTest, PastedLinesAreAddedQuietlyInTheDriversOrder) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Shown> lines;  // in the list's order afterwards
    };
    const std::string mw10 = Normal(s7_, "MW 10"), mb3 = Normal(s7_, "MB 3"), ew4 = Normal(s7_, "EW 4");
    const std::string long_line = "MW 10;" + std::string(10000, 'x');
    static const char kNulInText[] = "\r\n\r\nMB 3\r\n\0MW 10\r\n";
    const std::string bad_utf8 = std::string("MW 10;Ventil\xC3;Kommentar \xFF\xFE") + "\r\n";
    const Case cases[] = {
        {"three kinds, CR LF", "MW 10;Ventil;Kommentar A\r\nMB 3;Pumpe\r\nEW 4",
         {{ew4, "", ""}, {mb3, "Pumpe", ""}, {mw10, "Ventil", "Kommentar A"}}},
        {"LF, no comment taken over", "MW 10;Ventil;alt\nEW 4\n", {{ew4, "", ""}, {mw10, "Ventil", "alt"}}},
        {"lone CR", "MB 3;Pumpe\rMW 10", {{mb3, "Pumpe", ""}, {mw10, "", ""}}},
        {"a refused line among them", "MW 10;Ventil\r\nXY 99;Unsinn\r\nMB 3;Pumpe\r\n",
         {{mb3, "Pumpe", ""}, {mw10, "Ventil", ""}}},
        {"further semicolons belong to the comment", "MW 10;S;a;b;c", {{mw10, "S", "a;b;c"}}},
        {"empty lines and a NUL end", std::string(kNulInText, sizeof kNulInText - 1), {{mb3, "", ""}}},
        {"a 10,000-character line: the symbol is cut", long_line, {{mw10, std::string(149, 'x'), ""}}},
        {"invalid UTF-8 becomes replacement characters", bad_utf8,
         {{mw10, "Ventil\xEF\xBF\xBD", "Kommentar \xEF\xBF\xBD\xEF\xBF\xBD"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::g_project_config->EndEdit(false);
        core::g_project_config->BeginEdit();
        AddressPageModel model;
        model.Init();
        model.FillAddressList();
        model.PasteAddresses(c.text);
        EXPECT_EQ(Lines(model), c.lines);
        EXPECT_TRUE(PageCodes().empty());
        // The list shows what the set holds.
        model.FillAddressList();
        EXPECT_EQ(Lines(model), c.lines);
    }
}

TEST_F(AddressPageTest, FiveThousandPastedLinesStopQuietlyAtTheLimit) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "MW " + std::to_string(2 * i) + ";S" + std::to_string(i) + "\r\n";
    AddressPageModel model;
    model.Init();
    model.PasteAddresses(text);
    EXPECT_EQ(Edited().signal_count, core::kMaxSignals);
    EXPECT_EQ(model.Lines().size(), size_t(core::kMaxSignals));
    // Quiet: not even the store's capacity warning, once per line near the
    // driver's limit.
    EXPECT_TRUE(codes_.empty()) << ::testing::PrintToString(codes_);
}

TEST_F(AddressPageTest, AThousandRecordsRefuseTheNextAddAndKeepTheFields) {
    config_dialogs::CAdrInput50 page;
    page.resize(1000, 600);
    page.OnSetActive();
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "MW " + std::to_string(2 * i) + "\n";
    page.Model().PasteAddresses(text);
    ASSERT_EQ(Edited().signal_count, 1000);
    auto* address = ui::find_control<QLineEdit>(&page, ai::kAddressField);
    auto* comment = ui::find_control<QLineEdit>(&page, ai::kCommentField);
    address->setText("MW 3000");
    comment->setText("neu");
    page.OnCommand(ai::kAdd);  // Enter in the page
    EXPECT_EQ(PageCodes(), std::vector<unsigned>{ai::kMsgTooMany});
    EXPECT_EQ(address->text(), "MW 3000");
    EXPECT_EQ(comment->text(), "neu");
    EXPECT_EQ(Edited().signal_count, 1000);
}

TEST_F(AddressPageTest, AddingTakesTheTableTextsAndReportsRefusals) {
    GiveSymbols(s7_, {{"MW 10", "Ventil", "Ventil auf"}, {"MW 14", "Pumpe", "Pumpe an"}});
    AddressPageModel model;
    model.Init();
    struct Case {
        std::string fields[3];
        int result;
        std::vector<unsigned> codes;
        std::string symbol, comment;  // of the line added
    };
    const Case cases[] = {
        {{"MW 10", "typed", "typed"}, 0, {}, "Ventil", "Ventil auf"},
        {{"", "Pumpe", ""}, 0, {}, "Pumpe", "Pumpe an"},
        {{"MW 12", "", ""}, 0, {}, Normal(s7_, "MW 12"), ""},
        {{"XY 1", "", ""}, core::kErrAddressInvalid, {ai::kMsgAddressRefused}, "", ""},
        {{"", "Unbekannt", ""}, core::kErrAddressInvalid, {ai::kMsgNotInSymbolTable}, "", ""},
    };
    for (const Case& c : cases) {
        codes_.clear();
        for (int i = 0; i < 3; ++i) model.fields[i] = c.fields[i];
        EXPECT_EQ(model.OnAdd(), c.result) << c.fields[0] << c.fields[1];
        EXPECT_EQ(codes_, c.codes) << c.fields[0] << c.fields[1];
        if (c.result != 0) continue;
        const AddressRecord* added = model.GetFirstSelectedSignal();
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->symbol, c.symbol);
        EXPECT_EQ(added->comment ? added->comment : "", c.comment);
        EXPECT_TRUE(model.fields[0].empty());
    }
    // An address the set holds already changes nothing but marks the project.
    core::g_project_modified = 0;
    codes_.clear();
    model.fields[0] = "mw 10";
    EXPECT_EQ(model.OnAdd(), 0);
    EXPECT_EQ(core::g_project_modified, 1);
    EXPECT_TRUE(PageCodes().empty());
    EXPECT_EQ(model.Lines().size(), 3u);
}

TEST_F(AddressPageTest, TypingAheadFindsTheSymbolLineIgnoringBlanks) {
    GiveSymbols(s7_, {{"MW 10", "Ventil", "Ventil auf"}, {"MW 12", "Pumpe", ""}, {"E 1.0", "Start", "Taster"}});
    AddressPageModel model;
    model.Init();
    ASSERT_EQ(model.Symbols().size(), 3u);
    const std::string mw12 = model.Symbols()[1]->address;
    ASSERT_NE(mw12.find(' '), std::string::npos);  // the table's form holds a blank
    EXPECT_EQ(model.OnTyped(0, "MW1", true, false), 0);
    EXPECT_EQ(model.fields[1], "Ventil");
    EXPECT_EQ(model.OnTyped(0, "MW12", true, false), 1);
    EXPECT_EQ(model.fields[1], "Pumpe");
    EXPECT_EQ(model.fields[2], "");
    EXPECT_EQ(model.OnTyped(1, "Sta", true, false), 2);
    EXPECT_EQ(model.fields[2], "Taster");
    EXPECT_EQ(model.OnTyped(1, "sta", true, false), -1);  // case counts
    EXPECT_EQ(model.OnTyped(0, "MW1", true, true), -1);   // not while the list has the focus
}

TEST_F(AddressPageTest, RenamingKeepsTheLineRenewsItOrPutsTheOldAddressBack) {
    GiveSymbols(s7_, {{"MW 10", "Zehn", "z"}, {"MW 20", "Zwanzig", "zw"}});
    struct Case {
        const char* text;
        RenameResult result;
        std::vector<Shown> lines;
        int records;  // a bit address comes as its byte with the 8 bits
    };
    const Case cases[] = {
        {"mw 20", RenameResult::kInPlace, {{Normal(s7_, "MW 20"), "Zwanzig", "zw"}}, 1},
        {"M 4.1", RenameResult::kNewLine, {{Normal(s7_, "M 4.1"), Normal(s7_, "M 4.1"), ""}}, 9},
        {"XY 1", RenameResult::kRefused, {{Normal(s7_, "MW 10"), "Zehn", "z"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        core::g_project_config->EndEdit(false);
        core::g_project_config->BeginEdit();
        codes_.clear();
        AddressPageModel model;
        model.Init();
        model.fields[0] = "MW 10";
        ASSERT_EQ(model.OnAdd(), 0);
        const AddressRecord* before = model.Lines()[0].record;
        EXPECT_EQ(rename_address(model, 0, c.text), c.result);
        EXPECT_EQ(Lines(model), c.lines);
        if (c.result == RenameResult::kInPlace) {
            EXPECT_EQ(model.Lines()[0].record, before);
        }
        EXPECT_EQ(Edited().signal_count, c.records);
        EXPECT_EQ(codes_, c.result == RenameResult::kRefused ? std::vector<unsigned>{ai::kMsgAddressRefused}
                                                              : std::vector<unsigned>{});
    }
    // A line renamed in place takes its place in the set again: the address
    // it passed is still found there, and an address the set holds is no
    // name for another line.
    core::g_project_config->EndEdit(false);
    core::g_project_config->BeginEdit();
    AddressPageModel model;
    model.Init();
    model.PasteAddresses("MW 10\nMW 20\n");
    EXPECT_EQ(rename_address(model, 0, "MW 30"), RenameResult::kInPlace);
    EXPECT_EQ(model.AddAddress("MW 20", "", "", -1, true), core::kErrAlreadyInSet);
    ASSERT_EQ(Addresses(model)[1], Normal(s7_, "MW 20"));
    EXPECT_EQ(rename_address(model, 1, "MW 30"), RenameResult::kNewLine);
    EXPECT_EQ(Addresses(model), std::vector<std::string>{Normal(s7_, "MW 30")});
    EXPECT_EQ(Edited().signal_count, 1);
}

// A formula over a line renamed in place computes the new address: its text
// names that address at once, and still after the commit.
TEST_F(AddressPageTest, AFormulaNamesItsOperandAfterTheLineIsRenamedInPlace) {
    const uint8_t saved_display = core::g_address_display;
    core::g_address_display = 0;
    AddressPageModel model;
    model.Init();
    model.fields[0] = "MW 10";
    ASSERT_EQ(model.OnAdd(), 0);
    uint8_t compiled[core::kFormulaCompiledSize];
    const std::string formula = "(" + Normal(s7_, "MW 10") + ")*2";
    const int length = core::formula_compile(compiled, formula.c_str(), Edited(), 0, nullptr);
    ASSERT_GT(length, 0) << formula;
    ASSERT_EQ(core::g_computed_signals->Add("Pseudo 1", compiled, length, -1), 0);
    const auto text = [] { return std::string(core::g_computed_signals->GetTypeFlags(0)->symbol); };
    EXPECT_EQ(text(), "(" + Normal(s7_, "MW 10") + ") * 2");
    EXPECT_EQ(rename_address(model, 0, "MW 20"), RenameResult::kInPlace);
    EXPECT_EQ(text(), "(" + Normal(s7_, "MW 20") + ") * 2");
    core::g_project_config->EndEdit(true);
    EXPECT_EQ(text(), "(" + Normal(s7_, "MW 20") + ") * 2");
    core::g_address_display = saved_display;
}

TEST_F(AddressPageTest, ADriverChangeAsksOnceAndMovesWhatTheNewDriverTakes) {
    SoftDriverSlot* s5 = load_copy(kS5TypeId);
    ASSERT_NE(s5, nullptr);
    AddressPageModel model;
    model.Init();
    ASSERT_EQ(model.Drivers().size(), 2u);
    const int s7_entry = model.Drivers()[0] == s7_ ? 0 : 1;
    model.OnDriverChanged(s7_entry);
    // The S5 driver takes flag words, not a data block of the S7 form.
    model.PasteAddresses("MW 10\nMW 12\nDB1.DBW 2\n");
    ASSERT_EQ(model.Lines().size(), 3u);
    auto drivers = [&] {
        std::vector<SoftDriverSlot*> out;
        for (const auto& l : model.Lines()) out.push_back(l.record->driver);
        return out;
    };
    struct Step {
        int answer;
        size_t moved;
    };
    for (const Step step : {Step{7, 0}, Step{6, 2}}) {
        codes_.clear();
        answers_ = {step.answer};
        model.OnDriverChanged(s7_entry);
        model.SetSelection({0, 1, 2});
        model.OnDriverChanged(1 - s7_entry);
        EXPECT_EQ(codes_, std::vector<unsigned>{ai::kMsgMoveToDriver});
        const auto now = drivers();
        EXPECT_EQ(size_t(std::count(now.begin(), now.end(), s5)), step.moved);
        EXPECT_EQ(config_dialogs::g_adr_input_driver_index, 1 - s7_entry);
    }
    // A change without selection asks nothing.
    codes_.clear();
    model.SetSelection({});
    model.OnDriverChanged(s7_entry);
    EXPECT_TRUE(codes_.empty());
    // The set stays in the drivers' order, so an address it holds is not
    // taken a second time, by either driver.
    EXPECT_EQ(model.AddAddress("DB1.DBW 2", "", "", -1, false), 0);
    model.OnDriverChanged(1 - s7_entry);
    EXPECT_EQ(model.AddAddress("MW 12", "", "", -1, false), 0);
    EXPECT_EQ(Edited().signal_count, 3);
    EXPECT_EQ(model.Lines().size(), 3u);
}

TEST_F(AddressPageTest, DeletingSelectsTheNewLastLineAndComputedSignalsGoUnderTheLock) {
    AddressPageModel model;
    model.Init();
    model.PasteAddresses("MW 10\nMW 12\nMW 14\n");
    core::g_computed_signals->Add("Trigger A", nullptr, 0, 0);
    model.FillAddressList();
    ASSERT_EQ(model.Lines().size(), 4u);
    const int computed = model.Lines()[3].computed ? 3 : -1;
    ASSERT_EQ(computed, 3);
    // A computed signal takes a new name in the live table.
    EXPECT_EQ(rename_address(model, 3, "Trigger Neu"), RenameResult::kInPlace);
    EXPECT_STREQ(core::g_computed_signals->Entry(0)->name, "Trigger Neu");
    EXPECT_STREQ(model.Lines()[3].record->address, "Trigger Neu");
    model.SetSelection({2, 3});
    model.DeleteSelectedSignals();
    EXPECT_EQ(core::g_computed_signals->Count(), 0);
    EXPECT_EQ(Addresses(model), (std::vector<std::string>{Normal(s7_, "MW 10"), Normal(s7_, "MW 12")}));
    EXPECT_EQ(model.Selection(), std::vector<int>{1});
    EXPECT_EQ(Edited().signal_count, 2);
}

TEST_F(AddressPageTest, ACopiedSetOutlivesTheDeletedOriginalWithItsSignals) {
    AddressPageModel model;
    model.Init();
    ASSERT_EQ(model.SetCount(), 1);
    EXPECT_EQ(model.SetName(0), "Default Set");
    EXPECT_TRUE(model.SetOn(0));
    model.PasteAddresses("MW 10;Ventil\nMW 12\n");
    model.CopyAddressSet(0);
    ASSERT_EQ(model.PasteAddressSet(), 1);
    EXPECT_EQ(model.SetName(1), "Kopie von Default Set");
    EXPECT_EQ(model.CurrentSet(), 1);
    EXPECT_EQ(model.Lines().size(), 2u);
    for (const auto& l : model.Lines()) EXPECT_EQ(l.record->reference_count, 2);
    model.SelectAddressSet(0);
    answers_ = {6};
    model.OnDeleteAddressSet();
    EXPECT_EQ(codes_, std::vector<unsigned>{ai::kMsgDeleteSet});
    ASSERT_EQ(model.SetCount(), 1);
    EXPECT_EQ(model.SetName(0), "Kopie von Default Set");
    EXPECT_EQ(Lines(model), (std::vector<Shown>{{Normal(s7_, "MW 10"), "Ventil", ""}, {Normal(s7_, "MW 12"), "", ""}}));
    EXPECT_EQ(Edited().signal_count, 2);
    for (const auto& l : model.Lines()) EXPECT_EQ(l.record->reference_count, 1);
    // The remembered set went with its set: nothing is pasted in its place.
    EXPECT_FALSE(model.CanPasteAddressSet());
    EXPECT_EQ(model.PasteAddressSet(), -1);
}

TEST_F(AddressPageTest, FifteenSetsAtMostAndTheOnlySetStays) {
    AddressPageModel model;
    model.Init();
    codes_.clear();
    model.OnDeleteAddressSet();
    EXPECT_EQ(codes_, std::vector<unsigned>{ai::kMsgOnlySet});
    EXPECT_EQ(model.SetCount(), 1);
    for (int i = 2; i <= 15; ++i) EXPECT_EQ(model.OnNewAddressSet(), i - 1);
    EXPECT_EQ(model.SetName(14), "Adress-Set 15");
    EXPECT_EQ(model.OnNewAddressSet(), -1);
    EXPECT_EQ(codes_, (std::vector<unsigned>{ai::kMsgOnlySet, ai::kMsgSixteenthSet}));
    // Remembered set 3 moves down when set 1 goes.
    model.CopyAddressSet(3);
    model.SelectAddressSet(1);
    answers_ = {6};
    model.OnDeleteAddressSet();
    EXPECT_EQ(model.CurrentSet(), 1);
    ASSERT_EQ(model.PasteAddressSet(), 14);
    EXPECT_EQ(model.SetName(14), "Kopie von Adress-Set 4");
}

TEST_F(AddressPageTest, SetSwitchAndOnlineWindowLink) {
    Edited().online_set_count = 2;
    std::strcpy(Edited().online_sets[0].name, "Kessel");
    std::strcpy(Edited().online_sets[1].name, "Pumpen");
    config_dialogs::CAdrInput50 page;
    page.resize(1000, 600);
    page.OnSetActive();
    auto* combo = ui::find_control<QComboBox>(&page, ai::kOnlineCombo);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "Kein Onlinefenster");
    EXPECT_EQ(combo->itemText(2), "Pumpen");
    page.Model().OnOnlineWindowChanged(2);
    EXPECT_EQ(Edited().address_sets[0].linked_online_set, 1);
    page.Model().OnOnlineWindowChanged(0);
    EXPECT_EQ(Edited().address_sets[0].linked_online_set, -1);
    auto* active = ui::find_control<QAbstractButton>(&page, ai::kSetActive);
    EXPECT_TRUE(active->isChecked());
    active->click();
    EXPECT_FALSE(Edited().address_sets[0].flags & core::AddressSet::kActive);
    auto* sets = ui::find_control<QTreeWidget>(&page, ai::kSetList);
    EXPECT_EQ(sets->topLevelItem(0)->checkState(0), Qt::Unchecked);
    // The check mark of a line switches its set.
    sets->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(Edited().address_sets[0].flags & core::AddressSet::kActive);
    EXPECT_TRUE(active->isChecked());
}

TEST_F(AddressPageTest, LayoutColumnsAndWidthsKeptAcrossReopening) {
    const auto rects = config_dialogs::address_page_layout(1000, 600, 22);
    EXPECT_EQ(rects.at(ai::kSymbolList).x(), 233);
    EXPECT_EQ(rects.at(ai::kAddressList).x(), 635);
    EXPECT_EQ(rects.at(ai::kAddressList).right() + 1, 1000 - 20);
    EXPECT_EQ(rects.at(ai::kAdd).x(), 635 - 100 - 20);
    EXPECT_EQ(rects.at(ai::kAddressField).right() + 1 + 10, rects.at(ai::kAdd).x());
    EXPECT_EQ(rects.at(ai::kSymbolField).right() + 1, 635 - 20);
    const auto narrow = config_dialogs::address_page_layout(800, 500, 22);
    EXPECT_EQ(narrow.at(ai::kSetList).x(), 12);
    EXPECT_EQ(narrow.at(ai::kSymbolList).x(), 186);
    EXPECT_EQ(narrow.at(ai::kSymbolList).height(), 500 - 66 - 70);
    for (const auto& [id, rect] : config_dialogs::address_page_layout(120, 90, 22))
        EXPECT_TRUE(rect.width() >= 0 && rect.height() >= 0) << id;
    {
        config_dialogs::CAdrInput50 page;
        page.resize(1000, 600);
        page.show();
        page.OnSetActive();
        EXPECT_EQ(ui::find_control(&page, ai::kSymbolList)->x(), 233);
        EXPECT_EQ(ui::find_control(&page, ai::kAddressList)->x(), 635);
        auto* addresses = ui::find_control<QTableView>(&page, ai::kAddressList);
        EXPECT_EQ(addresses->columnWidth(2), 140);
        // The driver column shows the driver's name whole.
        EXPECT_GE(addresses->columnWidth(3), addresses->fontMetrics().horizontalAdvance(QString::fromUtf8(s7_->name)))
            << s7_->name;
        addresses->horizontalHeader()->resizeSection(2, 210);
        ui::find_control<QTableView>(&page, ai::kSymbolList)->horizontalHeader()->resizeSection(0, 77);
        page.OnOK();
    }
    config_dialogs::CAdrInput50 page;
    page.OnSetActive();
    EXPECT_EQ(ui::find_control<QTableView>(&page, ai::kAddressList)->columnWidth(2), 210);
    EXPECT_EQ(ui::find_control<QTableView>(&page, ai::kSymbolList)->columnWidth(0), 77);
}

TEST_F(AddressPageTest, HelpTopicsByControlAndTheContextMenu) {
    struct Case {
        int control;
        uint32_t topic;
    };
    for (const Case c : {Case{ai::kSetList, 0}, Case{ai::kSymbolList, 0x10034}, Case{ai::kAddressList, 0x10035},
                         Case{ai::kOnlineCombo, 0x10041}, Case{ai::kDriverLabel, 0x10027}, Case{ai::kAdd, 0x10025},
                         Case{ai::kCommentField, 0}, Case{ai::kDelete, 0x10030}, Case{ai::kReplace, 0}})
        EXPECT_EQ(config_dialogs::address_page_help_id(c.control), c.topic) << c.control;

    RecordingHelp help;
    ui::set_help_service(&help);
    const auto shown = OpenPage();
    config_dialogs::CAdrInput50& page = *shown;
    QApplication::clipboard()->setText("MW 10;Ventil\r\nMW 12");
    std::vector<std::vector<QString>> menus;
    std::vector<QString> choices = {"Einfügen", "Direkthilfe", ""};
    ui::menus::MenuBridge::SetPopupRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        std::vector<QString> texts;
        QAction* chosen = nullptr;
        for (QAction* a : menu.actions()) {
            if (a->isSeparator()) continue;
            texts.push_back(a->text() + (a->isEnabled() ? "" : " (grey)"));
            if (a->text() == choices.front()) chosen = a;
        }
        menus.push_back(texts);
        choices.erase(choices.begin());
        return chosen;
    });
    auto centre = [&](int id) {
        QWidget* w = ui::find_control(&page, id);
        return w->mapToGlobal(w->rect().center());
    };
    page.OnContextMenu(centre(ai::kAddressList));
    EXPECT_EQ(page.Model().Lines().size(), 2u);
    page.OnContextMenu(centre(ai::kAddressList));
    page.OnContextMenu(centre(ai::kSetList));
    ui::set_help_service(nullptr);
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(menus[0], (std::vector<QString>{"Einfügen", "Direkthilfe"}));
    EXPECT_EQ(menus[1], (std::vector<QString>{"Einfügen", "Umbenennen", "Löschen", "Direkthilfe"}));
    EXPECT_EQ(menus[2], (std::vector<QString>{"Neu", "Kopieren", "Einfügen (grey)", "Löschen", "Umbenennen"}));
    EXPECT_EQ(help.calls, (std::vector<std::pair<uint32_t, int>>{{0x10035, core::kHelpContextPopup}}));
}

TEST_F(AddressPageTest, NextAddressDroppedSymbolsReloadAndTips) {
    GiveSymbols(s7_, {{"MW 10", "Ventil", "Ventil auf"}, {"MW 12", "Pumpe", ""}});
    config_dialogs::CAdrInput50 page;
    page.resize(1000, 600);
    page.OnSetActive();
    AddressPageModel& model = page.Model();
    ASSERT_EQ(model.Symbols().size(), 2u);
    // Symbol lines dropped on the address list, as the drag hands them over.
    auto* list = ui::find_control<QTableView>(&page, ai::kAddressList);
    auto* symbols = ui::find_control<QTableView>(&page, ai::kSymbolList);
    std::unique_ptr<QMimeData> dragged(
        symbols->model()->mimeData({symbols->model()->index(0, 0), symbols->model()->index(1, 2)}));
    ASSERT_TRUE(list->model()->dropMimeData(dragged.get(), Qt::CopyAction, -1, -1, {}));
    EXPECT_EQ(Lines(model), (std::vector<Shown>{{Normal(s7_, "MW 10"), "Ventil", "Ventil auf"},
                                                {Normal(s7_, "MW 12"), "Pumpe", ""}}));
    EXPECT_EQ(list->model()->rowCount(), 2);
    // The next address after the selected one.
    model.SetSelection({1});
    page.OnNextAddress();
    EXPECT_EQ(Addresses(model).back(), Normal(s7_, "MW 14"));
    // Tips: address [symbol], the comment, the driver.
    EXPECT_EQ(model.AddressTip(0), Normal(s7_, "MW 10") + " [Ventil]\r\nVentil auf\r\n" + s7_->name);
    EXPECT_EQ(model.AddressTip(2), Normal(s7_, "MW 14") + "\r\n" + s7_->name);
    EXPECT_EQ(model.SymbolTip(0), model.Symbols()[0]->address + std::string(" [Ventil] - Ventil auf"));
    EXPECT_EQ(model.SymbolTip(1), model.Symbols()[1]->address + std::string(" [Pumpe]"));
    EXPECT_EQ(model.CommentTip(0, 120, 80), "Ventil auf");
    EXPECT_EQ(model.CommentTip(0, 60, 80), "");
    // A changed symbol file, read again; Yes renews every signal's texts.
    GiveSymbols(s7_, {{"MW 10", "Ventil neu", ""}, {"MW 14", "Vierzehn", "v"}});
    answers_ = {6};
    codes_.clear();
    page.OnReloadSymbols();
    EXPECT_EQ(codes_, std::vector<unsigned>{ai::kMsgRenewSymbols});
    EXPECT_EQ(Lines(model), (std::vector<Shown>{{Normal(s7_, "MW 10"), "Ventil neu", ""},
                                                {Normal(s7_, "MW 12"), Normal(s7_, "MW 12"), ""},
                                                {Normal(s7_, "MW 14"), "Vierzehn", "v"}}));
    EXPECT_EQ(model.Symbols().size(), 2u);
}

// A driver without a symbol file: the reload says so and asks nothing; a
// "Ja" to a question would have set every symbol to its address.
TEST_F(AddressPageTest, ReloadWithoutASymbolFileSaysSoAndKeepsTheSymbols) {
    config_dialogs::CAdrInput50 page;
    page.resize(1000, 600);
    page.OnSetActive();
    AddressPageModel& model = page.Model();
    ASSERT_EQ(page.AddAddress("MW 10", "", "", -1, false), 0);
    ASSERT_EQ(model.Lines().size(), 1u);
    // The user's own name of the signal.
    std::snprintf(model.Lines()[0].record->symbol, sizeof model.Lines()[0].record->symbol, "%s", "Ventil");
    model.FillAddressList();
    const auto before = Lines(model);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].symbol, "Ventil");
    s7_->symbol_file_path[0] = 0;
    answers_ = {6};
    codes_.clear();
    page.OnReloadSymbols();
    EXPECT_EQ(codes_, std::vector<unsigned>{ai::kMsgNoSymbolFile});
    EXPECT_EQ(Lines(model), before);
}

TEST_F(AddressPageTest, TheWidgetsForwardTypingDelRenameAndHelp) {
    GiveSymbols(s7_, {{"MW 10", "Ventil", "Ventil auf"}, {"MW 12", "Pumpe", "Pumpe an"}});
    RecordingHelp help;
    ui::set_help_service(&help);
    const auto shown = OpenPage();
    config_dialogs::CAdrInput50& page = *shown;
    QApplication::processEvents();
    // Typing the address finds its symbol line and fills the other fields.
    auto* address = ui::find_control<QLineEdit>(&page, ai::kAddressField);
    address->setFocus();
    QTest::keyClicks(address, "MW12");
    EXPECT_EQ(ui::find_control<QLineEdit>(&page, ai::kSymbolField)->text(), "Pumpe");
    EXPECT_EQ(ui::find_control<QLineEdit>(&page, ai::kCommentField)->text(), "Pumpe an");
    QTest::keyClick(address, Qt::Key_Return);  // the sheet makes Enter the add command
    page.OnCommand(ai::kAdd);
    EXPECT_TRUE(address->text().isEmpty());
    page.AddAddress("MW 10", "", "", -1, false);
    auto* list = ui::find_control<QTableView>(&page, ai::kAddressList);
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->index(1, 1).data().toString(), "Pumpe");
    // Renamed in place through the list's editor.
    list->selectRow(1);
    page.OnRenameSignal();
    auto* editor = list->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("MW 14");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the editor commits
    QApplication::processEvents();  // the list is renamed after the editor closed
    EXPECT_EQ(Addresses(page.Model()), (std::vector<std::string>{Normal(s7_, "MW 10"), Normal(s7_, "MW 14")}));
    // Del in the address list deletes the selected line.
    list->setFocus();
    list->selectRow(0);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(Addresses(page.Model()), std::vector<std::string>{Normal(s7_, "MW 14")});
    // Del in the set list asks to delete the set; with one set it says so.
    codes_.clear();
    QTest::keyClick(ui::find_control(&page, ai::kSetList), Qt::Key_Delete);
    EXPECT_EQ(codes_, std::vector<unsigned>{ai::kMsgOnlySet});
    // F1 opens the page's topic; context help without a point too.
    QTest::keyClick(list, Qt::Key_F1);
    page.OnContextHelp();
    ui::set_help_service(nullptr);
    EXPECT_EQ(help.calls, (std::vector<std::pair<uint32_t, int>>{{0x20084, core::kHelpContext},
                                                                  {0x20084, core::kHelpContext}}));
    // Without a current set nothing is added.
    Edited().current_address_set = 3;
    codes_.clear();
    address->setText("MW 20");
    page.OnAdd();
    EXPECT_EQ(codes_, std::vector<unsigned>{ai::kMsgNoSet});
    EXPECT_EQ(address->text(), "MW 20");
    Edited().current_address_set = 0;
    ui::test::save_screen(&page, "address_page_1000");
    // A driver loaded meanwhile is offered when the page shows again.
    ASSERT_NE(load_copy(kS5TypeId), nullptr);
    EXPECT_EQ(ui::find_control<QComboBox>(&page, ai::kDriverCombo)->count(), 1);
    page.OnSetActive();
    EXPECT_EQ(ui::find_control<QComboBox>(&page, ai::kDriverCombo)->count(), 2);
    EXPECT_EQ(Addresses(page.Model()), std::vector<std::string>{Normal(s7_, "MW 14")});
}

TEST_F(AddressPageTest, ButtonsSortingAndTheDialogHooks) {
    const auto shown = OpenPage();
    config_dialogs::CAdrInput50& page = *shown;
    auto enabled = [&] {
        std::vector<bool> out;
        for (int id : {ai::kNextAddress, ai::kFormula, ai::kReplace, ai::kDelete})
            out.push_back(ui::find_control(&page, id)->isEnabled());
        return out;
    };
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, false}));
    page.Model().PasteAddresses("MW 10;b;Zulauf\nMW 12;a\nMW 14;c;ablauf\n");
    auto* list = ui::find_control<QTableView>(&page, ai::kAddressList);
    list->selectRow(0);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true}));
    list->selectAll();
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, true}));
    // Column clicks: symbols and comments without regard to case, lines
    // without a comment first whichever way they are compared.
    const std::string w10 = Normal(s7_, "MW 10"), w12 = Normal(s7_, "MW 12"), w14 = Normal(s7_, "MW 14");
    list->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(Addresses(page.Model()), (std::vector<std::string>{w12, w10, w14}));
    list->horizontalHeader()->sectionClicked(2);
    EXPECT_EQ(Addresses(page.Model()), (std::vector<std::string>{w12, w14, w10}));
    const auto& lines = page.Model().Lines();
    EXPECT_EQ(page.Model().CompareSignals(lines[0], lines[1], 2), -1);
    EXPECT_EQ(page.Model().CompareSignals(lines[1], lines[0], 2), 1);
    EXPECT_EQ(page.Model().CompareSignals(lines[0], lines[0], 2), 0);
    list->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(Addresses(page.Model()), (std::vector<std::string>{w10, w12, w14}));
    // The replacement dialog works unsorted and the list is sorted afterwards.
    bool unsorted = false;
    config_dialogs::CAdrInput50::SetReplaceDialog([&](config_dialogs::CAdrInput50& p) {
        unsorted = p.Model().NoSort();
        p.Model().SetSelection({0});
        p.DeleteSelectedSignals();
        EXPECT_EQ(p.AddAddress("MW 8", "", "", 0, true), 0);
        EXPECT_EQ(Addresses(p.Model()).back(), w14);
        return 1;
    });
    ui::find_control<QAbstractButton>(&page, ai::kReplace)->click();
    config_dialogs::CAdrInput50::SetReplaceDialog(nullptr);
    EXPECT_TRUE(unsorted);
    EXPECT_FALSE(page.Model().NoSort());
    EXPECT_EQ(Addresses(page.Model()), (std::vector<std::string>{Normal(s7_, "MW 8"), w12, w14}));
    // The formula dialog's new computed signal is listed afterwards.
    config_dialogs::CAdrInput50::SetFormulaDialog([](config_dialogs::CAdrInput50&) {
        std::lock_guard lock(core::g_acq_values_lock);
        return core::g_computed_signals->Add("Trigger A", nullptr, 0, 0) >= 0 ? 1 : 2;
    });
    ui::find_control<QAbstractButton>(&page, ai::kFormula)->click();
    config_dialogs::CAdrInput50::SetFormulaDialog(nullptr);
    EXPECT_EQ(list->model()->rowCount(), 4);
    EXPECT_EQ(list->model()->index(3, 3).data().toString(), "");  // no driver shown
}

TEST_F(AddressPageTest, WithoutADriverThePageStaysEmpty) {
    AddressPageModel model([] { return std::vector<SoftDriverSlot*>{}; });
    model.Init();
    model.PasteAddresses("MW 10\n");
    model.fields[0] = "MW 12";
    model.OnAdd();
    EXPECT_TRUE(model.Empty());
    EXPECT_TRUE(model.Lines().empty());
    EXPECT_EQ(model.SetCount(), 0);
    EXPECT_EQ(Edited().signal_count, 0);
    EXPECT_TRUE(codes_.empty());
}

TEST_F(AddressPageTest, CancelAfterDeletingAComputedSignalLeavesRecordAndTableAsTheyWere) {
    core::g_project_config->EndEdit(false);
    // A live project with one signal and two computed signals.
    core::g_project_config->BeginEdit();
    {
        AddressPageModel model;
        model.Init();
        model.PasteAddresses("MW 10;Ventil\n");
    }
    core::g_project_config->EndEdit(true);
    core::g_computed_signals->Add("Trigger A", nullptr, 0, 0);
    core::g_computed_signals->Add("Trigger B", nullptr, 0, 1);
    auto table_bytes = [] {
        std::vector<uint8_t> out(core::g_computed_signals->Serialize(nullptr));
        core::g_computed_signals->Serialize(out.data());
        return out;
    };
    const auto computed = table_bytes();
    const AddressRecord live = core::g_project_config->live()->address_records[0];
    config_dialogs::set_screen_size_source([] { return QSize(1280, 1024); });
    config_dialogs::CConfigDialogs dialogs;
    core::SettingsSheetRequest request;
    request.caption_string_id = 32;
    request.pages = {core::ConfigPage::AdrInput50, core::ConfigPage::AdrRecordMode50};
    ui::set_dialog_script([&](QDialog& dialog) {
        auto& sheet = static_cast<config_dialogs::CAdress&>(dialog);
        sheet.show();
        QApplication::processEvents();
        auto* page = static_cast<config_dialogs::CAdrInput50*>(sheet.GetActivePage());
        const auto& lines = page->Model().Lines();
        EXPECT_EQ(lines.size(), 3u);
        std::vector<int> computed_lines;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].computed || i == 0) computed_lines.push_back(int(i));
        page->Model().SetSelection(computed_lines);
        page->DeleteSelectedSignals();
        EXPECT_EQ(core::g_computed_signals->Count(), 0);
        page->AddAddress("MW 20", "", "", -1, false);
        ui::test::save_screen(&sheet, "address_page_1280");
        return sheet.PressButton(ui::kIdCancel);
    });
    core::g_project_config->BeginEdit();
    EXPECT_EQ(dialogs.RunSettingsSheet(request), core::kIdCancel);
    core::g_project_config->EndEdit(false);
    core::g_project_config->BeginEdit();  // for TearDown
    EXPECT_EQ(table_bytes(), computed);
    EXPECT_EQ(core::g_computed_signals->Count(), 2);
    const AddressRecord& now = core::g_project_config->live()->address_records[0];
    EXPECT_STREQ(now.address, live.address);
    EXPECT_STREQ(now.symbol, "Ventil");
    EXPECT_EQ(core::g_project_config->live()->signal_count, 1);
    EXPECT_EQ(core::g_project_config->live()->address_sets[0].members.size(), 1u);
}

// A signal added on the page with the S7 driver, as a user adds it, is
// offered in the formula dialog's signal list, and a typed formula naming
// it keeps it (it once came back as the constant "(10) * 2").
TEST_F(AddressPageTest, FormulaDialogOffersTheSignalsAddedOnThePage) {
    const auto page = OpenPage();
    page->AddAddress("MW 10", "", "", -1, false);
    page->AddAddress("E 1.2", "", "", -1, false);
    ASSERT_EQ(Addresses(page->Model()).size(), 2u);
    const QString mw10 = QString::fromStdString(Normal(s7_, "MW 10"));
    const QString e12 = QString::fromStdString(Normal(s7_, "E 1.2"));

    config_dialogs::CFormelDlg dialog(page.get());
    dialog.resize(dialog.sizeHint());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* combo = ui::find_control<QComboBox>(&dialog, config_dialogs::fd::kSignals);
    ASSERT_NE(combo, nullptr);
    QStringList offered;
    for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
    // The bit comes with its byte and the byte's other bits.
    EXPECT_TRUE(offered.contains(mw10)) << offered.join(", ").toStdString();
    EXPECT_TRUE(offered.contains(e12)) << offered.join(", ").toStdString();

    ui::find_control<QAbstractButton>(&dialog, config_dialogs::fd::kNew)->click();
    auto* edit = ui::find_control<QLineEdit>(&dialog, config_dialogs::fd::kFormula);
    ASSERT_TRUE(edit->isEnabled());
    // Pasted, as a formula written elsewhere comes in (typed letters that
    // are no key of the pad are dropped one by one).
    QApplication::clipboard()->setText("(" + mw10 + ") * 2");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "(" + mw10 + ") * 2");
    ASSERT_GT(dialog.Logic().Entry(0).length, 0);
    // The compiled formula names the signal, not a number.
    const core::ProjectConfigRecord& record = Edited();
    EXPECT_EQ(core::formula_to_text(dialog.Logic().Entry(0).compiled, dialog.Logic().Entry(0).length, &record, 0),
              "(" + mw10.toStdString() + ") * 2");
    combo->setCurrentIndex(1);
    ui::test::save_screen(&dialog, "formula_dialog_signals");
    dialog.reject();
}

// Every text and message of the page exists in each language library and
// in the built-in set.
class AddressPageResourcesTest : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { ui::ResourceSource::instance().UseBuiltIn(); }
};

TEST_P(AddressPageResourcesTest, EveryIdInUseExists) {
    korvex::ui::test::MessageTextFn message_text = nullptr;
    ASSERT_TRUE(korvex::ui::test::use_language_resources(GetParam(), &message_text));
    const ui::ResourceSource& source = ui::ResourceSource::instance();
    for (uint32_t id : ai::kUsedStrings) EXPECT_FALSE(source.String(id).empty()) << "string " << id;
    for (int control : ai::kTextControls)
        EXPECT_FALSE(source.DialogText(ai::kTemplate, uint32_t(control)).empty()) << "control " << control;
    if (message_text)
        for (unsigned code : ai::kUsedMessages) {
            const char* text = message_text(code);
            EXPECT_TRUE(text && *text) << std::hex << code;
        }
    // A refusal names what was refused and the driver, and says why.
    if (message_text)
        for (unsigned code : {ai::kMsgAddressRefused, ai::kMsgNotInSymbolTable}) {
            const std::string text = message_text(code) ? message_text(code) : "";
            const size_t first = text.find("%s");
            EXPECT_NE(first, std::string::npos) << std::hex << code;
            EXPECT_NE(text.find("%s", first + 2), std::string::npos) << std::hex << code;
            EXPECT_EQ(text.find("Textdatei"), std::string::npos) << text;
            EXPECT_EQ(text.find("text file"), std::string::npos) << text;
        }
}

INSTANTIATE_TEST_SUITE_P(Sources, AddressPageResourcesTest,
                         ::testing::Values(nullptr, "talmuna_de.so", "talmuna_en.so", "talmuna_fr.so"));

}  // namespace
