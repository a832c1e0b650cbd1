#pragma once
// The resources' strings as the widgets take them.
#include <QString>
#include <cstdint>

namespace korvex::ui {

// The string `id` of the current source as a QString (UTF-8).
QString text_of(uint32_t id);

// A command's prompt string is "status text\ntool tip": the part before its
// newline (all of it without one), or the part after it (empty without one).
QString command_prompt_part(const QString& text, bool tooltip);
QString command_status_text(uint32_t command);
QString command_tool_tip(uint32_t command);

}  // namespace korvex::ui
