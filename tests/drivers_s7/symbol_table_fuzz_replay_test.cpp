// Replays inputs through the symbol-table fuzz entry, so the g++ build runs
// them too; the entry aborts on any broken invariant.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dbase_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::string with_le16(std::string s, size_t at, uint16_t v) {
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
    return s;
}

}  // namespace

TEST(SymbolTableFuzzReplay, NastyInputs) {
    const std::string good = step7_symbol_list({{' ', {"E 1.0", "a", "b"}}, {'*', {"M 1", "c", "d"}}});
    std::string huge_count = good;
    huge_count[4] = huge_count[5] = huge_count[6] = huge_count[7] = char(0xFF);
    const std::vector<std::string> corpus = {
        "",
        std::string(1, '\x03'),
        std::string(32, '\x03'),
        good,
        huge_count,
        with_le16(good, 8, 0xFFFF),       // header beyond the file
        with_le16(good, 8, 33),           // header shorter than its fields
        with_le16(good, 10, 0),           // zero record length
        with_le16(good, 10, 1),           // fields beyond the record
        with_le16(good, 32 + 16, 0xFFFF), // one field as long as can be
        good.substr(0, good.size() / 2),
        dbase_table({{"_OPHIST", 255}, {"_SKZ", 255}, {"_COMMENT", 255}},
                    {{' ', {std::string(255, 'E'), std::string(255, '\xff'), std::string(255, '\xc3')}}}),
        dbase_table({{"_UNAME", 1}, {"_DBPATH", 1}}, {{' ', {"", ""}}}),
        "\t\t\t",
        "x\t.\t.\t.",
        "x\t" + std::string(500, '.') + "\ts\tc",
        "x\t" + std::string(500, '9') + ".7\ts\tc",
        "x\tDB" + std::string(300, '1') + ".DBX1.0\ts\tc\n",
        "x\tE 1.3\t" + std::string(1000, '\xe2') + "\t" + std::string(1000, 'c'),
        std::string(5000, '\n'),
        std::string(5000, '\t'),
        std::string("x\tE\0 1\ts\tc", 11),
    };
    for (const std::string& input : corpus) {
        SCOPED_TRACE(input.substr(0, 40));
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
}
