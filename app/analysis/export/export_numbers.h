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

// How many decimals a value's fraction needs: the digits after the point
// of its shortest text as a float (`single`), or at 12 significant digits,
// which leave out the error of a scaling's arithmetic (2585.6, not
// 2585.6000000000004). 0 for a whole number; at most 30.
int fraction_decimals(double value, bool single);

}  // namespace korvex::analysis
