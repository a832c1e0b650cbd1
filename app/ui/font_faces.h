#pragma once
// The font faces the program names ("Arial", "Courier New", "Times New
// Roman", ...) as the DejaVu faces this system draws with: one mapping, so
// that the signal windows, their paper and the status report agree.
#include <QFont>
#include <string_view>

namespace korvex::ui {

// DejaVu Sans Mono (with the typewriter hint) for the Courier faces, DejaVu
// Serif for Times New Roman, DejaVu Sans for every other face.
QFont dejavu_font(std::string_view face);

}  // namespace korvex::ui
