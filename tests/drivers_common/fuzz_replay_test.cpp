// Replays inputs that once broke or nearly broke the address and format
// services through the fuzz entry, so the g++ build runs them too. The entry
// aborts on any broken invariant.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void replay(const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

TEST(FuzzReplay, NastyInputs) {
    const std::vector<std::string> corpus = {
        "",
        std::string(1, '\0'),
        "D",
        "DB",
        "DB.",
        "DBX",
        "DB99999999999999999999.DBW1",
        "DB1.DBW99999999999999999999",
        "DB65535.DBX65535.7",
        "DB1DB1DB1DB1",
        "1DB",
        "9.DB",
        "  DB1.DBW2",
        "E 65535.7",
        "PE 65535.7",
        "T 999999999999999999999",
        "M 0000000000000000000001",
        "MB    99",
        "........",
        ".7",
        "x.7",
        "E 1.3.4.5",
        "MWAAAAAAAAAAAAAAAAAAAAAAAAA 5",
        "ABCDEFGHIJ 1",
        "\xff\xfe\xfd 1",
        "e\x00 1.3",
        std::string(99, 'M') ,
        std::string(100, 'M'),
        std::string(150, '9'),
        std::string(98, ' ') + "5",
        "P" + std::string(98, '9'),
        "1d 2h 3m 4s 5ms",
        "99999999999999h",
        "mmmmssss",
        "0x",
        "0xFFFFFFFFFFFFFFFFF",
        std::string(250, ','),
        "12:34:56.",
        "1990-02-29",
        "-",
        "\n\n\n",
        "\xE2\x82",
        "\xF0\x9F\x98\x80",
        std::string("\x00\x00\x00\x00\x00\x00\xf0\x7f", 8),  // inf
        std::string("\x01\x00\x00\x00\x00\x00\xf8\x7f", 8),  // nan
        std::string("\x00\x00\x00\x00\x00\x00\xe0\xc1", 8),  // -2^31
        std::string("\xff\xff\xff\xff\xff\xff\xef\x7f", 8),  // largest double
    };
    for (const std::string& input : corpus) {
        SCOPED_TRACE(input);
        replay(input);
    }
}

}  // namespace
