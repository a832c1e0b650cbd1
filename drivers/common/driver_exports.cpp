// The exported interface functions that are not the life cycle itself:
// identity and texts, address and format services, the installation of a
// scan structure, and the hand-over to the driver's own settings code.
#include "common/driver_exports.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "common/address_text.h"
#include "common/engine_internal.h"
#include "common/scan_structure.h"
#include "common/value_format.h"
#include "korvex/address_record.h"

using namespace drv;

namespace {

const DriverFlavour& fl() { return engine::flavour(); }

constexpr size_t kCommentSize = 512;
char g_comment[kCommentSize];

// The IP_SCAN_STRUC packet of a layout, not yet stamped.
SbNode* make_scan_struc_packet(const ScanLayout& layout) {
    QuellixApi& rt = runtime();
    const size_t payload = SCAN_STRUC_PAYLOAD_HEAD + layout.table.size() * sizeof(ScanStrucEntry);
    if (payload > SB_MAX_IP_PAYLOAD) return nullptr;
    SbNode* node = rt.sb_make_new_intern(nullptr, int(payload) + SB_PACKET_HEADER_SIZE);
    if (!node) return nullptr;
    auto* p = static_cast<uint8_t*>(node->packet);
    p[0] = SB_INTERNAL_MARKER;
    const int32_t word = int32_t((uint32_t(state().channel) << 24) | (uint32_t(IP_SCAN_STRUC) << 16) |
                                 uint32_t(payload));
    const int64_t header = word;
    std::memcpy(p + 1, &header, 8);
    const int32_t size = layout.payload_data_size;
    std::memcpy(p + SCAN_STRUC_SIZE_OFFSET, &size, 4);
    std::memset(p + SCAN_STRUC_TIME_OFFSET, 0, 8);
    if (!layout.table.empty())
        std::memcpy(p + SCAN_STRUC_TABLE_OFFSET, layout.table.data(), layout.table.size() * sizeof(ScanStrucEntry));
    return node;
}

ScanListEntry* make_scan_list(const ScanLayout& layout) {
    const size_t bytes = layout.list.size() * sizeof(ScanListEntry);
    auto* list = static_cast<ScanListEntry*>(runtime().xmalloc_intern(int(bytes)));
    if (list) std::memcpy(list, layout.list.data(), bytes);
    return list;
}

}  // namespace

extern "C" {

// ---- identity and texts --------------------------------------------------------

const char* get_name_id(int* id_out, int fixed) {
    if (id_out) *id_out = fl().identity.type_id;
    return fixed ? fl().identity.fixed_name : state().display_name;
}

int get_version(void) { return kDriverVersion; }

const char* get_comment_string(void) {
    const char* text = fl().own.load_string(state().language_offset + fl().identity.description_id);
    std::snprintf(g_comment, sizeof g_comment, fl().identity.comment_format, text ? text : "");
    return g_comment;
}

void create_drvname_appendix(char* out) {
    if (out) fl().own.create_drvname_appendix(out);
}

int get_comport_data(int* port, int* baud, int* data_bits, char* parity, int* stop_bits) {
    if (port && baud && data_bits && parity && stop_bits) fl().own.get_comport_data(port, baud, data_bits, parity, stop_bits);
    return 1;
}

int get_error_text(int code, char* out) {
    if (!out) return 0;
    out[0] = '\0';
    const char* text = code == DRV_ERR_TIMEOUT ? "TIMEOUT-Error" : fl().own.error_text(code);
    if (text) std::strcpy(out, text);
    return 0;
}

int get_sps_infos(int* info) {
    if (engine::initialised()) {
        // Asked so that a layer watching its queries sees them; the answers change nothing.
        fl().link.addr_count_query(info ? *info : 0);
        fl().link.settings_size(0);
    }
    if (info) *info = kSpsInfo;
    return 1;
}

// The host's buffers for the symbol-file path have the path field's size.
int transfer_vex_data(short kind, char* text) {
    DriverState& s = state();
    if (!text) return 0;
    switch (kind) {
    case 1: copy_text(s.display_name, sizeof s.display_name, text); break;
    case 2: copy_text(s.symbol_file_path, sizeof s.symbol_file_path, text); break;
    case 3: copy_text(text, sizeof s.symbol_file_path, s.symbol_file_path); break;
    default: break;
    }
    return 0;
}

// ---- address services ------------------------------------------------------------

int adr_check(AddressRecord* adr, int) { return adr ? fl().address.adr_check(adr) : -1; }

int adr_compare(AddressRecord* a, AddressRecord* b) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    return fl().address.adr_compare(a, b);
}

int adr_get_split(AddressRecord* byte_adr, int bit, AddressRecord* out) {
    if (!byte_adr || !out) return 0;
    return fl().address.adr_get_split(byte_adr, bit, out);
}

