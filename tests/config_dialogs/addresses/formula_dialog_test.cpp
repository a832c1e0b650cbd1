// The formula dialog: the keypad's rules on the formula text (keys, typed
// and pasted text, the bounds), the working list over the computed-signal
// table (names, the 20-entry limit, OK with trigger-state entries in
// between, Cancel) and the dialog's widgets.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config_dialogs/addresses/ui/address_page.h"
#include "config_dialogs/addresses/ui/formula_dialog.h"
#include "config_dialogs/addresses/formula_keypad.h"
#include "config_dialogs/addresses/ui/replace_address.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config_record.h"
#include "core/triggers/pseudo_signals.h"
#include "platform/dynlib.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/dialogs/help_service.h"
#include "ui/resources/resource_source.h"
#include "ui_test_support.h"

namespace {

using namespace korvex;
using config_dialogs::FormulaKeypad;
using config_dialogs::FormulaWorkingList;
namespace fd = config_dialogs::fd;
using ui::test::ScriptedUser;

// The message codes of the boxes shown, as the built-in texts name them.
std::vector<unsigned> shown_codes(const ScriptedUser& user) {
    std::vector<unsigned> codes;
    for (const ScriptedUser::Box& box : user.Seen()) {
        const int at = box.text.indexOf(QStringLiteral("0x"));
        codes.push_back(at < 0 ? 0u : box.text.mid(at + 2, 8).toUInt(nullptr, 16));
    }
    return codes;
}

struct RecordingHelp : ui::HelpService {
    std::vector<std::pair<uint32_t, int>> calls;
    void WinHelp(uint32_t data, int command) override { calls.push_back({data, command}); }
};

// A record whose signals are named by symbol: "A", "B" and "Temp (C)",
// whose name holds brackets of its own.
class FormulaTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ResourceSource::instance().UseBuiltIn();
        saved_display_ = core::g_address_display;
        core::g_address_display = 1;
        core::g_project_modified = 0;
        record_ = std::make_unique<core::ProjectConfigRecord>();
        for (const char* name : {"A", "B", "Temp (C)"}) Signal(name);
        table_ = std::make_unique<core::CPseudoSignalTable>(record_.get());
    }
    void TearDown() override { core::g_address_display = saved_display_; }

    void Signal(const char* symbol) {
        AddressRecord& r = record_->address_records[size_t(record_->signal_count)];
        std::snprintf(r.address, sizeof r.address, "MW %d", 2 * record_->signal_count);
        std::snprintf(r.symbol, sizeof r.symbol, "%s", symbol);
        r.reference_count = 1;
        r.option_word = kAddrOptionFormulaOperand;
        ++record_->signal_count;
    }
    // A formula entry (trigger -1) or a trigger-state entry, by text.
    void Entry(const char* name, const char* text, int trigger = -1) {
        if (trigger >= 0) {
            ASSERT_GE(table_->Add(name, nullptr, 0, trigger), 0);
            return;
        }
        core::FormulaError error;
        ASSERT_GE(table_->AddFormula(name, text, &error), 0) << error.message;
    }
    FormulaKeypad Keypad() const { return FormulaKeypad(*record_, 1); }
    FormulaWorkingList List() const { return FormulaWorkingList(table_.get(), record_.get(), 1); }
    // Each entry as name, trigger index and formula text.
    std::vector<std::string> Table() const {
        std::vector<std::string> out;
        for (int n = 0; n < table_->Count(); ++n) {
            const core::PseudoSignalRecord* e = table_->Entry(n);
            out.push_back(std::string(e->name) + "|" + std::to_string(e->trigger_index) + "|" +
                          core::formula_to_text(e->compiled, e->compiled_length, record_.get(), 1) + "|" +
                          e->record.address);
        }
        return out;
    }
    std::vector<uint8_t> TableBytes() const {
        std::vector<uint8_t> out(table_->Serialize(nullptr));
        table_->Serialize(out.data());
        return out;
    }

    std::unique_ptr<core::ProjectConfigRecord> record_;
    std::unique_ptr<core::CPseudoSignalTable> table_;
    uint8_t saved_display_ = 0;
};

