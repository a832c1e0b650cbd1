// The scaling page over signals of the S7 driver brisel: which signals the
// list holds and what it shows, format changes between double word and
// REAL, typed and left values, the range, the ignored bits, the column
// widths, the layout, the format name for the status report, and Cancel
// through the opener after a computed signal was edited.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdlib>
#include <iterator>
#include <strings.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config_dialogs/config_dialog_services.h"
#include "config_dialogs/scaling/ui/scale_page.h"
#include "config_dialogs/sheet/ui/settings_sheet.h"
#include "config_dialogs/sheet/ui/up_down.h"
#include "core/config/config_chunk.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/triggers/pseudo_signals.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "core/config/program_settings.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"
#include "trigger_test_support.h"
#include "ui_test_support.h"

namespace {

using namespace korvex;
using namespace korvex::config_dialogs;
using ui::test::ScriptedUser;

constexpr uint16_t kUnsigned = 3, kSigned = 0x2004, kReal = 0x1007, kTime = 11;

uint32_t float_bits(float f) { return std::bit_cast<uint32_t>(f); }
float bits_float(uint32_t b) { return std::bit_cast<float>(b); }

std::vector<uint8_t> scale_bytes_of(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return {b, b + n};
}
std::vector<uint8_t> scale_table_bytes(const core::CPseudoSignalTable& table) {
    std::vector<uint8_t> out(table.Serialize(nullptr));
    table.Serialize(out.data());
    return out;
}

// The message codes of the boxes shown, as the built-in texts name them.
std::vector<unsigned> scale_codes_of(const ScriptedUser& user) {
    std::vector<unsigned> out;
    for (const auto& box : user.Seen()) {
        const int at = box.text.indexOf(QStringLiteral("0x"));
        out.push_back(at < 0 ? 0u : box.text.mid(at + 2, 8).toUInt(nullptr, 16));
    }
    return out;
}

void leave(QLineEdit* edit) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
    QApplication::processEvents();
}

class ScalePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s7_.ok());
        std::strcpy(s7_.Signal("MW 10").driver->name, "brisel_1");  // as the runtime names it
        ui::ResourceSource::instance().UseBuiltIn();
        platform::Registry::instance().delete_value(core::kSettingsKey, sc::kWidthsValue);
        saved_config_ = core::g_project_config;
        saved_computed_ = core::g_computed_signals;
        config_ = std::make_unique<core::CProjectConfig>();
        core::g_project_config = config_.get();
        table_ = std::make_unique<core::CPseudoSignalTable>(config_->live());
        core::g_computed_signals = table_.get();
        core::g_project_modified = 0;
    }
    void TearDown() override {
        config_->EndEdit(false);
        ui::set_dialog_script(nullptr);
        set_screen_size_source(nullptr);
        core::set_config_dialog_services(nullptr);
        core::g_computed_signals = saved_computed_;
        table_.reset();
        core::g_project_config = saved_config_;
    }

    // A used signal of the live record, factor 1, nothing ignored.
    AddressRecord& Add(const char* address, int format, const char* symbol = "") {
        core::ProjectConfigRecord& live = *config_->live();
        AddressRecord& r = live.address_records[size_t(live.signal_count++)];
        r = s7_.Signal(address, format);
        std::strcpy(r.symbol, *symbol ? symbol : address);
        if (format & 0x2000) r.type |= kAddrTypeSigned;
        r.factor = 1.0;
        r.value_mask = ~0u;
        live.selected_driver = r.driver;
        return r;
    }
    // A formula signal and a trigger-state signal, made with the S7 driver
    // selected.
    void AddComputed() {
        core::FormulaError error;
        ASSERT_GE(table_->AddFormula("Summe", "2*3", &error), 0) << error.message;
        ASSERT_GE(table_->Add("Trigger A", nullptr, 0, 0), 0);
    }
    // The working copy's record of the live record i.
    AddressRecord& Edited(int i) { return config_->edited()->address_records[size_t(i)]; }

    static int RowOf(const ScalingModel& m, const std::string& address) {
        for (size_t i = 0; i < m.Lines().size(); ++i)
            if (m.Lines()[i].texts[0] == address) return int(i);
        return -1;
    }
    static std::vector<std::string> Column(const ScalingModel& m, int c) {
        std::vector<std::string> out;
        for (const ScaleLine& l : m.Lines()) out.push_back(l.texts[size_t(c)]);
        return out;
    }
    std::string Address(const char* text) { return s7_.Signal(text).address; }

    // The page as the sheet shows it.
    static std::unique_ptr<CAdrScale50> OpenPage(int w = 1000, int h = 600) {
        auto page = std::make_unique<CAdrScale50>();
        page->resize(w, h);
        page->show();
        page->OnSetActive();
        return page;
    }
    static void SelectRow(CAdrScale50& page, int row) {
        auto* list = ui::find_control<QTableView>(&page, sc::kList);
        list->selectionModel()->setCurrentIndex(list->model()->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    static QLineEdit* Edit(CAdrScale50& page, int id) { return ui::find_control<QLineEdit>(&page, id); }

    trigger_test::BoundS7 s7_;
    std::unique_ptr<core::CProjectConfig> config_;
    std::unique_ptr<core::CPseudoSignalTable> table_;
    core::CProjectConfig* saved_config_ = nullptr;
    core::CPseudoSignalTable* saved_computed_ = nullptr;
};

TEST_F(ScalePageTest, ListHoldsNonBitSignalsAndFormulaSignalsWithTheirTexts) {
    {
        // No signal: an empty list, whatever the computed table holds.
        config_->live()->selected_driver = s7_.Signal("MW 10").driver;
        AddComputed();
        config_->BeginEdit();
        ScalingModel model;
        model.FillList();
        EXPECT_TRUE(model.Lines().empty());
        EXPECT_EQ(model.SelectedSignal(), nullptr);
        config_->EndEdit(false);
    }
    Add("M 1.0", -1, "Ventil");
    AddressRecord& word = Add("MW 10", kUnsigned, "druck");
    std::strcpy(word.unit, "bar");
    word.factor = 0.5;
    word.offset = -2.5f;
    word.bit_display = 1;
    word.value_mask = mask_from_bits(3);
    core::address_set_comment(word, "Kessel");
    AddressRecord& dword = Add("MD 20", kSigned, "Zaehler");
    dword.option_word |= kAddrOptionFixedRange;
    dword.raw_maximum = 100;
    dword.raw_minimum = uint32_t(-5);
    config_->BeginEdit();

    ScalingModel model;
    model.FillList();
    const std::string mw10 = Address("MW 10"), md20 = Address("MD 20");
    // The bit and the trigger state are absent; the formula signal shows
    // the driver that was selected when it was made.
    ASSERT_EQ(model.Lines().size(), 3u);
    const int w = RowOf(model, mw10), d = RowOf(model, md20), f = RowOf(model, "Summe");
    ASSERT_TRUE(w >= 0 && d >= 0 && f >= 0);
    EXPECT_TRUE(model.Lines()[size_t(f)].computed);
    EXPECT_EQ(model.Lines()[size_t(f)].texts[3], "brisel_1");
    EXPECT_EQ(model.Lines()[size_t(f)].texts[4], "Dezimal mit Vorzeichen");
    EXPECT_EQ(model.Selected(), 0);

    const std::array<std::string, 12> word_row = {mw10, "druck", "Kessel", std::string(word.driver->name),
                                                  "Dezimal ohne Vorzeichen", "bar", "0.5", "-2.5", "Als Bits",
                                                  "3 Bit", "auto", "auto"};
    EXPECT_EQ(model.Lines()[size_t(w)].texts, word_row);
    const auto& dword_row = model.Lines()[size_t(d)].texts;
    EXPECT_EQ(dword_row[8], "Als Wert");
    EXPECT_EQ(dword_row[9], "");
    EXPECT_EQ(dword_row[10], "100");
    EXPECT_EQ(dword_row[11], "-5");

    // By symbol without case; by a column from 4 on every row is equal.
    model.Sort(1);
    const auto symbols = Column(model, 1);
    EXPECT_TRUE(std::is_sorted(symbols.begin(), symbols.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }));
    EXPECT_LT(std::find(symbols.begin(), symbols.end(), "druck"), std::find(symbols.begin(), symbols.end(), "Zaehler"));
    const auto by_symbol = Column(model, 0);
    for (int c = 4; c < sc::kColumns; ++c) {
        model.Sort(c);
        EXPECT_EQ(Column(model, 0), by_symbol) << "column " << c;
    }
    // By comment: the one with a comment first.
    model.Sort(2);
    EXPECT_EQ(Column(model, 0)[0], mw10);
}

