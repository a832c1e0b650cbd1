#include "bl_block_image.h"

#include <cstdio>
#include <cstring>

namespace dunmere {

uint16_t get_u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t get_u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void put_u16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

namespace {

constexpr uint8_t kStamp[6] = {0x03, 0x68, 0xAC, 0xEC, 0x18, 0x92};

void write_header(uint8_t* h, uint16_t word0, uint16_t type, int number, uint32_t total, uint32_t body,
                  uint32_t iface, uint32_t jumps, uint16_t local_data, uint32_t field38, const char* family,
                  int name_number) {
    std::memset(h, 0, kBlockHeaderSize);
    put_u16(h + kHdrWord0, word0);
    put_u16(h + kHdrType, type);
    put_u16(h + kHdrNumber, uint16_t(number));
    h[6] = 1;
    h[7] = 1;
    put_u32(h + kHdrTotalLength, total);
    put_u32(h + kHdrBodyLength, body);
    put_u32(h + kHdrInterfaceLength, iface);
    put_u32(h + kHdrJumpListLength, jumps);
    put_u16(h + kHdrLocalData, local_data);
    std::memcpy(h + 26, kStamp, 6);
    std::memcpy(h + 32, kStamp, 6);
    put_u32(h + 38, field38);
    std::memcpy(h + 42, "VEXALOMI", 8);
    std::strncpy(reinterpret_cast<char*>(h + 50), family, 8);
    char name[16];
    std::snprintf(name, sizeof name, "INSIDE%.2d", name_number);
    std::memcpy(h + kHdrName, name, 8);  // numbers above 99 are cut to 8 characters
    h[kHdrVersion] = 1;
}

bool is_jump(const uint8_t* p) { return (p[0] == 0xFF && p[1] == 0xF8) || (p[0] == 0x70 && p[1] == 0x0B); }

}  // namespace

std::vector<uint8_t> build_jump_list(const uint8_t* code, int length, int skip_from, int skip_to) {
    std::vector<uint16_t> positions;
    for (int o = 0; o + 1 < length; o += 2) {
        if (skip_from >= 0 && o >= skip_from && o <= skip_to) continue;
        if (is_jump(code + o)) positions.push_back(uint16_t(o / 2));
    }
    std::vector<uint8_t> out(6 + 2 * positions.size());
    put_u16(out.data(), 1);
    put_u16(out.data() + 2, uint16_t(length - 2));
    put_u16(out.data() + 4, uint16_t(positions.size()));
    for (size_t i = 0; i < positions.size(); ++i) put_u16(out.data() + 6 + 2 * i, positions[i]);
    return out;
}

std::vector<uint8_t> build_fc_image(int fc, const Mc7Generator& gen, bool timestamps) {
    const CodeBuffer& code = gen.code();
    if (code.overflow()) return {};
    const std::vector<uint8_t> jumps =
        build_jump_list(code.bytes(), code.length(), gen.timestamp_prefix_start(), gen.timestamp_prefix_end());
    std::vector<uint8_t> iface;
    if (timestamps) {
        iface = {0x01, uint8_t(fc), uint8_t(fc >> 8), 0x08, 0x00, 0x00, 0x00, 0x0E,
                 0x05, 0x05, 0x05, 0x04, 0x05, 0x04, 0x05, 0x61};
    } else {
        iface = {0x01, uint8_t(fc), uint8_t(fc >> 8), 0x00, 0x00, 0x00, 0x00, 0x00};
    }
    const size_t total = kBlockHeaderSize + size_t(code.length()) + iface.size() + jumps.size();
    if (total > size_t(kMc7BufferSize)) return {};
    std::vector<uint8_t> image(total);
    write_header(image.data(), 1, kBlockTypeFc, fc, uint32_t(total), uint32_t(code.length()), uint32_t(iface.size()),
                 uint32_t(jumps.size()), timestamps ? 22 : 0, 3, "VEXFC", fc);
    uint8_t* p = image.data() + kBlockHeaderSize;
    std::memcpy(p, code.bytes(), size_t(code.length()));
    p += code.length();
    std::memcpy(p, iface.data(), iface.size());
    std::memcpy(p + iface.size(), jumps.data(), jumps.size());
    return image;
}

int recorder_db_body_length(int S, bool timestamps, uint8_t record_format, int n) {
    if (!timestamps) return S;
    // An empty list has no record to time; it gets the plain size.
    int c;
    if (record_format != 0) c = n > 0 ? S + S / n : S;
    else c = S + 6 * (S / (n + 1));
    return c % 2 ? c + 1 : c;
}

std::vector<uint8_t> build_db_image(int db, int c) {
    const size_t total = size_t(kBlockHeaderSize) + size_t(c) + kDbInterfaceSize;
    if (c < 0 || total > size_t(kMc7BufferSize)) return {};
    std::vector<uint8_t> image(total, 0);
    write_header(image.data(), 5, kBlockTypeDb, db, uint32_t(c + 98), uint32_t(c), kDbInterfaceSize, 0, 0, 0,
                 "VEXDB", db);
    uint8_t* i = image.data() + kBlockHeaderSize + c;
    const uint8_t iface[kDbInterfaceSize] = {0x05, uint8_t(db), uint8_t(db >> 8), 0x0C, 0x00, 0x00, 0x00,
                                             0x11, 0x04, 0x01, 0x10, 0x04, 0x01, 0x01, 0x00,
                                             uint8_t(c), uint8_t(c >> 8), 0x02, 0x04, 0x3A};
    std::memcpy(i, iface, sizeof iface);
    return image;
}

int32_t check_recorder_layout(const RecorderLayout& l, int a, int n) {
    // The fixed jumps of the code assume the short open-DB form for the
    // recorder DBs.
    if (l.db1 < 1 || l.db1 > 255 || l.db2 < 1 || l.db2 > 255 || l.db1 == l.db2) return kErrRecorderSettings;
    if (l.fc < 0 || l.fc > 255 || l.ob < 1 || l.ob > 0xFFFF) return kErrRecorderSettings;
    if (l.repeat_limit < 1 || l.repeat_limit > 255) return kErrRecorderSettings;
    // Room for at least one record (three with time stamps) besides the
    // control area.
    const int need = kControlAreaSize + (l.timestamps ? 3 * a : a);
    if (l.db_size <= need || l.db_size % 2) return kErrRecorderSettings;
    const int c = recorder_db_body_length(l.db_size, l.timestamps, l.record_format, n);
    if (size_t(kBlockHeaderSize) + size_t(c) + kDbInterfaceSize > size_t(kMc7BufferSize) || c > 0xFFFF)
        return kErrRecorderSettings;
    return 0;
}

int mc7_instruction_length(const uint8_t* code, int o, int length) {
    if (o + 2 > length) return 0;
    const uint8_t b0 = code[o], b1 = code[o + 1];
    int n = 0;
    switch (b0) {
    case 0x05: n = b1 == 0x00 ? 2 : 0; break;
    case 0x65: n = (b1 == 0x00 || b1 == 0x01) ? 2 : 0; break;
    case 0x79: case 0x59: case 0x49: n = b1 == 0x00 ? 2 : 0; break;
    case 0x41: n = b1 == 0x00 ? 2 : b1 == 0x60 ? 4 : 0; break;
    case 0x61: case 0x28: case 0x29: case 0x39: case 0x21: case 0x20: case 0x3D: case 0x4A: case 0x52:
    case 0x0A: case 0x12: case 0x02: case 0x42: case 0x68: case 0x60: case 0x10:
        n = 2;
        break;
    case 0xFE: n = b1 == 0x02 ? 4 : 2; break;
    case 0xFB:
        n = (b1 == 0x4C || b1 == 0x3C) ? 2 : (b1 == 0x78 || b1 == 0xE6 || b1 == 0xF6 || b1 == 0x74) ? 4 : 0;
        break;
    case 0x7E: case 0x30: case 0xBE: case 0x00: case 0x09: n = 4; break;
    case 0xFF: n = b1 == 0xF8 ? 4 : 0; break;
    case 0x70: n = b1 == 0x0B ? 4 : 0; break;
    case 0x38: n = (b1 == 0x07 || b1 == 0x40 || b1 == 0x00) ? 4 : 0; break;
    default: n = 0;
    }
    return o + n <= length ? n : 0;
}

ObPatch patch_ob_image(const uint8_t* image, int length, int fc, bool check_conditional_end) {
    ObPatch out;
    if (!image || length < kBlockHeaderSize || length > kMc7BufferSize) {
        out.result = kErrObUpload;
        return out;
    }
    const uint32_t code_len = get_u32(image + kHdrBodyLength);
    const uint32_t iface_len = get_u32(image + kHdrInterfaceLength);
    const uint32_t jl_len = get_u32(image + kHdrJumpListLength);
    if (uint64_t(kBlockHeaderSize) + code_len + iface_len + jl_len > uint64_t(length) || code_len % 2) {
        out.result = kErrObUpload;  // the upload is not a whole image
        return out;
    }
    const uint8_t* code = image + kBlockHeaderSize;
    const uint8_t* tail = code + code_len;  // interface section and jump list
    const size_t tail_len = size_t(iface_len) + jl_len;

    CodeBuffer call;
    emit_fc_call(call, fc);
    int call_at = -1, block_end_at = -1;
    for (int o = 0; o < int(code_len);) {
        if (o + kFcCallSize <= int(code_len) && std::memcmp(code + o, call.bytes(), kFcCallSize) == 0) {
            call_at = o;
            break;
        }
        if (code[o] == 0x05 && code[o + 1] == 0x00 && check_conditional_end) {
            out.result = kErrConditionalEnd;
            return out;
        }
        if (code[o] == 0x65 && code[o + 1] == 0x01) {
            out.result = kErrUnconditionalEnd;
            return out;
        }
        if (code[o] == 0x65 && code[o + 1] == 0x00 && block_end_at < 0) block_end_at = o;
        const int step = mc7_instruction_length(code, o, int(code_len));
        if (step == 0) {
            // An instruction we cannot measure: nothing after it is known
            // to be an instruction boundary.
            out.result = kErrNoBlockEnd;
            return out;
        }
        o += step;
    }
    const uint16_t local = get_u16(image + kHdrLocalData);
    if (call_at >= 0) {
        // A recorder left over in the PLC: keep the OB without the call.
        out.saved.assign(image, image + kBlockHeaderSize);
        out.saved.insert(out.saved.end(), code, code + call_at);
        out.saved.insert(out.saved.end(), code + call_at + kFcCallSize, code + code_len);
        out.saved.insert(out.saved.end(), tail, tail + tail_len);
        uint8_t* h = out.saved.data();
        put_u16(h + kHdrChecksum, 0);
        put_u16(h + kHdrLocalData, uint16_t(local - 2));
        put_u32(h + kHdrTotalLength, get_u32(h + kHdrTotalLength) - kFcCallSize);
        put_u32(h + kHdrBodyLength, code_len - kFcCallSize);
        if (jl_len >= 4) {
            uint8_t* w = h + kBlockHeaderSize + code_len - kFcCallSize + iface_len + 2;
            put_u16(w, uint16_t(get_u16(w) - kFcCallSize));
        }
        out.result = 1;
        return out;
    }
    out.saved.assign(image, image + kBlockHeaderSize + code_len + tail_len);
    if (block_end_at < 0) {
        out.result = kErrNoBlockEnd;
        return out;
    }
    const size_t new_code = size_t(code_len) + kFcCallSize;
    if (kBlockHeaderSize + new_code + tail_len > size_t(kMc7BufferSize)) {
        out.result = kErrOutOfMemory;
        return out;
    }
    std::vector<uint8_t>& d = out.download;
    d.assign(image, image + kBlockHeaderSize);
    d.insert(d.end(), code, code + block_end_at);
    d.insert(d.end(), call.bytes(), call.bytes() + kFcCallSize);
    while (d.size() < kBlockHeaderSize + new_code) d.insert(d.end(), {0x65, 0x00});
    d.insert(d.end(), tail, tail + tail_len);
    uint8_t* h = d.data();
    put_u16(h + kHdrChecksum, 0);
    put_u16(h + kHdrLocalData, uint16_t(local + 2));
    put_u32(h + kHdrTotalLength, get_u32(h + kHdrTotalLength) + kFcCallSize);
    put_u32(h + kHdrBodyLength, uint32_t(new_code));
    if (jl_len >= 4) {
        uint8_t* w = h + kBlockHeaderSize + new_code + iface_len + 2;
        put_u16(w, uint16_t(get_u16(w) + kFcCallSize));
    }
    out.result = 0;
    return out;
}

}  // namespace dunmere
