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

    EXPECT_EQ(drv::symbol_set_of_path(project + "\\YDBS\\00000001\\SYMLIST.DBF"), "Anlage Nord");
    EXPECT_EQ(drv::project_of_path(project + "\\ydbs\\00000001\\symlist.dbf"), project);
    EXPECT_EQ(drv::symbol_set_of_path(project + "/ydbs/0000000/symlist.dbf"), "");  // a prefix is no match
    EXPECT_EQ(drv::symbol_set_of_path(project + "/ydbs/00000002/symlist.dbf"), "");  // deleted set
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
    EXPECT_EQ(drv::symbol_set_of_path("C:\\S5\\PROJ\\ANLAGE.SEQ"), "ANLAGE.SEQ");
    EXPECT_EQ(drv::project_of_path("C:\\S5\\PROJ\\ANLAGE.SEQ"), "C:/S5/PROJ");
    EXPECT_EQ(drv::symbol_set_of_path("C:\\S5\\notes.txt"), "");

    // Switching the type lists again; an empty list offers nothing to load.
    logic.set_type(FindSymbolLogic::kStep7);
    EXPECT_TRUE(logic.items().empty());
    EXPECT_FALSE(logic.load_enabled());
    EXPECT_FALSE(logic.choose());
}

TEST(DbaseTable, DamagedTablesNeverReadOutsideTheFile) {
    TempDir dir("dbase");
    const std::string good = s5test::dbase_image({{"_UNAME", 10}, {"_DBPATH", 8}},
                                                 {{false, {"Eins", "1"}}, {false, {"Zwei", "2"}}, {false, {"Drei", "3"}}});
    struct Case {
        const char* what;
        std::string image;
        bool opens;
        uint32_t records;
    };
    std::string huge_count = good;
    huge_count[4] = huge_count[5] = huge_count[6] = huge_count[7] = '\xFF';
    std::string long_header = good;
    long_header[8] = long_header[9] = '\x7F';
    std::string zero_record = good;
    zero_record[10] = zero_record[11] = 0;
    std::string wide_field = good;
    wide_field[32 + 32 + 16] = '\x40';  // _DBPATH longer than the record
    const Case cases[] = {
        {"intact", good, true, 3},
        {"cut in the last record", good.substr(0, good.size() - 3), true, 2},
        {"count beyond the file", huge_count, true, 3},
        {"header beyond the file", long_header, false, 0},
        {"records of no length", zero_record, false, 0},
        {"shorter than a header", good.substr(0, 20), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s5test::write_file(dir.path / "t.dbf", c.image);
        drv::DbaseTable t;
        EXPECT_EQ(t.open((dir.path / "t.dbf").string()), c.opens);
        EXPECT_EQ(t.record_count(), c.records);
        EXPECT_FALSE(t.read_record(c.records));
        if (c.records) {
            ASSERT_TRUE(t.read_record(c.records - 1));
            EXPECT_EQ(t.field("_UNAME"), c.records == 3 ? "Drei" : "Zwei");
        }
    }
    s5test::write_file(dir.path / "t.dbf", wide_field);
    drv::DbaseTable t;
    ASSERT_TRUE(t.open((dir.path / "t.dbf").string()));
    EXPECT_EQ(t.field_index("_DBPATH"), -1);
    ASSERT_TRUE(t.read_record(0));
    EXPECT_EQ(t.field("_UNAME"), "Eins");
    EXPECT_EQ(t.field("_DBPATH"), "");
}

}  // namespace
