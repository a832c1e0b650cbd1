#pragma once
// Program-wide settings and state of the recording core in one block: read
// from the registry store once at start-up, written back by the options and
// at exit, and copied aside and restored whole around a project save and a
// switch of signal-file slots, so that reading a stored configuration never
// changes the program's own folders and options for good.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/config/project_config_record.h"  // WindowPlacement
#include "core/services.h"               // g_window_display_mode

namespace platform {
class Registry;
}

namespace korvex::core {

inline constexpr const char* kSettingsKey = "Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Settings";
// A path held in memory: a whole Linux path, so no recording folder is too
// deep to record into. Stored formats keep their own, narrower width.
inline constexpr size_t kSettingsPathSize = 4096;
// The width of a path in the configuration chunk's recording settings.
inline constexpr size_t kStoredPathSize = 260;
inline constexpr size_t kAddressFontSize = 200;
inline constexpr size_t kExportDescriptionSize = 500;
// The placeholder driver's file: installed, like every driver, as the first
// instance file that the runtime loads instances from.
inline constexpr const char* kPlaceholderDriverFile = "nulvane_1";

// Values of g_recording_state.
inline constexpr uint8_t kStateIdle = 0;
inline constexpr uint8_t kStateShowingStoredFile = 4;

// One plain record: copied with a single byte copy. Text fields are
// zero-terminated UTF-8. Folder fields end with '/'.
struct SettingsBlock {
    char driver_path[kSettingsPathSize]{};
    char placeholder_driver_path[kSettingsPathSize]{};  // driver folder + "nulvane_1.so"
    // The signal-file folder, and while a recording runs the full name of
    // its signal file.
    char signal_file_path[kSettingsPathSize]{};
    char signal_dialog_folder[kSettingsPathSize]{};
    int32_t locked_drive_block = 0x300000;  // disk reserve of a recording, bytes
    char project_file[kSettingsPathSize + 1]{};
    char project_path[kSettingsPathSize]{};
    char project_dialog_folder[kSettingsPathSize]{};
    char export_file[kSettingsPathSize]{};
    // Export settings beside the export file: what the export produces.
    uint32_t export_flag = 0x5011;  // whole file, ";", header, text table
    float export_interval = 10.0f;  // rows per 0.1 ms tick of the text export
    int32_t export_per_sample = 0;  // 1: rows follow the stored records
    uint16_t export_html_pic_count = 20;
    uint8_t export_html_pic_size = 1;
    char export_html_description[kExportDescriptionSize]{};

    // 0 idle, 1 permanent, 2 trigger-controlled, 3 timed recording, 4 a
    // stored file is shown.
    uint8_t recording_state = 0;
    uint8_t recording_mode = 1;
    int64_t file_split_interval = 0;
    int32_t file_split_size = 0;
    uint8_t file_split_mode = 0;
    int16_t keep_days = 1;
    uint8_t search_direction = 2;  // 1 backward, 2 forward

