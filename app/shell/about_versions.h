#pragma once
// What the about dialog lists, without widgets: the installed components by
// code and name, and the newest versions a version file knows of.
#include <cstddef>
#include <cstdint>
#include <string>

namespace about {

// A record of "version.ver": code, the installed version it applies to
// (0: any), the newest version and the 260-byte download location.
inline constexpr size_t kVersionRecordSize = 269;
inline constexpr size_t kLocationSize = 260;
// A version file beyond this size is not a list of components.
inline constexpr size_t kMaxVersionFileSize = 1 << 20;

inline constexpr int kCodeProgram = 49, kCodeS5Driver = 50, kCodeS7Driver = 52;

// The component code of a file by the end of its lower-cased path; 0 for a
// file that is not listed.
int component_code(const std::string& path);

// The display name of a component: the table's name, for codes 50 to 81
// after `driver_word` (string 189) and a blank, for 54, 69, 79, 80 and 81
// after that word without its last four characters. Empty for a code the
// table does not know.
std::string component_name(int code, const std::string& driver_word);
std::string compose_component_name(int code, const std::string& table_name, const std::string& driver_word);

// Number of whole records in a version file of `size` bytes.
inline size_t version_record_count(size_t size) { return size / kVersionRecordSize; }

struct NewestVersion {
    std::string text = "-";  // "%3i.%2i.%2i", or "-" when nothing is newer
    std::string location;    // download location of that version
    bool found = false;
};

// The last record of `data` for `code` whose newest version is greater than
// `installed` and that applies to any version or to `installed`.
NewestVersion find_newest_version(const std::string& data, int code, uint32_t installed);

// A record as the update server writes it (tests and tools).
std::string make_version_record(int code, uint32_t applies_to, uint32_t newest, const std::string& location);

std::string lower_case(std::string text);

// Only a web address from a downloaded file is handed to the desktop to
// open, never a local path or an empty text.
bool is_web_location(const std::string& location);

}  // namespace about