TEST_F(ScalePageTest, FormatChangesConvertLimitsAndConditionCells) {
    struct Case {
        const char* name;
        uint16_t from, to;
        uint32_t raw_max, raw_min, cell_value, cell_tolerance;
        uint16_t width, sign;  // of the type word afterwards
        uint32_t want_max, want_min, want_value, want_tolerance;
        const char* shown_max;
        const char* shown_min;
        int decimals;
    };
    const Case cases[] = {
        {"signed double word to REAL keeps negative limits", kSigned, kReal, 100, uint32_t(-5), uint32_t(-3), 1, 32, 0,
         float_bits(100), float_bits(-5), float_bits(-3), float_bits(1), "100", "-5", 2},
        {"unsigned double word to REAL reads unsigned", kUnsigned, kReal, 0xFFFFFFFBu, 0, 7, 0, 32, 0,
         float_bits(4294967291.0f), float_bits(0), float_bits(7), float_bits(0), nullptr, "0", 2},
        {"REAL to signed cuts toward zero", kReal, kSigned, float_bits(2.9f), float_bits(-2.9f), float_bits(2.9f),
         float_bits(-2.9f), 16, 1, 2, uint32_t(-2), 2, uint32_t(-2), "2", "-2", 0},
        {"REAL beyond the int32 range clamps", kReal, kSigned, float_bits(3e9f), float_bits(-1e20f), float_bits(NAN),
         float_bits(0.5f), 16, 1, uint32_t(INT32_MAX), uint32_t(INT32_MIN), 0, 0, "2.147e+009", "-2.147e+009", 0},
        {"double word to another integer format keeps the bits", kUnsigned, kSigned, 0xFFFFFFFBu, 1, 9, 0, 16, 1,
         0xFFFFFFFBu, 1, 9, 0, "-5", "1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config_->EndEdit(false);
        config_->live()->signal_count = 0;
        AddressRecord& r = Add("MD 20", c.from);
        if (c.from == kReal) r.type = uint16_t((r.type & ~0xFE) | 0x20);
        r.option_word |= kAddrOptionFixedRange;
        r.raw_maximum = c.raw_max;
        r.raw_minimum = c.raw_min;
        for (auto& trigger : r.cells)
            for (TriggerCell& cell : trigger) {
                cell.compare_value = int32_t(c.cell_value);
                cell.tolerance = int32_t(c.cell_tolerance);
            }
        r.display_digits = 0;
        config_->BeginEdit();
        ScalingModel model;
        model.FillList();
        const auto& formats = model.Fields().formats;
        int entry = -1;
        for (size_t i = 0; i < formats.size(); ++i)
            if (formats[i].id == c.to) entry = int(i);
        ASSERT_GE(entry, 0);
        model.OnFormatChanged(entry);
        const AddressRecord& e = Edited(0);
        EXPECT_EQ(e.type & 0xFE, c.width);
        EXPECT_EQ(e.type & 1, c.sign);
        EXPECT_EQ(e.value_format, c.to);
        EXPECT_EQ(e.raw_maximum, c.want_max) << bits_float(e.raw_maximum);
        EXPECT_EQ(e.raw_minimum, c.want_min) << bits_float(e.raw_minimum);
        for (const auto& trigger : e.cells)
            for (const TriggerCell& cell : trigger) {
                ASSERT_EQ(uint32_t(cell.compare_value), c.want_value);
                ASSERT_EQ(uint32_t(cell.tolerance), c.want_tolerance);
            }
        EXPECT_EQ(e.display_digits, c.decimals);
        EXPECT_EQ(model.Fields().decimals, c.decimals);
        EXPECT_EQ(model.Fields().format_index, entry);
        if (c.shown_max) {
            EXPECT_EQ(model.Lines()[0].texts[10], c.shown_max);
        }
        EXPECT_EQ(model.Lines()[0].texts[11], c.shown_min);
        // The live record is untouched until the sheet commits.
        EXPECT_EQ(config_->live()->address_records[0].value_format, c.from);
    }
}

TEST_F(ScalePageTest, RangeOffShowsAutoAndEmptyDisabledEditsAndExplicitRangeConverts) {
    AddressRecord& r = Add("MW 10", kSigned);
    r.raw_maximum = 280;
    r.raw_minimum = uint32_t(-21);
    r.factor = 0.5;
    r.offset = 10;
    config_->BeginEdit();
    auto page = OpenPage();
    QLineEdit* max = Edit(*page, sc::kMaximum);
    QLineEdit* min = Edit(*page, sc::kMinimum);
    EXPECT_EQ(page->Model().Lines()[0].texts[10], "auto");
    EXPECT_EQ(page->Model().Lines()[0].texts[11], "auto");
    EXPECT_TRUE(max->text().isEmpty() && min->text().isEmpty());
    EXPECT_FALSE(max->isEnabled() || min->isEnabled());
    EXPECT_TRUE(ui::find_control<QAbstractButton>(page.get(), sc::kRangeAuto)->isChecked());

    ui::find_control<QAbstractButton>(page.get(), sc::kRangeExplicit)->click();
    EXPECT_TRUE(Edited(0).option_word & kAddrOptionFixedRange);
    EXPECT_TRUE(max->isEnabled() && min->isEnabled());
    EXPECT_EQ(max->text(), "150");
    EXPECT_EQ(min->text(), "-0.5");
    EXPECT_EQ(page->Model().Lines()[0].texts[10], "150");

    // Display to raw, half away from zero, held to the signal's range.
    struct Case {
        const char* typed;
        uint32_t raw;
    };
    const Case cases[] = {{"10.25", 1}, {"9.75", uint32_t(-1)}, {"10", 0}, {"11,5", 3}, {"1e12", uint32_t(INT32_MAX)}};
    for (const Case& c : cases) {
        max->setFocus();
        max->clear();
        QTest::keyClicks(max, c.typed);
        EXPECT_EQ(Edited(0).raw_maximum, c.raw) << c.typed;
    }
    ui::find_control<QAbstractButton>(page.get(), sc::kRangeAuto)->click();
    EXPECT_FALSE(Edited(0).option_word & kAddrOptionFixedRange);
    EXPECT_TRUE(max->text().isEmpty() && !max->isEnabled());
    EXPECT_EQ(core::g_project_modified, 0);

    uint32_t raw = 7;
    r.factor = 0;
    EXPECT_FALSE(display_to_raw(r, 5, &raw));
    EXPECT_EQ(raw, 7u);
    r.factor = 1;
    r.offset = 0;
    r.type = uint16_t(r.type & ~1);
    // An unsigned signal has no negative raw value: refused, not made 0.
    EXPECT_FALSE(display_to_raw(r, -3, &raw));
    EXPECT_EQ(raw, 7u);
    ASSERT_TRUE(display_to_raw(r, 3, &raw));
    EXPECT_EQ(raw, 3u);
}

// A minimum of "-20" on an unsigned word: refused with the message on
// leaving, and the stored minimum stays.
TEST_F(ScalePageTest, ANegativeLimitOfAnUnsignedSignalIsRefusedWithAMessage) {
    Add("MW 10", kUnsigned);
    config_->live()->address_records[0].option_word |= kAddrOptionFixedRange;
    config_->BeginEdit();
    ScalingModel model;
    model.FillList();
    const uint32_t before = Edited(0).raw_minimum;
    ScriptedUser user;
    user.Answer(1);
    EXPECT_EQ(model.OnValueTyped(ValueField::kMinimum, "-20"), Typed::kRefused);
    EXPECT_FALSE(model.OnValueLeft(ValueField::kMinimum, "-20"));
    EXPECT_EQ(scale_codes_of(user), std::vector<unsigned>{sc::kMsgBadValue});
    EXPECT_EQ(Edited(0).raw_minimum, before);
    EXPECT_TRUE(model.OnValueLeft(ValueField::kMinimum, "20"));
    EXPECT_EQ(Edited(0).raw_minimum, 20u);
}

TEST_F(ScalePageTest, BadValueTextsAreRefusedWhileTypingOrOnLeaving) {
    Add("MD 20", kReal);
    config_->live()->address_records[0].type = uint16_t((config_->live()->address_records[0].type & ~0xFE) | 0x20);
    config_->live()->address_records[0].option_word |= kAddrOptionFixedRange;
    config_->BeginEdit();
    struct Case {
        const char* text;
        Typed typed;
        bool left;
    };
    const Case cases[] = {
        {"2,5", Typed::kStored, true},       {"abc", Typed::kRefused, false},
        {"1e999", Typed::kRefused, false},   {"nan", Typed::kRefused, false},
        {"-", Typed::kKept, false},          {"", Typed::kKept, false},
        {"123456789012345678901", Typed::kRefused, false},
    };
    for (ValueField field : {ValueField::kFactor, ValueField::kOffset, ValueField::kMaximum, ValueField::kMinimum})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + " in field " + std::to_string(int(field)));
            ScriptedUser user;
            ScalingModel model;
            model.FillList();
            const AddressRecord before = Edited(0);
            EXPECT_EQ(model.OnValueTyped(field, c.text), c.typed);
            if (c.typed != Typed::kStored) {
                EXPECT_EQ(std::memcmp(&before, &Edited(0), sizeof before), 0);
            }
            if (!c.left) user.Answer(1);
            EXPECT_EQ(model.OnValueLeft(field, c.text), c.left);
            EXPECT_EQ(scale_codes_of(user), c.left ? std::vector<unsigned>{} : std::vector<unsigned>{sc::kMsgBadValue});
        }
    // A factor of 0 would divide the range: kept while typing ("0.5" starts
    // so), refused on leaving.
    ScalingModel model;
    model.FillList();
    EXPECT_EQ(model.OnValueTyped(ValueField::kFactor, "4"), Typed::kStored);
    EXPECT_EQ(model.OnValueTyped(ValueField::kFactor, "0"), Typed::kKept);
    EXPECT_EQ(Edited(0).factor, 4.0);
    ScriptedUser user;
    user.Answer(1);
    EXPECT_FALSE(model.OnValueLeft(ValueField::kFactor, "0"));
    EXPECT_EQ(Edited(0).factor, 4.0);
    EXPECT_TRUE(model.OnValueLeft(ValueField::kFactor, "0,25"));
    EXPECT_EQ(Edited(0).factor, 0.25);
    EXPECT_EQ(model.Fields().factor, "0.25");
}

