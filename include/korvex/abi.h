/*
 * In-memory layouts and constants shared by every module of the system: the
 * runtime quellix, the main program, the driver plug-ins and the bottom
 * layer. Everything here crosses a module boundary, so it is plain C with
 * fixed 64-bit layouts; sizes are asserted at the end.
 */
#ifndef KORVEX_ABI_H
#define KORVEX_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define KORVEX_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define KORVEX_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Types defined by other headers; the driver signatures only pass pointers. */
struct AddressRecord;
struct AdrFormatEntry;
struct SymbolEntry;
struct DriverSetupBlob;

/* ---- time --------------------------------------------------------------- */

/* Signed count of 0.1 ms units since the runtime's time base. */
typedef int64_t SdrvTimestamp;
#define SDRV_TICKS_PER_SECOND 10000

/* A driver's pacing record. The runtime reads the interval and reads and
 * writes the due time; the 12 bytes between belong to the driver. */
typedef struct ScanpointTimer {
    uint32_t interval_ms;  /* 0: no pause between scans */
    uint8_t driver_private[12];
    int64_t due_ticks;     /* performance-counter value of the next scan point */
} ScanpointTimer;

/* ---- memory blocks ---------------------------------------------------- */

/* Header in front of every user area handed out by the runtime allocator
 * (heap blocks and pool elements alike). 16 bytes, so user areas keep the
 * 16-byte alignment of the C heap. */
typedef struct XmemBlockHeader {
    int32_t refcount;   /* changed only atomically */
    uint32_t size;      /* user size: requested size, or the pool's element size */
    void* owner;        /* null for a heap block, else the owning XmemPool */
} XmemBlockHeader;
#define XMEM_HEADER_SIZE 16

/* The handle of a pool points here; the runtime's private part (lock, free
 * stack, elements) follows. */
typedef struct XmemPool {
    int32_t element_count;
    int32_t element_size;
    int32_t used;       /* elements handed out */
    int32_t reserved;   /* runtime-private: 1 until the pool is destroyed */
} XmemPool;

/* ---- packet queue ----------------------------------------------------- */

/* Byte 0 of an internal packet, and the channel of the main program's own. */
#define SB_INTERNAL_MARKER 0x7F
#define SB_MAIN_PROGRAM_CHANNEL 127
/* Bytes before the scan data or payload: channel byte + 8-byte time or
 * header word. */
#define SB_PACKET_HEADER_SIZE 9
#define SB_MAX_IP_PAYLOAD (0xFFFF - SB_PACKET_HEADER_SIZE)
#define SB_NODE_COUNT 2000

/* Holder bits of a queue node. */
#define SB_HOLD_QUEUE 0x80000000u
#define SB_HOLD_PRODUCER 0x00000001u

typedef struct SbNode {
    void* packet;          /* SbPacket user area, or null */
    uint32_t holder_bits;  /* SB_HOLD_QUEUE | SB_HOLD_PRODUCER */
    uint32_t reserved;
    struct SbNode* next;
} SbNode;

/* Internal packet numbers (byte 3 of an internal packet). */
enum {
    IP_TRIGGER_EVENT = 2,
    IP_SAME_DATA = 3,
    IP_CHANNEL_RESET = 4,
    IP_SCAN_STRUC = 9,
    IP_SCAN_BLOCK = 12,
    IP_TIME_SYNC = 14,
    IP_CHANNEL_ALLOCATED = 16,
    IP_CHANNEL_FREED = 17,
    IP_ADDRESS_ACTIVE = 18,
    IP_DATA_WITH_TIME = 20,
    IP_WINDOW_START = 21,
    IP_SECTION_START = 22,
    IP_RENEW_POOL = 23,
    IP_TRIGGER_INDEX = 24,
    IP_READ_ERROR = 25,
    IP_TIMER_EXPIRED = 26
};

/* One entry of an IP_SCAN_STRUC payload (behind its uint32 size and int64
 * time): entry count = (payload size - 12) / sizeof(ScanStrucEntry). Inside a
 * packet the entries are unaligned (payload starts at byte 9): copy them out
 * with memcpy. */
