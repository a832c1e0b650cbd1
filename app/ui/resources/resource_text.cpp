#include "ui/resources/resource_text.h"

#include "ui/resources/resource_source.h"

namespace korvex::ui {

QString text_of(uint32_t id) { return QString::fromStdString(resource_string(id)); }

QString command_prompt_part(const QString& text, bool tooltip) {
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    if (tooltip) return newline < 0 ? QString() : text.mid(newline + 1);
    return newline < 0 ? text : text.left(newline);
}

QString command_status_text(uint32_t command) { return command_prompt_part(text_of(command), false); }
QString command_tool_tip(uint32_t command) { return command_prompt_part(text_of(command), true); }

}  // namespace korvex::ui
