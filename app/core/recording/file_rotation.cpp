#include "core/recording/file_rotation.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/config/program_settings.h"
#include "core/recording/recording_cache.h"
#include "core/recording/recording_window.h"
#include "core/signal_files/file_services.h"
#include "core/signal_files/signal_file_reader.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/acquisition/watchdog.h"
#include "platform/file.h"

namespace korvex::core {

namespace fs = std::filesystem;

uint16_t g_cmdline_keep_days = kNoKeepDays;
int64_t g_program_start_time = 0;
bool g_watchdog_mode = false;
std::string g_signal_file_comment;

namespace {

constexpr int64_t kNsPerDay = 86400LL * 1000 * 1000 * 1000;

// ---- module state ---------------------------------------------------------------------------

struct RotationState {
    SignalFileWriter* writer = nullptr;
    FileRotationHooks hooks;
    int64_t interval_base = 0;
    bool tick_started = false;
    uint64_t tick = 0;
    int64_t last_listing = INT64_MIN;
    FileIndexView view;
    // The file that found no free name for its successor: the recording
    // goes on in it until the stop it asked for.
    std::string kept_file;
};

RotationState g_rot;

int64_t now_utc_ns() {
    if (g_rot.hooks.now_utc_ns) return g_rot.hooks.now_utc_ns();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch()).count();
}

uint64_t tick_ms() {
    if (g_rot.hooks.tick_ms) return g_rot.hooks.tick_ms();
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch()).count());
}

std::vector<int> recorded_channels() {
    if (g_rot.hooks.active_channels) return g_rot.hooks.active_channels();
    if (g_rot.writer && g_rot.writer->hooks().active_channels) return g_rot.writer->hooks().active_channels();
    return {};
}

std::string current_file() { return g_rot.writer ? g_rot.writer->current_file() : std::string(); }

int64_t mtime_ns(const struct stat& st) { return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

// Regular files of the signal-file folder, in listing order.
template <class Fn>
void for_each_file(const std::string& folder, Fn&& fn) {
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? std::string(".") : folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        struct stat st;
        const std::string p = it->path().string();
        if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        fn(p, st);
    }
}

// The live recording and its reserve are never housekeeping's to delete:
// after a snapshot the reserve even carries a trailer.
bool is_live(const std::string& p) {
    const std::string cur = current_file();
    if (cur.empty()) return false;
    std::error_code ec;
    return fs::equivalent(p, cur, ec) || fs::equivalent(p, reserve_file_name(cur), ec);
}

// A reserve file beside its signal file: after a crash it holds the
// configuration (and maybe a snapshot's trailer) the repair needs.
bool is_reserve_of_a_recording(const std::string& p) {
    constexpr std::string_view kSuffix = ".tmp";
    if (p.size() <= kSuffix.size() || std::string_view(p).substr(p.size() - kSuffix.size()) != kSuffix) return false;
    std::error_code ec;
    return fs::exists(p.substr(0, p.size() - kSuffix.size()), ec);
}

bool may_delete(const std::string& p) { return !is_live(p) && !is_reserve_of_a_recording(p) && is_signal_file(p); }

void set_signal_file(const std::string& name) {
    if (g_rot.hooks.set_signal_file)
        g_rot.hooks.set_signal_file(name);
    else
        copy_text_field(g_signal_file_path, sizeof g_signal_file_path, name);
}

// The next name of the recording in the folder of `name`, from the time;
// a name whose file or reserve exists is passed over.
bool take_free_signal_file_name(std::string& name) {
    const LocalTime now = g_rot.hooks.local_now ? g_rot.hooks.local_now() : local_time_now();
    return make_unique_signal_file_name(name, now, signal_file_name_taken) != 0;
}

// Another program recording into the same folder may create the file of
// the chosen name between the choice and our creation: the recording's
// files never replace a file, a name taken meanwhile gives way to the next.
int open_in_a_new_file(SignalFileWriter& w, int kind) {
    constexpr int kAttempts = 20;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (w.recording_open(kind, true)) return 1;
        if (!w.name_taken()) return 0;
        std::string next = w.current_file();
        if (!take_free_signal_file_name(next)) return 0;
        set_signal_file(next);
    }
    return 0;
}

// Runs `fn` with the writer's hooks that belong to a whole recording (cache
// reset, window handling, time-base restart) silenced: a change of file
// inside a recording must not touch the cache it is called from.
template <class Fn>
void with_file_hooks_only(SignalFileWriter& w, Fn&& fn) {
    auto& h = w.hooks();
    auto drain = std::exchange(h.close_windows_and_drain, nullptr);
    auto closed = std::exchange(h.recording_closed, nullptr);
    auto opened = std::exchange(h.recording_opened, nullptr);
    auto restart = std::exchange(h.restart_time_base, nullptr);
    fn();
    h.close_windows_and_drain = std::move(drain);
    h.recording_closed = std::move(closed);
    h.recording_opened = std::move(opened);
    h.restart_time_base = std::move(restart);
}

