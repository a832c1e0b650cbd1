#pragma once
// The project file (".prj"): a readable header with room for a comment, the
// driver configuration, the configuration chunk and the list of open signal
// files, each as a typed block, and a 12-byte trailer naming kind and
// version. Saving writes a temporary file that replaces the old one only
// when it is complete; loading checks every block before anything changes.
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvex::core {

inline constexpr char kProjectHeaderText[] = "Vexalomitron Pro Projektdatei ...\r\n\r\n\x1A";
inline constexpr size_t kProjectHeaderTextSize = 38;
static_assert(sizeof(kProjectHeaderText) - 1 == kProjectHeaderTextSize);
inline constexpr int64_t kProjectFirstBlock = 539;
inline constexpr uint32_t kProjectFileMagic = 0x345D13D4;
inline constexpr uint32_t kProjectFileOldMagic = 0x55451197;
inline constexpr uint32_t kProjectFileVersion = 0x00050000;
inline constexpr size_t kProjectTrailerSize = 12;
inline constexpr size_t kProjectBlockHeaderSize = 5;

// Results of project_file_load.
inline constexpr int kProjectLoaded = 0;
inline constexpr int kProjectUnknownVersion = -7;
inline constexpr int kProjectBadBlock = -8;
inline constexpr int kProjectMajor1 = -13;
inline constexpr int kProjectCannotOpen = -16;
inline constexpr int kProjectOlderKind = -20;
inline constexpr int kProjectMajor4 = -21;
inline constexpr int kProjectDriversFailed = 0x20100207;
// A folder the project stores does not exist here (stored, kept instead).
inline constexpr unsigned kMsgProjectFolderMissing = 0x200708;

// The last project saved or loaded (written to the registry at exit).
extern std::string g_last_project;

// 1 written, 0 failed (the file on disk is then the one before the save).
int project_file_save(const std::string& name, std::string* error = nullptr);
// allowed: 0, 3 (major version 1 accepted) or 4 (major version 4 accepted).
int project_file_load(const std::string& name, int allowed, std::string* error = nullptr);

int project_read_comment(const std::string& name, std::string& out);

// `path` with ".prj" appended when it does not end in it (in any case); a
// file stored as ".PRJ" answers for the ".prj" appended.
std::string project_file_with_extension(const std::string& path);
// Whether `path` (".prj" appended when it lacks one) is a project file.
bool project_file_exists(const std::string& path);
// Whether the folder of `path` (up to its last separator) holds a valid
// signal file.
bool folder_has_signal_files(const std::string& path);
int project_write_comment(const std::string& name, const std::string& text);

}  // namespace korvex::core