// Keys by character: digits, operators, '.' the point, '(' and ')', '~'
// the sign, '<' backspace, '#' clear, 'A', 'B' and 'T' insert a signal.
void press(FormulaKeypad& k, const std::string& keys) {
    for (char c : keys) {
        if (c >= '0' && c <= '9') k.Digit(c - '0');
        else if (std::strchr("+-*/", c)) k.Operator(c);
        else if (c == '.') k.DecimalPoint();
        else if (c == '(') k.OpenParenthesis();
        else if (c == ')') k.CloseParenthesis();
        else if (c == '~') k.Sign();
        else if (c == '<') k.Backspace();
        else if (c == '#') k.Clear();
        else k.InsertSignal(c == 'A' ? "A" : c == 'B' ? "B" : "Temp (C)");
    }
}

TEST_F(FormulaTest, KeysBuildTheTextAndRefuseWhatWouldBeMalformed) {
    const struct Case {
        const char* keys;
        const char* text;
        int open;
    } cases[] = {
        {"12.", "12.", 0},
        {"12..", "12.", 0},              // the number has its point
        {"12.+", "12.", 0},              // no operator after a point
        {"12..+3+", "12.3 + ", 0},
        {".", "0.", 0},
        {"12+.", "12 + 0.", 0},
        {"1.5.", "1.5", 0},              // the backward scan finds the point
        {"1.5+2.", "1.5 + 2.", 0},
        {"5+-", "5 - ", 0},              // the operator is replaced
        {"+", " + ", 0},                 // an operator on an empty formula
        {"5(", "5 * (", 1},              // implicit multiplication
        {"5()", "5 * ()", 0},
        {"5())", "5 * ()", 0},           // nothing left to close
        {")", "", 0},
        {"(1.)", "(1)", 0},              // the trailing point goes
        {"(5)7", "(5)", 0},              // no digit after ")"
        {"(5)~", "(5)", 0},
        {"1.(", "1.", 0},
        {"5+~", "5 + (-", 1},
        {"5+~~", "5 + (", 1},            // the sign again takes its "-" back
        {"~5)", "(-5)", 0},
        {"2A", "2 * (A)", 0},
        {"2A<", "2 * ", 0},              // the operand, then its "("
        {"2A<<", "2", 0},                // the operator's 3 characters
        {"AB", "(A) * (B)", 0},
        {"(A)", "((A))", 0},             // the operand's brackets never count
        {"~A", "(-(A)", 1},              // a signed operand takes no " * "
        {"1.A", "1.", 0},
        {"T<", "", 0},                   // a name with brackets of its own
        {"((<", "(", 1},
        {"(1)<", "(1", 1},
        {"12+(#", "", 0},
    };
    for (const Case& c : cases) {
        FormulaKeypad k = Keypad();
        press(k, c.keys);
        EXPECT_EQ(k.Text(), c.text) << c.keys;
        EXPECT_EQ(k.OpenBrackets(), c.open) << c.keys;
    }
}

