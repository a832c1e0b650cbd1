// What makes the shared driver design the S5 driver marvot: its identity,
// address flavour, the linked simulator, its settings blob, serial port and
// symbol files.
#include "common/driver_engine.h"
#include "common/driver_exports.h"
#include "common/driver_flavour.h"
#include "common/symbol_table.h"
#include "korvex/address_record.h"
#include "s5/s5_address.h"
#include "s5/s5_dialogs.h"
#include "s5/s5_link.h"
#include "s5/s5_scan_list.h"
#include "s5/s5_settings.h"
#include "s5/s5_strings.h"
#include "s5/s5_symbols.h"

#include <cstdio>
#include <cstring>

namespace drv::s5 {

namespace {

int check_record(AddressRecord* record) { return drv::s5::adr_check(record, 0); }

// A bit address keeps its ".n" while its byte part is normalised.
void normalize_for_scan(AddressRecord* record) {
    char* text = record->address;
    if (!text_terminated(text)) return;
    if (record->type & kAddrTypeBit) {
        char out[kAddressTextSize];
        if (symbol_operand(text, out, sizeof out)) memcpy(text, out, strlen(out) + 1);
    } else {
        normalize_address_text(text);
    }
}

const char* load_string(int id) {
    const int offset = id >= kLanguageOffsetFrench ? kLanguageOffsetFrench
                       : id >= kLanguageOffsetEnglish ? kLanguageOffsetEnglish
                                                      : kLanguageOffsetGerman;
    const char* text = s5_text(offset, id - offset);
    return *text ? text : nullptr;
}

// The engine knows the time-out's text; the driver adds the refusal of a
// settings blob that is not its own.
const char* error_text(int code) {
    if (code != kErrForeignBlob) return nullptr;
    static constexpr const char* kTexts[] = {
        "Die Einstellungen geh\xC3\xB6ren zu einem anderen Treiber oder sind besch\xC3\xA4" "digt.",
        "The settings belong to another driver or are damaged.",
        "Les param\xC3\xA8tres appartiennent \xC3\xA0 un autre driver ou sont endommag\xC3\xA9s."};
    return kTexts[language_index()];
}

void create_drvname_appendix(char* out) { sprintf(out, "COM %i", serial_port(instance().serial_flags)); }

// The port the settings name, as the display name and the dialog show it.
void get_comport_data(int* port, int* baud, int* data_bits, char* parity, int* stop_bits) {
    *port = serial_port(instance().serial_flags);
    *baud = 9600;
    *data_bits = 8;
    *parity = 'E';
    *stop_bits = 2;
}

S5Settings current_settings() {
    const DriverState& s = state();
    S5Settings out;
    out.mode = static_cast<uint8_t>(s.mode);
    out.options = s.options;
    out.serial_flags = instance().serial_flags;
    out.timeout_ms = s.timeout_ms;
    out.interval_ms = static_cast<int32_t>(s.pacing.interval_ms);
    out.same_data = static_cast<uint8_t>(s.same_data ? 1 : 0);
    out.cycle_divider = instance().cycle_divider;
    set_display_name(out.display_name, s.display_name);
    return out;
}

DriverSetupBlob* setup_get_actual(int no_channel_block, int* size_out) {
    const std::vector<uint8_t> blob = encode_setup_blob(no_channel_block == 0, state().channel, current_settings());
    void* block = runtime().xmalloc_intern(static_cast<int>(blob.size()));
    if (!block) {
        if (size_out) *size_out = 0;
        return nullptr;
    }
    memcpy(block, blob.data(), blob.size());
    if (size_out) *size_out = static_cast<int>(blob.size());
    return static_cast<DriverSetupBlob*>(block);
}

int setup_update(int no_channel_block, SoftDriverSlot* owner, const uint8_t* blob, int size, unsigned version) {
    DecodedBlob d;
    // Version and size are checked before anything changes: a blob of
    // another driver or a damaged one is refused whole.
    if (const int r = decode_setup_blob(blob, size, no_channel_block == 0, version, &d)) return r;
    DriverState& s = state();
    if (s.connection_state == kConnConnected) return -3;
    free_channels();
    if (no_channel_block == 0 && d.channel_count > 0) allocate_channels(owner, d.channel_count, &d.channel);
    s.options = d.settings.options;
    instance().serial_flags = d.settings.serial_flags;
    s.timeout_ms = d.settings.timeout_ms;
    s.pacing.interval_ms = static_cast<uint32_t>(d.settings.interval_ms < 0 ? 0 : d.settings.interval_ms);
    s.same_data = d.settings.same_data;
    instance().cycle_divider = d.settings.cycle_divider;
    set_acquisition_mode(d.settings.mode == 1 ? 1 : 0, kMode1BytesPerCycle * d.settings.cycle_divider);
    if (d.has_display_name) copy_text(s.display_name, sizeof s.display_name, d.settings.display_name);
    return 0;
}

int setup_win() {
    S5SetupValues current{current_settings(), state().symbol_file_path};
    S5SetupValues chosen;
    // The dry run sees this driver on the chosen port; its own port comes
    // back whatever the answer, as only an accepted OK applies the choice.
    auto dry_run = [](int port) {
        const uint16_t old = instance().serial_flags;
        instance().serial_flags = with_serial_port(old, port);
        const int r = runtime().try_register_all_connections();
        instance().serial_flags = old;
        return r;
    };
    const int r = run_setup_dialog(current, state().language_offset, dry_run, &chosen);
    if (r != 0) return r;
    DriverState& s = state();
    const S5Settings& c = chosen.settings;
    s.options = c.options;
    instance().serial_flags = c.serial_flags;
    s.same_data = c.same_data;
    s.pacing.interval_ms = static_cast<uint32_t>(c.interval_ms);
    instance().cycle_divider = c.cycle_divider;
    copy_text(s.display_name, sizeof s.display_name, c.display_name);
    copy_text(s.symbol_file_path, sizeof s.symbol_file_path, chosen.symbol_path.c_str());
    if (c.mode != s.mode) set_acquisition_mode(c.mode, kMode1BytesPerCycle * c.cycle_divider);
    return 0;
}

bool accepted_operand(const char* operand) { return s5::symbol_area_class(operand) != 0; }

SymbolEntry* translate_symbol_file(char* path, int* count) {
    if (!path || !count) return nullptr;
    if (*count >= 0) {
        const std::optional<std::string> chosen = ask_symbol_file(path);
        if (!chosen) return nullptr;
        copy_text(path, SOFTDRV_PATH_SIZE, chosen->c_str());
    }
    SymbolReadResult r = read_seq_symbol_file(path, normalize_address_text, accepted_operand);
    if (r.error == SymbolFileError::kOpen) return nullptr;
    *count = 0;
    const size_t bytes = (r.rows.size() + 1) * sizeof(SymbolEntry);
    auto* table = static_cast<SymbolEntry*>(runtime().xmalloc_intern(static_cast<int>(bytes)));
    if (!table) return nullptr;
    for (size_t i = 0; i < r.rows.size(); ++i) {
        table[i] = r.rows[i];
        table[i].area_class = s5::symbol_area_class(table[i].operand);  // S5 classes: S flags, PW periphery
    }
    memset(&table[r.rows.size()], 0, sizeof(SymbolEntry));
    *count = static_cast<int>(r.rows.size());
    return table;
}

}  // namespace

}  // namespace drv::s5

extern const drv::DriverFlavour drv::kDriverFlavour = {
    {1024, "SIMATIC S5 (Demo)",
     {drv::s5::kLanguageOffsetGerman, drv::s5::kLanguageOffsetEnglish, drv::s5::kLanguageOffsetFrench},
     drv::s5::kTextDescription, "Siemens SIMATIC S5\n%s"},
    {false, false, false},
    drv::s5::simulator_link(),
    {drv::s5::classify_operand_area, drv::s5::check_record, drv::s5::adr_compare, drv::s5::adr_get_split,
     drv::s5::addr_query_size_add, drv::s5::compare_adr_records, drv::s5::normalize_for_scan,
     drv::s5::scan_entries},
    {drv::s5::load_string, drv::s5::error_text, drv::s5::create_drvname_appendix, drv::s5::get_comport_data,
     drv::s5::setup_get_actual, drv::s5::setup_update, drv::s5::setup_win, drv::s5::translate_symbol_file},
};
