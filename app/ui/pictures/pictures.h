#pragma once
// The program's own pictures in Qt resources, looked up by number.
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <vector>

namespace korvex::ui {

// The button ids of toolbar resource `id` (0 a separator); empty when unknown.
std::vector<uint16_t> toolbar_buttons(int id);
// The 16 x 16 strip of a toolbar resource, one image per button that is not
// a separator, RGB(236, 233, 216) where it is transparent; null when unknown.
QImage toolbar_strip(int id);
QPixmap picture_bitmap(int id);  // null when unknown
QIcon picture_icon(int id);      // null when unknown
// Where an icon's picture lies in the resources, for style sheets.
QString picture_icon_path(int id);
// The cursor with its hot spot; the arrow when unknown.
QCursor picture_cursor(int id);

}  // namespace korvex::ui
