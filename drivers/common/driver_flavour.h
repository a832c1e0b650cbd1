#pragma once
// What one driver plug-in adds to the design both drivers share.
//
// drivers/common holds the engine of a driver copy (the 44 exported
// functions, the connection and cycle state machines, the cycle thread, the
// scan structure, address texts and value formats). A plug-in links it and
// defines exactly one object:
//
//     extern const drv::DriverFlavour drv::kDriverFlavour = {...};
//
// which tells the engine who the driver is, how it reads (the S7 bottom
// layer's bl_* functions, or the S5 simulator answering the same calls), how
// its address texts look, and the parts the engine leaves to it (settings
// blob, setup dialog, symbol files, texts). The plug-in reaches the engine's
// state and helpers through common/driver_engine.h.
//
// Every function pointer below must be set; the engine calls them without
// testing for null.
#include <cstdint>

#include "korvex/abi.h"

struct AddressRecord;

namespace drv {

// Who the driver is.
struct DriverIdentity {
    int type_id;               // get_name_id
    const char* fixed_name;    // also the default display name
    int language_offsets[3];   // string-id offset of German, English, French
    int description_id;        // string id of the description, before the offset
    const char* comment_format;  // one %s: the description text
};

// The layer the driver reads through: the bottom layer for S7, the linked
// simulator for S5. The engine calls these where the design calls the
// bottom layer; the layer keeps its own state (per process for the S7
// bottom layer, per copy for the simulator).
struct LinkOps {
    // Loads and initialises the layer for this copy (driver_folder as the
    // host gave it, ending with '/'). 0 ok; -6 the layer is missing or lacks
    // a function; -7 the host program is too old for it; -8 its init
    // failed. On failure the layer is left unloaded.
    int (*open)(const char* driver_folder);
    // Deinitialises and unloads the layer: 0, or non-zero when its deinit
    // failed (deinit then answers -8).
    int (*close)(void);
    // arg: the acquisition mode, or ((connection index + 1) << 16) | mode
    // while a reconnect runs. The registry index, or negative when refused.
    int (*register_connection)(int arg);
    int (*delete_registered_connections)(void);
    int (*establish_connection)(int language_offset);  // 0 connected
    int (*loose_connection)(void);                     // 0 disconnected
    int (*reconnect)(void);  // 12: take the connection down and up again
    // The read function for a scan list of address_count read units.
    BlReadFn (*read_function)(int address_count);
    // A new scan structure: `table` is the ScanStrucEntry table of the
    // IP_SCAN_STRUC packet (record_count entries, unaligned: copy out).
    int (*new_scan_struc)(int connection, int address_count, ScanListEntry* list, int record_count,
                          const uint8_t* table);
    int (*update_bit_pass_mask)(int connection);
    // Recording inside the PLC: the sorted, normalised list.
    int (*start_cycle)(AddressRecord** list, int count);
    int (*stop_cycle)(int connection);
    // The connection's status (255 normal acquisition), or a command word
    // with one of the bits 0x10000000..0x80000000 / 0x1000000 set.
    int (*get_cycle_status)(int connection_or_command);
    int (*addr_count_query)(int read_units);  // 0 fits, -1 too many
    int (*settings_size)(int no_channel_block);
};

// Behaviour switches where the two drivers differ in the shared engine.
struct FlavourTraits {
    // start restarts the simulated time line in mode 1 (S7).
    bool restart_timer_in_mode1;
    // set_acquisition_mode and change_language send the layer their
    // get_cycle_status commands (S7); the simulator takes none.
    bool layer_takes_commands;
    // modify_scan_struc sets the data size of both modes (S7); S5 sets only
    // mode 0's and keeps mode 1's from its settings.
    bool scan_struc_sets_both_modes;
};

// How the driver's address texts look. The S7 set lives in
// common/s7_address.h (drv::s7::kAddressFlavour).
struct AddressFlavour {
    // Operand-area code of a text as it stands (common/address_text.h).
    int (*classify)(const char* text);
    int (*adr_check)(AddressRecord* record);
    int (*adr_compare)(const AddressRecord* a, const AddressRecord* b);
    int (*adr_get_split)(const AddressRecord* byte, int bit, AddressRecord* out);
    int (*addr_query_size_add)(const AddressRecord* record);
    // qsort comparator over AddressRecord pointers: the scan order, a byte
    // before its bits.
    int (*compare_adr_records)(const void* pa, const void* pb);
    // Brings one record's text into the normal form the scan list is built
    // from (bit addresses keep their ".n").
    void (*normalize_for_scan)(AddressRecord* record);
    // The scan-list entries of one address that is not a bit address, of
    // operand-area code `code`, written to out (room entries free). Returns
    // how many were written, or -1 when they do not fit. Bits that the
    // driver's own data carry beyond the host's scan data (a data-block
    // byte read as a word) are added to *extra_bits.
    int (*scan_entries)(const AddressRecord* record, int code, ScanListEntry* out, int room, int* extra_bits);
};

// The parts of the interface that are the driver's own.
struct DriverOwnOps {
    // The driver's string table: the text of id in the module's resources,
    // or null when there is none.
    const char* (*load_string)(int id);
    // A text for an error code the engine does not know, or null.
    const char* (*error_text)(int code);
    void (*create_drvname_appendix)(char* out);  // out is not null
    void (*get_comport_data)(int* port, int* baud, int* data_bits, char* parity, int* stop_bits);
    DriverSetupBlob* (*setup_get_actual)(int no_channel_block, int* size_out);
    int (*setup_update)(int no_channel_block, SoftDriverSlot* owner, const uint8_t* blob, int size,
                        unsigned version);
    int (*setup_win)(void);
    SymbolEntry* (*translate_symbol_file)(char* path, int* count);
};

struct DriverFlavour {
    DriverIdentity identity;
    FlavourTraits traits;
    LinkOps link;
    AddressFlavour address;
    DriverOwnOps own;
};

// Defined by each plug-in (hidden, so every loaded copy has its own).
extern const DriverFlavour kDriverFlavour;

}  // namespace drv
