#include "core/config/program_settings.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>

#include "core/signal_files/signal_file_format.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace korvex::core {

SettingsBlock g_settings_block{};

namespace {

std::string without_trailing_separator(std::string folder) {
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

std::optional<std::string> read_string(platform::Registry& reg, const char* name, size_t field_size) {
    return registry_read_string(reg, kSettingsKey, name, field_size);
}

std::optional<uint32_t> read_dword(platform::Registry& reg, const char* name) {
    auto v = reg.get(kSettingsKey, name);
    if (!v || v->type != platform::RegType::dword) return std::nullopt;
    return v->dword;
}

std::optional<std::vector<uint8_t>> read_binary(platform::Registry& reg, const char* name, size_t size) {
    return registry_read_binary(reg, kSettingsKey, name, size);
}

// A DWORD option: missing or malformed gives the default, which is then
// written back so that the key holds a complete set.
int32_t read_dword_option(platform::Registry& reg, const char* name, int32_t fallback) {
    if (auto v = read_dword(reg, name)) return int32_t(*v);
    reg.set_dword(kSettingsKey, name, uint32_t(fallback));
    return fallback;
}

bool is_folder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

// The folder test of the path values: an existing folder also becomes the
// current folder, as the dialogs expect.
bool enter_folder(const std::string& path) {
    if (!is_folder(path)) return false;
    return ::chdir(path.c_str()) == 0;
}


void apply_reserve_size(platform::Registry& reg) {
    int64_t kb = read_dword_option(reg, "LockedDriveBlock", 3072);
    if (kb < 100) kb = 100;
    int64_t bytes = kb * 1024;
    if (bytes > 0x500000 || bytes < 0x100000) bytes = 0x300000;
    g_locked_drive_block = int32_t(bytes);
}

void set_placeholder_path() {
    copy_text_field(g_placeholder_driver_path, sizeof g_placeholder_driver_path,
                    std::string(g_driver_path) + kPlaceholderDriverFile + platform::kLibrarySuffix);
}

// File names are appended to the driver folder, so it ends with '/'.
std::string as_folder(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// Projects, recordings and exports go to the program folder, or, when the
// user may not write there (an installed program), to the user's data folder.
std::string documents_folder(const std::string& program) {
    if (::access(program.c_str(), W_OK) == 0) return program;
    return without_trailing_separator(platform::data_dir());
}

// A dialog's start: a folder as a folder, anything else (a file name) as it is.
std::string dialog_folder(const std::string& path) { return is_folder(path) ? as_folder(path) : path; }

}  // namespace

void copy_text_field(char* field, size_t size, const std::string& text) {
    if (!size) return;
    size_t n = std::min(text.size(), size - 1);
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), n);
}

void set_driver_folder(const std::string& folder) {
    copy_text_field(g_driver_path, sizeof g_driver_path, as_folder(folder));
    set_placeholder_path();
}

SettingsBlockCopy copy_settings_block() {
    SettingsBlockCopy copy;
    copy.block = g_settings_block;
    std::memcpy(copy.window_display_mode, g_window_display_mode, sizeof copy.window_display_mode);
    return copy;
}

void restore_settings_block(const SettingsBlockCopy& copy) {
    g_settings_block = copy.block;
    std::memcpy(g_window_display_mode, copy.window_display_mode, sizeof copy.window_display_mode);
}

void encode_window_placement(const WindowPlacement& w, uint8_t out[44]) {
    const uint32_t fields[11] = {w.length, w.flags, w.show_command, uint32_t(w.min_x), uint32_t(w.min_y),
                                 uint32_t(w.max_x), uint32_t(w.max_y), uint32_t(w.left), uint32_t(w.top),
                                 uint32_t(w.right), uint32_t(w.bottom)};
    for (int i = 0; i < 11; ++i) sf_put_u32(out + 4 * i, fields[i]);
}

WindowPlacement decode_window_placement(const uint8_t in[44]) {
    uint32_t f[11];
    for (int i = 0; i < 11; ++i) f[i] = sf_get_u32(in + 4 * i);
    return WindowPlacement{f[0],         f[1],         f[2],         int32_t(f[3]), int32_t(f[4]),  int32_t(f[5]),
                           int32_t(f[6]), int32_t(f[7]), int32_t(f[8]), int32_t(f[9]), int32_t(f[10])};
}

int load_program_settings(MainFramePlacement* frame) {
    return load_program_settings(frame, platform::Registry::instance());
}

