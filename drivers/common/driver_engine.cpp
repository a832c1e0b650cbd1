// The engine of one driver copy: instance state, connection and channel
// handling, the cycle state machine with its events, the cycle thread that
// reads and queues stamped scans, and the reconnect thread.
//
// Threads cannot be killed on Linux: every wait of the cycle and reconnect
// threads ends on the cycle state or a stop event, and a thread that does
// not end in time keeps the module and its state alive (the module is
// pinned, the events and pool are not freed) rather than running on freed
// memory.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "common/driver_exports.h"
#include "common/engine_internal.h"
#include "common/worker_thread.h"
#include "platform/clock.h"
#include "platform/sync.h"

namespace drv {

namespace {

DriverState g_state;
QuellixApi g_rt;

struct Events {
    platform::Event resume{true, false};
    platform::Event paused{true, false};
    platform::Event resumed{true, false};
    platform::Event pool_ready{true, false};
    platform::Event reconnect_stop{true, false};
};
Events* g_events = nullptr;

// Thread objects are swapped under this lock and joined outside it, so two
// callers never delete one object.
std::mutex g_thread_lock;
WorkerThread* g_cycle_thread = nullptr;
WorkerThread* g_reconnect_thread = nullptr;
std::atomic<int> g_reconnect_flag{0};
// Held while a reconnect thread is started and while the host's kill marks
// itself, so a reconnect never starts behind a kill.
std::mutex g_reconnect_start_lock;
bool g_kill_requested = false;
std::mutex g_structure_lock;
// Set once a thread did not end in time: from then on nothing that thread
// may touch is freed.
std::atomic<bool> g_thread_stuck{false};
// What such a thread may still use stays referenced from here for the life
// of the process (the module is pinned; a plain list, so no destructor lets
// go of it at exit while the thread may still run): kept, not lost.
struct Kept {
    const void* object;
    Kept* next;
};
Kept* g_kept = nullptr;
std::mutex g_kept_lock;

void keep_for_good(const void* object) {
    std::lock_guard<std::mutex> lk(g_kept_lock);
    g_kept = new Kept{object, g_kept};
}

constexpr int kPoolBytes = 65536;
constexpr int kMinPoolElements = 5;
constexpr int kReconnectStepMs = 200;
constexpr int64_t kFastScanUnits = 30;  // scans closer than 3 ms yield now and then
constexpr uint32_t kPausePollMs = 100;
// change_language codes with this bit carry the message-box option (bit 0
// inverted) instead of a language.
constexpr int kLanguageCodeOptions = 0x10000000;

const DriverFlavour& fl() { return engine::flavour(); }

uint8_t* bytes_of(SbNode* node) { return static_cast<uint8_t*>(node->packet); }

int64_t stamp_of(const uint8_t* packet) {
    int64_t v;
    std::memcpy(&v, packet + 1, 8);
    return v;
}

void put_stamp(uint8_t* packet, int64_t v) { std::memcpy(packet + 1, &v, 8); }

XmemPool* current_pool() { return __atomic_load_n(&g_state.pool, __ATOMIC_ACQUIRE); }

// Keeps this module in the process for good: a thread of it still runs.
void pin_module() {
    g_thread_stuck.store(true);
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&pin_module), &info) && info.dli_fname)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

uint32_t kill_timeout_ms() {
    return uint32_t(std::min<uint64_t>(uint64_t(timeout_ms()) * kKillTimeoutFactor, platform::kInfinite - 1));
}

// Waits for a thread object and deletes it; a thread that does not end is
// kept (never deleted under its body) and the module pinned.
bool join_and_forget(WorkerThread*& slot, uint32_t wait_ms) {
    WorkerThread* t;
    {
        std::lock_guard<std::mutex> lk(g_thread_lock);
        t = slot;
        slot = nullptr;
    }
    if (!t) return true;
    if (!t->join(wait_ms)) {
        pin_module();
        t->abandon();
        keep_for_good(t);
        return false;
    }
    delete t;
    return true;
}

// ---- pool --------------------------------------------------------------

// The new pool is in place before the old one goes (it goes for good only
// when the host has given back its last element).
void renew_pool() {
    const int size = std::max(g_state.packet_size, SB_PACKET_HEADER_SIZE);
    XmemPool* pool = g_rt.xmem_pool_create_intern(std::max(kPoolBytes / size, kMinPoolElements), size);
    XmemPool* old = __atomic_exchange_n(&g_state.pool, pool, __ATOMIC_ACQ_REL);
    g_rt.xmem_pool_destroy_intern(&old);
    g_events->pool_ready.set();
}

