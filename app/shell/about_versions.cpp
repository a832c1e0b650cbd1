#include "shell/about_versions.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/signal_files/file_version.h"

namespace about {

namespace {

struct Component {
    int code;
    const char* file;  // matched at the end of the lower-cased path
    const char* name;
};

const Component kComponents[] = {
    {kCodeProgram, "korvex", "korvex"},
    {kCodeS5Driver, "marvot_1.so", "S5 (marvot)"},
    {kCodeS7Driver, "brisel_1.so", "S7 (brisel)"},
};

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

uint32_t le32(const char* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(p[i]);
    return v;
}

void put_le32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char(v >> (8 * i) & 0xFF);
}

}  // namespace

std::string lower_case(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

int component_code(const std::string& path) {
    const std::string p = lower_case(path);
    for (const Component& c : kComponents)
        if (ends_with(p, c.file)) return c.code;
    return 0;
}

std::string compose_component_name(int code, const std::string& table_name, const std::string& driver_word) {
    if (table_name.empty()) return {};
    if (code == 54 || code == 69 || (code >= 79 && code <= 81))
        return driver_word.substr(0, driver_word.size() > 4 ? driver_word.size() - 4 : 0) + " " + table_name;
    if (code >= 50 && code <= 81) return driver_word + " " + table_name;
    return table_name;
}

std::string component_name(int code, const std::string& driver_word) {
    for (const Component& c : kComponents)
        if (c.code == code) return compose_component_name(code, c.name, driver_word);
    return {};
}

NewestVersion find_newest_version(const std::string& data, int code, uint32_t installed) {
    NewestVersion newest;
    const size_t count = version_record_count(data.size());
    for (size_t i = 0; i < count; ++i) {
        const char* r = data.data() + i * kVersionRecordSize;
        if (uint8_t(r[0]) != code) continue;
        const uint32_t applies_to = le32(r + 1);
        const uint32_t version = le32(r + 5);
        if (version <= installed || (applies_to != 0 && applies_to != installed)) continue;
        newest.text = korvex::core::version_text(version);
        // The location may fill its 260 bytes without a terminator.
        newest.location.assign(r + 9, strnlen(r + 9, kLocationSize));
        newest.found = true;
    }
    return newest;
}

std::string make_version_record(int code, uint32_t applies_to, uint32_t newest, const std::string& location) {
    std::string r(1, char(code));
    put_le32(r, applies_to);
    put_le32(r, newest);
    std::string place = location.substr(0, kLocationSize);
    place.resize(kLocationSize, '\0');
    return r + place;
}

bool is_web_location(const std::string& location) {
    const std::string l = lower_case(location);
    return (l.rfind("http://", 0) == 0 && l.size() > 7) || (l.rfind("https://", 0) == 0 && l.size() > 8);
}

}  // namespace about
