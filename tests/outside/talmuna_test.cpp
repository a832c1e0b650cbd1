// The three language libraries, loaded as the main program loads them.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "talmuna/message_table.h"
#include "talmuna/resource_table.h"

namespace {

using DisplayMessageFn = int (*)(unsigned, intptr_t, intptr_t);
using MessageTextFn = const char* (*)(unsigned);
using HostBox = int (*)(const char*, const char*, int, int);
using SetBoxFn = void (*)(HostBox);

// Every code the recording core hands to display_message.
const unsigned kCodesInUse[] = {
    0x4010FF62, 0x2010020C, 0x2010FF06, 0x2010FF08, 0x2010FF09, 0x00210111, 0x2010FF12, 0x2010020F, 0x0241011E,
    0x2010FF01, 0x20100401, 0x2010020D, 0x2010FF04, 0x2010FF05, 0x4020010B, 0x00810107, 0x2010010C,
    0x00810108, 0x20100203, 0x20100207, 0x2010FF02, 0x0181011A, 0x20100701, 0x20100707, 0x2010020B,
    0x00200706, 0x01810119, 0x20100604, 0x20100605, 0x20100606, 0x2010FF03, 0x20100802, 0x20100209,
    0x2010FF1A, 0x2010FF1B, 0x2010020E, 0x00200708,
    0x0241011B,  // the folder check of the directory options
    // Signal files in windows.
    0x00210114, 0x00200603, 0x00810134, 0x04410110, 0x20100602, 0x20100208, 0x20100302, 0x20100303,
    0x00100501, 0x20100607, 0x20100608,
    // A signal file another running instance still records; a torn one
    // beside another recording's reserve file.
    0x2010FF64, 0x2010FF65,
    // Exports and the analysis tools over a signal window; a failed print.
    0x20100A01, 0x20100A04, 0x20100A05, 0x20100901,
    // An export without a data line; export settings the store did not take.
    0x20100A0C, 0x20100A0D,
};

struct Library {
    const char* file;
    void* handle = nullptr;
    DisplayMessageFn display = nullptr;
    MessageTextFn text = nullptr;
    SetBoxFn set_box = nullptr;
};

struct Shown {
    std::string text, caption;
    int buttons = -1, icon = -1;
};
Shown g_shown;
int g_answer = 0;

int capture_box(const char* text, const char* caption, int buttons, int icon) {
    g_shown = {text, caption, buttons, icon};
    return g_answer;
}

class TalmunaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (Library& lib : libs_) {
            lib.handle = dlopen((std::string(KORVEX_BIN_DIR) + lib.file).c_str(), RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE(lib.handle, nullptr) << dlerror();
            lib.display = reinterpret_cast<DisplayMessageFn>(dlsym(lib.handle, "display_message"));
            lib.text = reinterpret_cast<MessageTextFn>(dlsym(lib.handle, "message_text"));
            lib.set_box = reinterpret_cast<SetBoxFn>(dlsym(lib.handle, "set_message_box_function"));
            ASSERT_TRUE(lib.display && lib.text && lib.set_box) << lib.file;
        }
    }
    void SetUp() override {
        for (Library& lib : libs_) lib.set_box(&capture_box);
        g_shown = {};
    }
    void TearDown() override {
        for (Library& lib : libs_) lib.set_box(nullptr);
    }
    static Library libs_[3];
};
Library TalmunaTest::libs_[3] = {{"talmuna_de.so"}, {"talmuna_en.so"}, {"talmuna_fr.so"}};

// The conversions a text uses, in order ("%%" is no conversion).
std::string conversions(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        out += p[1];
        if (p[1]) ++p;
    }
    return out;
}

TEST_F(TalmunaTest, EveryCodeInUseHasATextInEveryLanguage) {
    for (unsigned code : kCodesInUse) {
        std::set<std::string> texts;
        for (Library& lib : libs_) {
            const char* t = lib.text(code);
            ASSERT_NE(t, nullptr) << lib.file << " code 0x" << std::hex << code;
            EXPECT_GT(std::strlen(t), 10u) << lib.file << " code 0x" << std::hex << code;
            texts.insert(t);
        }
        EXPECT_EQ(texts.size(), 3u) << "code 0x" << std::hex << code << " is not translated";
    }
    EXPECT_EQ(libs_[0].text(0x12345678), nullptr);
}

TEST(TalmunaTable, CodesAreUniqueAndTextsUseTheDeclaredValues) {
    std::set<uint32_t> codes;
    for (const talmuna::MessageEntry& e : talmuna::kMessages) {
        EXPECT_TRUE(codes.insert(e.code).second) << "duplicate 0x" << std::hex << e.code;
        for (const char* text : e.text)
            EXPECT_EQ(conversions(text), e.args) << "0x" << std::hex << e.code << ": " << text;
    }
    for (unsigned code : kCodesInUse) EXPECT_TRUE(codes.count(code)) << "0x" << std::hex << code;
}

