// Messages reach a QMessageBox on the GUI thread through the bound language
// library, and the button pressed comes back as the code's answer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

#include "core/config/language_library.h"
#include "ui_test_support.h"

namespace {

using korvex::ui::test::ScriptedUser;

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(korvex::core::bind_language_library(0, KORVEX_BIN_DIR), korvex::core::kLanguageBound);
    }
    void TearDown() override { korvex::core::unbind_language_library(); }
};

struct CodeCase {
    unsigned code;
    int answer;
    int buttons;  // QMessageBox::StandardButtons offered
};

TEST_F(MessageBoxTest, EachButtonSetAnswersWithTheButtonPressed) {
    const CodeCase cases[] = {
        {0x2010FF01u, 1, QMessageBox::Ok},                                      // error, OK
        {0x0101FF01u, 2, QMessageBox::Ok | QMessageBox::Cancel},                // OK and Cancel
        {0x0241011Eu, 7, QMessageBox::Yes | QMessageBox::No},                   // Yes and No
        {0x0241011Eu, 6, QMessageBox::Yes | QMessageBox::No},
        {0x0401FF01u, 2, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
        {0x2401FF01u, 7, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " answered " << std::dec << c.answer);
        ScriptedUser user;
        user.Answer(c.answer);
        EXPECT_EQ(display_message(c.code, 0, 0), c.answer);
        auto seen = user.Seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_FALSE(seen[0].unexpected);
        EXPECT_EQ(seen[0].buttons, c.buttons);
        EXPECT_FALSE(seen[0].text.isEmpty());
    }
}

TEST_F(MessageBoxTest, KnownTextWithInsertedValuesIsShown) {
    ScriptedUser user;
    user.Answer(1);
    EXPECT_EQ(display_message(0x2010020Fu, reinterpret_cast<intptr_t>("S7 [1]"), -42), 1);
    auto seen = user.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].text.contains("S7 [1]"));
    EXPECT_TRUE(seen[0].text.contains("-42"));
}

TEST_F(MessageBoxTest, YesNoCancelFromAWorkerShowsOnTheGuiThreadWhileTheSenderWaits) {
    ScriptedUser user;
    user.Answer(2);
    user.Answer(6);
    int first = 0, second = 0;
    bool worker_on_gui = true;
    korvex::ui::test::run_in_worker([&] {
        worker_on_gui = QThread::currentThread() == QCoreApplication::instance()->thread();
        first = display_message(0x0401FF01u, 0, 0);
        second = display_message(0x0401FF01u, 0, 0);
    });
    EXPECT_FALSE(worker_on_gui);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 6);
    auto seen = user.Seen();
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& box : seen) {
        EXPECT_TRUE(box.on_gui_thread);
        EXPECT_EQ(box.buttons, int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
    }
}

TEST_F(MessageBoxTest, BuiltInFallbackAlsoReachesTheBox) {
    korvex::core::unbind_language_library();
    ScriptedUser user;
    user.Answer(7);
    EXPECT_EQ(display_message(0x02FFFFFFu, 5, 6), 7);
    auto seen = user.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].text.contains("0x02FFFFFF"));
}

}  // namespace
