/* Controls of the simulated PLC behind the vendor library's stand-in. */
#ifndef KORVEX_PLCSIM_H
#define KORVEX_PLCSIM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the recorder FC in the PLC records: its FC and DB numbers, the DB
 * size, the record format and repeat limit, and the value bytes of one
 * record (the process values change every hold_cycles cycles). */
typedef struct PlcSimRecorder {
    int32_t fc, db1, db2, db_size;
    int32_t record_format, repeat_limit;
    int32_t value_bytes, hold_cycles;
} PlcSimRecorder;

typedef void (*plcsim_reset_fn)(const PlcSimRecorder* recorder);
typedef void (*plcsim_run_cycles_fn)(int32_t n);
/* Non-zero: the PLC cycles only when plcsim_run_cycles steps it; zero: on
 * its own clock (the default, from the first connection on). */
typedef void (*plcsim_set_manual_fn)(int32_t on);
/* Value bytes of every scan the recorder stored, in order; the total. */
typedef int32_t (*plcsim_recorded_fn)(uint8_t* out, int32_t size);
/* A stored block's image; its length, -1 when absent. */
typedef int32_t (*plcsim_block_fn)(int32_t type, int32_t number, uint8_t* out, int32_t size);

#ifdef __cplusplus
}
#endif

#endif
