#include "platform/registry.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/message_box.h"

#include "test_tmp.h"

using platform::Registry;
namespace fs = std::filesystem;

namespace {
const char* kKey = "Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Settings";
}

TEST(Registry, TypedValuesSurviveAReloadFromTheFile) {
    std::string path = make_test_dir() + "reg.txt";
    const uint8_t blob[] = {0, 1, 0xFF, '=', '[', '\n'};
    {
        Registry r(path);
        EXPECT_TRUE(r.set_dword(kKey, "ReserveSize", 0xDEADBEEF));
        EXPECT_TRUE(r.set_string(kKey, "Path", "C:\\data\\x=1 [a]\n%zwei äöü"));
        EXPECT_TRUE(r.set_binary("Software\\ORLEK\\X\\Driver", "Driver", blob, sizeof blob));
    }
    Registry r(path);
    EXPECT_EQ(r.get_dword(kKey, "ReserveSize"), 0xDEADBEEFu);
    EXPECT_EQ(r.get_string(kKey, "Path"), "C:\\data\\x=1 [a]\n%zwei äöü");
    auto b = r.get_binary("Software\\ORLEK\\X\\Driver", "Driver");
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, std::vector<uint8_t>(blob, blob + sizeof blob));
    // A value read with the wrong type is absent, as a typed query fails.
    EXPECT_FALSE(r.get_string(kKey, "ReserveSize"));
    EXPECT_FALSE(r.get_dword(kKey, "Missing"));
}

TEST(Registry, KeyAndValueNamesIgnoreCase) {
    Registry r(make_test_dir() + "reg.txt");
    r.set_dword("Software\\ORLEK\\A\\settings", "OpenWithSameBase", 1);
    EXPECT_EQ(r.get_dword("software\\orlek\\a\\SETTINGS", "openwithsamebase"), 1u);
    r.set_dword("SOFTWARE\\ORLEK\\A\\Settings", "OPENWITHSAMEBASE", 2);
    EXPECT_EQ(r.value_names("Software\\ORLEK\\A\\Settings").size(), 1u);
    EXPECT_EQ(r.get_dword("Software\\ORLEK\\A\\Settings", "OpenWithSameBase"), 2u);
}

TEST(Registry, DeleteKeyTakesItsSubkeysAlong) {
    Registry r(make_test_dir() + "reg.txt");
    r.set_dword("A\\Driver", "Driversize", 1);
    r.set_dword("A\\Driver\\symbols", "x", 1);
    r.set_dword("A\\DriverOther", "y", 1);
    EXPECT_TRUE(r.delete_key("a\\driver"));
    EXPECT_FALSE(r.key_exists("A\\Driver\\symbols"));
    EXPECT_TRUE(r.key_exists("A\\DriverOther"));
    EXPECT_TRUE(r.delete_value("A\\DriverOther", "Y"));
    EXPECT_FALSE(r.delete_value("A\\DriverOther", "y"));
}

TEST(Registry, TwoStoresOnOneFileDoNotLoseEachOthersWrites) {
    // Each module of the process has its own store object on the same file.
    std::string path = make_test_dir() + "reg.txt";
    Registry a(path), b(path);
    a.set_dword("K", "from_a", 1);
    b.set_dword("K", "from_b", 2);
    a.set_dword("K", "again_a", 3);
    Registry c(path);
    EXPECT_EQ(c.get_dword("K", "from_a"), 1u);
    EXPECT_EQ(c.get_dword("K", "from_b"), 2u);
    EXPECT_EQ(c.get_dword("K", "again_a"), 3u);
    EXPECT_EQ(b.get_dword("K", "again_a"), 3u);
}

TEST(Registry, ForeignOrDamagedFileGivesAnEmptyStoreNotACrash) {
    std::string path = make_test_dir() + "reg.txt";
    std::ofstream(path) << "garbage\n[K]\nx=dword:1\n";
    Registry r(path);
    EXPECT_FALSE(r.key_exists("K"));
    std::ofstream(path) << "KORVEX-REGISTRY 1\n[K]\nbad=bin:abc\nok=dword:10\nnoeq\nx=str:%zz\n";
    r.reload();
    EXPECT_EQ(r.get_dword("K", "ok"), 16u);
    EXPECT_FALSE(r.get("K", "bad"));
    EXPECT_FALSE(r.get("K", "x"));
}

TEST(Registry, AKillDuringSaveLeavesTheOldOrTheNewContent) {
    std::string path = make_test_dir() + "reg.txt";
    const std::string big(256 * 1024, 'A');
    {
        Registry r(path);
        ASSERT_TRUE(r.set_string("K", "v", big + "0"));
    }
    for (int round = 0; round < 12; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Registry r(path);
            for (int i = 1;; ++i) r.set_string("K", "v", big + std::to_string(i));
        }
        usleep(useconds_t(1000 + round * 1700));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        Registry check(path);
        auto v = check.get_string("K", "v");
        ASSERT_TRUE(v) << "store unreadable after a kill in round " << round;
        ASSERT_GT(v->size(), big.size());
        EXPECT_EQ(v->compare(0, big.size(), big), 0);
        EXPECT_NE(v->back(), 'A') << "value cut short";
    }
}