TEST_F(ScalePageTest, TheEditsForwardTypingLeavingUnitDecimalsAndFlags) {
    Add("MD 20", kTime);  // a time: numbers are read plainly
    Add("MW 10", kUnsigned);
    config_->BeginEdit();
    auto page = OpenPage();
    const std::string md20 = Address("MD 20");
    const int time_row = RowOf(page->Model(), md20);
    SelectRow(*page, time_row);
    QLineEdit* factor = Edit(*page, sc::kFactor);
    EXPECT_EQ(factor->text(), "1.000000");
    EXPECT_EQ(page->Model().Lines()[size_t(time_row)].texts[6], "1");
    EXPECT_FALSE(ui::find_control(page.get(), sc::kDecimals)->isEnabled());
    factor->setFocus();
    factor->selectAll();
    QTest::keyClicks(factor, "1,5x");  // the leading number counts
    EXPECT_EQ(Edited(0).factor, 1.5);
    EXPECT_EQ(factor->text(), "1,5x");
    factor->setCursorPosition(0);
    QTest::keyClick(factor, Qt::Key_A);  // no number at all
    EXPECT_EQ(factor->text(), "1,5x");
    EXPECT_EQ(factor->cursorPosition(), 0);

    const int word_row = RowOf(page->Model(), Address("MW 10"));
    SelectRow(*page, word_row);
    AddressRecord& word = Edited(1);
    QLineEdit* offset = Edit(*page, sc::kOffset);
    offset->setFocus();
    offset->selectAll();
    QTest::keyClicks(offset, "12");
    EXPECT_EQ(word.offset, 12.0f);
    offset->setCursorPosition(1);
    QTest::keyClick(offset, Qt::Key_Q);  // the driver refuses letters
    EXPECT_EQ(offset->text(), "12");
    EXPECT_EQ(offset->cursorPosition(), 1);
    offset->setText("007");
    leave(offset);
    EXPECT_EQ(word.offset, 7.0f);
    EXPECT_EQ(offset->text(), "7");
    {
        ScriptedUser user;
        user.Answer(1);
        offset->setText("7b");
        leave(offset);
        EXPECT_EQ(scale_codes_of(user), std::vector<unsigned>{sc::kMsgBadValue});
        EXPECT_TRUE(offset->hasSelectedText());
        EXPECT_EQ(word.offset, 7.0f);
    }

    QLineEdit* unit = Edit(*page, sc::kUnit);
    unit->setFocus();
    QTest::keyClicks(unit, "Kilopascal1");
    EXPECT_STREQ(word.unit, "Kilopasca");
    EXPECT_EQ(unit->text(), "Kilopasca");
    EXPECT_EQ(page->Model().Lines()[size_t(word_row)].texts[5], "Kilopasca");

    auto* up_down = ui::find_control<CUpDown>(page.get(), sc::kDecimalsUpDown);
    ASSERT_TRUE(up_down->isEnabled());
    for (int i = 0; i < 3; ++i) up_down->Step(1);
    EXPECT_EQ(word.display_digits, 0);
    for (int i = 0; i < 35; ++i) up_down->Step(-1);
    EXPECT_EQ(word.display_digits, 30);
    EXPECT_EQ(Edit(*page, sc::kDecimals)->text(), "30");

    ui::find_control<QAbstractButton>(page.get(), sc::kExponent)->click();
    EXPECT_EQ(word.digits_switch & 1, 1);
    ui::find_control<QAbstractButton>(page.get(), sc::kDrawBits)->click();
    EXPECT_EQ(word.bit_display, 1);
    EXPECT_EQ(page->Model().Lines()[size_t(word_row)].texts[8], "Als Bits");
    EXPECT_EQ(core::g_project_modified, 0);
}

