#include "core/config/language_library.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/message_box.h"
#include "platform/paths.h"

using namespace korvex::core;

namespace {

struct Shown {
    std::string text, caption;
    int buttons = -1, icon = -1;
    int count = 0;
};

std::string library_temp_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string root = CORE_TEST_TMP_ROOT;
    mkdir(root.c_str(), 0755);
    std::string dir = root + info->test_suite_name() + "." + info->name() + "." + std::to_string(getpid()) + "/";
    std::system(("rm -rf '" + dir + "'").c_str());
    mkdir(dir.c_str(), 0755);
    return dir;
}

class LanguageLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        unbind_language_library();
        platform::set_scripted_answer(0);
    }
    void TearDown() override {
        platform::set_message_box_hook(nullptr);
        platform::set_scripted_answer(0);
        unbind_language_library();
    }
    // Records what is shown and answers `answer`.
    void capture(int answer) {
        platform::set_message_box_hook([this, answer](const std::string& text, const std::string& caption,
                                                      int buttons, int icon) {
            shown_.text = text;
            shown_.caption = caption;
            shown_.buttons = buttons;
            shown_.icon = icon;
            ++shown_.count;
            return answer;
        });
    }
    Shown shown_;
};

// The top byte of a code selects buttons and icon; the user's answer comes
// back unchanged. Checked for the built-in fallback and for each library.
struct ButtonCase {
    unsigned code;
    int buttons, icon, answer;
};
const ButtonCase kButtonCases[] = {
    {0x00210111, platform::kMbOk, platform::kIconInfo, platform::kIdOk},
    {0x0181011A, platform::kMbOkCancel, platform::kIconQuestion, platform::kIdCancel},
    {0x01810119, platform::kMbOkCancel, platform::kIconQuestion, platform::kIdOk},
    {0x0241011E, platform::kMbYesNo, platform::kIconQuestion, platform::kIdNo},
    {0x0241011E, platform::kMbYesNo, platform::kIconQuestion, platform::kIdYes},
    {0x04000001, platform::kMbYesNoCancel, platform::kIconQuestion, platform::kIdCancel},
    {0x2010FF02, platform::kMbOk, platform::kIconStop, platform::kIdOk},
    {0x24100703, platform::kMbYesNoCancel, platform::kIconStop, platform::kIdNo},
    {0x4020010B, platform::kMbOk, platform::kIconWarning, platform::kIdOk},
};

void check_buttons_table(const Shown& shown, const char* where, const std::function<void(int)>& capture) {
    for (const ButtonCase& c : kButtonCases) {
        capture(c.answer);
        EXPECT_EQ(display_message(c.code, 0, 0), c.answer) << where << " 0x" << std::hex << c.code;
        EXPECT_EQ(shown.buttons, c.buttons) << where << " 0x" << std::hex << c.code;
        EXPECT_EQ(shown.icon, c.icon) << where << " 0x" << std::hex << c.code;

        // Headless, under the scripted user.
        platform::set_message_box_hook(nullptr);
        platform::set_scripted_answer(c.answer);
        EXPECT_EQ(display_message(c.code, 0, 0), c.answer) << where << " scripted 0x" << std::hex << c.code;
        platform::set_scripted_answer(0);
    }
}

TEST_F(LanguageLibraryTest, FallbackButtonsIconsAndAnswers) {
    ASSERT_EQ(bound_display_message(), nullptr);
    check_buttons_table(shown_, "fallback", [this](int a) { capture(a); });
}

TEST_F(LanguageLibraryTest, LibraryButtonsIconsAndAnswers) {
    for (int language : {0, 1, 3}) {
        ASSERT_EQ(bind_language_library(language, KORVEX_BIN_DIR), kLanguageBound) << language;
        check_buttons_table(shown_, language_library_name(language), [this](int a) { capture(a); });
    }
}

TEST_F(LanguageLibraryTest, FallbackShowsCodeAndBothValues) {
    capture(platform::kIdOk);
    display_message(0x20100701, intptr_t{0x1F}, intptr_t{-2});
    EXPECT_NE(shown_.text.find("0x20100701"), std::string::npos) << shown_.text;
    EXPECT_NE(shown_.text.find("0x1F"), std::string::npos) << shown_.text;
    EXPECT_NE(shown_.text.find("0xFFFFFFFFFFFFFFFE"), std::string::npos) << shown_.text;
}

TEST_F(LanguageLibraryTest, EachLanguageLoadsByNameAndShowsItsOwnText) {
    EXPECT_STREQ(language_library_name(0), "talmuna_de.so");
    EXPECT_STREQ(language_library_name(1), "talmuna_en.so");
    EXPECT_STREQ(language_library_name(3), "talmuna_fr.so");
    EXPECT_EQ(language_library_name(2), nullptr);

    capture(platform::kIdOk);
    const char* file = "/projects/anlage.prj";
    std::string texts[3], captions[3];
    int i = 0;
    for (int language : {0, 1, 3}) {
        ASSERT_EQ(bind_language_library(language, KORVEX_BIN_DIR), kLanguageBound);
        ASSERT_NE(bound_display_message(), nullptr);
        display_message(0x20100701, reinterpret_cast<intptr_t>(file), 0);
        EXPECT_NE(shown_.text.find(file), std::string::npos) << shown_.text;
        texts[i] = shown_.text;
        captions[i] = shown_.caption;
        ++i;
    }
    EXPECT_NE(texts[0], texts[1]);
    EXPECT_NE(texts[1], texts[2]);
    EXPECT_NE(texts[0], texts[2]);
    EXPECT_NE(captions[0], captions[1]);
}