namespace {
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

// The store `text` opened (another module's store on the same file beside
// it), `look` run on it and y=2 written into "K": what the user was told
// meanwhile.
std::vector<std::string> open_look_and_write(const std::string& path, const std::string& text,
                                             const std::function<void(Registry&)>& look) {
    std::ofstream(path, std::ios::binary) << text;
    std::vector<std::string> told;
    platform::set_message_box_hook([&](const std::string& said, const std::string&, int, int) {
        told.push_back(said);
        return int(platform::kIdOk);
    });
    {
        Registry r(path);
        Registry other(path);
        look(r);
        EXPECT_TRUE(r.set_dword("K", "y", 2));
        EXPECT_EQ(other.get_dword("K", "y"), 2u);
    }
    platform::set_message_box_hook(nullptr);
    return told;
}

// A store an editor saved with another line end or a byte-order mark is
// read; one that cannot be read is kept as a copy beside it, the user is
// told once, and what is written next goes into a fresh store.
TEST(Registry, ForeignLineEndsAreReadAndAnUnreadableStoreIsKeptAndTold) {
    const struct Case {
        const char* name;
        std::string text;
        bool readable;
    } cases[] = {
        {"LF", "KORVEX-REGISTRY 1\n[K]\nx=dword:1f\n", true},
        {"CR LF", "KORVEX-REGISTRY 1\r\n[K]\r\nx=dword:1f\r\n", true},
        {"BOM", "\xEF\xBB\xBFKORVEX-REGISTRY 1\n[K]\nx=dword:1f\n", true},
        {"BOM and CR LF", "\xEF\xBB\xBFKORVEX-REGISTRY 1\r\n[K]\r\nx=dword:1f\r\n", true},
        {"blanks after the heading", "KORVEX-REGISTRY 1 \t\r\n[K]\nx=dword:1f\n", true},
        {"a blank first line", "\nKORVEX-REGISTRY 1\n[K]\nx=dword:1f\n", true},
        {"blank lines before the heading, CR LF", "\r\n \t\r\nKORVEX-REGISTRY 1\r\n[K]\r\nx=dword:1f\r\n", true},
        {"BOM and a blank first line", "\xEF\xBB\xBF\r\nKORVEX-REGISTRY 1\r\n[K]\r\nx=dword:1f\r\n", true},
        {"another heading", "KORVEX-REGISTRY 2\n[K]\nx=dword:1f\n", false},
        {"foreign", "garbage\n[K]\nx=dword:1f\n", false},
        {"heading cut", "KORVEX-REGIS", false},
        {"empty", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = make_test_dir() + "reg.txt";
        // Another module's store on the same file tells nothing again.
        const std::vector<std::string> told = open_look_and_write(path, c.text, [&](Registry& r) {
            if (c.readable && !c.text.empty()) {
                EXPECT_EQ(r.get_dword("K", "x"), 0x1fu);
            }
        });
        Registry after(path);
        EXPECT_EQ(after.get_dword("K", "y"), 2u);
        EXPECT_EQ(after.get("K", "x").has_value(), c.readable && !c.text.empty()) << "nothing read from it is lost";
        const std::string copy = path + ".unreadable";
        if (c.readable) {
            EXPECT_TRUE(told.empty()) << told.front();
            EXPECT_FALSE(std::ifstream(copy).good());
        } else {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_NE(told[0].find(copy), std::string::npos) << told[0];
            EXPECT_EQ(file_text(copy), c.text) << "kept byte for byte";
        }
    }
}

// A store that cannot even be opened cannot be kept: it is not written over
// and the user is told once. What went wrong, as text; empty when nothing.
std::string unopenable_store_case(const std::string& dir) {
    const std::string path = dir + "reg.txt";
    const std::string text = "KORVEX-REGISTRY 1\n[K]\nx=dword:1f\n";
    std::ofstream(path, std::ios::binary) << text;
    if (chmod(path.c_str(), 0) != 0) return "chmod";
    int told = 0;
    platform::set_message_box_hook([&](const std::string&, const std::string&, int, int) {
        ++told;
        return int(platform::kIdOk);
    });
    std::string failed;
    {
        Registry r(path);
        if (r.set_dword("K", "y", 2)) failed += "written; ";
    }
    platform::set_message_box_hook(nullptr);
    chmod(path.c_str(), 0644);
    if (told != 1) failed += "told " + std::to_string(told) + " times; ";
    if (file_text(path) != text) failed += "overwritten; ";
    return failed;
}

TEST(Registry, AStoreThatCannotBeOpenedIsNotOverwritten) {
    const std::string dir = make_test_dir();
    if (::geteuid() != 0) {
        EXPECT_EQ(unopenable_store_case(dir), "");
        return;
    }
    // Root opens any file: the case runs as an ordinary user.
    chmod(dir.c_str(), 0777);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        const std::string failed = unopenable_store_case(dir);
        if (!failed.empty()) std::fprintf(stderr, "%s\n", failed.c_str());
        _exit(failed.empty() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A store that cannot be written, its path running through a file or its
// folder another user's, is told once however often it is written, from the
// check at the start on; the check leaves nothing beside a store that can
// be written, and tells nothing of it. Each case runs in a process of its
// own: the notice is told once per process.
TEST(Registry, AStoreThatCannotBeWrittenIsToldOnce) {
    const std::string dir = make_test_dir();
    std::ofstream(dir + "a-file") << "x";
    fs::create_directories(dir + "theirs");
    fs::create_directories(dir + "mine");
    chmod(dir.c_str(), 0777);
    chmod((dir + "theirs").c_str(), 0755);
    chmod((dir + "mine").c_str(), 0777);
    const bool root = ::geteuid() == 0;
    const struct Case {
        const char* name;
        std::string path;
        bool writable;
    } cases[] = {
        {"under a file", dir + "a-file/reg.txt", false},
        {"in another user's folder", dir + "theirs/reg.txt", !root},
        {"in a folder of one's own", dir + "mine/reg.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // As root every folder is writable: the cases run as an ordinary user.
            if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
            int told = 0;
            platform::set_message_box_hook([&](const std::string& said, const std::string&, int, int) {
                told += said.find(c.path) != std::string::npos ? 1 : 100;
                return int(platform::kIdOk);
            });
            Registry r(c.path);
            const bool checked = r.check_writable();
            int written = 0;
            for (int i = 0; i < 3; ++i) written += r.set_dword("K", "y", uint32_t(i));
            bool probe_left = false;
            std::error_code no_folder;
            for (const auto& e : fs::directory_iterator(fs::path(c.path).parent_path(), no_folder))
                probe_left = probe_left || e.path().filename().string().find(".probe.") != std::string::npos;
            const bool right = checked == c.writable && written == (c.writable ? 3 : 0) &&
                               told == (c.writable ? 0 : 1) && !probe_left;
            _exit(right ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

// The line forms an editor leaves: CR CR LF line ends, blanks after a
// heading's "]", indented lines, blanks after a number. Each is read as the
// value it holds, under its own key. A line still not understood would be
// gone at the next write: the store is kept beside first and the user told,
// and every value that was understood stays.
TEST(Registry, EditorsLineFormsAreReadAndALineNotUnderstoodIsKeptAndTold) {
    const struct Case {
        const char* name;
        std::string text;
        bool told;
    } cases[] = {
        {"CR CR LF", "KORVEX-REGISTRY 1\r\r\n[A]\r\r\na=dword:1\r\r\n[K]\r\r\nx=dword:1f\r\r\n", false},
        {"blank after a heading", "KORVEX-REGISTRY 1\n[A]\na=dword:1\n[K] \t\nx=dword:1f\n", false},
        {"indented lines", "KORVEX-REGISTRY 1\n  [A]\n\ta=dword:1\n[K]\n    x=dword:1f\n", false},
        {"blanks after numbers", "KORVEX-REGISTRY 1\n[A]\na=dword:1 \n[K]\nx=dword:1f\t\nb=bin:0a0b  \n", false},
        {"blank lines", "KORVEX-REGISTRY 1\n\n[A]\n   \na=dword:1\n\r\n[K]\nx=dword:1f\n", false},
        {"a line not understood", "KORVEX-REGISTRY 1\n[A]\na=dword:1\n[K]\nx=dword:1f\nnot a value\n", true},
        {"a value before any key", "KORVEX-REGISTRY 1\nz=dword:5\n[A]\na=dword:1\n[K]\nx=dword:1f\n", true},
        {"a heading cut", "KORVEX-REGISTRY 1\n[A]\na=dword:1\n[K\n[K]\nx=dword:1f\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = make_test_dir() + "reg.txt";
        const std::vector<std::string> told = open_look_and_write(path, c.text, [](Registry& r) {
            EXPECT_EQ(r.get_dword("K", "x"), 0x1fu);
            EXPECT_FALSE(r.get("A", "x").has_value()) << "a value of K filed under A";
        });
        Registry after(path);
        EXPECT_EQ(after.get_dword("A", "a"), 1u) << "lost at the write";
        EXPECT_EQ(after.get_dword("K", "x"), 0x1fu) << "lost at the write";
        EXPECT_EQ(after.get_dword("K", "y"), 2u);
        const std::string copy = path + ".unreadable";
        if (!c.told) {
            EXPECT_TRUE(told.empty()) << told.front();
            EXPECT_FALSE(std::ifstream(copy).good());
            continue;
        }
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find(copy), std::string::npos) << told[0];
        EXPECT_EQ(file_text(copy), c.text) << "kept byte for byte";
    }
}

// KORVEX_REGISTRY may name a store in a folder that does not exist yet:
// the first write makes the folder, and a name with leading blanks comes
// back as it was written.
TEST(Registry, AStoreInANewFolderIsMadeWithItsFolderAtTheFirstWrite) {
    const std::string path = make_test_dir() + "new/folder/reg.txt";
    {
        Registry r(path);
        EXPECT_TRUE(r.set_dword(kKey, "  indented", 7));
    }
    Registry after(path);
    EXPECT_EQ(after.get_dword(kKey, "  indented"), 7u);
}