TEST_F(ScalePageTest, IgnoredBitsSetTheMaskAndWarnAboutLostEqualConditions) {
    AddressRecord& r = Add("MW 10", kUnsigned);
    config_->live()->trigger_count = 2;
    r.cells[0][0] = TriggerCell{kTriggerOpEqual, {}, 5, 0, 0, {}};   // 5 & ~7 = 0: lost
    r.cells[1][3] = TriggerCell{kTriggerOpEqual, {}, 12, 0, 0, {}};  // 12 & ~7 = 8: lost
    r.cells[1][4] = TriggerCell{kTriggerOpEqual, {}, 16, 0, 0, {}};  // kept
    config_->BeginEdit();
    auto page = OpenPage();
    auto* bits = ui::find_control<QComboBox>(page.get(), sc::kIgnoredBits);
    EXPECT_EQ(bits->count(), 32);
    struct Case {
        int item;
        uint32_t mask;
        const char* column;
        std::vector<unsigned> codes;
    };
    const Case cases[] = {
        {0, 0xFFFFFFFFu, "", {}},
        {3, 0xFFFFFFF8u, "3 Bit", {sc::kMsgConditions}},
        {1, 0xFFFFFFFEu, "1 Bit", {sc::kMsgOneCondition}},
        {2, 0xFFFFFFFCu, "2 Bit", {sc::kMsgOneCondition}},
        {31, 0x80000000u, "31 Bit", {sc::kMsgConditions}},
        {0, 0xFFFFFFFFu, "", {}},
    };
    for (const Case& c : cases) {
        ScriptedUser user;
        for (size_t i = 0; i < c.codes.size(); ++i) user.Answer(1);
        bits->setCurrentIndex(c.item);
        Q_EMIT bits->activated(c.item);
        EXPECT_EQ(Edited(0).value_mask, c.mask) << c.item;
        EXPECT_EQ(page->Model().Lines()[0].texts[9], c.column) << c.item;
        EXPECT_EQ(scale_codes_of(user), c.codes) << c.item;
    }
    // The count goes into the message as its first value.
    {
        ScriptedUser user;
        user.Answer(1);
        page->Model().OnIgnoredBits(3);
        ASSERT_EQ(user.Seen().size(), 1u);
        EXPECT_TRUE(user.Seen()[0].text.contains(QStringLiteral("(0x2,"))) << user.Seen()[0].text.toStdString();
    }
    // The mask and back, where shift and logarithm have no value.
    const std::pair<int, uint32_t> masks[] = {{0, ~0u}, {-4, ~0u}, {5, 0xFFFFFFE0u}, {31, 0x80000000u}, {32, 0u}, {40, 0u}};
    for (const auto& [n, mask] : masks) EXPECT_EQ(mask_from_bits(n), mask) << n;
    EXPECT_EQ(bits_from_mask(~0u), 0);
    EXPECT_EQ(bits_from_mask(0xFFFFFFF8u), 3);
    EXPECT_EQ(bits_from_mask(0xFFFFFFFEu), 1);
    EXPECT_EQ(bits_from_mask(0), 32);
    // A REAL signal and a computed signal have no bits to ignore.
    Edited(0).type = uint16_t((Edited(0).type & ~0xFE) | 0x20);
    page->FillList();
    EXPECT_FALSE(bits->isEnabled());
    EXPECT_FALSE(ui::find_control(page.get(), sc::kDrawBits)->isEnabled());
}

