#pragma once
// The installed driver types: every library in the driver folder is loaded
// once through the runtime, asked for its type id, version and name, and
// unloaded again. The resulting DriverTypeRecord array belongs to the main
// program; the runtime's load and unload functions keep its instance
// counters and in-use flags.
#include <cstdint>
#include <string>
#include <vector>

#include "korvex/abi.h"

namespace korvex::core {

// Installed driver types. When a placeholder record exists it is the last
// one, at index g_installed_driver_count; the total counts it.
extern DriverTypeRecord* g_installed_drivers;
extern int32_t g_installed_driver_count;  // usable records
extern int32_t g_installed_driver_total;  // all records, as the runtime's unload functions take them

// A file (or the folder itself) that discovery passed over, and why.
struct DriverRefusal {
    std::string path;
    std::string reason;
};

// Lists every library in `folder` (g_driver_path when empty), in name order,
// into a new array (C heap; free_installed_drivers frees it). A placeholder
// record goes last and is left out of *count. Refused files are reported in
// `refused` when given. Null with both counts 0 when nothing was found.
DriverTypeRecord* enumerate_driver_dlls(int32_t* count, int32_t* total, std::vector<DriverRefusal>* refused = nullptr,
                                        const std::string& folder = {});

// Loads one file without init to learn its identity and adds it to the
// array: a further file of a known type id only raises that record's
// instance files. False (and the reason) when the runtime refuses the file.
bool add_driver_from_path(const char* path, int32_t* count, DriverTypeRecord** array, std::string* reason = nullptr);

// Frees the array (the pointer is cleared) and sets the count to 0.
void free_installed_drivers(int32_t* count, DriverTypeRecord** array);

// Discovers into the globals above, freeing a previous array. Returns the
// usable count.
int32_t discover_installed_drivers(std::vector<DriverRefusal>* refused = nullptr, const std::string& folder = {});

// The start-up's discovery: in the driver folder of the settings and, when
// that holds no usable driver, in the folder "driver" below the program
// folder (empty: the running program's), where the placeholder driver is
// installed; the driver folder then names that folder. Returns the usable
// count.
int32_t discover_drivers_at_start(std::vector<DriverRefusal>* refused = nullptr,
                                  const std::string& program_folder = {});

// The file an instance of the type is loaded from: the base path, "_",
// the instance number (1 for the first) and the library suffix.
std::string instance_file_name(const DriverTypeRecord& type, int number);

// Whether the runtime's load of the type can give another instance: its
// count of instance files reaches past the loaded ones (which always holds
// one more than the files there while copies can be made), one of the
// eight in-use flags is free, and the file of the instance the load takes
// is there or can be copied into its folder.
bool instance_can_load(const DriverTypeRecord& type);

// At exit: deletes the instance copies numbered 2 up to instance files - 1
// of every usable type; the first instance file stays. Copies that do not
// exist are passed over.
void delete_extra_instance_copies(const DriverTypeRecord* array, int32_t count);

// The base path of a driver file: "<name>_<digits>" followed by the library
// suffix loses the underscore, digits and suffix; any other name is kept
// whole.
std::string strip_instance_suffix(const std::string& path);

// Why the runtime would refuse `path` as a driver: empty when it loads and
// has all 42 bound driver functions.
std::string driver_file_problem(const std::string& path);

}  // namespace korvex::core
