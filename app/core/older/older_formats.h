#pragma once
// Signal files and project files of older program versions: recognising
// their version, reading their signals and samples with every offset checked
// against the file, and the conversion frame (consent, "BAK" copy, refusal of
// unknown or damaged files). The decoded content is handed to a replay seam
// that records it as a current signal file or project.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvex::core {

inline constexpr int kOldUnknown = -7;
inline constexpr int kOldReadFailed = -8;
inline constexpr int kOldDeclined = -11;
inline constexpr int kOldCannotOpen = -16;
inline constexpr int kOldNoRecording = -40;
inline constexpr int kOldNoDriver = -105;
inline constexpr uint32_t kMsgConvertSignalFile = 0x1810119;
inline constexpr uint32_t kMsgConvertProjectFile = 0x181011A;

// The name with its last three characters replaced by "BAK".
std::string old_backup_name(const std::string& name);

int plc_family_of_driver_name(const std::string& name);  // family or -105
int driver_type_for_family(int family, bool alternative);  // 0 when none
int type_code_of_address(const std::string& text, int family, char type_letter);

// 1..7, or -7 when the bytes are none of the older signal-file versions.
int old_signal_file_version(const uint8_t* data, size_t size);

struct OldSignal {
    std::string address;
    std::string symbol;
    std::string unit;
    char type_letter = 0;
    int type_code = 0;
    uint16_t flags = 7;
    int value_format = 0;
    double factor = 1.0;
    double offset = 0.0;
    int32_t raw_min = 0;
    int32_t raw_max = 0x7FFF;
    int16_t rows[4] = {};
    // Conditions of trigger 0 in rows 0..3: operator 'X' (not used), '<',
    // '=', '>' or 'u' and the compare value in the signal's representation.
    struct Condition {
        char op = 'X';
        int32_t value = 0;
    };
    Condition conditions[4];
    bool byte_companion = false;  // made for a bit address's byte
    bool is_bit() const { return (type_code & 2) != 0; }
};

struct OldSample {
    std::vector<uint8_t> data;  // bit bytes, then the word values (padding dropped)
    int32_t time_ms = 0;
    uint8_t trigger = 0;
};

struct OldSignalFile {
    int version = 0;
    std::string driver_name;
    int family = 0;
    int64_t start_seconds = 0;  // versions 4..7
    std::vector<OldSignal> signals;
    int recorded_bits = 0, recorded_words = 0;
    std::vector<OldSample> samples;
};

// Whether the signal's values are in the sample records: version 7 marks
// them, the older versions recorded every signal they list.
bool old_signal_recorded(const OldSignalFile& file, const OldSignal& signal);

// 0, -7 (unknown version) or -8 (damaged: a field lies outside the file).
int read_old_signal_file(const std::vector<uint8_t>& file, OldSignalFile& out);

struct OldProjectSignal {
    char type_letter = 0;
    std::string address, symbol, unit;
    int16_t rows[4] = {};
    uint16_t flags = 7;
    int16_t raw_min = 0, raw_max = 0;
    float factor = 1, offset = 0;
    bool type_bit0 = false;
    int value_format = 0;
    int16_t cond_value[4] = {}, cond_tolerance[4] = {};
    char cond_op[4] = {};
    uint8_t mask_shift = 0;
};

struct OldProjectFile {
    std::string version_line, project_name;
    std::string signal_folder, project_folder, driver_name, station;
    int32_t station_number = 0;
    uint8_t display = 0;
    int32_t minutes = 0;
    int16_t storage_option = 0;
    std::vector<OldProjectSignal> signals;
};

// 0, -7 unknown version line, -8 damaged.
int read_old_project_file(const std::vector<uint8_t>& file, OldProjectFile& out);

struct OldFormatHooks {
    // The user's consent: true for OK. Empty: consent.
    std::function<bool(uint32_t code, const std::string& name, const std::string& backup)> confirm;
    // Records the decoded file into the current format; 0 or a negative result.
    std::function<int(const OldSignalFile&)> replay_signal_file;
    std::function<int(const OldProjectFile&)> take_project;
    std::function<void(int percent)> progress;
};

// The conversion frame. An unknown or damaged file is refused before
// anything is written: the file and any "BAK" copy stay as they were.
int convert_old_signal_file(const std::string& name, const OldFormatHooks& hooks);
int convert_old_project_file(const std::string& name, const OldFormatHooks& hooks);

}  // namespace korvex::core
