// A driver plug-in for the engine's tests: the shared engine with the S7
// address flavour and a scripted link whose read function hands out the
// results a test queues, one per scan, and blocks while none is queued.
// Every loaded copy has its own script; the td_* exports drive it.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

#include "common/driver_engine.h"
#include "common/driver_flavour.h"
#include "common/s7_address.h"
#include "plain_own_ops.h"
#include "platform/clock.h"

#define TD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Step {
    int result;
    uint8_t fill;  // every data byte of the scan
};

struct Script {
    std::mutex m;
    std::condition_variable cv;
    std::deque<Step> steps;
    bool stopped = false;  // stop_cycle releases a blocked read
    bool waiting = false;  // a read waits for a step
    bool hold = false;     // a waiting read ignores a pause request
    bool stuck = false;    // a waiting read ignores every request
    uint8_t last_fill = 0;
    int reads = 0;
    int open_result = 0;
    int reconnect_answer = 0;
    int status = 255;
    int registrations = 0;
    int last_register_arg = -1;
    int stop_calls = 0;
    int new_scan_struc_calls = 0;
    int last_read_count = 0;
    std::vector<int> commands;  // get_cycle_status calls with a command word
    // Per scripted scan: when it was read, and the next scan point then due.
    std::vector<int64_t> read_ticks;
    std::vector<int64_t> due_ticks;
    std::atomic<bool> opened{false};
    std::atomic<int> closed_calls{0};  // layer calls while it was not open
};
Script g_script;

int32_t scripted_read(int32_t, int32_t count, ScanListEntry*, int32_t data_size, uint8_t* out) {
    std::unique_lock<std::mutex> lk(g_script.m);
    g_script.waiting = true;
    g_script.cv.notify_all();
    // The engine's pause and stop requests reach a read that waits for a
    // step: it then repeats the last scan, as an unchanged PLC would.
    auto wake = [] {
        if (g_script.stuck) return false;
        return !g_script.steps.empty() || g_script.stopped ||
               (!g_script.hold && drv::cycle_state() != drv::kCycleRunning);
    };
    while (!g_script.cv.wait_for(lk, std::chrono::milliseconds(1), wake)) {
    }
    g_script.waiting = false;
    if (g_script.steps.empty()) {
        if (g_script.stopped) return BL_READ_STOP;
        if (data_size > 0) std::memset(out, g_script.last_fill, size_t(data_size));
        return 0;
    }
    const Step step = g_script.steps.front();
    g_script.steps.pop_front();
    ++g_script.reads;
    g_script.read_ticks.push_back(platform::perf_counter());
    g_script.due_ticks.push_back(drv::state().pacing.due_ticks);
    g_script.last_read_count = count;
    g_script.last_fill = step.fill;
    g_script.cv.notify_all();
    lk.unlock();
    if (data_size > 0) std::memset(out, step.fill, size_t(data_size));
    return step.result;
}

int link_open(const char*) {
    g_script.opened = g_script.open_result == 0;
    return g_script.open_result;
}
int link_close() {
    g_script.opened = false;
    return 0;
}
// Every other layer call notes whether the layer was open.
void layer_call() {
    if (!g_script.opened) ++g_script.closed_calls;
}
int link_register(int arg) {
    layer_call();
    std::lock_guard<std::mutex> lk(g_script.m);
    ++g_script.registrations;
    g_script.last_register_arg = arg;
    return 3;
}
int link_delete() {
    layer_call();
    return 0;
}
int link_establish(int) {
    layer_call();
    std::lock_guard<std::mutex> lk(g_script.m);
    g_script.stopped = false;
    return 0;
}
int link_loose() {
    layer_call();
    return 0;
}
int link_reconnect() {
    layer_call();
    return g_script.reconnect_answer;
}
BlReadFn link_read_function(int) {
    layer_call();
    return scripted_read;
}
int link_new_scan_struc(int, int, ScanListEntry*, int, const uint8_t*) {
    layer_call();
    ++g_script.new_scan_struc_calls;
    return 0;
}
int link_update_mask(int) {
    layer_call();
    return 0;
}
int link_start_cycle(AddressRecord**, int) {
    layer_call();
    return 0;
}
int link_stop_cycle(int) {
    layer_call();
    std::lock_guard<std::mutex> lk(g_script.m);
    g_script.stopped = true;
    ++g_script.stop_calls;
    g_script.cv.notify_all();
    return 0;
}
int link_status(int arg) {
    layer_call();
    std::lock_guard<std::mutex> lk(g_script.m);
    if (arg < 0 || arg >= 0x1000000) g_script.commands.push_back(arg);
    return g_script.status;
}
int link_count_query(int n) {
    layer_call();
    return n > 1000 ? -1 : 0;
}
int link_settings_size(int) {
    layer_call();
    return 0;
}

const char* load_string(int id) { return id == 5 ? "Test description" : nullptr; }

}  // namespace

