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

/* Stamps in turn: added exports beside the 47, bound where the runtime has
 * them (all three or none) and required by no binder. A driver holding the
 * driver lock reserves the next real stamp and its turn without waiting;
 * when the reservation is not ready (its 0.1 ms step has not begun, or an
 * earlier turn has not appended yet) it leaves the lock, awaits the turn
 * and enters the lock again. It appends, ends the turn and leaves the lock.
 * So the wait for a free step is slept out of the lock, by every waiting
 * copy at once, and packets still enter the queue in stamp order. Every
 * reserved turn must be ended, or the turns after it wait for ever. */
typedef struct SdrvStampTurn {
    int64_t stamp;      /* the reserved real stamp (0 without a time base) */
    int64_t due_ticks;  /* performance-counter value at which its step begins */
    uint32_t turn;
    uint32_t reserved;  /* 0 */
} SdrvStampTurn;
typedef int (*SdrvStampReserveFn)(SdrvStampTurn* turn);       /* 1: ready, no await needed */
typedef void (*SdrvStampAwaitFn)(const SdrvStampTurn* turn);  /* outside the driver lock */
typedef void (*SdrvStampEndFn)(const SdrvStampTurn* turn);    /* after the append */
#define SDRV_STAMP_RESERVE_EXPORT "reserve_sdrv_timestamp"
#define SDRV_STAMP_AWAIT_EXPORT "await_sdrv_timestamp_turn"
#define SDRV_STAMP_END_EXPORT "end_sdrv_timestamp_turn"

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
    int32_t reserved;   /* runtime-private: its life and its waiters */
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

/* An export added beside the 47 that every module binds; bound where the
 * runtime has it and required by no binder (without it, replay always goes
 * through the queue): non-zero while the queue is up and every packet
 * appended so far has been taken and processed, the state in which
 * sb_wait_until_empty returns at once, asked without waiting. A thread that
 * replays stored data hands a record to the consumer's decoder itself when
 * nothing is before it, instead of a round trip through the consumer thread
 * per record. */
typedef int (*SbQueueDrainedFn)(void);
#define SB_QUEUE_DRAINED_EXPORT "sb_queue_drained"

/* A second added export, also optional: a producer that got no node from
 * sb_make_new_intern (every node in use, or its pool empty) sleeps here
 * until there may be one again, then asks sb_make_new_intern once more. The
 * consumer wakes the waiting producers once it has taken half of the
 * packets then waiting, so the queue never runs dry while they come back:
 * all that wait for their pool, and as many of those that wait for a node
 * as the free nodes need (all once nothing waits); a node or packet given
 * back elsewhere is seen within a millisecond.
 * Returns at once while there is room, and when the queue is not running
 * or the pool is destroyed. */
typedef void (*SbWaitForRoomFn)(XmemPool* pool);
#define SB_WAIT_FOR_ROOM_EXPORT "sb_wait_for_room"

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


/* ---- driver plug-ins: scan list, read function, format entries -------- */

/* One entry of the scan list a driver hands to its read function (6 bytes,
 * 2-byte aligned, so an array of them has no padding). Bit addresses have
 * none: they travel in the byte that holds them. An area byte 0 ends the
 * list. */
typedef struct ScanListEntry {
    char area;         /* 'A' 'E' 'M' 'T' 'Z' 'D' 'P' (S5 also 'S' 'X'); 0 ends the list */
    char width;        /* 'B' 'W' 'D' (S5 also 'A', and 4/5 for a right/left DB byte) */
    uint16_t db;       /* data-block number, 0 outside data blocks */
    uint16_t number;   /* byte address, or timer or counter number */
} ScanListEntry;

/* The read function of a driver's cycle: the S7 bottom layer's, or the S5
 * simulator's. Writes one scan of data_size bytes into out. */
typedef int32_t (*BlReadFn)(int32_t connection, int32_t count, ScanListEntry* list, int32_t data_size,
                            uint8_t* out);
/* Its results besides 0 (data); any other value is a read error. */
#define BL_READ_BLOCK ((int32_t)0x70000000)       /* a block of recorded scans */
#define BL_READ_STOP ((int32_t)0x70000001)        /* end the cycle quietly */
#define BL_READ_NO_RECONNECT ((int32_t)0x70000002) /* error, do not reconnect */
#define BL_READ_TIME_SYNC ((int32_t)0x70000003)   /* time synchronisation */