// A pool packet that can hold a scan of the current size, or null when the
// pool has none free or was not yet renewed for the current size.
SbNode* try_take_packet() {
    XmemPool* pool = current_pool();
    if (!pool || pool->element_size < g_state.packet_size) return nullptr;
    return g_rt.sb_make_new_intern(pool, -1);
}

// Waits for a packet while the cycle state stays `while_state`.
SbNode* take_packet(int while_state) {
    for (;;) {
        if (SbNode* node = try_take_packet()) return node;
        if (cycle_state() != while_state) return nullptr;
        platform::sleep_ms(1);
    }
}

void release(SbNode*& node) {
    if (node) g_rt.sb_unused(node, SB_HOLD_PRODUCER);
    node = nullptr;
}

bool cycle_cas(int from, int to) {
    return __atomic_compare_exchange_n(&g_state.cycle_state, &from, to, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

// ---- the cycle thread ----------------------------------------------------

struct CycleRun {
    SbNode* prev = nullptr;
    bool first = true;
    unsigned fast_count = 0;
};

void queue_data(CycleRun& run, SbNode* node) {
    DriverState& s = g_state;
    uint8_t* p = bytes_of(node);
    {
        engine::DriverLockGuard guard;
        if (s.mode == 1 && (s.options & kOptionPlcTimestamps)) {
            g_rt.timer_restart(1, stamp_of(p));
        } else if (s.mode == 1) {
            int64_t now = 0;
            g_rt.get_sdrv_timestamp(&now, 1);
            put_stamp(p, now);
        } else {
            put_stamp(p, guard.real_stamp());
        }
        if (s.data_size >= 1) {
            const bool same = !run.first && run.prev &&
                              std::memcmp(p + SB_PACKET_HEADER_SIZE, bytes_of(run.prev) + SB_PACKET_HEADER_SIZE,
                                          size_t(s.data_size)) == 0;
            if (!same) {
                g_rt.sb_append(node);
                run.first = false;
            } else if (s.same_data) {
                engine::send_ip(IP_SAME_DATA, 8, p + 1);
            }
        }
    }
    if (run.prev) {
        const int64_t gap = stamp_of(p) - stamp_of(bytes_of(run.prev));
        if (gap >= 0 && gap < kFastScanUnits) {
            if (run.fast_count % 5 == 0) platform::sleep_ms(1);
            ++run.fast_count;
        }
    }
    release(run.prev);
    run.prev = node;
}

void queue_time_sync(CycleRun& run, SbNode* node) {
    release(run.prev);
    run.prev = node;
    engine::DriverLockGuard guard;
    int64_t stamps[2] = {0, 0};
    g_rt.get_sdrv_timestamp(&stamps[0], 1);
    stamps[1] = guard.real_stamp();
    engine::send_ip(IP_TIME_SYNC, sizeof stamps, stamps);
}

// A block of recorded scans goes out as the data packet turned into an
// internal one. Its header names the data bytes the packet really holds.
void queue_scan_block(CycleRun& run, SbNode* node) {
    uint8_t* p = bytes_of(node);
    int32_t scans = 0;
    std::memcpy(&scans, p + SB_PACKET_HEADER_SIZE + 8, 4);
    // No block came in time: nothing to queue.
    if (scans > 0) {
        engine::DriverLockGuard guard;
        const int64_t now = guard.real_stamp();
        std::memcpy(p + SB_PACKET_HEADER_SIZE, &now, 8);
        const int32_t word = int32_t((uint32_t(g_state.channel) << 24) | (uint32_t(IP_SCAN_BLOCK) << 16) |
                                     (uint32_t(g_state.data_size) & 0xFFFFu));
        p[0] = SB_INTERNAL_MARKER;
        put_stamp(p, int64_t(word));
        g_rt.sb_append(node);
    }
    release(run.prev);
    run.prev = node;
}

// Returns false when the thread is to end (read result "stop").
bool handle_read_error(CycleRun& run, SbNode* node, int result) {
    DriverState& s = g_state;
    const bool plc_stamps = s.mode == 1 && (s.options & kOptionPlcTimestamps);
    int64_t err_stamp = 0;
    if (plc_stamps) {
        err_stamp = run.prev ? stamp_of(bytes_of(run.prev)) + 1 : 0;
        put_stamp(bytes_of(node), err_stamp);
    }
    release(run.prev);
    run.prev = node;
    if (result == BL_READ_STOP) {
        release(run.prev);
        set_cycle_state(kCycleStopped);
        return false;
    }
    {
        engine::DriverLockGuard guard;
        if (!plc_stamps) {
            const int status = fl().link.get_cycle_status(s.connection_index);
            if (status == BL_STATUS_PLC || status == BL_STATUS_PLC_STAMPS) {
                g_rt.get_sdrv_timestamp(&err_stamp, 1);
            } else {
                err_stamp = guard.real_stamp();
            }
        }
        if (!run.first) engine::send_ip(IP_READ_ERROR, 8, &err_stamp);
    }
    if (result != BL_READ_NO_RECONNECT)
        while (cycle_state() == kCycleRunning && reconnect() != 0) platform::sleep_ms(10);
    run.first = true;
    return true;
}

// A layer that handed out no read function reads nothing: an error that a
// reconnect would not mend.
int read_scan(int count, uint8_t* packet) {
    const DriverState& s = g_state;
    if (!s.read_function) return BL_READ_NO_RECONNECT;
    return s.read_function(s.connection_index, count, s.scan_list, s.data_size, packet + SB_PACKET_HEADER_SIZE);
}

// One scan; false when the thread is to end.
bool one_scan(CycleRun& run) {
    DriverState& s = g_state;
    SbNode* node = take_packet(kCycleRunning);
    if (!node) return true;  // the state changed while the pool was empty
    g_rt.check_to_wait_for_next_scanpoint(&s.pacing, reinterpret_cast<volatile int*>(&s.cycle_state));
    uint8_t* p = bytes_of(node);
    p[0] = uint8_t(s.channel);
    const int result = read_scan(s.address_count, p);
    if (result == 0) {
        queue_data(run, node);
    } else if (result == BL_READ_TIME_SYNC) {
        queue_time_sync(run, node);
    } else if (result == BL_READ_BLOCK && s.data_size >= 8) {
        queue_scan_block(run, node);
    } else {
        return handle_read_error(run, node, result);
    }
    return true;
}

void wait_paused(CycleRun& run) {
    release(run.prev);
    if (!cycle_cas(kCyclePauseRequested, kCyclePaused)) return;  // killed meanwhile
    g_events->paused.set();
    while (!g_events->resume.wait(kPausePollMs))
        if (cycle_state() != kCyclePaused) break;
    // Running before the answer: whoever resumed us may look at the state
    // as soon as the wait returns.
    cycle_cas(kCyclePaused, kCycleRunning);
    g_events->resumed.set();
    run.prev = try_take_packet();
    run.first = true;
}

void cycle_thread() {
    DriverState& s = g_state;
    s.pacing.due_ticks = platform::perf_counter();
    CycleRun run;
    run.prev = try_take_packet();
    for (;;) {
        const int st = cycle_state();
        if (st == kCycleStopped) break;
        if (st == kCycleRunning) {
            if (!one_scan(run)) return;
        } else if (st == kCyclePauseRequested) {
            wait_paused(run);
        } else {
            for (int i = 0; i < 100 && cycle_state() == st; ++i) platform::sleep_ms(10);
        }
    }
    release(run.prev);
    set_cycle_state(kCycleStopped);
}

// ---- the reconnect thread ------------------------------------------------

// Sleeps, or returns true at once when the thread is to stop.
bool reconnect_sleep(int steps) {
    return g_events->reconnect_stop.wait(uint32_t(std::max(g_state.reconnect_step_ms, 0)) * uint32_t(steps));
}

int kill_cycle();

void reconnect_body() {
    DriverState& s = g_state;
    const LinkOps& link = fl().link;
    kill_cycle();
    if (reconnect_sleep(7)) return;
    if (s.connection_state == kConnConnected && link.loose_connection() == 0) s.connection_state = kConnRegistered;
    if (reconnect_sleep(7)) return;
    s.connection_state = kConnIdle;
    link.delete_registered_connections();
    if (reconnect_sleep(10)) return;
    engine::send_ip(IP_RENEW_POOL, 0, nullptr);
    // A refused registration is tried again with every attempt to connect.
    for (bool first_try = true;; first_try = false) {
        if (s.connection_state == kConnIdle) {
            const int index = link.register_connection(((s.connection_index + 1) << 16) | s.mode);
            if (index >= 0) {
                s.connection_index = index;
                s.connection_state = kConnRegistered;
            }
        }
        if (first_try && reconnect_sleep(10)) return;
        if (s.connection_state == kConnRegistered && s.channel >= 0 &&
            link.establish_connection(s.language_offset) == 0)
            break;
        if (reconnect_sleep(5)) return;
    }
    s.connection_state = kConnConnected;
    if (reconnect_sleep(7)) return;
    start();
    reconnect_sleep(1);
}

bool stop_reconnect_thread() {
    if (!g_events) return true;
    g_events->reconnect_stop.set();
    return join_and_forget(g_reconnect_thread, kill_timeout_ms());
}

// Ends the cycle thread (also from a pause that timed out); -1 when no
// cycle ran, -99 when the thread did not end in time.
int kill_cycle() {
    DriverState& s = g_state;
    int result = -1;
    const int st = cycle_state();
    if (st == kCycleRunning || st == kCyclePaused || st == kCyclePauseRequested) {
        set_cycle_state(kCycleStopped);
        fl().link.stop_cycle(s.connection_index);
        g_events->resume.set();
        result = 0;
    }
    if (!join_and_forget(g_cycle_thread, kill_timeout_ms())) return DRV_ERR_TIMEOUT;
    return result;
}

void free_events_unless_stuck() {
    // A thread that did not end may still wait on them.
    if (!g_thread_stuck.load()) delete g_events;
    else if (g_events) keep_for_good(g_events);
    g_events = nullptr;
}

void set_initial_state(SdrvCritSec* lock) {
    DriverState& s = g_state;
    s.cycle_state = kCycleStopped;
    s.connection_state = kConnIdle;
    s.mode = 0;
    s.options = 0;
    s.driver_lock = lock;
    s.data_size_per_mode[0] = s.data_size_per_mode[1] = 0;
    s.data_size = 0;
    s.packet_size = SB_PACKET_HEADER_SIZE;
    s.address_count = 0;
    s.connection_index = -1;
    s.channel = -1;
    s.same_data = 1;
    s.timeout_ms = kDefaultTimeoutMs;
    s.message_box_option = 1;
    s.reconnect_step_ms = kReconnectStepMs;
    s.language_offset = fl().identity.language_offsets[0];
    copy_text(s.display_name, sizeof s.display_name, fl().identity.fixed_name);
    s.symbol_file_path[0] = '\0';
    s.pool = g_rt.xmem_pool_create_intern(1, SB_PACKET_HEADER_SIZE);
    s.scan_list = static_cast<ScanListEntry*>(g_rt.xmalloc_intern(int(sizeof(ScanListEntry))));
    std::memset(s.scan_list, 0, sizeof(ScanListEntry));
}

// Undoes what init created; the copy can be initialised again.
void tear_down_state() {
    DriverState& s = g_state;
    void* list = s.scan_list;
    g_rt.xfree_intern(&list);
    s.scan_list = nullptr;
    XmemPool* pool = current_pool();
    g_rt.xmem_pool_destroy_intern(&pool);
    __atomic_store_n(&s.pool, nullptr, __ATOMIC_RELEASE);
    s.address_count = 0;
    s.packet_size = 0;
}

}  // namespace

// ---- engine services -------------------------------------------------------

DriverState& state() { return g_state; }
QuellixApi& runtime() { return g_rt; }

int cycle_state() { return __atomic_load_n(&g_state.cycle_state, __ATOMIC_ACQUIRE); }
void set_cycle_state(int value) { __atomic_exchange_n(&g_state.cycle_state, value, __ATOMIC_ACQ_REL); }

uint32_t timeout_ms() { return g_state.timeout_ms > 0 ? uint32_t(g_state.timeout_ms) : uint32_t(kDefaultTimeoutMs); }

int language_index() {
    const int* offsets = fl().identity.language_offsets;
    for (int i = 0; i < 3; ++i)
        if (g_state.language_offset == offsets[i]) return i;
    return 0;
}

void copy_text(char* dst, size_t cap, const char* src) {
    if (!dst || cap == 0) return;
    size_t n = src ? strnlen(src, cap) : 0;
    if (n >= cap) {
        n = cap - 1;
        while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) --n;
    }
    if (n) std::memmove(dst, src, n);
    dst[n] = '\0';
}