typedef struct ScanStrucEntry {
    struct AddressRecord* record;
    int32_t bit_offset;    /* of the value in the scan data */
    int32_t reserved;      /* 0 */
} ScanStrucEntry;
#define SCAN_STRUC_PAYLOAD_HEAD 12

/* One entry of an IP_ADDRESS_ACTIVE payload; only the low 16 bits of the
 * use counter are taken. Unaligned inside a packet, as above. */
typedef struct AddressActiveEntry {
    struct AddressRecord* record;
    int32_t use_counter;
    int32_t reserved;      /* 0 */
} AddressActiveEntry;

/* The driver lock handed to every driver's init: a re-entrant lock of the
 * runtime, entered and left through its own function pointers. */
typedef struct SdrvCritSec {
    void (*enter)(struct SdrvCritSec* self);
    void (*leave)(struct SdrvCritSec* self);
    void* impl;            /* runtime-private */
} SdrvCritSec;

/* ---- drivers ---------------------------------------------------------- */

#define SOFTDRV_SLOT_COUNT 16
#define SOFTDRV_CHANNEL_COUNT 128
#define SOFTDRV_FIRST_CHANNEL 32
#define SOFTDRV_COMPORT_COUNT 4
#define SOFTDRV_MAX_INSTANCES 8
#define SOFTDRV_NAME_SIZE 128
#define SOFTDRV_PATH_SIZE 260

/* Driver function results shared by the interface. */
#define DRV_INIT_OK 1
#define DRV_INIT_OK_SHOW_SETUP (-45)
#define DRV_ERR_TIMEOUT (-99)

struct SoftDriverSlot;

/* The 42 driver functions that the runtime binds, in slot order. */
typedef int (*drv_init_fn)(SdrvCritSec* driver_lock, const char* driver_folder);
typedef int (*drv_deinit_fn)(void);
typedef int (*drv_kill_fn)(void);
typedef int (*drv_start_fn)(void);
typedef int (*drv_start_cycle_fn)(int ignored, struct AddressRecord** list, int count, int extra);
typedef int (*drv_get_cycle_status_fn)(void);
typedef const char* (*drv_get_name_id_fn)(int* id_out, int fixed);
typedef const char* (*drv_get_comment_string_fn)(void);
typedef void (*drv_create_drvname_appendix_fn)(char* out);
typedef int (*drv_get_version_fn)(void);
typedef int (*drv_allocate_channels_fn)(struct SoftDriverSlot* owner, int count, const uint8_t* channels);
typedef int (*drv_free_channels_fn)(void);
typedef int (*drv_get_channel_numbers_fn)(int* out);
typedef int (*drv_register_connection_fn)(void);
typedef int (*drv_delete_registered_connections_fn)(void);
typedef int (*drv_modify_scan_struc_fn)(int count, struct AddressRecord** list, int extra);
typedef int (*drv_addr_count_query_fn)(int count, int extra);
typedef int (*drv_mem_pool_freed_fn)(void);
typedef int (*drv_gen_same_data_packets_fn)(int on);
typedef int (*drv_adr_check_fn)(struct AddressRecord* adr, int ignored);
typedef int (*drv_addr_test_access_fn)(void);
typedef int (*drv_adr_compare_fn)(struct AddressRecord* a, struct AddressRecord* b);
typedef int (*drv_adr_get_split_fn)(struct AddressRecord* byte_adr, int bit, struct AddressRecord* out);
typedef int (*drv_adr_split_fn)(struct AddressRecord* adr);
typedef int (*drv_addr_query_size_add_fn)(struct AddressRecord* adr);
typedef struct SymbolEntry* (*drv_translate_symbol_file_fn)(char* path, int* count);
typedef int (*drv_setup_win_fn)(void);
typedef int (*drv_setup_update_fn)(int no_channel_block, struct SoftDriverSlot* owner, const uint8_t* blob,
                                   int size, unsigned version);
