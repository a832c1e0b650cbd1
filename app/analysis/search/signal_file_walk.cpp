#include "analysis/search/signal_file_walk.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>

#include "analysis/calendar/calendar.h"
#include "core/config/language_library.h"
#include "core/older/older_conversion.h"
#include "core/config/program_settings.h"
#include "core/config/project_config_record.h"
#include "core/services.h"
#include "core/shared_helpers.h"
#include "core/signal_files/signal_file_reader.h"
#include "core/signal_files/signal_slots.h"
#include "platform/file.h"
#include "platform/message_box.h"

namespace korvex::analysis {

namespace fs = std::filesystem;

namespace {

constexpr int kFileSlots = 20;  // slots the walk may use; 20 is the project's

// The walk's bounds, as start instants.
int64_t bound_seconds(int year) { return system_time_to_filetime({year, 1, 1, 0, 0, 0, 0}) / 10'000'000; }

bool has_sps_extension(const fs::path& p) { return ::strcasecmp(p.extension().string().c_str(), ".sps") == 0; }

bool forward() { return core::g_search_direction == kSearchForward; }

// The directory of a signal file of any version (older ones are walked and
// offered for conversion, so the version is not checked here); false when
// the file has no signal-file trailer.
bool read_walk_directory(const std::string& path, core::SignalFileDirectory* dir) {
    platform::File f;
    if (!f.open(path, platform::File::kRead)) return false;
    core::SignalFileTrailer t;
    const core::TrailerKind kind = core::probe_trailer(f, &t);
    if (kind != core::TrailerKind::kCurrent && kind != core::TrailerKind::kOld) return false;
    const int64_t size = f.size();
    uint8_t buf[core::kSignalFileDirectorySize];
    if (t.directory_length != core::kSignalFileDirectorySize || size < int64_t(sizeof buf) ||
        f.pread(buf, sizeof buf, size - int64_t(sizeof buf)) != sizeof buf)
        return false;
    *dir = core::decode_directory(buf);
    return true;
}

// The key of the file held by `slot`; false without one.
bool slot_key(int slot, WalkKey* key) {
    int64_t start = 0;
    core::SignalFileDate date{};
    if (!core::signal_slot_time_range(slot, &start, nullptr, &date)) return false;
    key->seconds = signal_file_start_seconds(date, start);
    key->name = core::path_file_name_part(core::signal_slot_file_name(slot));
    return true;
}

// The slot in use that holds `path`, -1 when none does.
int slot_holding(const std::string& path) {
    for (int s = 0; s < kFileSlots; ++s)
        if (core::signal_slot_is_valid(s) && core::same_signal_file(core::signal_slot_file_name(s), path)) return s;
    return -1;
}

enum class Opened { kYes, kNo, kDeclined };

// Opens `path` into a free slot; a file of the older major version 4 is
// converted first when the options allow it and the user agrees.
Opened open_walked_file(const std::string& path, const WalkOptions& options, int* slot) {
    *slot = -1;
    const int r = core::signal_file_open_into_slot(path, slot, -1, -1);
    if (r == core::kSlotOpened) return Opened::kYes;
    if (r != core::kSlotMajor4 || !options.convert_older) return Opened::kNo;
    core::OldFormatHooks hooks;
    hooks.confirm = [](uint32_t code, const std::string& name, const std::string& backup) {
        return ::display_message(code, reinterpret_cast<intptr_t>(name.c_str()),
                                 reinterpret_cast<intptr_t>(backup.c_str())) == platform::kIdOk;
    };
    // The conversion leaves the file open in a slot; the recording's own
    // file name and the window's configuration stay as they are.
    const int converted = core::convert_older_container(path, 4, hooks);
    if (converted == core::kOldDeclined) return Opened::kDeclined;
    if (converted != 0) return Opened::kNo;
    *slot = slot_holding(path);
    return *slot >= 0 ? Opened::kYes : Opened::kNo;
}

// The window that shows the file in `slot` and is not closing, -1 when none does.
int window_showing(int slot) {
    if (slot < 0) return -1;
    for (int i = 0; i < core::kMaxOnlineSets; ++i) {
        const core::SignalWindowState* w = core::signal_window_services().Window(i);
        if (w && !w->closing && w->displayed_slot == slot) return i;
    }
    return -1;
}

// Just outside the file's first or last sample: a search steps from the
// position on and never takes the position's own sample, which at a file's
// edge may be the only hit.
void set_search_position_to_file(int window, int slot) {
    int64_t start = 0, end = 0;
    if (core::signal_slot_time_range(slot, &start, &end, nullptr))
        core::signal_window_services().SetSearchPosition(window, forward() ? start - 1 : end + 1);
}

}  // namespace

bool operator<(const WalkKey& a, const WalkKey& b) {
    return a.seconds != b.seconds ? a.seconds < b.seconds : a.name < b.name;
}

int64_t signal_file_start_seconds(const core::SignalFileDate& date, int64_t start_time) {
    const int64_t filetime =
        system_time_to_filetime({date[6], date[5], date[4], date[3], date[2], date[1], 0});
    return filetime < 0 ? -1 : filetime / 10'000'000 + start_time / 10'000;
}

std::vector<WalkCandidate> list_signal_files(const std::string& folder) {
    std::vector<WalkCandidate> files;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) || !has_sps_extension(it->path())) continue;
        const std::string path = (fs::path(folder) / it->path().filename()).string();
        core::SignalFileDirectory dir{};
        if (!read_walk_directory(path, &dir)) continue;
        files.push_back({path, {signal_file_start_seconds(dir.start_date, dir.start_time), it->path().filename()}});
    }
    std::sort(files.begin(), files.end(),
              [](const WalkCandidate& a, const WalkCandidate& b) { return a.key.name < b.key.name; });
    return files;
}

