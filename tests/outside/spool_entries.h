#pragma once
// Reads what the notification stand-ins spooled: one entry per call, "key:
// value" lines ended by a blank line, in the order they were written.
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace spool {

using Entry = std::map<std::string, std::string>;

inline std::vector<Entry> read_spool(const std::string& path) {
    std::vector<Entry> out;
    std::ifstream in(path);
    Entry e;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) {
            if (!e.empty()) out.push_back(std::move(e));
            e.clear();
            continue;
        }
        const size_t colon = line.find(": ");
        e[line.substr(0, colon)] = colon == std::string::npos ? "" : line.substr(colon + 2);
    }
    if (!e.empty()) out.push_back(std::move(e));  // an entry without its end is a fault the tests see
    return out;
}

}  // namespace spool
