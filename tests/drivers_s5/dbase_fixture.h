#pragma once
// Writes small dBase III tables and STEP 7 project folders for the
// symbol-chooser tests.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace s5test {

struct DbfField {
    std::string name;
    uint16_t length;
};
struct DbfRecord {
    bool deleted;
    std::vector<std::string> values;
};

inline std::string dbase_image(const std::vector<DbfField>& fields, const std::vector<DbfRecord>& records) {
    uint16_t record_length = 1;
    for (const DbfField& f : fields) record_length = static_cast<uint16_t>(record_length + f.length);
    const uint16_t header_length = static_cast<uint16_t>(32 + 32 * fields.size() + 1);
    std::string img(header_length, '\0');
    img[0] = 3;
    const uint32_t count = static_cast<uint32_t>(records.size());
    memcpy(&img[4], &count, 4);
    memcpy(&img[8], &header_length, 2);
    memcpy(&img[10], &record_length, 2);
    for (size_t i = 0; i < fields.size(); ++i) {
        char* d = &img[32 + 32 * i];
        memcpy(d, fields[i].name.c_str(), std::min<size_t>(fields[i].name.size(), 10));
        d[11] = 'C';
        memcpy(d + 16, &fields[i].length, 2);
    }
    img[header_length - 1] = 0x0D;
    for (const DbfRecord& r : records) {
        img += r.deleted ? '*' : ' ';
        for (size_t i = 0; i < fields.size(); ++i) {
            std::string v = i < r.values.size() ? r.values[i] : "";
            v.resize(fields[i].length, ' ');
            img += v;
        }
    }
    return img;
}

inline void write_file(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// A temporary folder removed with the object.
struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::string& tag) {
        static int counter = 0;
        path = std::filesystem::temp_directory_path() /
               (tag + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string str() const { return path.string(); }
};

// A STEP 7 project: "YDBS/symlists.dbf" naming three sets (the second
// deleted) and the symbol list of the first, stored in upper case as
// Windows projects often are.
inline void make_step7_project(const std::filesystem::path& project) {
    write_file(project / "YDBS" / "SYMLISTS.DBF",
               dbase_image({{"_UNAME", 24}, {"_DBPATH", 8}},
                           {{false, {"Anlage Nord", "00000001"}},
                            {true, {"Alt", "00000002"}},
                            {false, {"Anlage S\xC3\xBC" "d", "00000003"}}}));
    write_file(project / "YDBS" / "00000001" / "SYMLIST.DBF",
               dbase_image({{"_OPHIST", 12}, {"_SKZ", 24}, {"_COMMENT", 40}}, {{false, {"E 1.3", "Start", "Taster"}}}));
}

}  // namespace s5test