int load_program_settings(MainFramePlacement* frame, platform::Registry& reg, const std::string& program_folder) {
    const std::string program =
        without_trailing_separator(program_folder.empty() ? platform::program_dir() : program_folder);
    const std::string documents = documents_folder(program);

    copy_text_field(g_driver_path, sizeof g_driver_path, program + "/driver/");
    copy_text_field(g_project_path, sizeof g_project_path, documents + "/");
    copy_text_field(g_signal_file_path, sizeof g_signal_file_path, documents + "/tmp.sps");
    copy_text_field(g_export_file, sizeof g_export_file, documents + "/export.txt");
    set_placeholder_path();
    g_locked_drive_block = 0x300000;

    if (!reg.key_exists(kSettingsKey)) {
        if (frame) {
            frame->ShowMaximized();
            frame->Update();
        }
        return 0;
    }

    if (auto placement = read_binary(reg, "WindowPos", 44)) {
        if (frame) frame->ApplyPlacement(decode_window_placement(placement->data()));
    } else if (frame) {
        frame->ShowMaximized();
    }

    // A folder falling back to the default keeps its separator, as the
    // defaults have it: the file dialogs read a name without one as a file
    // in the folder above.
    if (auto path = read_string(reg, "ProjectPath", kSettingsPathSize)) {
        std::string folder = *path;
        if (!enter_folder(folder)) folder = documents + "/";
        copy_text_field(g_project_path, sizeof g_project_path, folder);
    }
    copy_text_field(g_project_dialog_folder, sizeof g_project_dialog_folder, dialog_folder(g_project_path));

    if (auto path = read_string(reg, "SignalfilePath", kSettingsPathSize)) {
        std::string folder = *path;
        if (!enter_folder(folder)) folder = documents + "/";
        copy_text_field(g_signal_file_path, sizeof g_signal_file_path, folder);
    }
    copy_text_field(g_signal_dialog_folder, sizeof g_signal_dialog_folder, dialog_folder(g_signal_file_path));

    if (auto path = read_string(reg, "DriverPath", kSettingsPathSize); path && !path->empty()) {
        const std::string folder = as_folder(*path);
        if (folder.size() < kSettingsPathSize) copy_text_field(g_driver_path, sizeof g_driver_path, folder);
    }

    g_show_tooltip_comment = read_dword_option(reg, "ShowTooltipComment", 1);
    g_show_tooltip_driver = read_dword_option(reg, "ShowTooltipDriver", 1);
    g_show_tooltip_time = read_dword_option(reg, "ShowTooltipTime", 1);
    g_show_tooltip_value = read_dword_option(reg, "ShowTooltipValue", 1);
    g_show_tooltip_difference = read_dword_option(reg, "ShowTooltipDifference", 1);
    g_print_adjust_height = read_dword_option(reg, "PrintAdjustHeight", 1);
    g_online_adjust_height = read_dword_option(reg, "OnlineAdjustHeight", 0);
    g_open_with_same_cursorpos = read_dword_option(reg, "OpenWithSameCursorpos", 0);
    g_open_with_same_base = read_dword_option(reg, "OpenWithSameBase", 0);

    if (auto v = read_binary(reg, "DefaultSignalColor", 1)) {
        g_default_signal_color = (*v)[0];
    } else {
        g_default_signal_color = 1;
        reg.set_binary(kSettingsKey, "DefaultSignalColor", &g_default_signal_color, 1);
    }
    g_show_symbols = read_dword_option(reg, "ShowSymbols", 1);

    auto v = read_binary(reg, "AddressDisplay", 1);
    g_address_display = v ? (*v)[0] : 1;
    auto font = read_string(reg, "AddressFont", kAddressFontSize);
    copy_text_field(g_address_font, sizeof g_address_font, font ? *font : "Arial");
    v = read_binary(reg, "AddressFontSize", 1);
    g_address_font_size = v ? (*v)[0] : 12;
    v = read_binary(reg, "SignalWidth", 1);
    g_signal_width = v ? (*v)[0] : 1;
    v = read_binary(reg, "SignalBinDefault", 2);
    g_signal_bin_default = v ? int16_t((*v)[0] | (*v)[1] << 8) : 15;
    v = read_binary(reg, "SignalRegDefault", 2);
    g_signal_reg_default = v ? int16_t((*v)[0] | (*v)[1] << 8) : 100;

    // These tooltips always start on, the difference tooltip and the online
    // height adjustment always off, whatever was stored.
    g_show_tooltip_comment = 1;
    g_show_tooltip_driver = 1;
    g_show_tooltip_time = 1;
    g_show_tooltip_value = 1;
    g_show_tooltip_difference = 0;
    g_online_adjust_height = 0;

    apply_reserve_size(reg);
    set_placeholder_path();
    return 0;
}

