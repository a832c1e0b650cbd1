#include "core/acquisition/driver_types.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/config/program_settings.h"
#include "core/acquisition/runtime_api.h"
#include "platform/dynlib.h"
#include "platform/paths.h"

namespace korvex::core {

DriverTypeRecord* g_installed_drivers = nullptr;
int32_t g_installed_driver_count = 0;
int32_t g_installed_driver_total = 0;

namespace {

const char* const kDriverFunctionNames[] = {
#define DRIVER_FUNCTION_NAME(name) #name,
    SOFTDRV_FUNCTIONS(DRIVER_FUNCTION_NAME)
#undef DRIVER_FUNCTION_NAME
};
static_assert(sizeof kDriverFunctionNames / sizeof kDriverFunctionNames[0] == SOFTDRV_BOUND_FUNCTIONS);

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int loaded_slot_count() {
    int count = 0;
    runtime_free(g_quellix_api.get_all_loaded_softdrivers(&count));
    return count;
}

}  // namespace

std::string strip_instance_suffix(const std::string& path) {
    const std::string suffix = platform::kLibrarySuffix;
    if (!ends_with(path, suffix)) return path;
    size_t end = path.size() - suffix.size();
    size_t digits = end;
    while (digits > 0 && path[digits - 1] >= '0' && path[digits - 1] <= '9') --digits;
    if (digits == end || digits == 0 || path[digits - 1] != '_') return path;
    return path.substr(0, digits - 1);
}

std::string driver_file_problem(const std::string& path) {
    std::string error;
    void* handle = platform::dynlib_open(path.c_str(), &error);
    if (!handle) return "not a loadable library: " + error;
    std::string missing;
    for (const char* name : kDriverFunctionNames) {
        std::string ignored;
        if (!platform::dynlib_symbol(handle, name, &ignored)) {
            missing = name;
            break;
        }
    }
    platform::dynlib_close(handle);
    if (!missing.empty()) return "not a driver: it lacks the driver function \"" + missing + "\"";
    return {};
}

bool add_driver_from_path(const char* path, int32_t* count, DriverTypeRecord** array, std::string* reason) {
    if (!runtime_bound()) {
        if (reason) *reason = "the runtime is not bound";
        return false;
    }
    SoftDriverSlot* slot = g_quellix_api.load_softdriver_from_path(path);
    if (!slot) {
        if (reason) {
            *reason = driver_file_problem(path);
            if (reason->empty())
                *reason = loaded_slot_count() >= SOFTDRV_SLOT_COUNT ? "no free driver slot" : "refused by the runtime";
        }
        return false;
    }
    auto* grown = static_cast<DriverTypeRecord*>(std::realloc(*array, sizeof(DriverTypeRecord) * size_t(*count + 1)));
    if (!grown) {
        g_quellix_api.unload_softdriver(0, nullptr, -1, slot, 0, 0);
        if (reason) *reason = "out of memory";
        return false;
    }
    *array = grown;
    DriverTypeRecord& rec = grown[*count];
    std::memset(&rec, 0, sizeof rec);
    rec.version = slot->get_version();
    const char* name = slot->get_name_id(&rec.type_id, 1);
    copy_text_field(rec.display_name, sizeof rec.display_name, name ? name : "");
    copy_text_field(rec.base_path, sizeof rec.base_path, path);
    rec.instance_files = 1;
    rec.loaded = 1;
    // Names the new record, so the unload leaves it at loaded 0.
    g_quellix_api.unload_softdriver(*count + 1, grown, *count, slot, 0, 0);

    for (int32_t i = 0; i < *count; ++i)
        if (grown[i].type_id == rec.type_id) {
            ++grown[i].instance_files;
            return true;  // the array shrinks back: the new record is dropped
        }
    copy_text_field(rec.base_path, sizeof rec.base_path, strip_instance_suffix(path));
    rec.loaded = 0;
    std::memset(rec.in_use, 0, sizeof rec.in_use);
    ++*count;
    return true;
}

DriverTypeRecord* enumerate_driver_dlls(int32_t* count, int32_t* total, std::vector<DriverRefusal>* refused,
                                        const std::string& folder_or_empty) {
    *count = 0;
    *total = 0;
    std::string folder = folder_or_empty.empty() ? std::string(g_driver_path) : folder_or_empty;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    auto refuse = [&](const std::string& path, const std::string& reason) {
        if (refused) refused->push_back({path, reason});
    };

    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        refuse(folder, "the driver folder does not exist");
        return nullptr;
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (ends_with(name, platform::kLibrarySuffix) && !entry.is_directory(ec)) files.push_back(folder + name);
    }
    // Same order on every run and every file system.
    std::sort(files.begin(), files.end());

