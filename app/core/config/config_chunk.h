#pragma once
// The configuration chunk: the project configuration record with the
// recording settings, computed signals and relations as one packed
// little-endian byte stream. It is block 2 of a project file and the type-7
// record of every signal file. The writer sizes the chunk exactly; the
// reader takes the current layout and the four older ones, checks every
// count, index and length against the chunk, and changes nothing until the
// whole chunk has been read.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/config/project_config.h"
#include "core/config/project_config_record.h"
#include "core/config/program_settings.h"

namespace korvex::core {

class CPseudoSignalTable;

inline constexpr uint32_t kChunkMagicCurrent = 0x55555555;
inline constexpr uint32_t kChunkMagicB = 0x42424242;
inline constexpr uint32_t kChunkMagicD = 0x44444444;
inline constexpr uint32_t kChunkMagic1 = 0x5F444231;
inline constexpr uint32_t kChunkMagic0 = 0x5F44425F;

inline constexpr size_t kChunkHeaderSize = 16;
inline constexpr size_t kChunkOnlineSetSize = 134;
inline constexpr size_t kChunkOldOnlineSetSize = 130;
inline constexpr size_t kChunkSettingsSize = 794;
inline constexpr size_t kChunkRowRecordSize = 205;
inline constexpr size_t kChunkRelationSize = 315;
inline constexpr size_t kChunkKeepDaysGap = 58;

// Size of one signal record of the current layout.
constexpr size_t chunk_signal_record_size(int sets, int triggers) {
    return 227 + 100 * size_t(sets) + 240 * size_t(triggers);
}

// The computed-signal table the live configuration carries; set by whoever
// owns it (the acquisition system), null when there is none.
extern CPseudoSignalTable* g_computed_signals;

// A folder a chunk stores that does not exist here, and what holds instead.
struct StoredFolderMissing {
    std::string stored, kept;
};

// Everything the chunk is written from and read into. live_chunk_env() fills
// it from the program's globals; tests hand their own parts.
struct ConfigChunkEnv {
    ProjectConfigRecord* record = nullptr;  // required
    CProjectConfig* store = nullptr;        // relations, highest loaded set; null: none
    CPseudoSignalTable* computed = nullptr; // null: no computed signals
    RemoteAccessSettings* remote = nullptr; // null: no modem record
    SettingsBlock* settings = nullptr;      // null: recording settings written empty, not read
    uint8_t* display_modes = nullptr;       // kWindowCount entries; null: not kept
    std::vector<SoftDriverSlot*> drivers;   // the loaded driver slots, in load order
    std::string program_folder;             // fallback of stored folders that are gone
    // Whether the stored folders (signal files, projects, export file)
    // replace the settings' own. Only opening a project takes them: a shown
    // file's configuration never changes the user's folders.
    bool take_folders = true;
    // What a stored folder that does not exist here gives: the program
    // folder's "Signal/", "Project/" and the program folder, or the value
    // the settings hold already.
    enum class MissingFolder { kProgramFolder, kKeepOwn };
    MissingFolder missing_folder = MissingFolder::kProgramFolder;
    std::vector<StoredFolderMissing>* missing_folders = nullptr;  // listed here when given
    int16_t signal_bin_default = 15;        // row height of a bit signal
    std::function<void()> after_read;       // e.g. rebuild the trigger trees
};
ConfigChunkEnv live_chunk_env();

// Online sets written for the active slot key (-1 none, 20 the project's own
// recording, 0..19 an open file), in index order.
std::vector<int> chunk_online_sets_for_slot(const ProjectConfigRecord& record, int active_slot);

// Exact byte length of the chunk config_chunk_write produces.
size_t config_chunk_size(const ConfigChunkEnv& env, int active_slot);
std::vector<uint8_t> config_chunk_write(const ConfigChunkEnv& env, int active_slot);

// Reads a chunk of any known layout for `slot_key`: its online sets are
// placed at the sets that belong to that slot. True when read; false with a
// message in *error and nothing changed when the chunk is damaged.
bool config_chunk_read(ConfigChunkEnv& env, const uint8_t* chunk, size_t length, int slot_key,
                       std::string* error = nullptr);
// Whether config_chunk_read would take the chunk: the same reading, into a
// copy of env's record, with nothing of env changed.
bool config_chunk_check(const ConfigChunkEnv& env, const uint8_t* chunk, size_t length, int slot_key,
                        std::string* error = nullptr);

// The live configuration's chunk for the active slot, and reading one into
// the live configuration (the trigger trees are rebuilt afterwards). The
// user's folders stay as they are unless `take_folders` is given (opening a
// project): then the stored ones that exist here are taken, and those that
// do not are listed there and leave the user's in place.
std::vector<uint8_t> serialize_live_configuration(int active_slot);
bool deserialize_live_configuration(const uint8_t* chunk, size_t length, int slot_key, std::string* error = nullptr,
                                    std::vector<StoredFolderMissing>* take_folders = nullptr);

// Old value formats by their low four bits, as the older layouts stored them.
uint16_t chunk_convert_old_value_format(uint16_t type, uint16_t old_format);

}  // namespace korvex::core
