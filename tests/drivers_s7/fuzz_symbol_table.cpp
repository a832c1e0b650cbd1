// libFuzzer entry for the symbol-table readers (dBase symbol lists, symbol
// sets and ".SEQ" text), run by scripts/fuzz.sh.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/s7_address.h"
#include "common/symbol_table.h"

namespace {

void check(const drv::SymbolReadResult& r) {
    for (const SymbolEntry& e : r.rows) {
        // Every field is terminated inside its array.
        if (!std::memchr(e.operand, 0, sizeof e.operand) || !std::memchr(e.symbol, 0, sizeof e.symbol) ||
            !std::memchr(e.comment, 0, sizeof e.comment))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check(drv::parse_step7_symbol_list(bytes, drv::s7_operand_accepted));
    check(drv::parse_step7_symbol_list(bytes, nullptr));
    drv::parse_symbol_sets(bytes);
    check(drv::parse_seq_symbols(bytes, drv::s7::normalize_address_text, drv::s7_operand_accepted));
    return 0;
}