TEST_F(ScalePageTest, ColumnWidthsFromTheStoreOnlyWhenTheyFitTheList) {
    auto stored = [](int count, int base) {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < count; ++i)
            for (int s = 0; s < 32; s += 8) bytes.push_back(uint8_t(uint32_t(0x10000 + base + i) >> s));
        platform::Registry::instance().set_binary(core::kSettingsKey, sc::kWidthsValue, bytes.data(), bytes.size());
    };
    struct Case {
        int stored;  // 0: none
        int column0, column11;
    };
    const Case cases[] = {{0, 115, 55}, {13, 115, 55}, {12, 40, 51}};
    for (const Case& c : cases) {
        platform::Registry::instance().delete_value(core::kSettingsKey, sc::kWidthsValue);
        if (c.stored) stored(c.stored, 40);
        CAdrScale50 page;
        auto* list = ui::find_control<QTableView>(&page, sc::kList);
        EXPECT_EQ(list->columnWidth(0), c.column0) << c.stored;  // the low 16 bits
        EXPECT_EQ(list->columnWidth(11), c.column11) << c.stored;
    }
    {
        CAdrScale50 page;
        ui::find_control<QTableView>(&page, sc::kList)->horizontalHeader()->resizeSection(4, 222);
        page.OnOK();
    }
    CAdrScale50 page;
    EXPECT_EQ(ui::find_control<QTableView>(&page, sc::kList)->columnWidth(4), 222);
}

