#pragma once
/* The cycle-time add-on "tarkova" as the frame binds it: two exports by
 * name, and the five functions it is handed before its window opens. C only,
 * as every module boundary. */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct AddressRecord;

/* Any of the five functions; the add-on casts it back by its index. */
typedef void (*TaktFunction)(void);
/* Exports; the frame uses no result of either. */
typedef int (*TaktTransferFunctionFn)(int index, TaktFunction function);
typedef int (*TaktShowWindowFn)(void* store, int file_slot);

/* By index: the span of a file slot, 1, or 0 when the slot holds no file
 * (the start date as the file stores it: 0, second, minute, hour, day,
 * month, year) ... */
typedef int (*TaktTimeRangeFn)(int slot, int64_t* start, int64_t* end, uint16_t date[7]);
/* ... positions the slot at a time and replays the state there ... */
typedef int (*TaktSeekTimeFn)(int slot, int64_t time, int64_t* next_time);
/* ... the same after making the slot the active one ... */
typedef int (*TaktSeekTimeActiveFn)(int slot, int64_t time);
/* ... scales the values of a channel group ... */
typedef int (*TaktUpdateValuesFn)(int group);
/* ... and binds a runtime block of `count` records to a channel group. */
typedef int (*TaktSetChannelGroupFn)(int group, int count, struct AddressRecord** records);

enum {
    kTaktTimeRange = 0,
    kTaktSeekTime = 1,
    kTaktSeekTimeActive = 2,
    kTaktUpdateValues = 3,
    kTaktSetChannelGroup = 4,
    kTaktFunctionCount = 5
};

#ifdef __cplusplus
}
#endif
