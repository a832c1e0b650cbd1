#include "platform/message_box.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace platform;

namespace {
void clear_answers() {
    set_message_box_hook(nullptr);
    set_scripted_answer(0);
    unsetenv("KORVEX_MSGBOX_ANSWER");
}
}  // namespace

// A question no one can see is answered with the button that changes
// nothing; a scripted answer, set or from the environment, wins.
TEST(MessageBox, HeadlessAnswersTheSafeButtonUnlessScripted) {
    const struct Case {
        int buttons, scripted;
        const char* env;
        int answer;
    } cases[] = {
        {kMbOk, 0, nullptr, kIdOk},
        {kMbOkCancel, 0, nullptr, kIdCancel},
        {kMbYesNo, 0, nullptr, kIdNo},
        {kMbYesNoCancel, 0, nullptr, kIdCancel},
        {kMbYesNo, kIdYes, nullptr, kIdYes},
        {kMbYesNoCancel, kIdNo, nullptr, kIdNo},
        {kMbOkCancel, kIdOk, nullptr, kIdOk},
        {kMbYesNo, 0, "6", kIdYes},
        {kMbOkCancel, 0, "1", kIdOk},
        {kMbYesNo, kIdNo, "6", kIdNo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "buttons " << c.buttons << " scripted " << c.scripted << " env "
                                        << (c.env ? c.env : "-"));
        clear_answers();
        set_scripted_answer(c.scripted);
        if (c.env) setenv("KORVEX_MSGBOX_ANSWER", c.env, 1);
        EXPECT_EQ(message_box("t", "c", c.buttons, kIconQuestion), c.answer);
    }
    clear_answers();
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

// A plug-in links a copy of the layer of its own and is loaded privately;
// its questions still reach the program's hook, and without one the
// program's scripted answer.
TEST(MessageBox, APluginsQuestionReachesTheProgramsHook) {
    void* plugin = dlopen(FIXTURE_DIR "fixture_plugin.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    auto ask = reinterpret_cast<int (*)(int)>(dlsym(plugin, "fixture_ask"));
    ASSERT_NE(ask, nullptr);

    std::string seen;
    int seen_buttons = -1;
    set_message_box_hook([&](const std::string& t, const std::string& c, int b, int) {
        seen = c + ": " + t;
        seen_buttons = b;
        return kIdYes;
    });
    EXPECT_EQ(ask(kMbYesNo), kIdYes);
    EXPECT_EQ(seen, "plug-in: from the plug-in");
    EXPECT_EQ(seen_buttons, kMbYesNo);

    clear_answers();
    EXPECT_EQ(ask(kMbYesNo), kIdNo);
    set_scripted_answer(kIdYes);
    EXPECT_EQ(ask(kMbYesNo), kIdYes);
    clear_answers();
    dlclose(plugin);
}
