#include "shell/options/option_values.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "core/config/language_library.h"
#include "platform/dynlib.h"

namespace options {

int leading_number(const std::string& text) {
    const char* p = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    char* end = nullptr;
    const long long n = std::strtoll(p, &end, 10);
    if (end == p) return 0;
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return int(n);
}

std::string pixel_text(int value) { return std::to_string(value) + " Pixel"; }

uint8_t font_size_setting(const std::string& text) {
    const auto size = uint8_t(unsigned(leading_number(text)) + 2u);
    return size < 8 ? 8 : size;
}

std::string font_size_text(uint8_t size) { return std::to_string(int(size) - 2); }

std::vector<LanguageEntry> available_languages(const std::string& folder) {
    static const LanguageEntry kLanguages[] = {{"Deutsch", 0}, {"English", 1}, {"Français", 3}};
    std::vector<LanguageEntry> found;
    for (const LanguageEntry& entry : kLanguages) {
        void* library = platform::dynlib_open((folder + korvex::core::language_library_name(entry.language)).c_str(),
                                              nullptr);
        if (!library) continue;
        platform::dynlib_close(library);
        found.push_back(entry);
    }
    return found;
}

const char* toolbar_list_name(int entry, int language) {
    static const char* const kNames[7][3] = {
        {"Projektdatei", "Project file", "Projet fichier"}, {"Signaldatei", "Signal file", "Signaux fichier"},
        {"Projekt", "Project", "Projet"},                   {"Suche", "Search", "Recherche"},
        {"Darstellung", "Display", "Affichage"},            {"SPS-Treiber", "Driver", "Pilote"},
        {"Hilfe", "Help", "Aide"},
    };
    const int column = language == 0 ? 0 : language == 1 ? 1 : language == 3 ? 2 : -1;
    if (column < 0 || entry < 0 || entry >= 7) return nullptr;
    return kNames[entry][column];
}

int palette_hit(int x, int y, int left, int image_height, int bar_buttons) {
    if (y < kPaletteTop - 1 || y > image_height + kPaletteTop + 1 || x < left) return -1;
    const int offset = x - left;
    if (offset % kPalettePitch > 16) return -1;
    const int p = offset / kPalettePitch;
    return p < bar_buttons ? p : -1;
}

uint16_t palette_command(const std::vector<uint16_t>& defaults, int p) {
    if (p < 0) return 0;
    for (uint16_t command : defaults)
        if (command != 0 && p-- == 0) return command;
    return 0;
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace options
