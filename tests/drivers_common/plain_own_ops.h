#pragma once
// The driver's-own parts of a fixture driver (test and bench plug-ins):
// no settings blob, no dialog, no symbol files, the S7 serial parameters.
// Included by one source file per plug-in.
#include <cstring>

#include "common/driver_flavour.h"

namespace plain_own {

inline const char* no_text(int) { return nullptr; }
inline void appendix(char* out) { std::strcpy(out, "TEST"); }
inline void comport(int* port, int* baud, int* data_bits, char* parity, int* stop_bits) {
    *port = -1;
    *baud = -1;
    *data_bits = 8;
    *parity = 'O';
    *stop_bits = 2;
}
inline DriverSetupBlob* no_blob(int, int* size) {
    if (size) *size = 0;
    return nullptr;
}
inline int no_update(int, SoftDriverSlot*, const uint8_t*, int, unsigned) { return 0; }
inline int no_dialog() { return -2; }
inline SymbolEntry* no_symbols(char*, int*) { return nullptr; }

constexpr drv::DriverOwnOps ops(const char* (*load_string)(int)) {
    return {load_string, no_text, appendix, comport, no_blob, no_update, no_dialog, no_symbols};
}

}  // namespace plain_own
