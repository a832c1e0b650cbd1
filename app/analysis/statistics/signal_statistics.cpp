#include "analysis/statistics/signal_statistics.h"

#include <algorithm>
#include <cstdio>

#include "core/config/language_library.h"

namespace korvex::analysis {

int statistics_recording_kind(int cycle_status) {
    if (cycle_status == 255) return kStatTimeStamped;
    if (cycle_status == 240 || cycle_status == 224) return kStatPlcRecorded;
    return kStatCycleExact;
}

int statistics_get_range(StatisticsSource& source, int kind, bool whole_file, int64_t mark_start,
                         int64_t mark_end, int64_t* start, int64_t* end) {
    if (!whole_file) {
        *start = mark_start;
        *end = mark_end;
        return 1;
    }
    if (kind != kStatCycleExact) return source.TimeRange(start, end);
    const int records = source.RecordCount();
    if (records <= 0) return 0;
    // Scans count from 0: the whole file begins with the first record's
    // first scan, or that scan would be left out of every result.
    *start = statistics_pack_position(1, 0);
    *end = statistics_pack_position(uint32_t(records), uint32_t(std::max(0, source.RecordScans(records - 1))));
    return 1;
}

namespace {

bool stopped(const StatWalk& w) { return w.stop && w.stop->load(std::memory_order_relaxed); }

class Progress {
public:
    explicit Progress(const StatWalk& w) : walk_(w) {}
    void operator()(int percent) {
        if (percent == last_) return;
        last_ = percent;
        if (walk_.progress) walk_.progress(percent);
    }

private:
    const StatWalk& walk_;
    int last_ = -1;
};

class WalkScope {
public:
    explicit WalkScope(StatisticsSource& source) : source_(source) { source_.BeginWalk(); }
    ~WalkScope() { source_.EndWalk(); }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

private:
    StatisticsSource& source_;
};

// Kinds 0 and 2: the step sees every position up to the first at or after
// the range end. Ends early when a positioning fails.
template <class Step>
int walk_by_time(StatisticsSource& source, const StatWalk& w, Step&& step) {
    source.SeekActive(w.start);
    const WalkScope scope(source);
    Progress progress(w);
    const unsigned __int128 span = uint64_t(w.end - w.start);
    int64_t p = w.start;
    // The percent is worked out again only once a position passes the next
    // one: a division per record would cost as much as the record.
    int64_t next_percent_at = p;
    for (;;) {
        if (stopped(w)) return kStatStopped;
        if (p >= next_percent_at) {
            const int percent = int((unsigned __int128)uint64_t(p - w.start) * 100 / span);
            progress(percent);
            next_percent_at = w.start + int64_t((unsigned __int128)(percent + 1) * span / 100);
        }
        int64_t next = p;
        StatSample sample;
        if (!source.Seek(p, &next, &sample)) return kStatDone;
        step(p, sample);
        if (p >= w.end) return kStatDone;
        // A position that does not advance would repeat for ever.
        p = next > p ? std::min(next, w.end) : w.end;
    }
}

// Kind 1: the step sees every scan of the range in order, across the block
// records as one line of scans.
template <class Step>
int walk_by_scan(StatisticsSource& source, const StatWalk& w, Step&& step) {
    int64_t file_start = 0, file_end = 0;
    if (source.TimeRange(&file_start, &file_end)) source.SeekActive(file_start);
    const WalkScope scope(source);
    Progress progress(w);
    const int64_t first = statistics_position_record(w.start), last = statistics_position_record(w.end);
    const int64_t records = last - first + 1;
    for (int64_t record = first; record <= last && record >= 1; ++record) {
        const int64_t n = std::max(0, source.RecordScans(int(record - 1)));
        const int64_t from = record == first ? statistics_position_scan(w.start) : 0;
        const int64_t to = record == last ? statistics_position_scan(w.end) : n;
        for (int64_t scan = from; scan < to; ++scan) {
            if (stopped(w)) return kStatStopped;
            if (n > 0) progress(int((n * (record - first) + scan) * 100 / (n * records)));
            StatSample sample;
            if (source.LoadScan(int(record - 1), int(scan), &sample) != 0) sample.has_value = false;
            step(sample);
        }
    }
    return stopped(w) ? kStatStopped : kStatDone;
}

// Phases, changes and periods over one time line (ticks or scans).
class BitPhases {
public:
    BitPhases(bool rising, BitStatistics* out) : rising_(rising), out_(out) {}