TEST_F(FormulaTest, TypedTextIsRebuiltThroughTheKeysAndTheCaretFollows) {
    const struct Case {
        const char* name;
        const char* before;  // keys giving the text before the change
        std::string typed;
        size_t caret;        // after the change
        std::string text;
        size_t caret_after;
    } cases[] = {
        {"3 typed", "", "3", 1, "3", 1},
        {"then +", "3", "3+", 2, "3 + ", 4},
        {"then 4", "3+", "3 + 4", 5, "3 + 4", 5},
        {"3+4 pasted at once", "", "3+4", 3, "3 + 4", 4},
        {"the blank after an operator deleted", "12+3", "12 +3", 4, "123", 3},
        {"the blank before an operator deleted", "12+3", "12+ 3", 2, "1 + 3", 2},
        {"a comma is the point", "", "1,5", 3, "1.5", 3},
        {"an operand in brackets", "2", "2(A)", 4, "2 * (A)", 5},
        {"a bare name with its bracket", "", "(B+A)", 5, "(B + A)", 6},
        {"unknown names and control characters", "", "3*Foo+\x01" "A\t\x7f", 10, "3 + A", 5},
        {"a refused key is dropped", "", "(5)7.", 5, "(5)", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormulaKeypad k = Keypad();
        press(k, c.before);
        EXPECT_EQ(k.Typed(c.typed, c.caret), c.caret_after);
        EXPECT_EQ(k.Text(), c.text);
    }
    // A bracket typed after an operand's name is the formula's own.
    FormulaKeypad k = Keypad();
    k.Typed("(B+A)*(2", 8);
    EXPECT_EQ(k.Text(), "(B + A) * (2");
    EXPECT_EQ(k.OpenBrackets(), 1);
}

TEST_F(FormulaTest, PastedTextStaysWithinTheTextAndTheCompiledBounds) {
    const auto characters = [](const std::string& t) {
        return std::count_if(t.begin(), t.end(), [](char c) { return (c & 0xC0) != 0x80; });
    };
    FormulaKeypad k = Keypad();
    // 10,000 digits: a number compiles to a byte a digit, 200 at most.
    k.Typed(std::string(10000, '9'), 10000);
    EXPECT_EQ(k.Text(), std::string(200, '9'));
    // Operands take 3 bytes each: 66 of them fit, the 67th is refused.
    k.Typed(std::string(100, 'A'), 100);
    EXPECT_EQ(k.Text(), std::string(66, 'A'));
    EXPECT_FALSE(k.InsertSignal("B"));
    EXPECT_EQ(k.Text(), std::string(66, 'A'));
    // Operators widen the text: it stops at 299 characters.
    std::string sums;
    for (int i = 0; i < 5000; ++i) sums += "1+";
    k.Typed(sums, sums.size());
    EXPECT_LE(characters(k.Text()), 299);
    EXPECT_EQ(k.Text().substr(0, 12), "1 + 1 + 1 + ");
    EXPECT_GT(characters(k.Text()), 290);
    // Nothing of a key that would pass the bound is taken.
    const std::string full = k.Text();
    EXPECT_FALSE(k.Operator('+'));
    EXPECT_EQ(k.Text(), full);
    // Non-ASCII text is dropped whole, never cut inside a character.
    k.Typed("1\xC3\xA4+\xE2\x82\xAC" "2", 8);
    EXPECT_EQ(k.Text(), "1 + 2");
}

TEST_F(FormulaTest, TheTrailingOperandAndAShownTextsBrackets) {
    FormulaKeypad k = Keypad();
    const struct Case {
        const char* text;
        size_t trailing;
        int open;
    } cases[] = {
        {"2 * (A)", 2, 0},
        {"(Temp (C))", 9, 0},
        {"((A) + 1", 0, 1},
        {"(A) + (B)", 2, 0},
        {"(1)", 0, 0},
        {"((B", 0, 2},
    };
    for (const Case& c : cases) {
        k.SetText(c.text);
        EXPECT_EQ(k.TrailingOperandLength(), c.trailing) << c.text;
        EXPECT_EQ(k.OpenBrackets(), c.open) << c.text;
    }
}

TEST_F(FormulaTest, NewSignalsTakeTheFirstFreeNumberAndStopAtTwenty) {
    FormulaWorkingList list = List();
    list.Fill();
    EXPECT_EQ(list.Rows(), 0);
    EXPECT_FALSE(list.KeypadOn());
    EXPECT_EQ(list.NewSignal(), 0);
    EXPECT_EQ(list.Name(0), "Pseudo 1");
    EXPECT_TRUE(list.KeypadOn());
    EXPECT_EQ(core::g_project_modified, 1);
    ASSERT_EQ(list.NewSignal(), 1);
    ASSERT_TRUE(list.Rename(1, "Pseudo 3"));
    EXPECT_EQ(list.ProposedName(), "Pseudo 2");
    // Renaming sets no modified flag; a name is compared exactly.
    core::g_project_modified = 0;
    ScriptedUser user;
    user.Answer(1);
    user.Answer(1);
    EXPECT_FALSE(list.Rename(1, "Pseudo 3"));  // its own name
    EXPECT_FALSE(list.Rename(0, "Pseudo 3"));
    EXPECT_TRUE(list.Rename(0, "pseudo 3"));
    EXPECT_FALSE(list.Rename(0, ""));
    EXPECT_EQ(list.Name(0), "pseudo 3");
    // A name is cut to what the record's address text holds, whole characters.
    EXPECT_TRUE(list.Rename(0, "\xC3\xA4" + std::string(150, 'x')));
    EXPECT_EQ(list.Name(0), "\xC3\xA4" + std::string(97, 'x'));
    EXPECT_EQ(core::g_project_modified, 0);
    EXPECT_EQ(shown_codes(user), (std::vector<unsigned>{fd::kMsgNameTaken, fd::kMsgNameTaken}));

    // Trigger-state entries count towards the 20 but show no row; a table
    // loaded with more keeps them all.
    for (int i = 0; i < 21; ++i) Entry(("T" + std::to_string(i)).c_str(), nullptr, i);
    Entry("F", "(A) + 1");
    FormulaWorkingList loaded = List();
    loaded.Fill();
    EXPECT_EQ(loaded.EntryCount(), 22);
    EXPECT_EQ(loaded.Rows(), 1);
    EXPECT_EQ(loaded.HiddenCount(), 21);
    EXPECT_EQ(loaded.Text(0), "(A) + 1");
    ScriptedUser refused;
    refused.Answer(1);
    EXPECT_EQ(loaded.NewSignal(), -1);
    EXPECT_EQ(shown_codes(refused), std::vector<unsigned>{fd::kMsgTooMany});
    EXPECT_EQ(loaded.Rows(), 1);
}

TEST_F(FormulaTest, OkAfterDeletionsKeepsEveryNameAndFormulaOnItsEntry) {
    Entry("Alpha", "(A) + 1");
    Entry("Trig0", nullptr, 0);
    Entry("Beta", "(B) * 2");
    Entry("Trig1", nullptr, 1);
    Entry("Gamma", "3");
    Entry("Omega", "(A) - (B)");
    const core::PseudoSignalRecord* trig1 = table_->Entry(3);
    FormulaWorkingList list = List();
    list.Fill();
    ASSERT_EQ(list.Rows(), 4);
    EXPECT_EQ(list.HiddenCount(), 2);
    EXPECT_EQ(list.Name(1), "Beta");
    EXPECT_EQ(list.Text(1), "(B) * 2");

    ScriptedUser user;
    user.Answer(7);  // No: nothing goes
    EXPECT_FALSE(list.Delete(0).deleted);
    EXPECT_EQ(core::g_project_modified, 0);
    user.Answer(6);
    const auto first = list.Delete(0);  // Alpha
    EXPECT_TRUE(first.deleted);
    EXPECT_EQ(first.select, 0);
    EXPECT_EQ(core::g_project_modified, 1);
    user.Answer(6);
    EXPECT_EQ(list.Delete(2).select, 1);  // Omega, the last row: the new last
    ASSERT_TRUE(list.Rename(1, "Delta"));  // Gamma
    list.Compile(0, "(B) / 4");
    ASSERT_EQ(list.NewSignal(), 2);
    list.Compile(2, "(Temp (C)) + 0.5");
    EXPECT_EQ(list.Commit(), -1);
    EXPECT_EQ(Table(), (std::vector<std::string>{
                           "Trig0|0||Trig0",
                           "Beta|-1|(B) / 4|Beta",
                           "Trig1|1||Trig1",
                           "Delta|-1|3|Delta",
                           "Pseudo 1|-1|(Temp (C)) + 0.5|Pseudo 1",
                       }));
    EXPECT_EQ(table_->Entry(2), trig1);  // the trigger-state entries untouched
    EXPECT_EQ(shown_codes(user), (std::vector<unsigned>{fd::kMsgDelete, fd::kMsgDelete, fd::kMsgDelete}));
}

TEST_F(FormulaTest, OkRefusesAFormulaThatDoesNotCompileAndWritesNothing) {
    Entry("Alpha", "(A) + 1");
    const auto before = TableBytes();
    FormulaWorkingList list = List();
    list.Fill();
    list.Compile(0, "(A) + ");
    ASSERT_EQ(list.NewSignal(), 1);  // no formula yet
    ScriptedUser user;
    user.Answer(1);
    EXPECT_EQ(list.Commit(), 0);
    EXPECT_EQ(TableBytes(), before);
    EXPECT_EQ(shown_codes(user), std::vector<unsigned>{fd::kMsgNotCompiled});
}

// ---- the dialog ------------------------------------------------------------------

class FormulaDialogTest : public FormulaTest {
protected:
    static void Click(QWidget& dialog, int id) { ui::find_control<QAbstractButton>(&dialog, id)->click(); }
    static QString Shown(QWidget& dialog) { return ui::find_control<QLineEdit>(&dialog, fd::kFormula)->text(); }
    static std::vector<bool> Enabled(QWidget& dialog) {
        std::vector<bool> out;
        for (int id : {fd::kDigits[0], fd::kPlus, fd::kSign, fd::kClear, fd::kBackspace, fd::kDelete, fd::kInsert,
                       fd::kFormula, fd::kSignals, fd::kNew, ui::kIdOk})
            out.push_back(ui::find_control(&dialog, id)->isEnabled());
        return out;
    }
};

TEST_F(FormulaDialogTest, KeysTypingAndTheRowsReachTheEntriesAndOkWritesThem) {
    config_dialogs::CFormelDlg dialog(nullptr, table_.get(), record_.get());
    dialog.show();
    auto* list = ui::find_control<QTreeWidget>(&dialog, fd::kList);
    auto* combo = ui::find_control<QComboBox>(&dialog, fd::kSignals);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    // Only the new-signal button and OK work on an empty list.
    std::vector<bool> only_new_and_ok(9, false);
    only_new_and_ok.insert(only_new_and_ok.end(), {true, true});
    EXPECT_EQ(Enabled(dialog), only_new_and_ok);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), "Temp (C)");  // the last name

    Click(dialog, fd::kNew);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "Pseudo 1");
    EXPECT_EQ(Enabled(dialog), std::vector<bool>(11, true));
    Click(dialog, fd::kDigits[1]);
    Click(dialog, fd::kPlus);
    combo->setCurrentIndex(0);
    Click(dialog, fd::kInsert);
    EXPECT_EQ(Shown(dialog), "1 + (A)");
    auto* edit = ui::find_control<QLineEdit>(&dialog, fd::kFormula);
    edit->setFocus();
    edit->end(false);
    QTest::keyClicks(edit, "*2");
    EXPECT_EQ(Shown(dialog), "1 + (A) * 2");
    EXPECT_EQ(edit->cursorPosition(), edit->text().size());
    EXPECT_GT(dialog.Logic().Entry(0).length, 0);  // compiled at every change

    // A second row shows its own formula; the first keeps its own.
    Click(dialog, fd::kNew);
    EXPECT_EQ(Shown(dialog), "");
    Click(dialog, fd::kDigits[7]);
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_EQ(Shown(dialog), "1 + (A) * 2");
    // A refused rename puts the name back into the row.
    ScriptedUser user;
    user.Answer(1);
    dialog.OnEndLabelEdit(0, QStringLiteral("Pseudo 2"));
    EXPECT_EQ(list->topLevelItem(0)->text(0), "Pseudo 1");
    dialog.OnEndLabelEdit(0, QStringLiteral("Summe"));
    EXPECT_EQ(list->topLevelItem(0)->text(0), "Summe");

    Click(dialog, ui::kIdOk);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Table(), (std::vector<std::string>{"Summe|-1|1 + (A) * 2|Summe", "Pseudo 2|-1|7|Pseudo 2"}));
}

