#pragma once
// The driver configuration of a project: every loaded driver instance with
// its name, symbol-file path, version, type id and settings blob, in load
// order. Collected from the loaded drivers when a project or signal file is
// written; applied (all drivers unloaded, one instance loaded per entry)
// when one is opened and at start-up from the registry store. An entry whose
// driver type is not installed is taken by the placeholder driver, which
// keeps the stored settings so that the next save writes them back.
//
// Stored form, little-endian: int32 n, then n entries of a 468-byte header
// (name char[128], symbol-file path char[260], int32 version, int32 type id,
// uint32 data size s, 68 reserved bytes) followed by s bytes of settings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "korvex/abi.h"

namespace platform {
class Registry;
}

namespace korvex::core {

inline constexpr size_t kDriverEntryHeaderSize = 468;
inline constexpr size_t kDriverEntryNameOffset = 0;
inline constexpr size_t kDriverEntryPathOffset = 128;
inline constexpr size_t kDriverEntryVersionOffset = 388;
inline constexpr size_t kDriverEntryTypeOffset = 392;
inline constexpr size_t kDriverEntrySizeOffset = 396;
static_assert(kDriverEntryPathOffset + SOFTDRV_PATH_SIZE == kDriverEntryVersionOffset);

inline constexpr const char* kDriverKey = "Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Driver";
inline constexpr const char* kDriverSymbolsKey = "Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Driver\\symbols";

// Setting up a driver from the stored settings failed.
inline constexpr unsigned kMsgDriverSetupFailed = 0x20100203;

// The block of all loaded drivers (runtime allocator; the caller frees it
// with runtime_free). Null with *length 0 when no driver is loaded.
uint8_t* collect_driver_configuration(uint32_t* length);

// True when `block` of `length` bytes is a whole driver configuration: its
// count and every entry's size lie inside it.
bool driver_configuration_is_valid(const uint8_t* block, size_t length);

// Applies a block: 1 done (also for a null block, which changes nothing);
// 0 when an entry could not be loaded and no placeholder driver took it (the
// entries after it are not applied; its driver's name goes to *not_loaded),
// or when the block is malformed (then nothing is unloaded).
int apply_driver_configuration(const uint8_t* block, size_t length, std::string* not_loaded = nullptr);

// "<name> - <appendix>" of a loaded driver into its slot's name.
void driver_description_text(SoftDriverSlot* slot);

// Start-up: applies "Driver" of the registry store, then each loaded
// instance's symbol-file path "symbolpath<type id><instance>". -1 when
// "Driversize" is 0 or missing, or the stored block is not whole (nothing is
// applied); else 0.
int load_driver_registry_settings(platform::Registry& registry);
int load_driver_registry_settings();

// What the driver dialog stores under "Driver": with drivers loaded, the
// "symbols" key anew with the non-empty symbol-file paths, "Driversize" and
// the block; without, "Driversize" 0 alone. False when the store could not
// be saved.
bool store_driver_registry_settings(platform::Registry& registry);
// The "symbols" key alone (what the symbol-file dialog stores); nothing
// without loaded drivers.
bool store_driver_symbol_paths(platform::Registry& registry);

// The loaded driver slots in load order; empty without a bound runtime.
std::vector<SoftDriverSlot*> loaded_driver_slots();
// The slot's symbol-file path becomes `path` and its table the one read from
// it (none for an empty path or an unreadable file); the table is swapped
// under the values lock and the old one freed after.
void load_driver_symbol_table(SoftDriverSlot* slot, const std::string& path);

// Name of an instance's symbol-file value: "symbolpath%ld%d".
std::string driver_symbol_value_name(int32_t type_id, int32_t instance);

}  // namespace korvex::core