void report_no_free_name(const std::string& file) {
    if (g_rot.hooks.report_no_free_name) g_rot.hooks.report_no_free_name(path_directory_part(file));
}

// Closes the current file with its closing records, merges its reserve and
// opens the next one in the same folder with the same start date.
int change_file(SdrvTimestamp time, bool end_channels, int next_state) {
    SignalFileWriter& w = *g_rot.writer;
    const std::string finished = w.current_file();
    if (!w.is_recording() || finished == g_rot.kept_file) return 0;
    // The next name is found before this file is finished: without one the
    // recording stays in this file until its stop, and nothing is dropped.
    std::string next = finished;
    if (!take_free_signal_file_name(next)) {
        g_rot.kept_file = finished;
        report_no_free_name(finished);
        if (w.hooks().request_stop) w.hooks().request_stop();
        return 0;
    }
    const SignalFileDate date = w.directory().start_date;
    if (end_channels) {
        for (int c : recorded_channels()) {
            RecordHeader h;
            h.time = time;
            h.channel = uint8_t(c);
            h.type = kRecEndOfChannel;
            w.write_data_record(h, nullptr);
        }
    }
    with_file_hooks_only(w, [&] { w.recording_close(time); });
    if (!g_signal_file_comment.empty() && fs::exists(finished))
        signal_file_write_comment(finished, g_signal_file_comment);
    g_rot.view = FileIndexView{};

    set_signal_file(next);
    int opened = 0;
    with_file_hooks_only(w, [&] { opened = open_in_a_new_file(w, next_state); });
    if (!opened) {
        // Going on without a file would drop every further entry unseen:
        // the finished file is whole, so the user is told why and the
        // recording stops. The stop shows the finished file, never a name
        // that was only tried.
        set_signal_file(finished);
        auto& h = w.hooks();
        if (w.name_taken())
            report_no_free_name(finished);
        else if (h.show_error)
            h.show_error(0, kTextDiskFull);
        if (h.request_stop) h.request_stop();
        return 0;
    }
    w.recording_set_start_date(date);
    return 1;
}

}  // namespace

// ---- life cycle -------------------------------------------------------------------------------

void file_rotation_init(SignalFileWriter* writer, FileRotationHooks hooks) {
    g_rot = RotationState{};
    g_rot.writer = writer;
    g_rot.hooks = std::move(hooks);
}

void file_rotation_free() { g_rot = RotationState{}; }

int recording_open_new_file(int kind) {
    if (!g_rot.writer) return 0;
    g_rot.kept_file.clear();  // a new recording may change its files again
    return open_in_a_new_file(*g_rot.writer, kind);
}

// ---- rotation -----------------------------------------------------------------------------

int recording_split_file(const RecordingCacheEntry* e) {
    if (!e || !g_rot.writer || !g_rot.writer->is_recording()) return 0;
    SignalFileWriter& w = *g_rot.writer;
    bool rotate = false;
    switch (g_file_split_mode) {
        case 2: {
            // The entry about to be written counts too, or a large one
            // would carry the file over its limit.
            const int64_t need = w.position() + w.closing_size_estimate(false) + 50 +
                                 int64_t(kMaxEncodedHeaderSize) + e->length;
            rotate = need >= int64_t(g_file_split_size);
            break;
        }
        case 3: {
            const int64_t interval = g_file_split_interval;
            if (interval <= 0) break;
            if (g_rot.interval_base > e->time) g_rot.interval_base = 0;
            if (__int128(e->time) - g_rot.interval_base >= interval) {
                rotate = true;
                g_rot.interval_base += interval;
            }
            break;
        }
        default:
            break;
    }
    if (!rotate) return 0;
    if (!change_file(e->time, true, kRecordingPermanent)) return 0;
    // Renewed in place rather than freed for the trigger engine to add
    // again: that would take the trigger lock inside the cache lock, against
    // the lock order, and the triggers' window indexes stay as they are.
    recording_renew_windows();
    return 1;
}

int recording_new_file_after_window(SdrvTimestamp time) {
    if (!g_rot.writer || !g_rot.writer->is_recording()) return 0;
    if (!change_file(time, false, kRecordingTriggered)) return 1;
    recording_reset_window_cursors();
    pending_address_tables_restamp(time);
    return 1;
}

// ---- periodic checks --------------------------------------------------------------------------

