#pragma once

namespace core {

// The program's title as shown in message boxes and window captions.
const char* program_title();

}  // namespace core