typedef struct DriverSetupBlob* (*drv_setup_get_actual_fn)(int no_channel_block, int* size_out);
typedef int (*drv_update_var_refs_fn)(void);
typedef int (*drv_next_adr_fn)(struct AddressRecord* in, struct AddressRecord* out);
typedef int (*drv_change_language_fn)(int code);
typedef int (*drv_get_comport_data_fn)(int* port, int* baud, int* data_bits, char* parity, int* stop_bits);
typedef int (*drv_adr_get_format_str_fn)(struct AddressRecord* adr, int display, char* out, const double* value);
typedef int (*drv_adr_get_value_from_format_str_fn)(struct AddressRecord* adr, const char* text, double* out);
typedef int (*drv_adr_get_available_formats_fn)(struct AddressRecord* adr_or_null, struct AdrFormatEntry* out);
typedef int (*drv_adr_get_available_formats_size_fn)(struct AddressRecord* adr);
typedef int (*drv_adr_get_default_format_fn)(const uint16_t* type_word);
typedef int (*drv_transfer_vex_data_fn)(short kind, char* text);
typedef int (*drv_get_error_text_fn)(int code, char* out);
typedef int (*drv_establish_connection_fn)(void);
typedef int (*drv_disconnect_fn)(void);

/* The 42 bound names in slot order, for binders and checks. */
#define SOFTDRV_FUNCTIONS(X)                                                                           \
    X(init) X(deinit) X(kill) X(start) X(start_cycle) X(get_cycle_status) X(get_name_id)               \
    X(get_comment_string) X(create_drvname_appendix) X(get_version) X(allocate_channels)              \
    X(free_channels) X(get_channel_numbers) X(register_connection) X(delete_registered_connections)   \
    X(modify_scan_struc) X(addr_count_query) X(mem_pool_freed) X(gen_same_data_packets) X(adr_check)  \
    X(addr_test_access) X(adr_compare) X(adr_get_split) X(adr_split) X(addr_query_size_add)           \
    X(translate_symbol_file) X(setup_win) X(setup_update) X(setup_get_actual) X(update_var_refs)      \
    X(next_adr) X(change_language) X(get_comport_data) X(adr_get_format_str)                          \
    X(adr_get_value_from_format_str) X(adr_get_available_formats) X(adr_get_available_formats_size)   \
    X(adr_get_default_format) X(transfer_vex_data) X(get_error_text) X(establish_connection)           \
    X(disconnect)

typedef struct SoftDriverSlot {
    void* hmodule;               /* null while the slot is free */
    char name[SOFTDRV_NAME_SIZE];
    int32_t type_id;
    int32_t version;             /* major in bits 16-23, minor in bits 8-15 */
    int32_t instance;            /* index within its type; -1 when loaded by path */
    int32_t signal_count;        /* main program's */
    int32_t scan_list_changed;   /* main program's */
    int32_t takes_part;          /* main program's */
    int32_t ordinal;             /* among loaded slots in table order; -1 when free */
    struct SymbolEntry* symbol_table;  /* runtime block; freed by an unload with shutdown */
    char symbol_file_path[SOFTDRV_PATH_SIZE];

    drv_init_fn init;
    drv_deinit_fn deinit;
    drv_kill_fn kill;
    drv_start_fn start;
    drv_start_cycle_fn start_cycle;
    drv_get_cycle_status_fn get_cycle_status;
    drv_get_name_id_fn get_name_id;
    drv_get_comment_string_fn get_comment_string;
    drv_create_drvname_appendix_fn create_drvname_appendix;
    drv_get_version_fn get_version;
    drv_allocate_channels_fn allocate_channels;
    drv_free_channels_fn free_channels;
    drv_get_channel_numbers_fn get_channel_numbers;
    drv_register_connection_fn register_connection;
    drv_delete_registered_connections_fn delete_registered_connections;
    drv_modify_scan_struc_fn modify_scan_struc;
    drv_addr_count_query_fn addr_count_query;
    drv_mem_pool_freed_fn mem_pool_freed;
    drv_gen_same_data_packets_fn gen_same_data_packets;
    drv_adr_check_fn adr_check;
    drv_addr_test_access_fn addr_test_access;
    drv_adr_compare_fn adr_compare;
    drv_adr_get_split_fn adr_get_split;
    drv_adr_split_fn adr_split;
    drv_addr_query_size_add_fn addr_query_size_add;
    drv_translate_symbol_file_fn translate_symbol_file;
    drv_setup_win_fn setup_win;
    drv_setup_update_fn setup_update;
    drv_setup_get_actual_fn setup_get_actual;
    drv_update_var_refs_fn update_var_refs;
    drv_next_adr_fn next_adr;
    drv_change_language_fn change_language;
    drv_get_comport_data_fn get_comport_data;
    drv_adr_get_format_str_fn adr_get_format_str;
    drv_adr_get_value_from_format_str_fn adr_get_value_from_format_str;
    drv_adr_get_available_formats_fn adr_get_available_formats;
    drv_adr_get_available_formats_size_fn adr_get_available_formats_size;
    drv_adr_get_default_format_fn adr_get_default_format;
    drv_transfer_vex_data_fn transfer_vex_data;
    drv_get_error_text_fn get_error_text;
    drv_establish_connection_fn establish_connection;
    drv_disconnect_fn disconnect;
} SoftDriverSlot;
#define SOFTDRV_BOUND_FUNCTIONS 42

