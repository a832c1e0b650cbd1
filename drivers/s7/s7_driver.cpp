// brisel: the S7 flavour of the shared driver engine.
#include "s7/s7_driver.h"

#include <cstdio>
#include <cstring>

#include "common/driver_engine.h"
#include "common/driver_exports.h"
#include "common/driver_flavour.h"
#include "common/s7_address.h"
#include "platform/message_box.h"
#include "s7/s7_link.h"
#include "s7/s7_strings.h"

namespace drv::s7 {

namespace {

constexpr int kIllegalAddress = -2146022;

const char* error_text(int code) { return code == kIllegalAddress ? "Online : Illegal address" : nullptr; }

void create_drvname_appendix(char* out) {
    std::snprintf(out, 64 + 6, "MPI   %s", connection_record().station);
}

void get_comport_data(int* port, int* baud, int* data_bits, char* parity, int* stop_bits) {
    *port = -1;
    *baud = -1;
    *data_bits = 8;
    *parity = 'O';
    *stop_bits = 2;
}

DriverSetupBlob* setup_get_actual(int no_channel_block, int* size_out) {
    const std::vector<uint8_t> blob = encode_s7_setup_blob(current_settings(), state().channel, no_channel_block != 0);
    void* block = runtime().xmalloc_intern(int(blob.size()));
    std::memcpy(block, blob.data(), blob.size());
    if (size_out) *size_out = int(blob.size());
    return static_cast<DriverSetupBlob*>(block);
}

int setup_update(int no_channel_block, SoftDriverSlot* owner, const uint8_t* blob, int size, unsigned version) {
    const S7BlobContents c = decode_s7_setup_blob(blob, size, version, no_channel_block != 0, current_settings());
    if (c.status == S7BlobStatus::kNewerVersion) return -7;
    if (state().connection_state == kConnConnected) return -3;
    free_channels();
    if (!no_channel_block) {
        if (!c.channels.empty()) {
            allocate_channels(owner, int(c.channels.size()), c.channels.data());
        } else if (c.status == S7BlobStatus::kFellBack) {
            allocate_channels(owner, -1, nullptr);  // an instance without a channel could never record
        }
    }
    if (c.status == S7BlobStatus::kFellBack) driver_message(c.message, s7_text(state().language_offset, 8));
    if (!c.bottom_layer.empty())
        bottom_layer_update_from_packet(no_channel_block, int(c.bottom_layer.size()), c.bottom_layer.data());
    apply_settings(c.settings, c.has_display_name || c.status == S7BlobStatus::kFellBack);
    return 0;
}

SymbolEntry* translate_symbol_file(char* path, int* count) {
    if (!path || !count) return nullptr;
    std::string file = path;
    if (*count >= 0) {
        file = choose_symbol_file(file);
        if (file.empty()) return nullptr;
        copy_text(path, SOFTDRV_PATH_SIZE, file.c_str());
    }
    return read_symbol_table(file, count);
}

const char* load_string(int id) { return s7_string(id); }

}  // namespace

S7Settings current_settings() {
    const DriverState& st = state();
    S7Settings s;
    s.connection = connection_record();
    s.timeout_ms = st.timeout_ms;
    s.interval_ms = int32_t(st.pacing.interval_ms);
    s.same_data = st.same_data;
    s.mode = uint8_t(st.mode);
    s.options = st.options;
    copy_text(s.display_name, sizeof s.display_name, st.display_name);
    return s;
}

void apply_settings(const S7Settings& s, bool with_display_name) {
    DriverState& st = state();
    connection_record() = s.connection;
    st.timeout_ms = s.timeout_ms;
    st.pacing.interval_ms = uint32_t(s.interval_ms);
    st.same_data = s.same_data;
    st.options = s.options;
    // Recording inside the PLC delivers whole blocks of scans per read.
    set_acquisition_mode(s.mode == 1 ? 1 : 0, s.mode == 1 ? kInPlcBlockDataSize : 0);
    if (with_display_name) copy_text(st.display_name, sizeof st.display_name, s.display_name);
}

SymbolEntry* read_symbol_table(const std::string& path, int* count) {
    const SymbolReadResult r = is_seq_path(path)
                                   ? read_seq_symbol_file(path, normalize_address_text, s7_operand_accepted)
                                   : read_step7_symbol_list(path, s7_operand_accepted);
    if (r.error != SymbolFileError::kNone) driver_message(r.message, s7_text(state().language_offset, 8));
    if (r.error != SymbolFileError::kOpen) *count = 0;  // the file was opened
    if (r.error != SymbolFileError::kNone && r.error != SymbolFileError::kTruncated) return nullptr;
    const size_t bytes = (r.rows.size() + 1) * sizeof(SymbolEntry);
    auto* table = static_cast<SymbolEntry*>(runtime().xmalloc_intern(int(bytes)));
    std::memcpy(table, r.rows.data(), r.rows.size() * sizeof(SymbolEntry));
    std::memset(table + r.rows.size(), 0, sizeof(SymbolEntry));
    *count = int(r.rows.size());
    return table;
}

void driver_message(const std::string& text, const std::string& caption) {
    if (state().message_box_option) platform::message_box(text, caption, platform::kMbOk, platform::kIconStop);
}

}  // namespace drv::s7

using namespace drv;

extern const DriverFlavour drv::kDriverFlavour = {
    {592, s7::kS7FixedName, {s7::kLanguageOffsetGerman, s7::kLanguageOffsetEnglish, s7::kLanguageOffsetFrench}, 5,
     "Siemens SIMATIC S7\n\n%s"},
    // Mode 1 keeps its block size when the scan structure changes.
    {true, true, false},
    s7::bottom_layer_link(),
    s7::address_flavour(),
    {s7::load_string, s7::error_text, s7::create_drvname_appendix, s7::get_comport_data, s7::setup_get_actual,
     s7::setup_update, s7::run_setup_dialog, s7::translate_symbol_file},
};

// The bottom layer takes its texts from the S7 driver's string table.
extern "C" DRV_EXPORT int32_t drv_load_string(int32_t id, char* out, int32_t size) {
    const char* text = s7::s7_string(id);
    if (!text || !out || size <= 0) return -1;
    copy_text(out, size_t(size), text);
    return int32_t(std::strlen(out));
}
static_assert(std::is_same_v<decltype(&drv_load_string), drv_load_string_fn>);
