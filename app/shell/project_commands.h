#pragma once
// The frame's project commands (new, wizard, open, save, save as, close)
// and what the frame's close shares with them.
#include <string>
#include <vector>

namespace korvex::ui {
class CommandTable;
}
class CMainFrame;

inline constexpr unsigned kMsgNewWhileRecording = 0x210113;
inline constexpr unsigned kMsgOpenProjectWhileRecording = 0x210115;
inline constexpr unsigned kMsgShowAllSets = 0x2810128;
inline constexpr unsigned kMsgConvertProject = 0x181011A;
inline constexpr unsigned kMsgNoDriverForProject = 0x2010020A;
inline constexpr unsigned kMsgProjectCannotOpen = 0x20100701;
inline constexpr unsigned kMsgProjectDamaged = 0x20100801;
inline constexpr unsigned kMsgProjectObsolete = 0x20100707;
inline constexpr unsigned kMsgProjectUnreadable = 0x2010FF02;
inline constexpr unsigned kMsgBadProjectName = 0x24100703;
inline constexpr unsigned kMsgProjectExists = 0x421010D;
inline constexpr unsigned kMsgProjectSaveFailed = 0x20100702;
inline constexpr unsigned kMsgCopyFilesToFolder = 0x2410132;
inline constexpr unsigned kMsgSaveProject = 0x441010E;
inline constexpr unsigned kMsgSaveNewProject = 0x441010F;
// The two while a settings dialog still holds an edit of its own.
inline constexpr unsigned kMsgSaveProjectDialogOpen = 0x4410150, kMsgSaveNewProjectDialogOpen = 0x4410151;
inline constexpr unsigned kMsgDeleteRecordedFiles = 0x2410123;
inline constexpr unsigned kMsgSaveSignalFile = 0x4410110;
inline constexpr unsigned kMsgSignalFileWriteFailed = 0x20100602;

// The signal files recorded for the loaded project, as the writer named
// them when it indexed each recording; any thread.
void note_recorded_signal_file(const std::string& name);
std::vector<std::string> recorded_signal_files();
void forget_recorded_signal_files();

// The signal-file folder the user stored, taken again after the folder the
// setting named (a new project's) was removed; the folder above it when
// the stored one lay in it too.
void restore_signal_file_folder(const std::string& removed);

// Writes the directory of every open signal file, or of the modified ones.
void write_all_directories(bool modified_only);

// The copy an older project is kept as: the path without its last three
// characters, then "BAK".
std::string project_backup_name(const std::string& path);
// Whether `path` ends in ".PRJ" in any case.
bool has_project_extension(const std::string& path);

void register_project_commands(korvex::ui::CommandTable& frame_commands, CMainFrame* frame);
