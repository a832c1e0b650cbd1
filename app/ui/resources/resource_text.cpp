#include "ui/resources/resource_text.h"

#include "ui/resources/resource_source.h"

namespace korvex::ui {

QString text_of(uint32_t id) { return QString::fromStdString(resource_string(id)); }

}  // namespace korvex::ui
