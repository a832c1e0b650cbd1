// Replays inputs that stress the S5 address services through the fuzz
// entry, so the g++ build runs them too. The entry aborts on any broken
// invariant.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(S5FuzzReplay, NastyInputs) {
    const std::vector<std::string> corpus = {
        "",
        std::string(1, '\0'),
        "1",
        "999",
        "9999 DW 1",
        "000000000010 DW 5",
        "10 DW 0000000000000005",
        "10 DWWWWWWWW 5",
        "10 DL 5.7",
        "10 XL 256.7",
        "10 DL 99999999999",
        "1 D",
        "1   L",
        "MWA 0000000000003",
        "MWAAAAAAA 3",
        "ABCDEFGHIJ 1",
        "SY 4095.7",
        "S 99999999999999999999",
        "T 00000000000000000000000256",
        "E 1.3.4.5",
        ".7",
        "x.7",
        "P",
        "PW",
        "Z",
        "\xff\xfe 1",
        "e\x00 1.3",
        std::string(99, '7'),
        std::string(100, 'M'),
        std::string(150, '9'),
        std::string(98, ' ') + "5",
        "1" + std::string(97, ' ') + "L",
    };
    for (const std::string& input : corpus) {
        SCOPED_TRACE(input);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
}

}  // namespace