/* One display format a driver offers for an address. */
typedef struct AdrFormatEntry {
    uint16_t id;       /* stored by the host in the record's format field */
    uint8_t category;  /* 0 bit patterns and text, 3 numbers, 4 times and dates, 8 counter */
    char name[51];     /* UTF-8, in the driver's current language */
} AdrFormatEntry;

/* Layout of an IP_SCAN_STRUC packet: marker, header word, then the payload
 * (int32 scan data size, int64 time stamp, the ScanStrucEntry table). */
#define SCAN_STRUC_SIZE_OFFSET 9
#define SCAN_STRUC_TIME_OFFSET 13
#define SCAN_STRUC_TABLE_OFFSET 21

/* ---- S7 bottom layer (dunmere) ----------------------------------------- */

/* The connection record an S7 driver registers; two registrations are the
 * same connection when all 63 bytes are equal. */
#define BL_STATION_SIZE 60
typedef struct BlConnection {
    char station[BL_STATION_SIZE];  /* MPI, TCP/IP or MAC address text */
    uint8_t segment_id;
    uint8_t slot;
    uint8_t rack;
} BlConnection;

/* One value conversion of a connection's table: raw big-endian PLC bytes at
 * source_offset become the driver's value at target_offset. */
typedef struct BlConversionEntry {
    uint8_t kind;
    uint8_t reserved[3];
    int32_t source_offset;
    int32_t target_offset;
    uint32_t mask;                /* copy of *mask_source */
    const uint32_t* mask_source;  /* the address record's bit-pass mask */
} BlConversionEntry;

/* Read function result besides those of the driver section above. */
#define BL_READ_OK 0

/* bl_get_cycle_status commands (tested in this order after -1). */
#define BL_CMD_MODE_PLC 0x10000000
#define BL_CMD_MODE_CYCLIC 0x20000000
#define BL_CMD_OPTIONS 0x40000000
#define BL_CMD_RECORD_FORMAT 0x80000000u
#define BL_CMD_MESSAGE_BOX 0x01000000
/* Cycle status answers. */
#define BL_STATUS_NORMAL 255
#define BL_STATUS_PLC 240
#define BL_STATUS_PLC_STAMPS 224
/* bl_reconnect: every registered copy arrived, start the reconnect thread. */
#define BL_RECONNECT_GO 12
/* bl_loose_connection: no S7 driver module to take the texts from. */
#define BL_ERR_NO_DRIVER_TEXTS 0x20100205
/* The registry's capacity and the first reconnect tag. */
#define BL_MAX_CONNECTIONS 16
#define BL_RECONNECT_TAG_MIN 4096

/* The 17 exports of the bottom layer. */
typedef int32_t (*bl_init_fn)(const char* driver_folder);
typedef int32_t (*bl_deinit_fn)(void);
typedef int32_t (*bl_register_connection_fn)(const BlConnection* record, int32_t mode);
typedef int32_t (*bl_delete_registered_connections_fn)(void);
typedef int32_t (*bl_establish_connection_fn)(int32_t string_id_base);
typedef int32_t (*bl_loose_connection_fn)(void);
typedef int32_t (*bl_reconnect_fn)(void);
typedef BlReadFn (*bl_get_mix_read_ptr_fn)(int32_t n);
typedef int32_t (*bl_addr_count_query_fn)(int32_t n);
typedef int32_t (*bl_new_scan_struc_fn)(int32_t connection, int32_t n, ScanListEntry* list, int32_t nsrc,
                                        const void* scan_struc_table);
typedef int32_t (*bl_update_bit_pass_mask_fn)(int32_t connection);
typedef int32_t (*bl_get_cycle_status_fn)(int32_t command);
typedef int32_t (*bl_start_cycle_fn)(struct AddressRecord** list, int32_t n);
typedef int32_t (*bl_stop_cycle_thread_fn)(int32_t connection);
typedef int32_t (*bl_update_from_packet_fn)(int32_t no_channel_block, int32_t size, const uint8_t* bytes);
typedef int32_t (*bl_get_settings_size_fn)(int32_t no_channel_block);
typedef int32_t (*bl_get_settings_fn)(int32_t no_channel_block, uint8_t* out);