// A bracketed constant typed or built by the keys stays a constant where a
// signal bears its digits as name, through OK and a second opening; the
// signal in its brackets, chosen from the list, stays the signal.
TEST_F(FormulaDialogTest, ABracketedConstantStaysAConstantBesideASignalNamedByItsDigits) {
    Signal("10");
    const auto keys = [](QWidget& dialog) {
        for (int id : {fd::kOpen, fd::kDigits[1], fd::kDigits[0], fd::kClose, fd::kTimes, fd::kDigits[2]})
            ui::find_control<QAbstractButton>(&dialog, id)->click();
    };
    const auto typed = [](QWidget& dialog) {
        auto* edit = ui::find_control<QLineEdit>(&dialog, fd::kFormula);
        edit->setFocus();
        QTest::keyClicks(edit, "( 10)*2");
    };
    const auto chosen = [](QWidget& dialog) {
        auto* combo = ui::find_control<QComboBox>(&dialog, fd::kSignals);
        combo->setCurrentIndex(combo->findText("10"));
        ui::find_control<QAbstractButton>(&dialog, fd::kInsert)->click();
        for (int id : {fd::kTimes, fd::kDigits[2]}) ui::find_control<QAbstractButton>(&dialog, id)->click();
    };
    record_->address_records[3].scaled_value = 7;
    const struct {
        const char* how;
        std::function<void(QWidget&)> enter;
        double value;
    } cases[] = {{"keys", keys, 20}, {"typed", typed, 20}, {"chosen", chosen, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        table_ = std::make_unique<core::CPseudoSignalTable>(record_.get());
        {
            config_dialogs::CFormelDlg dialog(nullptr, table_.get(), record_.get());
            dialog.show();
            Click(dialog, fd::kNew);
            c.enter(dialog);
            Click(dialog, ui::kIdOk);
            ASSERT_EQ(dialog.result(), QDialog::Accepted);
        }
        for (int opening = 0; opening < 2; ++opening) {
            ASSERT_EQ(table_->Count(), 1);
            const core::PseudoSignalRecord* e = table_->Entry(0);
            double value = 0;
            ASSERT_TRUE(core::formula_evaluate(e->compiled, e->compiled_length, *record_, core::FormulaMode::kCurrent,
                                               &value));
            EXPECT_EQ(value, c.value) << "opening " << opening;
            // Opened again, its text shown and OK: compiled from that text.
            config_dialogs::CFormelDlg dialog(nullptr, table_.get(), record_.get());
            dialog.show();
            auto* list = ui::find_control<QTreeWidget>(&dialog, fd::kList);
            list->setCurrentItem(list->topLevelItem(0));
            auto* edit = ui::find_control<QLineEdit>(&dialog, fd::kFormula);
            const QString shown = edit->text();
            edit->setFocus();
            edit->end(false);
            for (qsizetype n = shown.size(); n > 0; --n) QTest::keyClick(edit, Qt::Key_Backspace);
            ASSERT_EQ(edit->text(), "");
            QTest::keyClicks(edit, shown);
            EXPECT_EQ(edit->text(), shown);
            Click(dialog, ui::kIdOk);
            ASSERT_EQ(dialog.result(), QDialog::Accepted);
        }
    }
}

TEST_F(FormulaDialogTest, DeleteAsksCancelWritesNothingAndHelpOpensTheTopic) {
    Entry("Alpha", "(A) + 1");
    Entry("Beta", "2");
    const auto before = TableBytes();
    RecordingHelp help;
    ui::set_help_service(&help);
    {
        config_dialogs::CFormelDlg dialog(nullptr, table_.get(), record_.get());
        dialog.show();
        auto* list = ui::find_control<QTreeWidget>(&dialog, fd::kList);
        EXPECT_EQ(Shown(dialog), "(A) + 1");  // row 0 selected
        ScriptedUser user;
        user.Answer(7);
        user.Answer(6);
        Click(dialog, fd::kDelete);
        EXPECT_EQ(list->topLevelItemCount(), 2);
        Click(dialog, fd::kDelete);
        ASSERT_EQ(list->topLevelItemCount(), 1);
        EXPECT_EQ(list->topLevelItem(0)->text(0), "Beta");
        EXPECT_EQ(Shown(dialog), "2");
        EXPECT_EQ(core::g_project_modified, 1);
        Click(dialog, fd::kClear);
        Click(dialog, fd::kHelp);
        QTest::keyClick(&dialog, Qt::Key_F1);
        Click(dialog, ui::kIdCancel);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    ui::set_help_service(nullptr);
    EXPECT_EQ(TableBytes(), before);
    const std::pair<uint32_t, int> topic{fd::kHelpTopic, 1};
    EXPECT_EQ(help.calls, (std::vector<std::pair<uint32_t, int>>{topic, topic}));
}

// Every text and message of both dialogs exists in each language library
// and in the built-in set.
TEST(FormulaDialogResourcesTest, EveryIdInUseExists) {
    using MessageText = const char* (*)(unsigned);
    for (const char* library : {"", "talmuna_de.so", "talmuna_en.so", "talmuna_fr.so"}) {
        SCOPED_TRACE(library);
        MessageText message_text = nullptr;
        if (*library) {
            std::string error;
            void* handle = platform::dynlib_open((std::string(KORVEX_BIN_DIR) + library).c_str(), &error);
            ASSERT_NE(handle, nullptr) << error;
            ASSERT_TRUE(ui::ResourceSource::instance().UseLibrary(handle));
            message_text = reinterpret_cast<MessageText>(platform::dynlib_symbol(handle, "message_text", nullptr));
            ASSERT_NE(message_text, nullptr);
        }
        const ui::ResourceSource& source = ui::ResourceSource::instance();
        for (int control : fd::kTextControls)
            EXPECT_FALSE(source.DialogText(fd::kTemplate, uint32_t(control)).empty()) << "287 control " << control;
        for (int control : config_dialogs::ra::kTextControls)
            EXPECT_FALSE(source.DialogText(config_dialogs::ra::kTemplate, uint32_t(control)).empty())
                << "277 control " << control;
        std::vector<unsigned> codes(std::begin(fd::kUsedMessages), std::end(fd::kUsedMessages));
        codes.insert(codes.end(), std::begin(config_dialogs::ra::kUsedMessages),
                     std::end(config_dialogs::ra::kUsedMessages));
        for (unsigned code : codes)
            EXPECT_TRUE(!message_text || (message_text(code) && *message_text(code))) << std::hex << code;
    }
    ui::ResourceSource::instance().UseBuiltIn();
}

// ---- pictures --------------------------------------------------------------------

using XvfbFormulaDialogs = FormulaDialogTest;

TEST_F(XvfbFormulaDialogs, BothDialogsForReview) {
    if (!std::getenv("KORVEX_XVFB")) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    Entry("Summe", "(A) + (B) * 2");
    Entry("Trig0", nullptr, 0);
    Entry("Temperatur", "((Temp (C)) - 32) / 1.8");
    {
        config_dialogs::CFormelDlg dialog(nullptr, table_.get(), record_.get());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ui::test::save_screen(&dialog, "formula_dialog");
    }
    config_dialogs::CAdrInput50 page;
    page.resize(1000, 600);
    page.show();
    page.OnSetActive();
    config_dialogs::CReplaceAddress replace(page);
    replace.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&replace));
    ui::test::save_screen(&replace, "replace_address");
}

}  // namespace