int count_signal_files_in_folder() {
    return int(list_signal_files(core::path_directory_part(core::g_signal_dialog_folder)).size());
}

WalkChoice choose_next_signal_file(const std::vector<WalkCandidate>& candidates, const WalkKey& reference,
                                   int direction) {
    const bool ahead = direction == kSearchForward;
    const int64_t low = bound_seconds(1980), high = bound_seconds(2100);
    WalkChoice choice;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const WalkKey& k = candidates[i].key;
        const bool before = ahead ? k < reference : reference < k;
        const bool after = ahead ? reference < k : k < reference;
        if (before) ++choice.passed;
        if (!after || k.seconds <= low || k.seconds >= high) continue;
        const WalkKey* best = choice.index < 0 ? nullptr : &candidates[size_t(choice.index)].key;
        if (!best || (ahead ? k < *best : *best < k)) choice.index = int(i);
    }
    return choice;
}

int search_window_slot(int window) {
    const core::SignalWindowState* w = core::signal_window_services().Window(window);
    return w ? w->displayed_slot : -1;
}

int next_signal_file_by_date(SignalFileWalk& walk, const WalkOptions& options) {
    if (!walk.has_reference) {
        walk.has_reference = slot_key(search_window_slot(options.window), &walk.reference);
        if (!walk.has_reference) return 0;
    }
    const std::vector<WalkCandidate> files = list_signal_files(options.folder);
    // A file the walk opened itself goes before the next one is taken.
    if (!walk.already_open && walk.slot >= 0) core::signal_slot_close(&walk.slot);
    walk.slot = -1;
    walk.already_open = 0;
    walk.path.clear();
    for (;;) {
        const WalkChoice choice = choose_next_signal_file(files, walk.reference, forward() ? kSearchForward : kSearchBackward);
        walk.passed = choice.passed;
        if (choice.index < 0) return 0;
        const WalkCandidate& next = files[size_t(choice.index)];
        // Whatever becomes of this file, the next step starts after it.
        walk.reference = next.key;
        int slot = slot_holding(next.path);
        const bool held = slot >= 0;
        if (!held) {
            const Opened opened = open_walked_file(next.path, options, &slot);
            if (opened == Opened::kDeclined) return 0;
            if (opened == Opened::kNo) continue;  // gone or unreadable: passed over
        }
        if (core::signal_slot_activate(slot, 0) != 1) {
            if (!held) core::signal_slot_close(&slot);
            continue;
        }
        walk.slot = slot;
        walk.already_open = held ? 1 : 0;
        walk.path = next.path;
        set_search_position_to_file(options.window, slot);
        return 1;
    }
}

int search_other_files(SignalFileWalk& walk, WalkOptions& options, const SearchFn& search,
                       const std::function<void(int position)>& progress) {
    walk = SignalFileWalk{};
    core::FrameServices& frame = core::frame_services();
    core::SignalWindowServices& windows = core::signal_window_services();
    const int searched = search_window_slot(options.window);
    // Each step moves the searched window's search position into the walked
    // file; the window gets its own back before it is drawn again, as it
    // may keep its file.
    const int searched_window = options.window;
    const int64_t position = windows.CursorTime(searched_window);
    while (next_signal_file_by_date(walk, options) == 1) {
        if (progress) progress(walk.passed + 1);
        const int result = search(options.window, walk.slot);
        windows.SetSearchPosition(searched_window, position);
        if (result != 0) continue;
        // The hit's file is shown before the searched one goes, so the search
        // always has a window to go on in.
        const bool held = walk.already_open;
        if (!held) {
            core::signal_slot_close(&walk.slot);
            frame.OpenSignalFile(walk.path);
        }
        walk.slot = -1;
        frame.PumpMessages();
        const int hit_slot = slot_holding(walk.path);
        const int shown = window_showing(hit_slot);
        if (shown < 0) return 0;
        // A file another window shows already is shown there: the searched
        // window keeps its own file, and the hit's window comes to the front.
        if (held)
            frame.ActivateWindow(shown);
        else if (searched >= 0 && searched != hit_slot)
            frame.CloseSignalFile(1, searched);
        options.window = shown;
        return 1;
    }
    return 0;
}

int search_window_then_files(WalkOptions& options, bool other_files, int not_found, const SearchSteps& steps) {
    const int first = steps.search(options.window, -1);
    if (first >= 0 || !other_files) return first;
    if (steps.progress_range) steps.progress_range(count_signal_files_in_folder());
    SignalFileWalk walk;
    const int found = search_other_files(walk, options, steps.search, steps.progress);
    core::frame_services().PumpMessages();
    // The events just dispatched may have closed the window.
    if (!core::signal_window_services().Window(options.window)) return -1;
    const int slot = search_window_slot(options.window);
    if (!found) {
        if (walk.slot >= 0 && !walk.already_open) core::signal_slot_close(&walk.slot);
        core::signal_slot_activate(slot, 0);
        return not_found;
    }
    set_search_position_to_file(options.window, slot);
    return steps.search(options.window, -1);
}

}  // namespace korvex::analysis
