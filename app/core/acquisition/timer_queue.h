#pragma once
// The timer queue: at most one pending wake-up per user (a trigger condition
// node or a recording window). Its thread waits for the earliest one and then
// sends IP_TIMER_EXPIRED (channel 127, the 8-byte deadline) through the
// runtime's packet queue, so the consumer moves time on, closes recording
// windows and evaluates the triggers although no data packet arrives.
//
// Needs the runtime bound in g_quellix_api (time stamps, send_ip_packet).
// Lock order: ... trigger lock -> timer list -> runtime queue locks; the
// thread never holds the list while it queues a packet.
#include <cstdint>

#include "korvex/abi.h"

namespace korvex::core {

inline constexpr int kTimerEntryCount = 33;  // head, 31 usable, tail sentinel
inline constexpr int kTimerSlotCount = 31;
inline constexpr int kTimerSlotTriggerBase = 0;  // + condition node id (0..14)
inline constexpr int kTimerSlotWindowBase = 15;  // + recording window index (0..15)

struct TimerQueueEntry {
    int64_t wake_ticks;      // performance-counter ticks
    SdrvTimestamp deadline;  // sent in the expiry packet
    int32_t slot;
    int32_t prev;            // entry index
    int32_t next;            // entry index, -1 after the tail
};

// Clears the disabled flag and prepares the list lock and events. 1.
int timer_queue_create_events();
// Empties the list and starts the thread. 1 started; 0 the runtime is not
// bound or the thread could not start.
int timer_queue_start();
// Sets the one pending wake-up of slot base + offset (0..30; others are
// ignored), replacing an earlier one of that slot. Callers compute the wake
// time with timer_sdrv_timestamp_to_ticks(deadline, absolute). Nothing while
// disabled.
void timer_queue_schedule(int slot_base, int slot_offset, int64_t wake_ticks, SdrvTimestamp deadline);
// The same for slot 0..30 with the wake time computed from the deadline on
// the runtime's time line: the form the trigger engine's and the recording
// windows' wake-up hooks take.
void timer_queue_wake_at(int slot, SdrvTimestamp deadline);
// Ends the thread, waiting at most 2000 ms. 1 ended (or was not running);
// 0 it did not end in time: it is told to stop and left to finish alone.
int timer_queue_stop();
// Replays of stored data switch scheduling off (1) and on (0).
void timer_queue_set_disabled(int flag);
// Stops the thread if it still runs; after this only create_events helps.
void timer_queue_close_events();

// Tests: called on the timer thread each time its spin towards a deadline
// has let go of the list, the moment a scheduler can change the list under
// it. Null switches it off.
void timer_queue_set_spin_hook(void (*hook)());

// The pending wake-ups in firing order, at most `capacity`; their number.
int timer_queue_pending(TimerQueueEntry* out, int capacity);

}  // namespace korvex::core
