#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gmock/gmock.h>

#include "runtime_test_support.h"

namespace {

class FatalExit : public ::testing::Test {
protected:
    void SetUp() override {
        error_file_ = dir_.file("error.txt");
        setenv("KORVEX_ERROR_FILE", error_file_.c_str(), 1);
    }
    void TearDown() override { unsetenv("KORVEX_ERROR_FILE"); }
    TempDir dir_;
    std::string error_file_;
};

const std::string kTail = "\r\n\r\nDas Programm wird beendet!";

TEST_F(FatalExit, AppendsToTheErrorFileShowsTheTextAndExitsWithOne) {
    write_file(error_file_, "earlier\r\n");
    EXPECT_EXIT(rt().xexit("fatal %d in %s\n", 42, "scan"), ::testing::ExitedWithCode(1),
                "\\[ERROR\\] fatal 42 in scan");
    EXPECT_EQ(read_file(error_file_), "earlier\r\nfatal 42 in scan\r\n" + kTail);
}

TEST_F(FatalExit, WithoutAWritableFileOnlyTheMessageIsShown) {
    setenv("KORVEX_ERROR_FILE", dir_.path().c_str(), 1);  // a folder: cannot be opened
    EXPECT_EXIT(rt().xexit("no file"), ::testing::ExitedWithCode(1), "no file");
}

TEST_F(FatalExit, OversizedInternalPacketEndsTheProcess) {
    EXPECT_EXIT(
        {
            rt().sb_init();
            std::vector<char> payload(SB_MAX_IP_PAYLOAD + 1);
            rt().send_ip_packet(7, SB_MAIN_PROGRAM_CHANNEL, unsigned(payload.size()), payload.data());
        },
        ::testing::ExitedWithCode(1), "Internal package too big");
    EXPECT_EQ(read_file(error_file_), "Internal package too big! (ip_num: 7, size: 65527)" + kTail);
}

TEST_F(FatalExit, ReallocOfALinkedBlockEndsTheProcess) {
    EXPECT_EXIT(
        {
            void* p = rt().xmalloc_intern(8);
            rt().xlink_intern(p);
            rt().xrealloc_intern(&p, 16);
        },
        ::testing::ExitedWithCode(1), "can't realloc a linked block");
    EXPECT_THAT(read_file(error_file_),
                ::testing::MatchesRegex("xrealloc: can't realloc a linked block! 0x[0-9a-f]+ \\(2\\)\r\n" + kTail));
}

TEST_F(FatalExit, ImpossibleAllocationsEndTheProcessNamingTheSize) {
    struct Case {
        void (*allocate)();
        const char* bytes;
    };
    const Case cases[] = {
        {[] { rt().xmalloc_intern(-1); }, "-1"},
        {[] {
             void* p = rt().xmalloc_intern(8);
             rt().xrealloc_intern(&p, 0xFFFFFFFFu);
         },
         "4294967295"},
        // A pool names count x (element size + 12) + 36.
        {[] { rt().xmem_pool_create_intern(0x40000000, 0x40000000); }, "1152921517491748900"},
    };
    for (const Case& c : cases) {
        std::remove(error_file_.c_str());
        EXPECT_EXIT(c.allocate(), ::testing::ExitedWithCode(1), "Out of memory");
        EXPECT_EQ(read_file(error_file_), std::string("Out of memory error! (Can't get ") + c.bytes +
                                              " bytes.)\r\n" + kTail);
    }
}

}  // namespace
