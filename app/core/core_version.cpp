#include "core/core_version.h"

namespace core {

const char* program_title() { return "korvex"; }

}  // namespace core
