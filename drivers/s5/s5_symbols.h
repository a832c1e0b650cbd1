#pragma once
// Which rows of a ".SEQ" symbol file the S5 driver takes, and how it writes
// their operands.
#include <cstddef>
#include <cstdint>

namespace drv::s5 {

// The area class of a row's operand (0x0100 input ... 0x0700 periphery,
// 0x0400 data blocks); 0 for an operand the S5 driver does not take: it
// takes operands beginning with a digit or with A, E, M, S, T, Z, or "PW".
uint16_t symbol_area_class(const char* operand);

// The operand in the S5 normal form with its bit suffix (".3") kept, into
// out (out_size bytes, terminated); false when it does not fit.
bool symbol_operand(const char* operand, char* out, size_t out_size);

}  // namespace drv::s5
