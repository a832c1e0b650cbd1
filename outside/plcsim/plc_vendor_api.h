/*
 * Entry points of the PLC vendor's PC communication library as the bottom
 * layer calls them. Every entry takes a connection handle and two zero
 * words first and returns 0 on success.
 */
#ifndef KORVEX_PLC_VENDOR_API_H
#define KORVEX_PLC_VENDOR_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t (*plc_download_block_fn)(int32_t handle, int32_t z1, int32_t z2, int32_t flags, int32_t type,
                                         int32_t number, const uint8_t* image, int32_t length);
/* Copies the block's image into *buffer (size bytes); *length_out 0 when
 * nothing was copied. */
typedef int32_t (*plc_upload_block_fn)(int32_t handle, int32_t z1, int32_t z2, int32_t flags, int32_t type,
                                       int32_t number, uint8_t** buffer, int32_t size, int32_t* length_out);
/* block: {uint16 type, uint16 number} */
typedef int32_t (*plc_activate_block_fn)(int32_t handle, int32_t z1, int32_t z2, int32_t count,
                                         const uint16_t* block);
typedef int32_t (*plc_delete_block_fn)(int32_t handle, int32_t z1, int32_t z2, int32_t flags, int32_t count,
                                       const uint16_t* block);
/* The response starts with 0xFF on success; read data follow from byte 4. */
typedef int32_t (*plc_read_var_fn)(int32_t handle, int32_t z1, int32_t z2, int32_t count, const uint8_t* request,
                                   int32_t request_length, uint8_t* response, int32_t response_size,
                                   int32_t* length_out);
typedef int32_t (*plc_write_var_fn)(int32_t handle, int32_t z1, int32_t z2, int32_t count, const uint8_t* request,
                                    int32_t request_length, uint8_t* response, int32_t response_size,
                                    int32_t* length_out);
typedef int32_t (*plc_close_connection_fn)(int32_t handle, int32_t z1, int32_t z2);
typedef int32_t (*plc_stop_fn)(int32_t handle, int32_t z1, int32_t z2);
typedef int32_t (*plc_start_fn)(int32_t handle, int32_t z1, int32_t z2);

/* Opens a connection to the PLC at a station address: a handle above 0,
 * else 0. */
typedef int32_t (*plc_open_connection_fn)(const char* station, int32_t rack, int32_t slot);

#define PLC_VENDOR_FUNCTIONS(X)                                                                          \
    X(plc_download_block) X(plc_upload_block) X(plc_activate_block) X(plc_delete_block) X(plc_read_var) \
    X(plc_write_var) X(plc_close_connection) X(plc_stop) X(plc_start)

/* Base name of the library in the driver folder. */
#define PLC_VENDOR_LIBRARY "s7_mpi"

#ifdef __cplusplus
}
#endif

#endif