namespace drv {
extern const DriverFlavour kDriverFlavour = {
    {4711, "Test driver", {0, 48, 92}, 5, "Test\n%s"},
#ifdef TESTDRV_LAYER_COMMANDS
    // The S7 driver's switches: the layer takes commands.
    {true, true, true},
#else
    // The S5 driver's switches.
    {false, false, false},
#endif
    {link_open, link_close, link_register, link_delete, link_establish, link_loose, link_reconnect,
     link_read_function, link_new_scan_struc, link_update_mask, link_start_cycle, link_stop_cycle, link_status,
     link_count_query, link_settings_size},
    s7::address_flavour(),
    plain_own::ops(load_string),
};
}  // namespace drv

// ---- scripting -------------------------------------------------------------

namespace {
int locked(const int& field) {
    std::lock_guard<std::mutex> lk(g_script.m);
    return field;
}
}  // namespace

TD_EXPORT void td_push(int result, int fill) {
    std::lock_guard<std::mutex> lk(g_script.m);
    g_script.steps.push_back({result, uint8_t(fill)});
    g_script.stopped = false;
    g_script.cv.notify_all();
}

// Waits until the reader blocks with every queued step read (true), or up
// to wait_ms (false): the scan before has then been handled completely.
TD_EXPORT int td_wait_idle(int wait_ms) {
    std::unique_lock<std::mutex> lk(g_script.m);
    return g_script.cv.wait_for(lk, std::chrono::milliseconds(wait_ms),
                                [] { return g_script.waiting && g_script.steps.empty(); })
               ? 1
               : 0;
}

TD_EXPORT int td_reads(void) { return locked(g_script.reads); }
TD_EXPORT int td_last_read_count(void) { return locked(g_script.last_read_count); }
TD_EXPORT int td_registrations(void) { return locked(g_script.registrations); }
TD_EXPORT int td_last_register_arg(void) { return locked(g_script.last_register_arg); }
TD_EXPORT int td_stop_calls(void) { return locked(g_script.stop_calls); }
TD_EXPORT void td_set_hold(int on) {
    std::lock_guard<std::mutex> lk(g_script.m);
    g_script.hold = on != 0;
}
TD_EXPORT void td_set_stuck(int on) {
    std::lock_guard<std::mutex> lk(g_script.m);
    g_script.stuck = on != 0;
    g_script.cv.notify_all();
}
TD_EXPORT void td_set_open_result(int r) { g_script.open_result = r; }
TD_EXPORT void td_set_reconnect_answer(int r) { g_script.reconnect_answer = r; }

// The n-th command word the layer received, -1 past the end.
TD_EXPORT int td_command(int n) {
    std::lock_guard<std::mutex> lk(g_script.m);
    return n < int(g_script.commands.size()) ? g_script.commands[size_t(n)] : -1;
}
TD_EXPORT int td_command_count(void) {
    std::lock_guard<std::mutex> lk(g_script.m);
    return int(g_script.commands.size());
}
// When the n-th scripted scan was read, and the scan point due after it
// (counter ticks; -1 past the end).
TD_EXPORT int64_t td_read_tick(int n) {
    std::lock_guard<std::mutex> lk(g_script.m);
    return n < int(g_script.read_ticks.size()) ? g_script.read_ticks[size_t(n)] : -1;
}
TD_EXPORT int64_t td_read_due(int n) {
    std::lock_guard<std::mutex> lk(g_script.m);
    return n < int(g_script.due_ticks.size()) ? g_script.due_ticks[size_t(n)] : -1;
}
TD_EXPORT int td_closed_layer_calls(void) { return g_script.closed_calls.load(); }
TD_EXPORT int td_cycle_state(void) { return drv::cycle_state(); }
TD_EXPORT int td_connection_state(void) { return drv::state().connection_state; }
TD_EXPORT int td_message_box_option(void) { return drv::state().message_box_option; }
TD_EXPORT int td_language_offset(void) { return drv::state().language_offset; }
TD_EXPORT int td_data_size(void) { return drv::state().data_size; }
TD_EXPORT int td_address_count(void) { return drv::state().address_count; }
TD_EXPORT int td_pool_elements(void) {
    const XmemPool* pool = drv::state().pool;
    return pool ? pool->element_count : -1;
}
TD_EXPORT int td_pool_element_size(void) {
    const XmemPool* pool = drv::state().pool;
    return pool ? pool->element_size : -1;
}
TD_EXPORT void td_set_timeout(int ms) { drv::state().timeout_ms = ms; }
TD_EXPORT void td_set_reconnect_step(int ms) { drv::state().reconnect_step_ms = ms; }
TD_EXPORT void td_set_interval(int ms) { drv::state().pacing.interval_ms = uint32_t(ms); }
TD_EXPORT void td_set_options(int options) { drv::state().options = uint8_t(options); }
TD_EXPORT int td_set_acquisition_mode(int mode, int size1) { return drv::set_acquisition_mode(mode, size1); }
TD_EXPORT void* td_runtime_module(void) { return drv::runtime().module_handle; }
