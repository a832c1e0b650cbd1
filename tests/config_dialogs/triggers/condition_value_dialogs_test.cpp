// The condition value dialogs over the S7 driver's own value texts:
// thresholds, the typing filter, leaving a field, the tolerance up-down,
// the bit dialog and the help topics.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>

#include "config_dialogs/triggers/ui/condition_value_dialogs.h"
#include "config_dialogs/sheet/ui/up_down.h"
#include "core/config/program_settings.h"
#include "trigger_test_support.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/dialogs/help_service.h"
#include "ui_test_support.h"

namespace {

using namespace korvex::config_dialogs;
using korvex::ui::find_control;

class ConditionValueDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s7_.ok()) << "the S7 driver's module";
        korvex::core::g_address_display = 0;
    }
    static QLineEdit* Edit(QDialog& d, int id) { return find_control<QLineEdit>(&d, id); }

    trigger_test::BoundS7 s7_;
};

TEST_F(ConditionValueDialogsTest, ThresholdsFollowValueAndTolerance) {
    constexpr int kUnsigned = 3, kSigned = 0x2004;
    AddressRecord word = s7_.Signal("MW 10", kUnsigned);
    AddressRecord signed_word = s7_.Signal("MW 12", kSigned);
    signed_word.type |= kAddrTypeSigned;
    // A double word shown as REAL holds float cells.
    AddressRecord real = s7_.Signal("MD 20", 0x1007);
    real.type = uint16_t((real.type & ~0x1E) | kAddrTypeFloat);
    const struct Case {
        AddressRecord* signal;
        const char *value, *tolerance, *upper, *lower;
    } cases[] = {
        {&word, "5", "10", "15", "0"},         // an unsigned result below 0 is 0
        {&word, "5", "0", "", ""},              // no tolerance: no thresholds
        {&word, "20", "3", "23", "17"},
        {&signed_word, "5", "10", "15", "-5"},
    };
    for (const Case& c : cases) {
        CTriggerRegValue dialog(c.signal);
        dialog.SetValueText(c.value);
        dialog.SetToleranceText(c.tolerance);
        EXPECT_EQ(Edit(dialog, cv::kUpper)->text().toStdString(), c.upper) << c.signal->address << " " << c.value;
        EXPECT_EQ(Edit(dialog, cv::kLower)->text().toStdString(), c.lower) << c.signal->address << " " << c.value;
    }
    // A float signal keeps a negative lower threshold: the trigger compares it so.
    RegValueLogic logic(&real);
    logic.SetValue(1.5);
    logic.SetTolerance(2);
    double lower = 0, upper = 0;
    ASSERT_TRUE(driver_read(&real, logic.Lower(), &lower));
    ASSERT_TRUE(driver_read(&real, logic.Upper(), &upper));
    EXPECT_DOUBLE_EQ(lower, -0.5);
    EXPECT_DOUBLE_EQ(upper, 3.5);
    // A text the driver refuses changes nothing.
    EXPECT_FALSE(logic.SetValueText("x1"));
    EXPECT_DOUBLE_EQ(logic.Number(RegValueLogic::kValueField), 1.5);
}

TEST_F(ConditionValueDialogsTest, ARefusedCharacterNeverStaysAndTheCaretGoesBackOne) {
    AddressRecord word = s7_.Signal("MW 10", 3);
    CTriggerRegValue dialog(&word);
    dialog.SetValueText("123");
    dialog.SetTolerance(0);
    QLineEdit* value = Edit(dialog, cv::kValue);
    ASSERT_EQ(value->text(), "123");
    value->setCursorPosition(2);
    QTest::keyClick(value, Qt::Key_A);
    EXPECT_EQ(value->text(), "123");
    EXPECT_EQ(value->cursorPosition(), 2) << "back before the refused character";
    value->setCursorPosition(3);
    QTest::keyClick(value, Qt::Key_4);
    EXPECT_EQ(value->text(), "1234");
    EXPECT_EQ(dialog.GetValueText(), "1234");
    // Pasted text goes the same way.
    QApplication::clipboard()->setText("9z");
    value->setCursorPosition(4);
    value->paste();
    EXPECT_EQ(value->text(), "1234");
    EXPECT_EQ(dialog.GetValueText(), "1234");
    QLineEdit* tolerance = Edit(dialog, cv::kTolerance);
    tolerance->setCursorPosition(tolerance->text().size());
    QTest::keyClick(tolerance, Qt::Key_Q);
    EXPECT_EQ(tolerance->text(), "0");
    EXPECT_EQ(value->maxLength(), 99);
    EXPECT_EQ(tolerance->maxLength(), 99);
    // The name and the thresholds show the dialog's values whatever is typed.
    QLineEdit* name = Edit(dialog, cv::kName);
    QTest::keyClick(name, Qt::Key_X);
    EXPECT_EQ(name->text(), QString::fromUtf8(word.address));
}