int set_acquisition_mode(int mode, int mode1_size) {
    DriverState& s = g_state;
    if (!engine::initialised()) return 0;
    mode = mode == 1 ? 1 : 0;
    if (mode != s.mode) {
        engine::reset_pool_ready();
        if (mode == 1 && mode1_size >= 0) s.data_size_per_mode[1] = mode1_size;
        s.data_size = s.data_size_per_mode[mode];
        s.packet_size = s.data_size + SB_PACKET_HEADER_SIZE;
        s.mode = mode;
        if (s.channel >= 0) {
            engine::send_ip(IP_RENEW_POOL, 0, nullptr);
            g_events->pool_ready.wait(kill_timeout_ms());
        } else {
            // Without a channel no packet of this copy is in flight and no
            // consumer would answer: renew at once.
            renew_pool();
        }
    }
    if (!fl().traits.layer_takes_commands) return 0;
    const LinkOps& link = fl().link;
    link.get_cycle_status(s.connection_index | (mode == 1 ? BL_CMD_MODE_PLC : BL_CMD_MODE_CYCLIC));
    link.get_cycle_status(BL_CMD_OPTIONS + (mode == 1 ? s.options : 0));
    link.get_cycle_status(int(uint32_t(s.same_data) | BL_CMD_RECORD_FORMAT));
    return link.get_cycle_status(s.message_box_option | BL_CMD_MESSAGE_BOX);
}