#define BL_FUNCTIONS(X)                                                                                 \
    X(bl_init) X(bl_deinit) X(bl_register_connection) X(bl_delete_registered_connections)              \
    X(bl_establish_connection) X(bl_loose_connection) X(bl_reconnect) X(bl_get_mix_read_ptr)           \
    X(bl_addr_count_query) X(bl_new_scan_struc) X(bl_update_bit_pass_mask) X(bl_get_cycle_status)      \
    X(bl_start_cycle) X(bl_stop_cycle_thread) X(bl_update_from_packet) X(bl_get_settings_size)         \
    X(bl_get_settings)
#define BL_FUNCTION_COUNT 17

/* The extra export of an S7 driver through which the bottom layer takes its
 * texts: writes string `id` of the driver's table (terminated, cut to size)
 * and returns its length, or -1 when the table has no such string. */
#define BL_DRIVER_STRING_EXPORT "drv_load_string"
typedef int32_t (*drv_load_string_fn)(int32_t id, char* out, int32_t size);

/* ---- layout checks ---------------------------------------------------- */

KORVEX_STATIC_ASSERT(sizeof(void*) == 8, "the shared layouts are fixed for 64-bit");
KORVEX_STATIC_ASSERT(sizeof(SdrvTimestamp) == 8, "SdrvTimestamp");
KORVEX_STATIC_ASSERT(sizeof(ScanpointTimer) == 24, "ScanpointTimer");
KORVEX_STATIC_ASSERT(offsetof(ScanpointTimer, due_ticks) == 16, "ScanpointTimer due time");
KORVEX_STATIC_ASSERT(sizeof(SdrvStampTurn) == 24, "SdrvStampTurn");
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

KORVEX_STATIC_ASSERT(sizeof(ScanListEntry) == 6, "ScanListEntry");
KORVEX_STATIC_ASSERT(sizeof(AdrFormatEntry) == 54, "AdrFormatEntry");
KORVEX_STATIC_ASSERT(SCAN_STRUC_TABLE_OFFSET == SB_PACKET_HEADER_SIZE + SCAN_STRUC_PAYLOAD_HEAD, "scan table");

/* ---- recording cache ---------------------------------------------------- */

/* One entry of the main program's recording cache, a runtime heap block of
 * RECORDING_CACHE_ENTRY_HEAD + payload bytes (at least the struct's size).
 * time .. window_count carry the fields of a signal file's 13-byte record
 * header; the payload follows window_count directly, at byte 21. Entries are
 * shared by reference count (cache, windows, pending tables), never copied
 * as a whole. */
typedef struct RecordingCacheEntry {
    struct RecordingCacheEntry* next;  /* following entry, null at the tail */
    SdrvTimestamp time;
    uint16_t length;                   /* payload bytes */
    uint8_t channel;                   /* 0..127, 127 for file-level entries */
    uint8_t type;
    uint8_t window_count;              /* windows that contained the entry */
} RecordingCacheEntry;
#define RECORDING_CACHE_ENTRY_HEAD 21

static inline uint8_t* recording_cache_payload(RecordingCacheEntry* e) {
    return (uint8_t*)e + RECORDING_CACHE_ENTRY_HEAD;
}

KORVEX_STATIC_ASSERT(offsetof(RecordingCacheEntry, time) == 8, "RecordingCacheEntry time");
KORVEX_STATIC_ASSERT(offsetof(RecordingCacheEntry, window_count) + 1 == RECORDING_CACHE_ENTRY_HEAD,
                     "RecordingCacheEntry payload follows the header fields");

KORVEX_STATIC_ASSERT(sizeof(BlConnection) == 63, "BlConnection");
KORVEX_STATIC_ASSERT(sizeof(BlConversionEntry) == 24, "BlConversionEntry");
KORVEX_STATIC_ASSERT(offsetof(BlConversionEntry, mask_source) == 16, "BlConversionEntry mask source");

#ifdef __cplusplus
}
#endif

#endif /* KORVEX_ABI_H */