// A bit address has no bits of its own, although its text classifies as
// the byte that holds it.
int adr_split(AddressRecord* adr) {
    if (!adr || (adr->type & kAddrTypeBit)) return 0;
    return split_count(fl().address.classify(adr->address));
}

int next_adr(AddressRecord* in, AddressRecord* out) {
    if (!in || !out) return 0;
    next_address_text(in->address, in->type, out->address);
    return 0;
}

int addr_query_size_add(AddressRecord* adr) { return adr ? fl().address.addr_query_size_add(adr) : 0; }

// ---- value formats ---------------------------------------------------------------

int adr_get_available_formats(AddressRecord* adr_or_null, AdrFormatEntry* out) {
    if (!out) return 0;
    return drv::adr_get_available_formats(adr_or_null, out, drv::language_index());
}

int adr_get_available_formats_size(AddressRecord* adr) {
    return drv::adr_get_available_formats_size(adr, drv::language_index());
}

int adr_get_default_format(const uint16_t* type_word) { return drv::adr_get_default_format(type_word); }

int adr_get_format_str(AddressRecord* adr, int display, char* out, const double* value) {
    return drv::adr_get_format_str(adr, display, out, value);
}

int adr_get_value_from_format_str(AddressRecord* adr, const char* text, double* out) {
    return drv::adr_get_value_from_format_str(adr, text, out);
}

// ---- scan structure --------------------------------------------------------------

int modify_scan_struc(int count, AddressRecord** list, int extra) {
    DriverState& s = state();
    QuellixApi& rt = runtime();
    if (!engine::initialised() || s.channel < 0) return -1;
    ScanLayout layout;
    if (!build_scan_structure(fl().address, list, count, extra, &layout)) return -1;
    SbNode* node = make_scan_struc_packet(layout);
    ScanListEntry* new_list = node ? make_scan_list(layout) : nullptr;
    if (!new_list) {
        rt.sb_unused(node, SB_HOLD_PRODUCER);
        return -1;
    }
    // A renewal of the pool for an earlier structure must not resume the
    // cycle while this one is half installed.
    std::unique_lock<std::mutex> installing(engine::structure_lock());
    if (engine::pause_cycle() == DRV_ERR_TIMEOUT) {
        installing.unlock();
        void* block = new_list;
        rt.xfree_intern(&block);
        rt.sb_unused(node, SB_HOLD_PRODUCER);
        return DRV_ERR_TIMEOUT;
    }
    engine::reset_pool_ready();
    auto* p = static_cast<uint8_t*>(node->packet);
    const int status = fl().link.get_cycle_status(s.connection_index);
    int64_t stamp = 0;
    rt.get_sdrv_timestamp(&stamp, (status == BL_STATUS_PLC || status == BL_STATUS_PLC_STAMPS) ? 1 : 0);
    std::memcpy(p + SCAN_STRUC_TIME_OFFSET, &stamp, 8);

    void* old = s.scan_list;
    rt.xfree_intern(&old);
    s.data_size_per_mode[0] = layout.driver_data_size;
    if (fl().traits.scan_struc_sets_both_modes) s.data_size_per_mode[1] = layout.driver_data_size;
    s.address_count = count > 0 ? count + extra : 0;
    s.scan_list = new_list;
    s.data_size = s.data_size_per_mode[s.mode];
    s.packet_size = s.data_size + SB_PACKET_HEADER_SIZE;
    fl().link.new_scan_struc(s.connection_index, s.address_count, s.scan_list, count > 0 ? count : 0,
                             p + SCAN_STRUC_TABLE_OFFSET);
    s.read_function = fl().link.read_function(s.address_count);

    const bool paused = cycle_state() == kCyclePaused;
    rt.sb_append(node);
    installing.unlock();
    // A stopped cycle: the host takes the structure (and renews the pool)
    // before this returns. A paused one is resumed by that renewal.
    if (!paused) rt.sb_wait_until_empty();
    rt.sb_unused(node, SB_HOLD_PRODUCER);
    return 0;
}

int start_cycle(int, AddressRecord** list, int count, int) {
    if (!engine::initialised() || !normalize_and_sort(fl().address, list, count)) return -1;
    return fl().link.start_cycle(list, count > 0 ? count : 0);
}

// ---- the driver's own parts ----------------------------------------------------------

DriverSetupBlob* setup_get_actual(int no_channel_block, int* size_out) {
    return fl().own.setup_get_actual(no_channel_block, size_out);
}

int setup_update(int no_channel_block, SoftDriverSlot* owner, const uint8_t* blob, int size, unsigned version) {
    return fl().own.setup_update(no_channel_block, owner, blob, size, version);
}

int setup_win(void) { return fl().own.setup_win(); }

SymbolEntry* translate_symbol_file(char* path, int* count) { return fl().own.translate_symbol_file(path, count); }

}  // extern "C"