bool is_signal_file(const std::string& name) {
    platform::File f;
    if (!f.open(name, platform::File::kRead)) return false;
    const TrailerKind k = probe_trailer(f);
    return k == TrailerKind::kCurrent || k == TrailerKind::kOld;
}

int recording_delete_old_files() {
    const int days = g_recording_mode == kRecordingModeKeepDays ? int(uint16_t(g_keep_days)) : int(g_cmdline_keep_days);
    if (days == kNoKeepDays) return 0;
    const int64_t now = now_utc_ns();
    const int64_t cutoff = now - int64_t(days) * kNsPerDay;
    if (cutoff <= g_program_start_time) return 0;
    // Deletion is due from now on; listing the folder for every record would
    // only find the same files again.
    if (g_rot.last_listing != INT64_MIN && now - g_rot.last_listing < kKeepDaysListInterval &&
        now >= g_rot.last_listing)
        return 0;
    g_rot.last_listing = now;
    int deleted = 0;
    const std::string cur = current_file().empty() ? std::string(g_signal_file_path) : current_file();
    for_each_file(path_directory_part(cur), [&](const std::string& p, const struct stat& st) {
        const int64_t t = mtime_ns(st);
        if (t > g_program_start_time && t < cutoff && may_delete(p)) {
            std::error_code ec;
            if (fs::remove(p, ec)) ++deleted;
        }
    });
    return deleted;
}

int recording_free_space_check() {
    const std::string cur = current_file().empty() ? std::string(g_signal_file_path) : current_file();
    const std::string folder = path_directory_part(cur);
    const int64_t free = g_rot.hooks.free_bytes ? g_rot.hooks.free_bytes(folder)
                                                : platform::free_disk_space(folder.empty() ? "." : folder);
    // Unknown free space deletes nothing: a failing query must not cost data.
    if (free < 0 || free >= kLowDiskSpace) return 0;
    std::string oldest;
    int64_t oldest_time = 0;
    for_each_file(folder, [&](const std::string& p, const struct stat& st) {
        const int64_t t = mtime_ns(st);
        if ((oldest.empty() || t < oldest_time) && may_delete(p)) {
            oldest = p;
            oldest_time = t;
        }
    });
    if (oldest.empty()) return 0;
    std::error_code ec;
    return fs::remove(oldest, ec) ? 1 : 0;
}

void recording_periodic_checks(const RecordingCacheEntry* e) {
    recording_delete_old_files();
    if (!g_watchdog_mode) return;
    if (g_rot.hooks.watchdog_trigger)
        g_rot.hooks.watchdog_trigger();
    else
        watchdog_trigger();
    const uint64_t now = tick_ms();
    if (!g_rot.tick_started) {
        g_rot.tick_started = true;
        g_rot.tick = now;
        return;
    }
    if (now - g_rot.tick < kSnapshotIntervalMs) return;
    g_rot.tick = now;
    if (g_rot.hooks.watchdog_read_status)
        g_rot.hooks.watchdog_read_status();
    else
        watchdog_read_status();
    if (e && g_rot.writer && g_rot.writer->is_recording()) recording_watchdog_snapshot(e->time);
    recording_free_space_check();
}

// ---- snapshot -----------------------------------------------------------------------------

int recording_watchdog_snapshot(SdrvTimestamp time) {
    if (!g_rot.writer) return 0;
    SignalFileWriter& w = *g_rot.writer;
    if (!w.is_recording() || w.recording_reserve_in_use()) return 0;
    if (!w.recording_flush()) return 0;
    const std::string path = w.current_file();
    FileIndexView& v = g_rot.view;
    const int64_t end = w.position();
    if (v.path != path || v.scanned > end) v.reset(path, recorded_channels());
    platform::File f;
    if (!f.open(path, platform::File::kRead) || f.size() != end) return 0;
    if (!v.catch_up(f, end)) {
        v.reset(path, recorded_channels());
        return 0;
    }
    f.close();
    const auto& hooks = w.hooks();
    ClosingInputs in;
    if (hooks.config_chunk) in.chunk = hooks.config_chunk();
    if (hooks.driver_config) in.drivers = hooks.driver_config();
    in.cycle_status = hooks.cycle_status;
    in.start_date = w.directory().start_date;
    // Laid out to follow the signal file's end; the configuration records
    // are located by the reserve's own offsets, as the merge expects.
    const int64_t at = w.reserve_snapshot_offset();
    BuiltClosing c = build_closing(v, end, end - at, in, &time);
    uint8_t d[kSignalFileDirectorySize];
    encode_directory(c.dir, d);
    c.records.insert(c.records.end(), d, d + sizeof d);
    return w.store_reserve_snapshot(c.records) ? 1 : 0;
}

}  // namespace korvex::core
