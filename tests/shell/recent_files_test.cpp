// The recent-file lists: order and size, registry round trip, the menu
// items they put in place of their placeholder, and the application's
// handling of an entry that no longer opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "core/config/project_config.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "shell/korvex_app.h"
#include "shell/recent_files.h"
#include "signal_file_maker.h"

namespace fs = std::filesystem;
namespace km = korvex::ui::menus;

namespace {

constexpr uint32_t kPlaceholder = 57616;
const std::string kSection = std::string(kProfileKey) + "\\Recent Signalfile List";

std::string text(km::MenuHandle menu, int position) {
    return QString::fromStdU16String(km::GetMenuString(menu, static_cast<uint32_t>(position), km::MF_BYPOSITION))
        .toStdString();
}

class RecentFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::string(SHELL_TEST_TMP_DIR) + "/recent_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(::getpid());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        registry_ = std::make_unique<platform::Registry>(dir_ + "/registry");
    }
    void TearDown() override {
        for (km::MenuHandle m : menus_) km::DestroyMenu(m);
        registry_.reset();
        fs::remove_all(dir_);
    }
    // A "&Signaldatei" menu: Open, a separator, the placeholder, a separator, Exit.
    km::MenuHandle FileMenu() {
        km::MenuHandle menu = km::CreatePopupMenu();
        menus_.push_back(menu);
        km::AppendMenu(menu, km::MF_STRING, 32772, u"&Öffnen...");
        km::AppendMenu(menu, km::MF_SEPARATOR, 0, nullptr);
        km::AppendMenu(menu, km::MF_STRING, kPlaceholder, u"Letzte Datei");
        km::AppendMenu(menu, km::MF_SEPARATOR, 0, nullptr);
        km::AppendMenu(menu, km::MF_STRING, 57665, u"&Beenden");
        return menu;
    }
    std::string dir_;
    std::unique_ptr<platform::Registry> registry_;
    std::vector<km::MenuHandle> menus_;
};

TEST_F(RecentFilesTest, FiveFilesLeaveTheFourNewestNumberedFromOneWithAmpersandsShownAsSuch) {
    CRecentFileListEx list(0, "Recent Signalfile List", "File%d", 4, 30);
    for (const char* name : {"a.sig", "b.sig", "c&d.sig", "e.sig", "f.sig"}) list.Add(dir_ + "/" + name);
    list.Add(dir_ + "/c&d.sig");  // chosen again: moves up, no second entry
    list.WriteList(*registry_);

    CRecentFileListEx read(0, "Recent Signalfile List", "File%d", 4, 30);
    read.ReadList(*registry_);
    EXPECT_EQ(*registry_->get_string(kSection, "File1"), dir_ + "/c&d.sig");
    EXPECT_FALSE(registry_->get_string(kSection, "File5"));

    km::MenuHandle menu = FileMenu();
    RecentMenuItem item{menu, 2, kPlaceholder};
    read.UpdateMenu(item, dir_);
    ASSERT_EQ(km::GetMenuItemCount(menu), 8);
    const std::vector<std::string> expected = {"&1 c&&d.sig", "&2 f.sig", "&3 e.sig", "&4 b.sig"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(text(menu, 2 + i), expected[static_cast<size_t>(i)]);
        EXPECT_EQ(km::GetMenuItemID(menu, 2 + i), kPlaceholder + static_cast<uint32_t>(i));
    }
    EXPECT_EQ(km::GetMenuItemID(menu, 6), 0u);  // the separator follows the entries
    EXPECT_EQ(item.index, 5);
    EXPECT_EQ(item.index_max, 8);
    EXPECT_TRUE(item.handled);
    EXPECT_TRUE(item.enabled);

    // A second update replaces the entries instead of adding to them.
    read.Remove(0);
    RecentMenuItem again{menu, 2, kPlaceholder};
    read.UpdateMenu(again, dir_);
    EXPECT_EQ(km::GetMenuItemCount(menu), 7);
    EXPECT_EQ(text(menu, 2), "&1 f.sig");
    EXPECT_EQ(text(menu, 4), "&3 b.sig");
}

TEST_F(RecentFilesTest, AnEmptyListShowsItsPlaceholderDisabledAndTheMnemonicsWrapAtTen) {
    CRecentFileListEx list(0, "Recent Signalfile List", "File%d", 4, 30);
    km::MenuHandle menu = FileMenu();
    RecentMenuItem item{menu, 2, kPlaceholder};
    list.UpdateMenu(item, dir_);
    EXPECT_FALSE(item.enabled);
    EXPECT_EQ(text(menu, 2), "Letzte Datei");

    // Filled, then emptied: the stored placeholder text comes back, alone.
    list.Add(dir_ + "/y.sig");
    list.Add(dir_ + "/x.sig");
    RecentMenuItem filled{menu, 2, kPlaceholder};
    list.UpdateMenu(filled, dir_);
    EXPECT_EQ(text(menu, 2), "&1 x.sig");
    EXPECT_EQ(text(menu, 3), "&2 y.sig");
    list.Remove(0);
    list.Remove(0);
    RecentMenuItem emptied{menu, 2, kPlaceholder};
    list.UpdateMenu(emptied, dir_);
    EXPECT_EQ(text(menu, 2), "Letzte Datei");
    EXPECT_EQ(km::GetMenuItemCount(menu), 5);
    EXPECT_FALSE(emptied.enabled);

    CRecentFileListEx offset(8, "Recent Project List", "File%d", 4, 30);
    offset.Add("/p/b.prj");
    offset.Add("/p/a.prj");
    km::MenuHandle other = FileMenu();
    RecentMenuItem wrapped{other, 2, kPlaceholder};
    offset.UpdateMenu(wrapped, "/elsewhere");
    EXPECT_EQ(text(other, 2), "&9 /p/a.prj");
    EXPECT_EQ(text(other, 3), "&0 /p/b.prj");
}