std::optional<std::string> registry_read_string(platform::Registry& reg, const char* key, const char* name,
                                                size_t field_size) {
    auto v = reg.get(key, name);
    if (!v || v->type != platform::RegType::string || v->string.size() + 1 > field_size) return std::nullopt;
    if (v->string.find('\0') != std::string::npos) return std::nullopt;
    return v->string;
}

std::optional<std::vector<uint8_t>> registry_read_binary(platform::Registry& reg, const char* key, const char* name,
                                                         size_t size) {
    auto v = reg.get(key, name);
    if (!v || v->type != platform::RegType::binary || v->binary.size() != size) return std::nullopt;
    return v->binary;
}

bool save_program_settings(MainFramePlacement* frame) {
    return save_program_settings(frame, platform::Registry::instance());
}

bool save_option_settings(platform::Registry& reg) {
    bool ok = true;
    auto dword = [&](const char* name, int32_t value) { ok = reg.set_dword(kSettingsKey, name, uint32_t(value)) && ok; };
    auto bytes = [&](const char* name, const void* data, size_t size) {
        ok = reg.set_binary(kSettingsKey, name, data, size) && ok;
    };
    auto text = [&](const char* name, const char* value) { ok = reg.set_string(kSettingsKey, name, value) && ok; };
    uint8_t language[4];
    sf_put_u32(language, uint32_t(g_language));
    bytes("Language", language, 4);
    text("ProjectPath", g_project_path);
    text("SignalfilePath", g_signal_file_path);
    dword("ShowTooltipComment", g_show_tooltip_comment);
    dword("ShowTooltipDriver", g_show_tooltip_driver);
    dword("ShowTooltipTime", g_show_tooltip_time);
    dword("ShowTooltipValue", g_show_tooltip_value);
    dword("ShowTooltipDifference", g_show_tooltip_difference);
    dword("PrintAdjustHeight", g_print_adjust_height);
    dword("OnlineAdjustHeight", g_online_adjust_height);
    dword("OpenWithSameCursorpos", g_open_with_same_cursorpos);
    dword("OpenWithSameBase", g_open_with_same_base);
    bytes("DefaultSignalColor", &g_default_signal_color, 1);
    dword("ShowSymbols", g_show_symbols);
    bytes("AddressDisplay", &g_address_display, 1);
    text("AddressFont", g_address_font);
    bytes("AddressFontSize", &g_address_font_size, 1);
    bytes("SignalWidth", &g_signal_width, 1);
    const uint8_t bin[2] = {uint8_t(g_signal_bin_default), uint8_t(uint16_t(g_signal_bin_default) >> 8)};
    bytes("SignalBinDefault", bin, 2);
    const uint8_t reg_height[2] = {uint8_t(g_signal_reg_default), uint8_t(uint16_t(g_signal_reg_default) >> 8)};
    bytes("SignalRegDefault", reg_height, 2);
    return ok;
}

bool save_program_settings(MainFramePlacement* frame, platform::Registry& reg) {
    bool ok = true;
    WindowPlacement placement{};
    if (frame && frame->GetPlacement(&placement)) {
        uint8_t stored[44];
        encode_window_placement(placement, stored);
        ok = reg.set_binary(kSettingsKey, "WindowPos", stored, sizeof stored) && ok;
    }
    ok = save_option_settings(reg) && ok;
    ok = reg.set_string(kSettingsKey, "DriverPath", g_driver_path) && ok;
    ok = reg.set_dword(kSettingsKey, "LockedDriveBlock", uint32_t(g_locked_drive_block / 1024)) && ok;
    return ok;
}

int32_t load_language_setting(platform::Registry& reg) {
    auto v = reg.get(kSettingsKey, "Language");
    if (!v) return 0;
    if (v->type == platform::RegType::binary && v->binary.size() == 4) return int32_t(sf_get_u32(v->binary.data()));
    if (v->type == platform::RegType::dword) return int32_t(v->dword);
    return 0;
}

}  // namespace korvex::core
