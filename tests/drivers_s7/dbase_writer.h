#pragma once
// Writes small dBase III tables the way STEP 7 stores its symbol lists, so
// that tests state their fixtures as rows.
#include <cstdint>
#include <string>
#include <vector>

struct DbaseColumn {
    std::string name;
    uint8_t length;
};

// Each row: the deletion flag (' ' or '*') followed by one value per column.
struct DbaseRow {
    char flag;
    std::vector<std::string> values;
};

inline std::string dbase_table(const std::vector<DbaseColumn>& columns, const std::vector<DbaseRow>& rows) {
    uint16_t record = 1;
    for (const DbaseColumn& c : columns) record = uint16_t(record + c.length);
    const uint16_t header = uint16_t(32 + 32 * columns.size() + 1);
    std::string out(32, '\0');
    out[0] = 0x03;
    const uint32_t n = uint32_t(rows.size());
    for (int i = 0; i < 4; ++i) out[size_t(4 + i)] = char(n >> (8 * i));
    out[8] = char(header & 0xFF);
    out[9] = char(header >> 8);
    out[10] = char(record & 0xFF);
    out[11] = char(record >> 8);
    for (const DbaseColumn& c : columns) {
        std::string d(32, '\0');
        d.replace(0, c.name.size(), c.name);
        d[11] = 'C';
        d[16] = char(c.length);
        out += d;
    }
    out += '\x0D';
    for (const DbaseRow& r : rows) {
        out += r.flag;
        for (size_t i = 0; i < columns.size(); ++i) {
            std::string v = i < r.values.size() ? r.values[i] : std::string();
            v.resize(columns[i].length, ' ');
            out += v;
        }
    }
    out += '\x1A';
    return out;
}

inline std::string step7_symbol_list(const std::vector<DbaseRow>& rows) {
    return dbase_table({{"_OPHIST", 24}, {"_SKZ", 24}, {"_COMMENT", 80}}, rows);
}