    void gap(int64_t p) {
        if (state_ >= 0) close(p);
        state_ = -1;
    }
    void value(int64_t p, bool bit) {
        if (state_ < 0) {
            start_phase(bit, p);
            return;
        }
        if (int(bit) == state_) return;
        ++out_->changes;
        const bool counted = rising_ ? state_ == 0 : state_ == 1;
        close(p);
        if (counted) {
            if (has_edge_) {
                const int64_t period = p - last_edge_;
                out_->longest_period = std::max(out_->longest_period, period);
                shorten(out_->shortest_period, period);
                period_sum_ += period;
                ++period_count_;
            }
            has_edge_ = true;
            last_edge_ = p;
        }
        start_phase(bit, p);
    }
    // Closes the open phase at the end.
    void close_at(int64_t end) {
        if (state_ >= 0) close(end);
        state_ = -1;
    }
    // A phase that the walk did not see end is not counted.
    void drop() { state_ = -1; }
    void finish() { out_->mean_period = period_count_ ? period_sum_ / period_count_ : 0; }

private:
    void start_phase(bool bit, int64_t p) {
        state_ = int(bit);
        phase_start_ = p;
    }
    static void shorten(int64_t& shortest, int64_t d) {
        if (shortest == kStatNoneShortest || d < shortest) shortest = d;
    }
    void close(int64_t p) {
        const int64_t d = p - phase_start_;
        if (state_ == 1) {
            out_->time_at_1 += d;
            out_->longest_1 = std::max(out_->longest_1, d);
            shorten(out_->shortest_1, d);
        } else {
            out_->time_at_0 += d;
            out_->longest_0 = std::max(out_->longest_0, d);
            shorten(out_->shortest_0, d);
        }
    }

    bool rising_;
    BitStatistics* out_;
    int state_ = -1;  // none
    int64_t phase_start_ = 0;
    bool has_edge_ = false;
    int64_t last_edge_ = 0;
    int64_t period_sum_ = 0, period_count_ = 0;
};

int per_mille(int64_t part, int64_t whole) {
    if (whole <= 0) return 0;
    return int(double(part) * 1000.0 / double(whole) + 0.5);
}

}  // namespace

int compute_bit_statistics(StatisticsSource& source, const StatWalk& w, bool rising, BitStatistics* out) {
    *out = BitStatistics{};
    if (w.start == w.end) return kStatEmptyRange;
    BitPhases phases(rising, out);
    if (w.kind != kStatCycleExact) {
        const int result = walk_by_time(source, w, [&](int64_t p, const StatSample& s) {
            if (p < w.end) {
                if (s.has_value) phases.value(p, s.bit);
                else phases.gap(p);
                return;
            }
            // At the end: an edge there closes the phase before it; a
            // phase that starts at the end has no length.
            const int changes = out->changes;
            if (s.has_value) phases.value(p, s.bit);
            if (out->changes != changes) phases.drop();
            else phases.close_at(w.end);
        });
        // A walk ended early by a failed positioning leaves its phase open.
        phases.drop();
        phases.finish();
        out->share_1 = per_mille(out->time_at_1, w.end - w.start);
        out->share_0 = per_mille(out->time_at_0, w.end - w.start);
        return result;
    }
    int64_t t = 0, valued = 0;
    const int result = walk_by_scan(source, w, [&](const StatSample& s) {
        if (!s.has_value) phases.gap(t);
        else {
            phases.value(t, s.bit);
            ++valued;
        }
        ++t;
    });
    phases.close_at(t);
    phases.finish();
    out->share_1 = per_mille(out->time_at_1, valued);
    out->share_0 = per_mille(out->time_at_0, valued);
    return result;
}

int compute_register_statistics(StatisticsSource& source, const StatWalk& w, RegisterStatistics* out) {
    *out = RegisterStatistics{};
    if (w.start == w.end) return kStatEmptyRange;
    double sum = 0;
    int64_t count = 0;
    auto take = [&](double v) {
        out->minimum = std::min(out->minimum, v);
        out->maximum = std::max(out->maximum, v);
    };
    int result;
    if (w.kind != kStatCycleExact) {
        // Each stretch between two positions counts with the state it began
        // in: a value weighs the sum by its duration, a gap only shrinks the
        // time the mean is taken over.
        int64_t q = w.start, gap = 0;
        StatSample prev;
        result = walk_by_time(source, w, [&](int64_t p, const StatSample& s) {
            const int64_t d = std::min(p, w.end) - q;
            if (prev.has_value) sum += double(d) * prev.value;
            else gap += d;
            if (p < w.end) {
                prev = s;
                if (s.has_value) take(s.value), ++count;
            }
            q = p;
        });
        const int64_t valued = (std::min(q, w.end) - w.start) - gap;
        if (count && valued > 0) out->mean = sum / double(valued);
        else if (count) out->mean = out->minimum;  // one value at the very end of the walk
    } else {
        result = walk_by_scan(source, w, [&](const StatSample& s) {
            if (!s.has_value) return;
            take(s.value);
            sum += s.value;
            ++count;
        });
        if (count) out->mean = sum / double(count);
    }
    if (result == kStatStopped) return result;
    return count ? kStatDone : kStatNoValue;
}

bool meets_comparison(const std::string& op, double x, double v) {
    if (op == "=") return x == v;
    if (op == "<") return x < v;
    if (op == "<=") return x <= v;
    if (op == ">") return x > v;
    if (op == ">=") return x >= v;
    if (op == "<>") return x != v;
    return false;
}

int compute_comparison(StatisticsSource& source, const StatWalk& w, const std::string& op, double v,
                       ComparisonResult* out) {
    *out = ComparisonResult{};
    if (w.start == w.end) return kStatEmptyRange;
    int64_t valued = 0, held = 0;
    int result;
    if (w.kind != kStatCycleExact) {
        bool inside = false;
        int64_t q = 0;
        result = walk_by_time(source, w, [&](int64_t p, const StatSample& s) {
            if (p >= w.end) {
                if (inside) out->duration += w.end - q;
                inside = false;
                return;
            }
            if (!s.has_value) {
                if (inside) out->duration += p - q;
                inside = false;
                return;
            }
            ++valued;
            const bool holds = meets_comparison(op, s.value, v);
            if (holds && !inside) q = p, inside = true;
            else if (!holds && inside) out->duration += p - q, inside = false;
        });
        out->share = per_mille(out->duration, w.end - w.start);
    } else {
        result = walk_by_scan(source, w, [&](const StatSample& s) {
            if (!s.has_value) return;
            ++valued;
            if (meets_comparison(op, s.value, v)) ++held;
        });
        out->duration = held;
        out->share = per_mille(held, valued);
    }
    if (result == kStatStopped) return result;
    return valued ? kStatDone : kStatNoValue;
}

namespace {

template <class... A>
std::string text(const char* format, A... a) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, a...);
    return buffer;
}

}  // namespace

