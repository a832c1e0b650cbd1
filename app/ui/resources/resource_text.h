#pragma once
// The resources' strings as the widgets take them.
#include <QString>
#include <cstdint>

namespace korvex::ui {

// The string `id` of the current source as a QString (UTF-8).
QString text_of(uint32_t id);

}  // namespace korvex::ui