    DriverTypeRecord* array = nullptr;
    for (const std::string& path : files) {
        if (path.size() >= SOFTDRV_PATH_SIZE) {
            refuse(path, "the path is longer than 259 characters");
            continue;
        }
        std::string reason;
        if (!add_driver_from_path(path.c_str(), count, &array, &reason)) refuse(path, reason);
    }
    *total = *count;
    for (int32_t i = 0; i + 1 < *total; ++i)
        if (array[i].type_id == DRIVER_TYPE_PLACEHOLDER) {
            std::swap(array[i], array[*total - 1]);
            break;
        }
    if (*total > 0 && array[*total - 1].type_id == DRIVER_TYPE_PLACEHOLDER) *count = *total - 1;
    return array;
}

void free_installed_drivers(int32_t* count, DriverTypeRecord** array) {
    std::free(*array);
    *array = nullptr;
    *count = 0;
}

int32_t discover_installed_drivers(std::vector<DriverRefusal>* refused, const std::string& folder) {
    free_installed_drivers(&g_installed_driver_count, &g_installed_drivers);
    g_installed_driver_total = 0;
    g_installed_drivers = enumerate_driver_dlls(&g_installed_driver_count, &g_installed_driver_total, refused, folder);
    return g_installed_driver_count;
}

std::string instance_file_name(const DriverTypeRecord& type, int number) {
    return std::string(type.base_path, strnlen(type.base_path, sizeof type.base_path)) + "_" +
           std::to_string(number) + platform::kLibrarySuffix;
}

bool instance_can_load(const DriverTypeRecord& type) {
    if (type.loaded >= type.instance_files || type.loaded >= SOFTDRV_MAX_INSTANCES) return false;
    // The instance the runtime's load takes: the lowest free one.
    int index = -1;
    for (int i = 0; i < type.instance_files && i < SOFTDRV_MAX_INSTANCES && index < 0; ++i)
        if (!type.in_use[i]) index = i;
    if (index < 0) return false;
    std::error_code ec;
    const std::filesystem::path file = instance_file_name(type, index + 1);
    if (std::filesystem::is_regular_file(file, ec)) return true;
    // A copy of the first file is made for it: a folder that takes no new
    // file (an installation others may not change) gives no instance.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    return ::access(folder.c_str(), W_OK) == 0;
}

void delete_extra_instance_copies(const DriverTypeRecord* array, int32_t count) {
    for (int32_t t = 0; array && t < count; ++t)
        for (int32_t i = 2; i < array[t].instance_files; ++i) {
            std::error_code ec;
            std::filesystem::remove(instance_file_name(array[t], i), ec);
        }
}

int32_t discover_drivers_at_start(std::vector<DriverRefusal>* refused, const std::string& program_folder) {
    if (discover_installed_drivers(refused) > 0) return g_installed_driver_count;
    std::string program = program_folder.empty() ? platform::program_dir() : program_folder;
    while (program.size() > 1 && program.back() == '/') program.pop_back();
    set_driver_folder(program + "/driver/");
    return discover_installed_drivers(refused);
}

}  // namespace korvex::core
