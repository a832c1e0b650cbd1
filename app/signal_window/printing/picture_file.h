#pragma once
// Writes a rendered picture as BMP, GIF (8 bits, through giflib), JPG, PNG
// or TIF.
#include <QImage>
#include <string>

#include "signal_window/printing/print_page.h"

namespace korvex::sigwin {

// False when the type is None or the file could not be written.
bool write_picture(const QImage& image, const std::string& name, PictureType type);

}  // namespace korvex::sigwin
