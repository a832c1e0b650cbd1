#include "common/find_symbol.h"

#include "dbase_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using drv::FindSymbolLogic;
using s5test::TempDir;

std::vector<std::string> texts(const FindSymbolLogic& logic) {
    std::vector<std::string> out;
    for (const auto& item : logic.items()) out.push_back(item.text);
    return out;
}

TEST(FindSymbolLogic, ListsTheProjectsSymbolSetsAndChoosesTheirList) {
    TempDir dir("findsym");
    s5test::make_step7_project(dir.path / "proj");
    const std::string project = (dir.path / "proj").string();

    FindSymbolLogic logic(project + "/ydbs/00000003/symlist.dbf");
    EXPECT_EQ(logic.kind(), FindSymbolLogic::kStep7);
    EXPECT_EQ(logic.start_folder(), project);
    logic.change_folder(logic.start_folder());
    EXPECT_EQ(texts(logic), (std::vector<std::string>{"Anlage Nord", "Anlage S\xC3\xBC" "d"}));
    EXPECT_EQ(logic.items()[1].data, 2);  // the record index, deleted ones counted
    EXPECT_TRUE(logic.load_enabled());
    EXPECT_EQ(logic.selected(), 0);
    ASSERT_TRUE(logic.choose());
    EXPECT_EQ(logic.chosen_path(), project + "/YDBS/00000001/SYMLIST.DBF");
    logic.select(1);
    ASSERT_TRUE(logic.choose());
    EXPECT_EQ(logic.chosen_path(), project + "/YDBS/00000003/symlist.dbf");  // not there: named as stored

}

TEST(FindSymbolLogic, SeqKindListsSeqFilesOfTheFolder) {
    TempDir dir("findsym");
    s5test::write_file(dir.path / "b.seq", "x\n");
    s5test::write_file(dir.path / "A.SEQ", "x\n");
    s5test::write_file(dir.path / "c.txt", "x\n");
    std::filesystem::create_directories(dir.path / "d.seq");  // a folder, not a file

    FindSymbolLogic logic(dir.str() + "/b.seq");
    EXPECT_EQ(logic.kind(), FindSymbolLogic::kSeq);
    EXPECT_EQ(logic.start_folder(), dir.str());
    logic.change_folder(dir.str());
    EXPECT_EQ(texts(logic), (std::vector<std::string>{"A.SEQ", "b.seq"}));
    logic.select(1);
    ASSERT_TRUE(logic.choose());
    EXPECT_EQ(logic.chosen_path(), dir.str() + "/b.seq");

    // Switching the type lists again; an empty list offers nothing to load.
    logic.set_type(FindSymbolLogic::kStep7);
    EXPECT_TRUE(logic.items().empty());
    EXPECT_FALSE(logic.load_enabled());
    EXPECT_FALSE(logic.choose());
}

}  // namespace
