#include "runtime_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

QuellixApi& rt() {
    static QuellixApi api;
    static const int bound = bind_quellix(&api, QUELLIX_PATH);
    EXPECT_EQ(bound, 0) << QUELLIX_PATH;
    return api;
}

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "korvex-rt-XXXXXX").string();
    char* made = mkdtemp(templ.data());
    EXPECT_NE(made, nullptr);
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}