TEST_F(ScalePageTest, LayoutFollowsTheColumnBordersAndMargins) {
    struct Case {
        int w, h;
        int mx, my, b1, b2, column_gap;
    };
    const Case cases[] = {{1000, 600, 20, 10, 437, 687, 40}, {900, 600, 20, 10, 393, 618, 20},
                          {700, 500, 12, 7, 350, 525, 12}};
    for (const Case& c : cases) {
        const int eh = 22;
        const auto r = scale_page_layout(c.w, c.h, eh, [](int id) { return id == sc::kDecimalsLabel ? 500 : 60; });
        const int group_h = 7 * c.my + 4 * eh + 8;
        EXPECT_EQ(r.at(sc::kCaption).topLeft(), QPoint(c.mx, c.my)) << c.w;
        EXPECT_EQ(r.at(sc::kList).x(), c.mx);
        EXPECT_EQ(r.at(sc::kList).right() + 1, c.w - c.mx);
        EXPECT_EQ(r.at(sc::kList).bottom() + 1 + c.my, r.at(sc::kLeftGroup).y());
        for (int g : {sc::kLeftGroup, sc::kMiddleGroup, sc::kRightGroup}) {
            EXPECT_EQ(r.at(g).height(), group_h);
            EXPECT_EQ(r.at(g).bottom() + 1, c.h - c.my);
        }
        EXPECT_LT(r.at(sc::kLeftGroup).right(), c.b1);
        EXPECT_GT(r.at(sc::kMiddleGroup).x(), c.b1);
        EXPECT_LT(r.at(sc::kMiddleGroup).right(), c.b2);
        EXPECT_GT(r.at(sc::kRightGroup).x(), c.b2);
        EXPECT_EQ(r.at(sc::kRightGroup).right() + 1, c.w - c.mx);
        EXPECT_EQ(r.at(sc::kFactorLabel).x() - r.at(sc::kFormat).right() - 1, c.column_gap) << c.w;
        EXPECT_EQ(r.at(sc::kFactorLabel).width(), 60 + 6);
        EXPECT_EQ(r.at(sc::kDecimals).width(), 30);  // a long label leaves the field its room
        // Every control inside its group.
        for (int id : {sc::kFormat, sc::kDecimals, sc::kDecimalsUpDown, sc::kExponent, sc::kFactor, sc::kOffset,
                       sc::kUnit})
            EXPECT_TRUE(r.at(sc::kLeftGroup).contains(r.at(id))) << id;
        for (int id : {sc::kDrawBits, sc::kDrawValue, sc::kIgnoredBits})
            EXPECT_TRUE(r.at(sc::kMiddleGroup).contains(r.at(id))) << id;
        for (int id : {sc::kRangeAuto, sc::kRangeExplicit, sc::kMaximum, sc::kMinimum})
            EXPECT_TRUE(r.at(sc::kRightGroup).contains(r.at(id))) << id;
    }
    for (const auto& [id, rect] : scale_page_layout(100, 80, 22, [](int) { return 60; }))
        EXPECT_TRUE(rect.width() >= 0 && rect.height() >= 0) << id;
}

// A driver without formats, and one that was never loaded.
int no_formats(AddressRecord*) { return 0; }

TEST_F(ScalePageTest, FormatNameAndCategoryWithoutAPageAndThroughTheServices) {
    AddressRecord time = s7_.Signal("MD 20", kTime);
    AddressRecord real = s7_.Signal("MD 24", kReal);
    EXPECT_EQ(CAdrScale50::GetFormatName(&time), "Zeit (TIME)");
    EXPECT_EQ(CAdrScale50::GetFormatCategory(&time), 4);
    EXPECT_EQ(CAdrScale50::GetFormatCategory(&real), 3);
    EXPECT_EQ(core::config_dialog_services().GetFormatName(&time), "");
    CConfigDialogs dialogs;
    core::set_config_dialog_services(&dialogs);
    EXPECT_EQ(core::config_dialog_services().GetFormatName(&real), "Gleitpunkt (REAL)");

    SoftDriverSlot empty = trigger_test::fake_slot();
    empty.adr_get_available_formats_size = no_formats;
    SoftDriverSlot unloaded = *time.driver;
    unloaded.hmodule = nullptr;
    for (SoftDriverSlot* d : {&empty, &unloaded, static_cast<SoftDriverSlot*>(nullptr)}) {
        AddressRecord r = time;
        r.driver = d;
        EXPECT_EQ(CAdrScale50::GetFormatName(&r), "");
        EXPECT_EQ(CAdrScale50::GetFormatCategory(&r), 0);
    }
    time.value_format = 0x77;  // no row has it
    EXPECT_EQ(CAdrScale50::GetFormatName(&time), "");
}

TEST_F(ScalePageTest, CancelAfterEditingAFormulaSignalLeavesRecordAndTableAsTheyWere) {
    Add("MW 10", kUnsigned, "Druck");
    AddComputed();
    const auto live = scale_bytes_of(config_->live()->address_records.data(), sizeof(AddressRecord) * 2);
    const auto computed = scale_table_bytes(*table_);
    set_screen_size_source([] { return QSize(1280, 1024); });
    CConfigDialogs dialogs;
    core::SettingsSheetRequest request;
    request.caption_string_id = sc::kStrScalingCaption;
    request.pages = {core::ConfigPage::AdrScale50};
    ui::set_dialog_script([&](QDialog& dialog) {
        auto& sheet = static_cast<CAdress&>(dialog);
        sheet.show();
        QApplication::processEvents();
        auto* page = static_cast<CAdrScale50*>(sheet.GetActivePage());
        const int formula = RowOf(page->Model(), "Summe");
        EXPECT_EQ(page->Model().Lines().size(), 2u);
        SelectRow(*page, formula);
        EXPECT_FALSE(ui::find_control(page, sc::kIgnoredBits)->isEnabled());
        QLineEdit* factor = Edit(*page, sc::kFactor);
        factor->setFocus();
        factor->selectAll();
        QTest::keyClicks(factor, "3");
        ui::find_control<QAbstractButton>(page, sc::kRangeExplicit)->click();
        Q_EMIT ui::find_control<QComboBox>(page, sc::kFormat)->activated(2);  // REAL in the double-word list
        EXPECT_EQ(table_->GetTypeFlags(0)->factor, 3.0);
        EXPECT_EQ(table_->GetTypeFlags(0)->type & 0xFE, 0x20);
        SelectRow(*page, RowOf(page->Model(), Address("MW 10")));
        QTest::keyClicks(Edit(*page, sc::kUnit), "bar");
        EXPECT_STREQ(Edited(0).unit, "bar");
        ui::test::save_screen(&sheet, "scale_page_1280");
        return sheet.PressButton(ui::kIdCancel);
    });
    config_->BeginEdit();
    EXPECT_EQ(dialogs.RunSettingsSheet(request), core::kIdCancel);
    config_->EndEdit(false);
    EXPECT_EQ(scale_bytes_of(config_->live()->address_records.data(), sizeof(AddressRecord) * 2), live);
    EXPECT_EQ(scale_table_bytes(*table_), computed);
    EXPECT_EQ(core::g_project_modified, 0);
}

