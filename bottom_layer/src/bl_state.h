#pragma once
// The bottom layer's module state, shared by every S7 driver copy in the
// process: the registry of up to 16 connections, one connection item per
// registry index, the options the drivers pass down, the reference count of
// bl_init/bl_deinit and the one lock they all share.
#include <cstdint>

#include "binding/quellix_api.h"
#include "bl_mc7.h"
#include "korvex/abi.h"
#include "platform/sync.h"

namespace dunmere {

struct ConnectionItem {
    int32_t mode;  // 0 cyclic reading by the driver, 1 recording inside the PLC
    int32_t entry_count;
    BlConversionEntry* table;  // runtime block owned by the bottom layer
};

// Error of bl_start_cycle while the PLC vendor's library is not bound: the
// recorder's first block transfer cannot take place.
inline constexpr int32_t kErrRecorderTransfer = -14;

// The runtime as bound by the first bl_init.
QuellixApi& runtime();
platform::CriticalSection& bl_lock();

// Null for an index outside 0..15.
ConnectionItem* item_at(int32_t connection);
bool any_item_in_plc_mode();
int32_t registry_count();

// The exports' engine, one function each (see the export table).
int32_t init(const char* driver_folder);
int32_t deinit();
int32_t register_connection(const BlConnection* record, int32_t mode);
int32_t delete_registered_connections();
int32_t establish_connection(int32_t string_id_base);
int32_t loose_connection();
int32_t reconnect();
int32_t addr_count_query(int32_t n);
int32_t new_scan_struc(int32_t connection, int32_t n, ScanListEntry* list, int32_t nsrc, const void* table);
int32_t update_bit_pass_mask(int32_t connection);
int32_t get_cycle_status(int32_t command);
int32_t start_cycle(AddressRecord** list, int32_t n);
int32_t stop_cycle_thread();

// The registered record of the first connection in mode 1 and the
// recorder flags of the option and record-format bytes; false without one.
bool recorder_connection(BlConnection* out, RecorderLayout* flags);

// For tests: copies still initialised (bl_init calls not yet matched),
// drivers waiting in the reconnect barrier, and the option bytes.
int32_t users();
int32_t reconnect_arrivals();
uint8_t option_byte();
uint8_t record_format_byte();
uint8_t message_box_switch();
bool connected();
bool run_flag();
// The registered record at an index below the count.
bool registered_record(int32_t index, BlConnection* out);

}  // namespace dunmere