TEST_F(LanguageLibraryTest, ProgramFolderIsTheDefault) {
    // The test executable's folder holds no language library.
    EXPECT_EQ(bind_language_library(1), kLanguageNotLoaded);
    EXPECT_EQ(bound_display_message(), nullptr);
}

TEST_F(LanguageLibraryTest, MissingLibraryKeepsThePreviousBinding) {
    ASSERT_EQ(bind_language_library(1, KORVEX_BIN_DIR), kLanguageBound);
    DisplayMessageFn english = bound_display_message();
    std::string empty = library_temp_dir();
    EXPECT_EQ(bind_language_library(3, empty), kLanguageNotLoaded);
    EXPECT_EQ(bound_display_message(), english);
    capture(platform::kIdOk);
    display_message(0x2010FF02, 0, 0);
    EXPECT_EQ(shown_.caption, "Error");
}

TEST_F(LanguageLibraryTest, OtherLanguageValueLoadsNothingAndKeepsTheMessageFunction) {
    EXPECT_EQ(bind_language_library(2, KORVEX_BIN_DIR), kLanguageNoLibrary);
    EXPECT_EQ(bound_display_message(), nullptr);  // still the fallback
    ASSERT_EQ(bind_language_library(0, KORVEX_BIN_DIR), kLanguageBound);
    DisplayMessageFn german = bound_display_message();
    EXPECT_EQ(bind_language_library(7, KORVEX_BIN_DIR), kLanguageNoLibrary);
    EXPECT_EQ(bound_display_message(), german);
}

TEST_F(LanguageLibraryTest, LibraryWithoutTheExportEndsTheProcess) {
    // Forked at the statement, so the child writes into this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    std::string dir = library_temp_dir();
    std::string lib = dir + "talmuna_de.so";
    std::system(("cp '" CORE_FIXTURE_DIR "fixture_language_no_export.so' '" + lib + "'").c_str());
    ASSERT_EQ(access(lib.c_str(), R_OK), 0);
    std::string error_file = dir + "error.txt";
    {
        std::FILE* f = std::fopen(error_file.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("earlier entry\r\n", f);
        std::fclose(f);
    }
    setenv("KORVEX_ERROR_FILE", error_file.c_str(), 1);

    EXPECT_EXIT(bind_language_library(0, dir), ::testing::ExitedWithCode(1), "Error in talmuna_de.so");

    unsetenv("KORVEX_ERROR_FILE");
    std::string content;
    ASSERT_TRUE(platform::read_whole_file(error_file, content));
    EXPECT_EQ(content, "earlier entry\r\nError in talmuna_de.so\r\n\r\nDas Programm wird beendet!");
}

void returns_anyway(const char* message) { std::fprintf(stderr, "replacement saw: %s\n", message); }

// A driver's value text as a person of each language reads it: the decimal
// formats take the language's mark; hex, time of day and characters keep
// their points, which belong to their notation.
TEST(ValueTextForPerson, DecimalFormatsOnlyTakeTheLanguagesMark) {
    const struct {
        uint16_t format;
        const char* text;
        const char *de, *en, *fr;
    } cases[] = {
        {3, "1094.50", "1094,50", "1094.50", "1094,50"},
        {4, "-2.5", "-2,5", "-2.5", "-2,5"},
        {0x0107, "1.2345e+008", "1,2345e+008", "1.2345e+008", "1,2345e+008"},  // the low byte counts
        {7, "15616", "15616", "15616", "15616"},
        {12, "TOD#08:32:41.071", "TOD#08:32:41.071", "TOD#08:32:41.071", "TOD#08:32:41.071"},
        {6, "'.'", "'.'", "'.'", "'.'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(value_text_for_person(c.format, c.text, 0), c.de) << c.text;
        EXPECT_EQ(value_text_for_person(c.format, c.text, 1), c.en) << c.text;
        EXPECT_EQ(value_text_for_person(c.format, c.text, 3), c.fr) << c.text;
    }
}

TEST_F(LanguageLibraryTest, FatalExitReplacementThatReturnsStillEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string dir = library_temp_dir();
    setenv("KORVEX_ERROR_FILE", (dir + "error.txt").c_str(), 1);
    EXPECT_EXIT(
        {
            set_fatal_exit(&returns_anyway);
            fatal_exit("broken state");
        },
        ::testing::ExitedWithCode(1), "replacement saw: broken state");
    unsetenv("KORVEX_ERROR_FILE");
}

}  // namespace
