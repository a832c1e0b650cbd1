#pragma once
// How the owner-drawn menus look: the system's version code and the theme
// flag decide between the classic and the modern look, once per process;
// plus the colour arithmetic both painters share.
#include <QColor>
#include <optional>
#include <string>

namespace platform {
class Registry;
}

namespace korvex::ui::menus {

// Only one system family exists here; it answers as the one the modern
// look was made for.
inline constexpr int kWindowsVersionCode = 7;
// The system menu height the measuring uses (no system metric here).
inline constexpr int kSystemMenuHeight = 19;
inline constexpr int kIconSize = 16;

struct MenuLook {
    int version = kWindowsVersionCode;
    bool classic_theme = false;

    bool Modern() const { return version == 7 && !classic_theme; }
    // The image column's extra width: images of the modern look are raised.
    int ImageExtra() const { return Modern() ? 7 : 4; }
    static MenuLook Classic() { return {kWindowsVersionCode, true}; }
    static MenuLook ModernLook() { return {kWindowsVersionCode, false}; }
};

// True when the theme file named ends with "Windows Classic.theme" (any case)
// and fits the 260-byte buffer it is read into.
bool names_classic_theme(const std::optional<std::string>& theme_file);
// The classic-theme flag as a store holds it (the key's default value).
bool classic_theme_in(platform::Registry& store);
// Read from the per-user store on first use, then kept.
bool classic_theme();
// The look of this process, fixed for its life.
MenuLook process_menu_look();

// Each channel moved by f toward white (or black), truncated; f outside
// (0, 1] leaves the colour as it is.
QColor blend_toward_white(const QColor& color, double f);
QColor blend_toward_black(const QColor& color, double f);

}  // namespace korvex::ui::menus