    // Options.
    int32_t show_tooltip_comment = 1;
    int32_t show_tooltip_driver = 1;
    int32_t show_tooltip_time = 1;
    int32_t show_tooltip_value = 1;
    int32_t show_tooltip_difference = 0;
    int32_t print_adjust_height = 1;
    int32_t online_adjust_height = 0;
    int32_t open_with_same_cursorpos = 0;
    int32_t open_with_same_base = 0;
    uint8_t default_signal_color = 1;  // 1: new signals are black in every online set
    int32_t show_symbols = 1;
    uint8_t address_display = 1;       // 0 address, 1 symbol, 2 comment
    char address_font[kAddressFontSize] = "Arial";
    uint8_t address_font_size = 12;
    uint8_t signal_width = 1;
    int16_t signal_bin_default = 15;   // row height of a bit signal
    int16_t signal_reg_default = 100;  // row height of a register signal
    int32_t language = 0;              // 0 German, 1 English, 3 French
};
static_assert(std::is_trivially_copyable_v<SettingsBlock>);

extern SettingsBlock g_settings_block;

// The block's members under the names the rest of the program uses.
inline char (&g_driver_path)[kSettingsPathSize] = g_settings_block.driver_path;
inline char (&g_placeholder_driver_path)[kSettingsPathSize] = g_settings_block.placeholder_driver_path;
inline char (&g_signal_file_path)[kSettingsPathSize] = g_settings_block.signal_file_path;
inline char (&g_signal_dialog_folder)[kSettingsPathSize] = g_settings_block.signal_dialog_folder;
inline int32_t& g_locked_drive_block = g_settings_block.locked_drive_block;
inline char (&g_project_file)[kSettingsPathSize + 1] = g_settings_block.project_file;
inline char (&g_project_path)[kSettingsPathSize] = g_settings_block.project_path;
inline char (&g_project_dialog_folder)[kSettingsPathSize] = g_settings_block.project_dialog_folder;
inline char (&g_export_file)[kSettingsPathSize] = g_settings_block.export_file;
inline uint32_t& g_export_flag = g_settings_block.export_flag;
inline float& g_export_interval = g_settings_block.export_interval;
inline int32_t& g_export_per_sample = g_settings_block.export_per_sample;
inline uint16_t& g_export_html_pic_count = g_settings_block.export_html_pic_count;
inline uint8_t& g_export_html_pic_size = g_settings_block.export_html_pic_size;
inline char (&g_export_html_description)[kExportDescriptionSize] = g_settings_block.export_html_description;
inline uint8_t& g_recording_state = g_settings_block.recording_state;
inline uint8_t& g_recording_mode = g_settings_block.recording_mode;
inline int64_t& g_file_split_interval = g_settings_block.file_split_interval;
inline int32_t& g_file_split_size = g_settings_block.file_split_size;
inline uint8_t& g_file_split_mode = g_settings_block.file_split_mode;
inline int16_t& g_keep_days = g_settings_block.keep_days;
inline uint8_t& g_search_direction = g_settings_block.search_direction;
inline int32_t& g_show_tooltip_comment = g_settings_block.show_tooltip_comment;
inline int32_t& g_show_tooltip_driver = g_settings_block.show_tooltip_driver;
inline int32_t& g_show_tooltip_time = g_settings_block.show_tooltip_time;
inline int32_t& g_show_tooltip_value = g_settings_block.show_tooltip_value;
inline int32_t& g_show_tooltip_difference = g_settings_block.show_tooltip_difference;
inline int32_t& g_print_adjust_height = g_settings_block.print_adjust_height;
inline int32_t& g_online_adjust_height = g_settings_block.online_adjust_height;
inline int32_t& g_open_with_same_cursorpos = g_settings_block.open_with_same_cursorpos;
inline int32_t& g_open_with_same_base = g_settings_block.open_with_same_base;
inline uint8_t& g_default_signal_color = g_settings_block.default_signal_color;
inline int32_t& g_show_symbols = g_settings_block.show_symbols;
inline uint8_t& g_address_display = g_settings_block.address_display;
inline char (&g_address_font)[kAddressFontSize] = g_settings_block.address_font;
inline uint8_t& g_address_font_size = g_settings_block.address_font_size;
inline uint8_t& g_signal_width = g_settings_block.signal_width;
inline int16_t& g_signal_bin_default = g_settings_block.signal_bin_default;
inline int16_t& g_signal_reg_default = g_settings_block.signal_reg_default;
inline int32_t& g_language = g_settings_block.language;

// A copy of everything the block holds, with the window display modes that
// live beside it.
struct SettingsBlockCopy {
    SettingsBlock block;
    uint8_t window_display_mode[kWindowCount];
};
SettingsBlockCopy copy_settings_block();
void restore_settings_block(const SettingsBlockCopy& copy);

// How the settings reach the main frame; the shell implements it. Null in
// headless runs.
class MainFramePlacement {
public:
    virtual ~MainFramePlacement() = default;
    virtual void ShowMaximized() = 0;
    // Places the frame and shows it with placement.show_command.
    virtual void ApplyPlacement(const WindowPlacement& placement) = 0;
    virtual void Update() = 0;
    // False when the frame has no placement to give.
    virtual bool GetPlacement(WindowPlacement* placement) = 0;
};

// Sets the driver folder (a '/' is added when missing) and the placeholder
// driver's path in it.
void set_driver_folder(const std::string& folder);

// Reads the settings at start-up (and places and shows the main frame).
// Values of the wrong type or length count as missing. `program_folder`
// empty means the folder of the running program. Returns 0.
int load_program_settings(MainFramePlacement* frame, platform::Registry& registry,
                          const std::string& program_folder = {});
int load_program_settings(MainFramePlacement* frame);

// Writes the values the options and the exit store: the options, both
// folders, the driver folder, the reserve size, the language and, when the
// frame gives one, its placement. False when the store could not be saved.
bool save_program_settings(MainFramePlacement* frame, platform::Registry& registry);
// The values the options sheet edits: both folders as texts, the display
// options, the language. False when one could not be written.
bool save_option_settings(platform::Registry& registry);

// Typed reads of the per-user store: a value of another type or size is
// none; a string must fit its field with its terminator (a longer one is
// refused whole rather than cut).
std::optional<std::string> registry_read_string(platform::Registry& reg, const char* key, const char* name,
                                                size_t field_size);
std::optional<std::vector<uint8_t>> registry_read_binary(platform::Registry& reg, const char* key, const char* name,
                                                         size_t size);
bool save_program_settings(MainFramePlacement* frame);

// "Language" as the start-up reads it: 0 when missing or malformed.
int32_t load_language_setting(platform::Registry& registry);

// The 44-byte stored form of a window placement.
void encode_window_placement(const WindowPlacement& placement, uint8_t out[44]);
WindowPlacement decode_window_placement(const uint8_t in[44]);

// Copies text into a fixed field, cut at a character boundary.
void copy_text_field(char* field, size_t size, const std::string& text);

}  // namespace korvex::core
