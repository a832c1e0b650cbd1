// The Tools list in the registry: reading with damaged values, appending,
// replacing, removing and its bound of ten.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/registry.h"
#include "shell/tools_list.h"
#include "ui/dialogs/shell_service.h"

namespace fs = std::filesystem;

namespace {

// Knows every program but "/unknown"; names it by its file name in capitals.
class ToolsFakeShell final : public korvex::ui::ShellService {
public:
    bool Open(const QString&) override { return true; }
    bool Run(const QString&, const QStringList&, const QString&) override { return true; }
    QIcon Icon(const QString&) override { return QIcon(); }
    QString DisplayName(const QString& path) override {
        return path == "/unknown" ? QString() : QString::fromStdString(fs::path(path.toStdString()).filename()).toUpper();
    }
};

class ToolsListTest : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = std::string(SHELL_TEST_TMP_DIR) + "/tools_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(::getpid());
        fs::create_directories(SHELL_TEST_TMP_DIR);
        fs::remove(file_);
        registry = std::make_unique<platform::Registry>(file_);
        korvex::ui::set_shell_service(&shell_);
    }
    void TearDown() override {
        korvex::ui::set_shell_service(nullptr);
        registry.reset();
        fs::remove(file_);
    }
    std::string Tool(int index) {
        std::string path, name;
        if (!get_tool(*registry, index, path, name, nullptr)) return "-";
        return name + "=" + path;
    }
    std::unique_ptr<platform::Registry> registry;

private:
    ToolsFakeShell shell_;
    std::string file_;
};

TEST_F(ToolsListTest, AppendReplaceAndRemoveKeepTheEntriesInOrder) {
    EXPECT_EQ(tool_count(*registry), 0);
    EXPECT_EQ(set_tool(*registry, 0, "/usr/bin/a", "Alpha"), 1);
    EXPECT_EQ(set_tool(*registry, 5, "/usr/bin/b", nullptr), 1);  // beyond the count: appended
    EXPECT_EQ(set_tool(*registry, 2, "/usr/bin/c", "Gamma"), 1);
    ASSERT_EQ(tool_count(*registry), 3);
    EXPECT_EQ(Tool(1), "B=/usr/bin/b");  // no stored name: the desktop's

    EXPECT_EQ(set_tool(*registry, 7, "/usr/bin/d", "Delta"), 1);  // appended as the fourth
    EXPECT_EQ(Tool(3), "Delta=/usr/bin/d");
    EXPECT_EQ(set_tool(*registry, 1, nullptr, "Beta"), 1);  // renamed, path kept
    EXPECT_EQ(Tool(1), "Beta=/usr/bin/b");

    EXPECT_EQ(remove_tool(*registry, 0), 1);
    ASSERT_EQ(tool_count(*registry), 3);
    EXPECT_EQ(Tool(0), "Beta=/usr/bin/b");
    EXPECT_EQ(Tool(1), "Gamma=/usr/bin/c");
    EXPECT_EQ(Tool(2), "Delta=/usr/bin/d");
    EXPECT_FALSE(registry->get_string(kToolsKey, "App3"));
    EXPECT_FALSE(registry->get_string(kToolsKey, "Name3"));
    EXPECT_EQ(remove_tool(*registry, 3), 0);
    EXPECT_EQ(remove_tool(*registry, -1), 0);
}

TEST_F(ToolsListTest, TheEleventhToolIsRefused) {
    for (int i = 0; i < kMaxTools; ++i)
        ASSERT_EQ(set_tool(*registry, kMaxTools, ("/bin/t" + std::to_string(i)).c_str(), nullptr), 1);
    EXPECT_EQ(set_tool(*registry, kMaxTools, "/bin/eleventh", nullptr), 0);
    EXPECT_EQ(tool_count(*registry), kMaxTools);
    EXPECT_FALSE(registry->get_string(kToolsKey, "App10"));
    EXPECT_EQ(set_tool(*registry, 9, "/bin/last", "Last"), 1);  // replacing still works
    EXPECT_EQ(Tool(9), "Last=/bin/last");
}

TEST_F(ToolsListTest, DamagedValuesAreBoundedOrSkipped) {
    struct Case {
        uint32_t stored;
        int count;
    } cases[] = {{0xFFFFFFFFu, 0}, {11, kMaxTools}, {1000, kMaxTools}, {4, 4}};
    for (const Case& c : cases) {
        registry->set_dword(kToolsKey, "ToolCount", c.stored);
        EXPECT_EQ(tool_count(*registry), c.count) << c.stored;
    }
    registry->set_string(kToolsKey, "App0", "");
    registry->set_string(kToolsKey, "App1", "/unknown");
    registry->set_string(kToolsKey, "App2", "/bin/ok");
    EXPECT_EQ(Tool(0), "-");  // empty path
    EXPECT_EQ(Tool(1), "-");  // the desktop does not know it
    EXPECT_EQ(Tool(2), "OK=/bin/ok");
    EXPECT_EQ(Tool(3), "-");  // never written
}

}  // namespace