TEST_F(ConditionValueDialogsTest, LeavingAFieldNormalisesOrRefusesWithTheFocusBack) {
    korvex::ui::test::ScriptedUser user;
    AddressRecord word = s7_.Signal("MW 10", 3);
    CTriggerRegValue dialog(&word);
    dialog.SetValue(0);
    QLineEdit* value = Edit(dialog, cv::kValue);
    auto leave = [](QLineEdit* edit) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
        QApplication::processEvents();
    };
    value->setText("007");
    leave(value);
    EXPECT_EQ(value->text(), "7");
    EXPECT_EQ(dialog.GetValueText(), "7");
    EXPECT_TRUE(user.Seen().empty());

    user.Answer(1);
    value->setText("7b");  // not typed: only leaving sees it
    leave(value);
    ASSERT_EQ(user.Seen().size(), 1u);
    EXPECT_NE(user.Seen()[0].text.indexOf("20100109"), -1) << user.Seen()[0].text.toStdString();
    EXPECT_EQ(value->selectedText(), "7b") << "all its text selected";
    EXPECT_EQ(dialog.GetValueText(), "7") << "nothing stored";

    // The up-down: minus its delta, never below 0; an unreadable text refused.
    auto* up_down = find_control<CUpDown>(&dialog, cv::kToleranceUpDown);
    ASSERT_NE(up_down, nullptr);
    QLineEdit* tolerance = Edit(dialog, cv::kTolerance);
    tolerance->setText("1");
    up_down->Step(-1);
    EXPECT_EQ(tolerance->text(), "2");
    for (int i = 0; i < 3; ++i) up_down->Step(+1);
    EXPECT_EQ(tolerance->text(), "0");
    EXPECT_EQ(Edit(dialog, cv::kUpper)->text(), "");
    user.Answer(1);
    tolerance->setText("x");
    up_down->Step(-1);
    EXPECT_EQ(user.Seen().size(), 2u);
    EXPECT_EQ(dialog.GetToleranceText(), "0");
}

TEST_F(ConditionValueDialogsTest, BitDialogListsTrueAboveFalseAndTakesTheGivenValue) {
    AddressRecord bit = s7_.Signal("E 1.0");
    ASSERT_TRUE(bit.type & kAddrTypeBit);
    for (const char* given : {"0", "1"}) {
        CTriggerBinValue dialog(&bit);
        dialog.SetChoice(given);
        auto* combo = find_control<QComboBox>(&dialog, cv::kOperator);
        ASSERT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->itemText(0), "1 - TRUE");
        EXPECT_EQ(combo->itemText(1), "0 - FALSE");
        EXPECT_EQ(combo->currentText(), given[0] == '0' ? "0 - FALSE" : "1 - TRUE");
        dialog.accept();
        EXPECT_EQ(dialog.GetValueText(), given);
    }
    CTriggerBinValue fresh(&bit);
    EXPECT_EQ(fresh.GetValueText(), "1");
    EXPECT_EQ(find_control<QLineEdit>(&fresh, cv::kName)->text(), QString::fromUtf8(bit.address));
}

struct HelpCalls : korvex::ui::HelpService {
    std::vector<std::pair<uint32_t, int>> calls;
    void WinHelp(uint32_t data, int command) override { calls.emplace_back(data, command); }
};

TEST_F(ConditionValueDialogsTest, HelpKeyOpensEachDialogsTopic) {
    HelpCalls help;
    korvex::ui::set_help_service(&help);
    AddressRecord bit = s7_.Signal("E 1.0");
    AddressRecord word = s7_.Signal("MW 10");
    CTriggerBinValue bin(&bit);
    CTriggerRegValue reg(&word);
    for (QDialog* d : {static_cast<QDialog*>(&bin), static_cast<QDialog*>(&reg)}) QTest::keyClick(d, Qt::Key_F1);
    korvex::ui::set_help_service(nullptr);
    EXPECT_EQ(help.calls, (std::vector<std::pair<uint32_t, int>>{{0x2010E, 1}, {0x20110, 1}}));
}

TEST(XvfbConditionValueDialogs, BothDialogsForReview) {
    if (!std::getenv("KORVEX_XVFB")) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    trigger_test::BoundS7 s7;
    ASSERT_TRUE(s7.ok());
    AddressRecord bit = s7.Signal("E 1.0");
    AddressRecord word = s7.Signal("MW 10", 3);
    CTriggerBinValue bin(&bit);
    bin.SetChoice("0");
    CTriggerRegValue reg(&word);
    reg.SetOperator("<>");
    reg.SetValue(5);
    reg.SetTolerance(10);
    for (auto [dialog, name] : {std::pair<QDialog*, const char*>{&bin, "condition_value_bit"},
                                std::pair<QDialog*, const char*>{&reg, "condition_value_register"}}) {
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        korvex::ui::test::save_screen(dialog, name);
        dialog->hide();
    }
    EXPECT_EQ(reg.Logic().Lower(), "0");
}

}  // namespace