/* One installed driver type; the array belongs to the main program and the
 * runtime's load and unload functions update it. */
typedef struct DriverTypeRecord {
    int32_t type_id;
    int32_t version;
    int32_t instance_files;
    int32_t loaded;
    uint8_t in_use[SOFTDRV_MAX_INSTANCES];
    char display_name[SOFTDRV_NAME_SIZE];
    char base_path[SOFTDRV_PATH_SIZE];  /* driver file without "_<n>" and suffix */
} DriverTypeRecord;

/* Type id of the placeholder driver type. */
#define DRIVER_TYPE_PLACEHOLDER 1

/* ---- layout checks ---------------------------------------------------- */

KORVEX_STATIC_ASSERT(sizeof(void*) == 8, "the shared layouts are fixed for 64-bit");
KORVEX_STATIC_ASSERT(sizeof(SdrvTimestamp) == 8, "SdrvTimestamp");
KORVEX_STATIC_ASSERT(sizeof(ScanpointTimer) == 24, "ScanpointTimer");
KORVEX_STATIC_ASSERT(offsetof(ScanpointTimer, due_ticks) == 16, "ScanpointTimer due time");
KORVEX_STATIC_ASSERT(sizeof(XmemBlockHeader) == XMEM_HEADER_SIZE, "XmemBlockHeader");
KORVEX_STATIC_ASSERT(XMEM_HEADER_SIZE % 16 == 0, "user areas stay 16-byte aligned");
KORVEX_STATIC_ASSERT(sizeof(XmemPool) == 16, "XmemPool head");
KORVEX_STATIC_ASSERT(sizeof(SbNode) == 24, "SbNode");
KORVEX_STATIC_ASSERT(sizeof(ScanStrucEntry) == 16, "ScanStrucEntry");
KORVEX_STATIC_ASSERT(sizeof(AddressActiveEntry) == 16, "AddressActiveEntry");
KORVEX_STATIC_ASSERT(sizeof(SdrvCritSec) == 24, "SdrvCritSec");
KORVEX_STATIC_ASSERT(offsetof(SoftDriverSlot, init) == 8 + 128 + 7 * 4 + 4 + 8 + 260 + 4,
                     "SoftDriverSlot: 42 functions follow the symbol-file path");
KORVEX_STATIC_ASSERT(sizeof(SoftDriverSlot) == offsetof(SoftDriverSlot, init) + 42 * 8, "SoftDriverSlot");
KORVEX_STATIC_ASSERT(sizeof(DriverTypeRecord) == 16 + 8 + 128 + 260, "DriverTypeRecord");

#ifdef __cplusplus
}
#endif

#endif /* KORVEX_ABI_H */
