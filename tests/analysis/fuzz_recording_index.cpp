// libFuzzer target for the recording index reader on an in-memory image:
// only whole entries are read, never more than the bytes hold, and every
// entry encodes back to the bytes it was read from up to the path's
// terminating zero. Built by scripts/fuzz.sh; kept out of
// analysis_tests, which has a fuzz entry point of its own.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "analysis/status_report/recording_index.h"

using namespace korvex::analysis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto rows = parse_recording_index(data, size);
    if (size < kRecordingIndexHeaderSize) {
        if (!rows.empty()) std::abort();
        return 0;
    }
    if (rows.size() > (size - kRecordingIndexHeaderSize) / kRecordingIndexEntrySize) std::abort();
    for (size_t n = 0; n < rows.size(); ++n) {
        const uint8_t* in = data + kRecordingIndexHeaderSize + n * kRecordingIndexEntrySize;
        uint8_t out[kRecordingIndexEntrySize];
        encode_recording_index_entry(rows[n], out);
        const size_t length = rows[n].path.size();
        if (length > kRecordingIndexPathSize || std::memcmp(in, out, 16) != 0) std::abort();
        // A path with its terminator in the field comes back as it was.
        if (length < kRecordingIndexPathSize && std::memcmp(in + 16, out + 16, length + 1) != 0) std::abort();
    }
    return 0;
}