// A second row for an id would be shadowed by the first and its texts lost.
TEST(TalmunaTable, StringsAndDialogTextsHaveOneRowPerId) {
    std::set<uint32_t> strings;
    for (size_t i = 0; i < talmuna::kStringCount; ++i)
        EXPECT_TRUE(strings.insert(talmuna::kStrings[i].id).second) << "string " << talmuna::kStrings[i].id;
    std::set<std::pair<uint32_t, uint32_t>> controls;
    for (size_t i = 0; i < talmuna::kDialogTextCount; ++i) {
        const talmuna::DialogTextEntry& e = talmuna::kDialogTexts[i];
        EXPECT_TRUE(controls.insert({e.dialog, e.control}).second) << "dialog " << e.dialog << " control " << e.control;
    }
}

TEST_F(TalmunaTest, ButtonsAndIconFollowTheTopByteAndTheAnswerComesBack) {
    struct Case {
        unsigned code;
        int buttons, icon, answer;
    } cases[] = {
        {0x00210111, 0, 0x40, 1},  // OK
        {0x0181011A, 1, 0x20, 2},  // OK, Cancel
        {0x0241011E, 4, 0x20, 7},  // Yes, No
        {0x04000001, 3, 0x20, 6},  // Yes, No, Cancel (unknown code: same rule)
        {0x2010FF01, 0, 0x10, 1},  // error
        {0x24100703, 3, 0x10, 2},  // error with Yes, No, Cancel
        {0x4020010B, 0, 0x30, 1},  // 0x40: OK, warning
    };
    const char* name = "X";
    for (Library& lib : libs_) {
        for (const Case& c : cases) {
            g_answer = c.answer;
            EXPECT_EQ(lib.display(c.code, reinterpret_cast<intptr_t>(name), reinterpret_cast<intptr_t>(name)),
                      c.answer)
                << lib.file << " 0x" << std::hex << c.code;
            EXPECT_EQ(g_shown.buttons, c.buttons) << lib.file << " 0x" << std::hex << c.code;
            EXPECT_EQ(g_shown.icon, c.icon) << lib.file << " 0x" << std::hex << c.code;
            EXPECT_FALSE(g_shown.caption.empty());
        }
    }
}

TEST_F(TalmunaTest, InsertedValuesAppearAsTextAndNumber) {
    const char* driver = "brisel_1 S7";
    for (Library& lib : libs_) {
        lib.display(0x20100401, reinterpret_cast<intptr_t>(driver), intptr_t{-45});
        EXPECT_NE(g_shown.text.find("brisel_1 S7"), std::string::npos) << g_shown.text;
        EXPECT_NE(g_shown.text.find("-45"), std::string::npos) << g_shown.text;
        EXPECT_EQ(g_shown.text.find('%'), std::string::npos) << g_shown.text;

        // A null text pointer inserts nothing rather than crashing.
        lib.display(0x2010020F, 0, intptr_t{7});
        EXPECT_NE(g_shown.text.find('7'), std::string::npos);
    }
}

TEST_F(TalmunaTest, UnknownCodeShowsCodeAndValuesWithoutReadingThem) {
    for (Library& lib : libs_) {
        // 0x1234 would crash if it were read as a text pointer.
        lib.display(0x2077ABCDu, intptr_t{0x1234}, intptr_t{-1});
        EXPECT_NE(g_shown.text.find("0x2077ABCD"), std::string::npos) << g_shown.text;
        EXPECT_NE(g_shown.text.find("0x1234"), std::string::npos) << g_shown.text;
        EXPECT_NE(g_shown.text.find("0xFFFFFFFFFFFFFFFF"), std::string::npos) << g_shown.text;
        EXPECT_EQ(g_shown.icon, 0x10);
    }
}

TEST_F(TalmunaTest, WithoutTheHostsBoxTheLibraryAnswersHeadless) {
    libs_[1].set_box(nullptr);
    setenv("KORVEX_MSGBOX_ANSWER", "6", 1);
    EXPECT_EQ(libs_[1].display(0x0241011E, 0, 0), 6);
    unsetenv("KORVEX_MSGBOX_ANSWER");
    EXPECT_EQ(libs_[1].display(0x0241011E, 0, 0), 7);  // unseen, the question is answered No
    EXPECT_TRUE(g_shown.text.empty());                  // the capture box was not used
}

}  // namespace
