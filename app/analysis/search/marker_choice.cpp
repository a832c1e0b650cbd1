#include "analysis/search/marker_choice.h"

#include <algorithm>
#include <functional>

namespace korvex::analysis {

std::string marker_label(const std::string& note) {
    std::string label;
    for (char c : note)
        if (c != '\n') label += c;
    const size_t cr = label.find('\r', 1);
    if (cr != std::string::npos) label = label.substr(0, cr) + "...";
    return label;
}

std::string marker_time_text(const std::string& formatted, bool absolute, int blanks) {
    if (!absolute || formatted.size() <= 10) return formatted;
    return formatted.substr(0, 10) + std::string(size_t(blanks), ' ') + formatted.substr(10);
}

std::vector<int> markers_highest_first(std::vector<int> selected) {
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    return selected;
}

std::optional<int64_t> next_marker_time(const std::vector<int64_t>& times, int64_t reference, bool forward) {
    std::optional<int64_t> best;
    for (int64_t t : times) {
        if (forward ? t <= reference : t >= reference) continue;
        if (!best || (forward ? t < *best : t > *best)) best = t;
    }
    return best;
}

}  // namespace korvex::analysis
