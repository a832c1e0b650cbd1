#include "ui/font_faces.h"

namespace korvex::ui {

QFont dejavu_font(std::string_view face) {
    QString family = QStringLiteral("DejaVu Sans");
    if (face == "Courier New" || face == "Courier")
        family = QStringLiteral("DejaVu Sans Mono");
    else if (face == "Times New Roman")
        family = QStringLiteral("DejaVu Serif");
    QFont font(family);
    if (family.endsWith(QStringLiteral("Mono"))) font.setStyleHint(QFont::TypeWriter);
    return font;
}

}  // namespace korvex::ui
