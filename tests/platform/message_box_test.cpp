#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;

TEST(MessageBox, HeadlessAnswersTheFirstButtonUnlessScripted) {
    set_message_box_hook(nullptr);
    set_scripted_answer(0);
    unsetenv("KORVEX_MSGBOX_ANSWER");
    EXPECT_EQ(message_box("t", "c", kMbOk, kIconStop), kIdOk);
    EXPECT_EQ(message_box("t", "c", kMbYesNo, kIconQuestion), kIdYes);
    set_scripted_answer(kIdNo);
    EXPECT_EQ(message_box("t", "c", kMbYesNo, kIconQuestion), kIdNo);
    set_scripted_answer(0);
    setenv("KORVEX_MSGBOX_ANSWER", "2", 1);
    EXPECT_EQ(message_box("t", "c", kMbOkCancel, kIconNone), kIdCancel);
    unsetenv("KORVEX_MSGBOX_ANSWER");
}

TEST(MessageBox, AnInstalledHookSeesTheMessageAndAnswers) {
    std::string seen_text, seen_caption;
    int seen_buttons = -1, seen_icon = -1;
    set_message_box_hook([&](const std::string& t, const std::string& c, int b, int i) {
        seen_text = t;
        seen_caption = c;
        seen_buttons = b;
        seen_icon = i;
        return kIdCancel;
    });
    EXPECT_EQ(message_box("Out of memory", "ERROR", kMbOk, kIconStop), kIdCancel);
    EXPECT_EQ(seen_text, "Out of memory");
    EXPECT_EQ(seen_caption, "ERROR");
    EXPECT_EQ(seen_buttons, kMbOk);
    EXPECT_EQ(seen_icon, kIconStop);
    set_message_box_hook(nullptr);
}