TEST_F(RecentFilesTest, DisplayNamesAreRelativeToTheFolderAndShortenedToTheFileNameAtLeast) {
    struct Case {
        std::string path, folder, shown;
    } cases[] = {
        {"/data/run/a.sig", "/data/run", "a.sig"},
        {"/data/run/sub/a.sig", "/data/run", "sub/a.sig"},
        {"/data/other/a.sig", "/data/run", "/data/other/a.sig"},
        {"/data/very/long/folder/names/here/a.sig", "/x", "/data/.../a.sig"},
        {"/data/a_file_name_longer_than_thirty.sig", "/x", "a_file_name_longer_than_thirty.sig"},
    };
    for (const Case& c : cases) {
        CRecentFileListEx list(0, "Recent Signalfile List", "File%d", 4, 30);
        list.Add(c.path);
        std::string shown;
        ASSERT_TRUE(list.GetDisplayName(shown, 0, c.folder));
        EXPECT_EQ(shown, c.shown) << c.path;
    }
    CRecentFileListEx empty(0, "Recent Signalfile List", "File%d", 4, 30);
    std::string none;
    EXPECT_FALSE(empty.GetDisplayName(none, 0, "/"));
}

TEST_F(RecentFilesTest, TheAppListsSignalFilesOnlyAndDropsADeletedOneChosenRewritingTheRegistry) {
    CKorvexApp* app = CKorvexApp::Instance();
    ASSERT_NE(app, nullptr);
    if (!korvex::core::g_project_config) korvex::core::g_project_config = new korvex::core::CProjectConfig;
    auto& registry = platform::Registry::instance();
    registry.delete_key(kSection);
    app->LoadRecentFileLists();
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i) {
        files.push_back(shell_test::write_sets_file(dir_ + "/f" + std::to_string(i) + ".sig", 1, 2, 5));
        app->AddToRecentFileList(files.back());
    }
    app->AddToRecentFileList(dir_ + "/registry");  // neither kind
    app->AddToRecentFileList(dir_);                // a folder
    CRecentFileListEx& list = *app->RecentSignalFiles();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list[i], files[static_cast<size_t>(4 - i)]);
    EXPECT_TRUE((*app->RecentProjects())[0].empty());

    fs::remove(files[3]);  // entry 1
    app->OnOpenRecentFile(57616 + 1);
    EXPECT_EQ(list[1], files[2]);
    EXPECT_TRUE(list[3].empty());
    registry.reload();
    EXPECT_EQ(*registry.get_string(kSection, "File2"), files[2]);
    EXPECT_EQ(*registry.get_string(kSection, "File3"), files[1]);
    EXPECT_FALSE(registry.get_string(kSection, "File4"));
    registry.delete_key(kSection);
}

// The project list's entries are commands of their own: a project chosen
// that is gone leaves its list, which is saved at once.
TEST_F(RecentFilesTest, TheProjectListsCommandsOpenTheirEntries) {
    CKorvexApp* app = CKorvexApp::Instance();
    ASSERT_NE(app, nullptr);
    auto& registry = platform::Registry::instance();
    const std::string section = std::string(kProfileKey) + "\\Recent Project List";
    registry.delete_key(section);
    app->LoadRecentFileLists();
    CRecentFileListEx& list = *app->RecentProjects();
    list.Add(dir_ + "/gone_a.prj");
    list.Add(dir_ + "/gone_b.prj");
    std::vector<std::string> told;
    platform::set_message_box_hook([&told](const std::string& message, const std::string&, int, int) {
        told.push_back(message);
        return 1;
    });
    EXPECT_TRUE(app->Commands().Execute(57624 + 1));
    platform::set_message_box_hook(nullptr);
    // Its text, with the path, is the language library's (a journey reads it).
    EXPECT_EQ(told.size(), 1u) << "a gone project leaves the list without a word";
    EXPECT_EQ(list[0], dir_ + "/gone_b.prj");
    EXPECT_TRUE(list[1].empty());
    registry.reload();
    EXPECT_EQ(registry.get_string(section, "File1"), dir_ + "/gone_b.prj");
    EXPECT_FALSE(registry.get_string(section, "File2"));
    registry.delete_key(section);
}

}  // namespace
