// Which progress reports reach the frame, as the frame's message 1035.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/progress.h"
#include "ui/frame_link.h"

namespace {

namespace ku = korvex::ui;

struct Sent {
    int percent;
    std::string text;
    bool null_text;
};

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        ku::set_frame_window_proc([this](unsigned message, intptr_t w, intptr_t l) -> intptr_t {
            if (message != ku::kWmShowProgress) return 0;
            const char* text = reinterpret_cast<const char*>(l);
            sent.push_back({int(w), text ? text : "", text == nullptr});
            return 0;
        });
        report_progress(0, "start");  // the last percent sent is 0 from here
        sent.clear();
    }
    void TearDown() override { ku::set_frame_window_proc(nullptr); }

    std::vector<int> Percents() const {
        std::vector<int> out;
        for (const Sent& s : sent) out.push_back(s.percent);
        return out;
    }

    std::vector<Sent> sent;
};

TEST_F(ProgressTest, OnlyNewMultiplesOfFiveButAlwaysStartAndEnd) {
    for (int p : {7, 10, 10, 12, 15}) report_progress(p, "Kopieren");
    EXPECT_EQ(Percents(), (std::vector<int>{10, 15}));
    sent.clear();
    for (int p : {0, 0, 101, 101}) report_progress(p, "");
    EXPECT_EQ(Percents(), (std::vector<int>{0, 0, 101, 101}));
    sent.clear();
    // After an end the same multiple of 5 counts as new again.
    report_progress(15, "x");
    EXPECT_EQ(Percents(), (std::vector<int>{15}));
}

TEST_F(ProgressTest, SuppressedReportsAnswerAFifth) {
    EXPECT_EQ(report_progress(7, "a"), 1);
    EXPECT_EQ(report_progress(14, "a"), 2);
    EXPECT_TRUE(sent.empty());
}

TEST_F(ProgressTest, NegativePercentIsIgnoredAndANullTextPassesAsNone) {
    EXPECT_EQ(report_progress(-5, "x"), 0);
    EXPECT_TRUE(sent.empty());
    report_progress(101, nullptr);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].null_text);
}

TEST(ProgressThrottleTest, RemembersOnlyWhatPasses) {
    ProgressThrottle t;
    EXPECT_TRUE(t.Pass(5));
    EXPECT_FALSE(t.Pass(6));
    EXPECT_FALSE(t.Pass(5));
    EXPECT_TRUE(t.Pass(100));
    EXPECT_FALSE(t.Pass(100));
    EXPECT_TRUE(t.Pass(5));
    EXPECT_FALSE(t.Pass(-1));
}

}  // namespace