namespace engine {

bool initialised() { return g_state.packet_size != 0 && g_events != nullptr; }

int pause_cycle() {
    // Only a running cycle is asked to pause: writing the request over a
    // pause the thread has just reached would send it round again, and the
    // caller would return while the cycle is not paused.
    for (;;) {
        const int st = cycle_state();
        if (st == kCyclePauseRequested) break;
        if (st != kCycleRunning) return 0;
        g_events->resume.reset();
        if (cycle_cas(kCycleRunning, kCyclePauseRequested)) break;
    }
    if (!g_events->paused.wait(timeout_ms())) return DRV_ERR_TIMEOUT;
    g_events->paused.reset();
    return 0;
}

int resume_cycle() {
    if (cycle_state() != kCyclePaused) return 0;
    g_events->resume.set();
    if (!g_events->resumed.wait(timeout_ms())) return DRV_ERR_TIMEOUT;
    g_events->resumed.reset();
    return 0;
}

void reset_pool_ready() { g_events->pool_ready.reset(); }

std::mutex& structure_lock() { return g_structure_lock; }

void send_ip(int ip_num, unsigned size, const void* payload) {
    g_rt.send_ip_packet(ip_num, g_state.channel, size, payload);
}

DriverLockGuard::DriverLockGuard() {
    if (SdrvCritSec* l = g_state.driver_lock) {
        l->enter(l);
        holding_ = true;
    }
}
DriverLockGuard::~DriverLockGuard() {
    if (in_turn_) g_rt.end_sdrv_timestamp_turn(&turn_);
    if (holding_) g_state.driver_lock->leave(g_state.driver_lock);
}

int64_t DriverLockGuard::real_stamp() {
    int64_t now = 0;
    // A runtime without turns stamps under the lock, waiting there.
    if (!g_rt.reserve_sdrv_timestamp) return g_rt.get_sdrv_timestamp(&now, 0);
    in_turn_ = true;
    if (g_rt.reserve_sdrv_timestamp(&turn_) != 1) {
        // The lock pairs each stamp with its turn; the turn alone then keeps
        // the appends in stamp order, one copy at a time.
        if (holding_) g_state.driver_lock->leave(g_state.driver_lock);
        holding_ = false;
        g_rt.await_sdrv_timestamp_turn(&turn_);
    }
    return turn_.stamp;
}

}  // namespace engine

}  // namespace drv

