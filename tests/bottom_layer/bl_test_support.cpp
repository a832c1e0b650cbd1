#include "bl_test_support.h"

QuellixApi& test_runtime() {
    static QuellixApi api;
    static const int bound = bind_quellix(&api, QUELLIX_PATH);
    EXPECT_EQ(bound, 0) << QUELLIX_PATH;
    return api;
}

BlConnection make_connection(const char* station, uint8_t slot) {
    BlConnection c{};
    std::strncpy(c.station, station, sizeof c.station - 1);
    c.slot = slot;
    return c;
}
