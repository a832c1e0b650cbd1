#include "core/config/project_file.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <memory>
#include <vector>

#include "core/config/config_chunk.h"
#include "core/config/language_library.h"
#include "core/acquisition/driver_config.h"
#include "core/config/program_settings.h"
#include "core/triggers/pseudo_signals.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_files/signal_file_format.h"
#include "core/shared_helpers.h"
#include "core/signal_files/signal_slots.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace korvex::core {

std::string g_last_project;

namespace {

void put_block(std::vector<uint8_t>& out, uint8_t type, const uint8_t* data, size_t length) {
    uint8_t head[kProjectBlockHeaderSize];
    head[0] = type;
    sf_put_u32(head + 1, uint32_t(length));
    out.insert(out.end(), head, head + sizeof head);
    if (length) out.insert(out.end(), data, data + length);
}

struct Block {
    const uint8_t* data = nullptr;
    size_t length = 0;
};

// Reads the block of `type` at pos; false when it does not lie whole
// before `end`.
bool take_block(const uint8_t* file, size_t end, size_t& pos, uint8_t type, Block& out) {
    if (pos > end || end - pos < kProjectBlockHeaderSize) return false;
    if (file[pos] != type) return false;
    const uint32_t length = sf_get_u32(file + pos + 1);
    pos += kProjectBlockHeaderSize;
    if (length > end - pos) return false;
    out.data = length ? file + pos : nullptr;
    out.length = length;
    pos += length;
    return true;
}

void set_error(std::string* error, const std::string& text) {
    if (error) *error = text;
}

std::string folder_of(const std::string& path) {
    const size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The chunk checked against the live configuration with as many drivers as
// the file brings, so that a damaged chunk is found before the drivers of
// the file replace the loaded ones.
bool chunk_is_readable(const Block& chunk, int driver_count, std::string* error) {
    if (!chunk.length) return true;
    ConfigChunkEnv env;
    std::unique_ptr<ProjectConfigRecord> blank;
    if (g_project_config && g_project_config->valid()) {
        env.record = g_project_config->live();
    } else {
        blank = std::make_unique<ProjectConfigRecord>();
        env.record = blank.get();
    }
    // Its presence makes the check try the stored computed signals as well.
    CPseudoSignalTable computed(env.record);
    env.computed = &computed;
    std::vector<SoftDriverSlot> dummies(size_t(std::max(driver_count, 0)));
    for (SoftDriverSlot& d : dummies) env.drivers.push_back(&d);
    return config_chunk_check(env, chunk.data, chunk.length, kProjectSlot, error);
}

int loaded_driver_count() {
    if (!runtime_bound()) return 0;
    int count = 0;
    SoftDriverSlot** slots = g_quellix_api.get_all_loaded_softdrivers(&count);
    runtime_free(slots);
    return count;
}

}  // namespace

int project_file_save(const std::string& name, std::string* error) {
    std::vector<uint8_t> out(kProjectHeaderText, kProjectHeaderText + kProjectHeaderTextSize);
    out.push_back(0x1A);
    out.resize(size_t(kProjectFirstBlock), 0);

    const SettingsBlockCopy saved = copy_settings_block();
    const int previous = signal_slot_active();
    // With no file active the live configuration is the project's own, as
    // it is now: a project never saved has no project slot yet (activating
    // an empty slot would unload every driver), and a loaded one holds the
    // configuration as loaded, which would bring back the state of the load
    // and lose every edit made since.
    // Without a project slot while a file is active, the configuration shown
    // (the file's) is what the project gets, through a slot of this save only.
    const bool slot_for_this_save = g_signal_slots && previous >= 0 && !signal_slot_is_valid(kProjectSlot);
    if (g_signal_slots && (previous < 0 || slot_for_this_save)) project_slot_open();
    if (g_signal_slots) signal_slot_activate(kProjectSlot, 0);
    const uint8_t mode = g_file_split_mode;
    const int32_t size = g_file_split_size;
    const int64_t interval = g_file_split_interval;
    const int16_t keep = g_keep_days;
    restore_settings_block(saved);
    g_file_split_mode = mode;
    g_file_split_size = size;
    g_file_split_interval = interval;
    g_keep_days = keep;

    uint32_t driver_length = 0;
    uint8_t* drivers = collect_driver_configuration(&driver_length);
    put_block(out, 1, drivers, driver_length);
    runtime_free(drivers);
    const std::vector<uint8_t> chunk = serialize_live_configuration(signal_slot_active());
    put_block(out, 2, chunk.data(), chunk.size());
    const std::vector<uint8_t> files = g_signal_slots ? build_open_files_block() : std::vector<uint8_t>{};
    put_block(out, 3, files.data(), files.size());
    uint8_t trailer[kProjectTrailerSize];
    sf_put_u32(trailer, kProjectFileMagic);
    sf_put_u32(trailer + 4, kProjectFileVersion);
    sf_put_u32(trailer + 8, uint32_t(kProjectFirstBlock));
    out.insert(out.end(), trailer, trailer + sizeof trailer);

    const bool written = platform::write_file_atomic(name, out.data(), out.size());
    restore_settings_block(saved);
    if (g_signal_slots) signal_slot_activate(previous, 0);
    if (slot_for_this_save) project_slot_reset();
    if (!written) {
        set_error(error, "cannot write the project file " + name);
        return 0;
    }
    g_last_project = name;
    return 1;
}

int project_file_load(const std::string& name, int allowed, std::string* error) {
    std::string content;
    if (!platform::read_whole_file(name, content)) {
        set_error(error, "cannot open the project file " + name);
        return kProjectCannotOpen;
    }
    const auto* file = reinterpret_cast<const uint8_t*>(content.data());
    const size_t size = content.size();
    if (size < kProjectTrailerSize) {
        set_error(error, name + " is too short for a project file");
        return kProjectBadBlock;
    }
    const uint8_t* trailer = file + size - kProjectTrailerSize;
    const uint32_t magic = sf_get_u32(trailer);
    if (magic == kProjectFileOldMagic) {
        set_error(error, name + " is a project file of an older kind");
        return kProjectOlderKind;
    }
    if (magic != kProjectFileMagic) {
        set_error(error, name + " is not a project file");
        return kProjectUnknownVersion;
    }
    const uint32_t version = sf_get_u32(trailer + 4);
    const int major = int(version >> 16 & 0xFF);
    const int minor = int(version >> 8 & 0xFF);
    if (major == 1 && allowed != 3) return set_error(error, name + " is a project file of version 1"), kProjectMajor1;
    if (major == 4 && allowed != 4) return set_error(error, name + " is a project file of version 4"), kProjectMajor4;
    if (!(major == 1 || major == 4 || (major == 5 && minor == 0))) {
        set_error(error, name + " is a project file of an unknown version");
        return kProjectUnknownVersion;
    }

    // Every block is checked before anything is applied.
    const size_t end = size - kProjectTrailerSize;
    size_t pos = sf_get_u32(trailer + 8);
    Block drivers, chunk, files;
    if (!take_block(file, end, pos, 1, drivers) || !take_block(file, end, pos, 2, chunk) ||
        !take_block(file, end, pos, 3, files)) {
        set_error(error, name + ": a block of the project file is damaged or missing");
        return kProjectBadBlock;
    }
    if (drivers.length && !driver_configuration_is_valid(drivers.data, drivers.length)) {
        set_error(error, name + ": the driver configuration is damaged");
        return kProjectBadBlock;
    }
    if (files.length && !open_files_block_is_valid(files.data, files.length)) {
        set_error(error, name + ": the list of open signal files is damaged");
        return kProjectBadBlock;
    }
    const int driver_count = drivers.length ? sf_get_i32(drivers.data) : loaded_driver_count();
    std::string why;
    if (!chunk_is_readable(chunk, driver_count, &why)) {
        set_error(error, name + ": " + why);
        return kProjectBadBlock;
    }

    if (drivers.length && apply_driver_configuration(drivers.data, drivers.length) == 0) {
        set_error(error, name + ": the drivers of the project could not be set up");
        return kProjectDriversFailed;
    }
    std::vector<StoredFolderMissing> missing;
    if (chunk.length) {
        if (!deserialize_live_configuration(chunk.data, chunk.length, kProjectSlot, &why, &missing)) {
            set_error(error, name + ": " + why);
            return kProjectBadBlock;
        }
    } else if (g_project_config && g_project_config->valid()) {
        // A project without configuration is an empty one.
        g_project_config->Reset(false, false);
    }
    if (g_signal_slots) {
        project_slot_open();
        if (files.length) open_signal_files_from_project(files.data, files.length, folder_of(name));
    }
    // Told once the project is open, so the user knows which folder the
    // program uses instead of the project's.
    for (const StoredFolderMissing& m : missing)
        display_message(kMsgProjectFolderMissing, intptr_t(m.stored.c_str()), intptr_t(m.kept.c_str()));
    g_last_project = name;
    return kProjectLoaded;
}

namespace {

// The header area up to the first block, when the trailer names a project file.
bool read_project_header(platform::File& f, std::vector<uint8_t>& area) {
    const int64_t size = f.size();
    if (size < int64_t(kProjectTrailerSize)) return false;
    uint8_t trailer[kProjectTrailerSize];
    if (f.pread(trailer, sizeof trailer, size - int64_t(kProjectTrailerSize)) != sizeof trailer) return false;
    const uint32_t magic = sf_get_u32(trailer);
    if (magic != kProjectFileMagic && magic != kProjectFileOldMagic) return false;
    const uint32_t first = sf_get_u32(trailer + 8);
    if (first == 0 || int64_t(first) > size - int64_t(kProjectTrailerSize)) return false;
    area.resize(first);
    return f.pread(area.data(), area.size(), 0) == area.size();
}

// Position after the second line feed, or npos.
size_t project_comment_start(const std::vector<uint8_t>& area) {
    int feeds = 0;
    for (size_t i = 0; i < area.size(); ++i)
        if (area[i] == '\n' && ++feeds == 2) return i + 1;
    return std::string::npos;
}

}  // namespace

int project_read_comment(const std::string& name, std::string& out) {
    platform::File f;
    if (!f.open(name, platform::File::kRead)) return 0;
    std::vector<uint8_t> area;
    if (!read_project_header(f, area)) return 0;
    const size_t start = project_comment_start(area);
    if (start == std::string::npos) return 0;
    size_t stop = start;
    while (stop < area.size() && area[stop] != 0x1A) ++stop;
    out.assign(reinterpret_cast<const char*>(area.data()) + start, stop - start);
    return 1;
}

int project_write_comment(const std::string& name, const std::string& text) {
    platform::File f;
    if (!f.open(name, platform::File::kReadWrite)) return 0;
    std::vector<uint8_t> area;
    if (!read_project_header(f, area)) return 0;
    const size_t start = project_comment_start(area);
    if (start == std::string::npos || start + 1 > area.size()) return 0;
    size_t room = area.size() - 1 - start;
    size_t n = std::min(room, text.size());
    while (n > 0 && n < text.size() && (uint8_t(text[n]) & 0xC0) == 0x80) --n;  // whole characters
    std::vector<uint8_t> bytes(text.begin(), text.begin() + long(n));
    bytes.push_back(0x1A);
    return f.pwrite(bytes.data(), bytes.size(), int64_t(start)) == bytes.size() ? 1 : 0;
}

namespace {

bool ends_with_nocase(const std::string& text, const char* end) {
    const size_t n = std::strlen(end);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if ((text[text.size() - n + i] | 0x20) != end[i]) return false;
    return true;
}

}  // namespace

std::string project_file_with_extension(const std::string& path) {
    if (ends_with_nocase(path, ".prj")) return path;
    const std::string named = path + ".prj";
    return platform::find_file_nocase(named).value_or(named);
}

bool project_file_exists(const std::string& path) { return is_project_file(project_file_with_extension(path)) == 1; }

bool folder_has_signal_files(const std::string& path) {
    std::string folder = path_directory_part(path);
    if (folder.empty()) folder = "./";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (ends_with_nocase(entry, ".sps") && is_signal_file(folder + entry, nullptr) == 1) return true;
    }
    return false;
}

}  // namespace korvex::core
