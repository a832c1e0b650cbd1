#pragma once
// Numbers as the export writes them, appended to a line without a format
// string: each gives the text that printf gives for its conversion.
#include <cstdint>
#include <string>

namespace korvex::analysis {

// "%lld"
void append_decimal(std::string& out, int64_t value);
// "%0*lld" with `width`: zeros after the sign up to the width.
void append_zero_padded(std::string& out, int64_t value, int width);
// "%.*f" with `decimals` (0 to 30): the exact value rounded to that many
// decimals; "inf" or "nan" with their sign beyond the numbers.
void append_fixed(std::string& out, double value, int decimals);

}  // namespace korvex::analysis
