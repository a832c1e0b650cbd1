#include "ui/menus/menu_look.h"

#include <QString>

#include "platform/registry.h"

namespace korvex::ui::menus {

namespace {

constexpr const char* kThemeKey = "Software\\Microsoft\\Plus!\\Themes\\Current";
constexpr size_t kThemeBuffer = 260;

int blend(int c, double f, bool toward_white) {
    if (!(f > 0.0 && f <= 1.0)) return c;
    return toward_white ? int(c + f * (255 - c)) : int(c - f * c);
}

QColor blend_color(const QColor& color, double f, bool toward_white) {
    return QColor(blend(color.red(), f, toward_white), blend(color.green(), f, toward_white),
                  blend(color.blue(), f, toward_white));
}

}  // namespace

bool names_classic_theme(const std::optional<std::string>& theme_file) {
    if (!theme_file || theme_file->size() + 1 > kThemeBuffer) return false;
    return QString::fromUtf8(*theme_file).endsWith(QStringLiteral("Windows Classic.theme"), Qt::CaseInsensitive);
}

bool classic_theme_in(platform::Registry& store) { return names_classic_theme(store.get_string(kThemeKey, "")); }

bool classic_theme() {
    static const bool classic = classic_theme_in(platform::Registry::instance());
    return classic;
}

MenuLook process_menu_look() { return {kWindowsVersionCode, classic_theme()}; }

QColor blend_toward_white(const QColor& color, double f) { return blend_color(color, f, true); }
QColor blend_toward_black(const QColor& color, double f) { return blend_color(color, f, false); }

}  // namespace korvex::ui::menus
