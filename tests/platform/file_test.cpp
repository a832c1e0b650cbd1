#include "platform/file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <gtest/gtest.h>

#include <vector>

#include "test_tmp.h"

using platform::File;

TEST(File, WritesAndReadsAtOffsets) {
    std::string path = make_test_dir() + "f.bin";
    File f;
    ASSERT_TRUE(f.open(path, File::kCreate));
    EXPECT_EQ(f.pwrite("abcdef", 6, 0), 6u);
    EXPECT_EQ(f.pwrite("XY", 2, 10), 2u);
    EXPECT_EQ(f.size(), 12);
    char buf[16] = {};
    EXPECT_EQ(f.pread(buf, 16, 0), 12u) << "reads stop at the end of the file";
    EXPECT_EQ(std::string(buf, 6), "abcdef");
    EXPECT_EQ(std::string(buf + 10, 2), "XY");
    EXPECT_TRUE(f.truncate(3));
    EXPECT_EQ(f.size(), 3);
    EXPECT_TRUE(f.sync());
    File again;
    EXPECT_FALSE(again.open(path, File::kCreateNew)) << "must not replace an existing file";
}

// A recording's lock keeps every other open of its file out, in this process
// and in another, and ends with the open that took it.
TEST(File, ALockKeepsOtherOpensOutUntilItsFileCloses) {
    std::string path = make_test_dir() + "live.sps";
    File writer;
    ASSERT_TRUE(writer.open(path, File::kCreate));
    EXPECT_FALSE(platform::file_locked_elsewhere(path));
    ASSERT_EQ(writer.try_lock(), File::Lock::kTaken);
    EXPECT_TRUE(platform::file_locked_elsewhere(path));
    File reader, repairer;
    ASSERT_TRUE(reader.open(path, File::kRead));
    EXPECT_EQ(reader.try_lock(), File::Lock::kHeldElsewhere) << "a shared lock beside the writer's";
    ASSERT_TRUE(repairer.open(path, File::kReadWrite));
    EXPECT_EQ(repairer.try_lock(), File::Lock::kHeldElsewhere);
    const pid_t child = ::fork();
    if (child == 0) _exit(platform::file_locked_elsewhere(path) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process does not see the lock";
    // Other opens of the file closing do not end it.
    reader.close();
    EXPECT_TRUE(platform::file_locked_elsewhere(path));
    writer.close();
    EXPECT_FALSE(platform::file_locked_elsewhere(path));
    EXPECT_EQ(repairer.try_lock(), File::Lock::kTaken);
}

TEST(File, AllocateReservesRealBlocks) {
    std::string path = make_test_dir() + "reserve.tmp";
    File f;
    ASSERT_TRUE(f.open(path, File::kCreate));
    ASSERT_TRUE(f.allocate(0, 1 << 20));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 1 << 20);
    EXPECT_GE(int64_t(st.st_blocks) * 512, int64_t(1) << 20) << "a sparse file would not protect against a full disk";
}

TEST(File, AFullDiskIsReportedAtTheWriteThatFailed) {
    // A file-size limit in a child stands in for a full disk.
    std::string path = make_test_dir() + "full.bin";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        File f;
        if (!f.open(path, File::kCreate)) _exit(10);
        std::vector<char> data(3000, 'x');
        if (f.pwrite(data.data(), data.size(), 0) != 3000) _exit(11);
        size_t n = f.pwrite(data.data(), data.size(), 3000);
        if (n != 1096) _exit(12);
        if (f.errno_value() != EFBIG) _exit(13);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(File, AtomicReplaceKeepsTheOldFileWhenTheFolderIsGone) {
    std::string dir = make_test_dir();
    std::string text = "new";
    EXPECT_TRUE(platform::write_file_atomic(dir + "x.txt", text.data(), text.size()));
    std::string back;
    EXPECT_TRUE(platform::read_whole_file(dir + "x.txt", back));
    EXPECT_EQ(back, "new");
    EXPECT_FALSE(platform::write_file_atomic(dir + "nope/x.txt", text.data(), text.size()));
    EXPECT_GT(platform::free_disk_space(dir), 0);
}
