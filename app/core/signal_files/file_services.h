#pragma once
// Services on finished files: the comment in a signal file's header area,
// and whether a file exists, its size and its truncation.
#include <cstdint>
#include <string>

#include "platform/file.h"

namespace korvex::core {

int signal_file_read_comment(const std::string& name, std::string& out);
int signal_file_write_comment(const std::string& name, const std::string& text);
// 0 no such file (or empty name), -19 exists, -18 the name part holds '*', '?' or ':'.
int file_exists_check(const std::string& name);
// Size of a file, 0 when it is missing.
int64_t get_file_size(const std::string& name);
bool truncate_file_here(platform::File& f, int64_t position);

}  // namespace korvex::core
