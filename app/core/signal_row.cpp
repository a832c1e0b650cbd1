#include "core/signal_row.h"

#include <cstdlib>

namespace korvex::core {

RowGrid row_grid(int bin_default) {
    const int rest = bin_default % 5;
    const int gap = rest > 1 ? rest : 5;
    return {gap, bin_default + gap};
}

SignalRow* signal_rows_allocate(int count) {
    if (count < 1) return nullptr;
    return static_cast<SignalRow*>(std::calloc(size_t(count), sizeof(SignalRow)));
}

void signal_rows_free(SignalRow** rows) {
    if (!rows) return;
    std::free(*rows);
    *rows = nullptr;
}

}  // namespace korvex::core