bool scale_under_xvfb() { return std::getenv("KORVEX_XVFB") != nullptr; }

class XvfbScalePage : public ScalePageTest {};

TEST_F(XvfbScalePage, CrowdedPageForReview) {
    if (!scale_under_xvfb()) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    const char* addresses[] = {"MW 10", "MW 12", "MD 20", "MD 24", "EW 4", "AW 8", "MB 3", "MD 40"};
    const uint16_t formats[] = {kUnsigned, kSigned, kReal, kTime, kUnsigned, kSigned, kUnsigned, kSigned};
    for (size_t i = 0; i < std::size(addresses); ++i) {
        AddressRecord& r = Add(addresses[i], formats[i], ("Signal_" + std::to_string(i)).c_str());
        std::strcpy(r.unit, i % 2 ? "bar" : "°C");
        r.factor = 0.1 * double(i + 1);
        if (i % 3 == 0) {
            r.option_word |= kAddrOptionFixedRange;
            r.raw_maximum = 1000;
        }
    }
    config_->live()->address_records[2].type = uint16_t((config_->live()->address_records[2].type & ~0xFE) | 0x20);
    config_->live()->address_records[2].raw_maximum = float_bits(1.5f);
    AddComputed();
    config_->BeginEdit();
    for (QSize size : {QSize(1140, 600), QSize(780, 520)}) {
        auto page = OpenPage(size.width(), size.height());
        SelectRow(*page, 1);
        QApplication::processEvents();
        ui::test::save_screen(page.get(), "scale_page_" + std::to_string(size.width()));
        // Nothing overlaps the list or another group.
        const QRect list = ui::find_control(page.get(), sc::kList)->geometry();
        for (int g : {sc::kLeftGroup, sc::kMiddleGroup, sc::kRightGroup})
            EXPECT_FALSE(list.intersects(ui::find_control(page.get(), g)->geometry())) << g;
    }
}

// Every text and message of the page exists in each language library and
// in the built-in set.
class ScalePageResourcesTest : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { ui::ResourceSource::instance().UseBuiltIn(); }
};

TEST_P(ScalePageResourcesTest, EveryIdInUseExists) {
    using MessageText = const char* (*)(unsigned);
    MessageText message_text = nullptr;
    if (GetParam()) {
        std::string error;
        void* handle = platform::dynlib_open((std::string(KORVEX_BIN_DIR) + GetParam()).c_str(), &error);
        ASSERT_NE(handle, nullptr) << error;
        ASSERT_TRUE(ui::ResourceSource::instance().UseLibrary(handle));
        message_text = reinterpret_cast<MessageText>(platform::dynlib_symbol(handle, "message_text", nullptr));
        ASSERT_NE(message_text, nullptr);
    } else {
        ui::ResourceSource::instance().UseBuiltIn();
    }
    const ui::ResourceSource& source = ui::ResourceSource::instance();
    for (uint32_t id : sc::kColumnStrings) EXPECT_FALSE(source.String(id).empty()) << "string " << id;
    EXPECT_FALSE(source.String(sc::kStrScalingCaption).empty());
    EXPECT_FALSE(source.DialogText(sc::kTemplate, 0).empty());
    for (int control : sc::kTextControls)
        EXPECT_FALSE(source.DialogText(sc::kTemplate, uint32_t(control)).empty()) << "control " << control;
    if (message_text)
        for (unsigned code : sc::kUsedMessages) {
            const char* text = message_text(code);
            EXPECT_TRUE(text && *text) << std::hex << code;
        }
}

INSTANTIATE_TEST_SUITE_P(Sources, ScalePageResourcesTest,
                         ::testing::Values(nullptr, "talmuna_de.so", "talmuna_en.so", "talmuna_fr.so"));

}  // namespace
