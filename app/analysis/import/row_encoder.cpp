#include "analysis/import/row_encoder.h"

namespace korvex::analysis {

bool encode_row(const std::vector<std::string_view>& fields, const std::vector<RowValueSlot>& slots,
                const RowFieldParser& parse, uint8_t* data, size_t size, const uint8_t* previous, int* failed_slot,
                RowRefusal* why) {
    return encode_row_with(fields, slots, parse, data, size, previous, failed_slot, why);
}

}  // namespace korvex::analysis
