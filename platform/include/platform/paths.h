#pragma once
#include <optional>
#include <string>

namespace platform {

// Folder of the running executable (or of the module containing `address`
// when given), with a trailing '/'. Never the current directory.
std::string program_dir();
std::string module_dir(const void* address_in_module);

// Locations that stored settings and messages name by Windows paths, mapped
// once here. Each honours an environment override so tests can redirect it:
//   "c:\error.txt"            -> $KORVEX_ERROR_FILE, else <state dir>/error.txt
//   system driver folder      -> $KORVEX_SYSTEM_DRIVER_DIR, else <state dir>/system-drivers/
//   internet cache            -> $KORVEX_CACHE_DIR, else $XDG_CACHE_HOME/korvex/
std::string error_file_path();
std::string system_driver_dir();
std::string cache_dir();
// $XDG_STATE_HOME/korvex/ (or ~/.local/state/korvex/), created on demand.
std::string state_dir();
// The user's own files: $XDG_DATA_HOME/korvex/ (or ~/.local/share/korvex/),
// created on demand.
std::string data_dir();

// Accepts '\' and '/' as separators: stored paths may come from Windows.
std::string normalize_separators(const std::string& path);

// Finds `path` as given or, failing that, a file whose last component
// matches without regard to case in the same folder.
std::optional<std::string> find_file_nocase(const std::string& path);

bool file_exists(const std::string& path);
// Copies without overwriting; false when the target exists or on error.
bool copy_file_no_overwrite(const std::string& from, const std::string& to);

}  // namespace platform