// ---- exported life cycle -----------------------------------------------------

using namespace drv;

extern "C" {

int init(SdrvCritSec* driver_lock, const char* driver_folder) {
    std::memset(&g_state.pacing, 0, sizeof g_state.pacing);
    if (g_state.packet_size != 0) return -1;
    if (g_thread_stuck.load()) return -1;  // a thread of the last life still runs
    g_events = new (std::nothrow) Events;
    if (!g_events) return -5;
    if (bind_quellix(&g_rt, nullptr) != 0) {
        // Nothing of the runtime could be called.
        free_events_unless_stuck();
        return -8;
    }
    set_initial_state(driver_lock);
    const int opened = fl().link.open(driver_folder ? driver_folder : "");
    if (opened != 0) {
        tear_down_state();
        unbind_quellix(&g_rt);
        free_events_unless_stuck();
        return (opened == -6 || opened == -7) ? opened : -8;
    }
    g_state.read_function = fl().link.read_function(1);
    g_rt.try_register_all_connections();
    return DRV_INIT_OK;
}

int deinit(void) {
    if (!engine::initialised()) return 0;
    // Also a thread that an earlier kill gave up on still runs.
    int result = kill();
    result = (result == DRV_ERR_TIMEOUT || g_thread_stuck.load()) ? DRV_ERR_TIMEOUT : 0;
    g_rt.sb_wait_until_empty();
    if (!g_thread_stuck.load()) {
        void* list = g_state.scan_list;
        g_rt.xfree_intern(&list);
        g_state.scan_list = nullptr;
    }
    g_state.address_count = 0;
    free_channels();
    g_rt.sb_wait_until_empty();
    if (!g_thread_stuck.load()) {
        XmemPool* pool = current_pool();
        g_rt.xmem_pool_destroy_intern(&pool);
        __atomic_store_n(&g_state.pool, nullptr, __ATOMIC_RELEASE);
    }
    g_state.packet_size = 0;
    if (fl().link.close() != 0) result = -8;
    // A stuck thread may still call the runtime: keep it bound then.
    if (!g_thread_stuck.load()) unbind_quellix(&g_rt);
    free_events_unless_stuck();
    return result;
}

int register_connection(void) {
    DriverState& s = g_state;
    if (!engine::initialised() || s.connection_state != kConnIdle) return 0;
    const int arg = g_reconnect_flag.load() ? (((s.connection_index + 1) << 16) | s.mode) : s.mode;
    const int index = fl().link.register_connection(arg);
    if (index < 0) return 0;
    s.connection_index = index;
    s.connection_state = kConnRegistered;
    return 1;
}

int establish_connection(void) {
    DriverState& s = g_state;
    if (s.connection_state != kConnRegistered) return -3;
    if (s.channel < 0) return -2;
    const int r = fl().link.establish_connection(s.language_offset);
    if (r == 0) s.connection_state = kConnConnected;
    return r;
}

int disconnect(void) {
    DriverState& s = g_state;
    if (s.connection_state != kConnConnected) return -4;
    const int r = fl().link.loose_connection();
    if (r == 0) s.connection_state = kConnRegistered;
    return r;
}

int delete_registered_connections(void) {
    g_state.connection_state = kConnIdle;
    if (!engine::initialised()) return 0;
    return fl().link.delete_registered_connections();
}

int allocate_channels(SoftDriverSlot* owner, int count, const uint8_t* channels) {
    DriverState& s = g_state;
    if (!engine::initialised()) return -2;
    g_rt.sb_wait_until_empty();
    if (count == -1) {
        const int ch = g_rt.softdrv_seek_free_ch_num(owner);
        if (ch < 0) return -2;
        s.channel = ch;
    } else if (channels && g_rt.softdrv_use_ch_num(owner, channels[0])) {
        s.channel = channels[0];
    }
    // Without a channel there is nothing to announce: a packet on channel -1
    // would name a row the host does not have.
    if (s.channel < 0) return -2;
    engine::send_ip(IP_CHANNEL_ALLOCATED, 0, nullptr);
    g_rt.sb_wait_until_empty();
    return 0;
}

int free_channels(void) {
    DriverState& s = g_state;
    if (s.channel < 0 || !engine::initialised()) return s.channel < 0 ? s.channel : -1;
    g_rt.sb_wait_until_empty();
    const int released = s.channel;
    g_rt.softdriver_free_ch_num(released);
    s.channel = -1;
    g_rt.send_ip_packet(IP_CHANNEL_FREED, released, 0, nullptr);
    g_rt.sb_wait_until_empty();
    return released;
}

int get_channel_numbers(int* out) {
    if (out) *out = g_state.channel;
    return 1;
}

int start(void) {
    DriverState& s = g_state;
    if (!engine::initialised() || s.connection_state != kConnConnected || s.channel < 0) return -2;
    if (cycle_state() != kCycleStopped) return -1;
    {
        std::lock_guard<std::mutex> lk(g_thread_lock);
        if (g_cycle_thread && g_cycle_thread->running()) return -1;  // a cycle is still ending
    }
    join_and_forget(g_cycle_thread, 0);
    if (!g_events->pool_ready.wait(timeout_ms())) return DRV_ERR_TIMEOUT;
    g_events->pool_ready.reset();
    const bool idle = s.address_count <= 0;
    if (idle) {
        g_events->resume.reset();
        set_cycle_state(kCyclePauseRequested);
    } else {
        set_cycle_state(kCycleRunning);
    }
    if (fl().traits.restart_timer_in_mode1 && s.mode == 1) g_rt.timer_restart(1, 0);
    auto* t = new WorkerThread;
    {
        std::lock_guard<std::mutex> lk(g_thread_lock);
        g_cycle_thread = t;
    }
    t->start(cycle_thread, WorkerPriority::highest);
    if (idle) engine::pause_cycle();
    return 0;
}

int kill(void) {
    if (!engine::initialised()) return -1;
    // A reconnect in progress, or one the cycle thread is about to start,
    // would start the cycle again after this kill.
    {
        std::lock_guard<std::mutex> lk(g_reconnect_start_lock);
        g_kill_requested = true;
    }
    const bool reconnect_ended = stop_reconnect_thread();
    const int r = kill_cycle();
    if (r == DRV_ERR_TIMEOUT || !reconnect_ended) return DRV_ERR_TIMEOUT;
    // The cycle thread has ended: nobody can ask for a reconnect now.
    std::lock_guard<std::mutex> lk(g_reconnect_start_lock);
    g_kill_requested = false;
    return r;
}

int mem_pool_freed(void) {
    if (!engine::initialised()) return 0;
    std::lock_guard<std::mutex> installing(engine::structure_lock());
    renew_pool();
    return g_state.address_count != 0 ? engine::resume_cycle() : 0;
}

int addr_test_access(void) {
    DriverState& s = g_state;
    if (s.connection_state != kConnConnected) return 1;
    if (s.address_count == 0) return 0;
    SbNode* node = try_take_packet();
    if (!node) return 0;
    uint8_t* p = bytes_of(node);
    p[0] = uint8_t(s.channel);
    const int r = read_scan(s.mode == 1 ? -s.address_count : s.address_count, p);
    release(node);
    return (r == 0 || r == BL_READ_BLOCK || r == BL_READ_STOP) ? 0 : -1;
}

// The layer is open only between a successful init and deinit.
int addr_count_query(int count, int extra) {
    return engine::initialised() ? fl().link.addr_count_query(count + extra) : -1;
}

int get_cycle_status(void) {
    return engine::initialised() ? fl().link.get_cycle_status(g_state.connection_index) : 0;
}

int update_var_refs(void) {
    if (engine::initialised()) fl().link.update_bit_pass_mask(g_state.connection_index);
    return 0;
}

int gen_same_data_packets(int on) {
    g_state.same_data = on;
    return on;
}

int change_language(int code) {
    DriverState& s = g_state;
    const int* offsets = fl().identity.language_offsets;
    switch (code) {
    case 0: s.language_offset = offsets[0]; break;
    case 1: s.language_offset = offsets[1]; break;
    case 3: s.language_offset = offsets[2]; break;
    default:
        if (code & kLanguageCodeOptions) {
            s.message_box_option = (code & 1) ? 0 : 1;
            set_acquisition_mode(s.mode, 0);
        }
        if (fl().traits.layer_takes_commands && engine::initialised())
            fl().link.get_cycle_status(s.message_box_option | BL_CMD_MESSAGE_BOX);
        break;
    }
    return 0;
}

int reconnect(void) {
    if (g_reconnect_flag.load()) return 1;
    if (!engine::initialised()) return 0;
    const int r = fl().link.reconnect();
    if (r != BL_RECONNECT_GO) return r;
    std::lock_guard<std::mutex> lk(g_reconnect_start_lock);
    if (g_kill_requested || cycle_state() != kCycleRunning) return 0;
    if (g_reconnect_flag.exchange(1)) return 1;
    join_and_forget(g_reconnect_thread, kill_timeout_ms());  // the last one has cleared its flag: it is ending
    g_events->reconnect_stop.reset();
    auto* t = new WorkerThread;
    {
        std::lock_guard<std::mutex> lk(g_thread_lock);
        g_reconnect_thread = t;
    }
    t->start(
        [] {
            reconnect_body();
            g_reconnect_flag.store(0);
        },
        WorkerPriority::time_critical);
    platform::sleep_ms(10);
    return 1;
}

}  // extern "C"