std::string format_duration(int kind, int64_t value, const CycleUnits& units) {
    const auto v = static_cast<long long>(value);
    if (kind != kStatTimeStamped) return text("%lld ", v) + (value == 1 ? units.one : units.many);
    if (value >= (int64_t(1) << 32) || value > 3600000) return text("%lld h  %lld min", v / 3600000, (v / 60000) % 60);
    if (value <= 1000) return text("%lld ms", v);
    if (value <= 60000) return core::with_decimal_mark(text("%.3f s", double(value) * 0.001), units.decimal);
    return text("%lld min  %lld s", v / 60000, (v / 1000) % 60);
}

std::string format_duration_percent(int kind, int64_t value, double percent, const CycleUnits& units,
                                    const std::function<int(const std::string&)>& measure, int width) {
    if (!measure) return {};
    std::string duration = format_duration(kind, value, units);
    const std::string share = core::with_decimal_mark(text(" (%.1f %%)", percent), units.decimal);
    std::string result = duration + share;
    for (int i = 0; i < 20 && measure(result) < width - 5; ++i) {
        duration += ' ';
        result = duration + share;
    }
    return result;
}

int64_t statistics_shown_duration(int kind, int64_t duration) {
    if (kind == kStatTimeStamped) return duration / 10;
    if (kind == kStatPlcRecorded) return duration / 100;
    return duration;
}

BitTexts statistics_bit_texts(int kind, const BitStatistics& s, const CycleUnits& units,
                              const std::function<int(const std::string&)>& measure, int width) {
    auto duration = [&](int64_t v, bool seen) {
        return seen ? format_duration(kind, statistics_shown_duration(kind, v), units) : std::string("   -");
    };
    auto longest = [&](int64_t v) { return duration(v, v != 0); };
    auto shortest = [&](int64_t v) { return duration(v, v != kStatNoneShortest); };
    BitTexts t;
    t.time_at_1 = format_duration_percent(kind, statistics_shown_duration(kind, s.time_at_1), s.share_1 / 10.0,
                                          units, measure, width);
    t.time_at_0 = format_duration_percent(kind, statistics_shown_duration(kind, s.time_at_0), s.share_0 / 10.0,
                                          units, measure, width);
    t.longest_1 = longest(s.longest_1);
    t.shortest_1 = shortest(s.shortest_1);
    t.longest_0 = longest(s.longest_0);
    t.shortest_0 = shortest(s.shortest_0);
    t.longest_period = longest(s.longest_period);
    t.shortest_period = shortest(s.shortest_period);
    t.mean_period = longest(s.mean_period);
    t.changes = text("%d", s.changes);
    return t;
}

}  // namespace korvex::analysis
