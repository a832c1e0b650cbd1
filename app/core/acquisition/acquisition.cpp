#include "core/acquisition/acquisition.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/acquisition/acq_locks.h"
#include "core/config/config_chunk.h"
#include "core/acquisition/driver_config.h"
#include "core/acquisition/driver_types.h"
#include "core/config/language_library.h"
#include "core/consumer/packet_consumer.h"
#include "core/consumer/packet_consumer_cache.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/triggers/pseudo_signals.h"
#include "core/recording/file_rotation.h"
#include "core/signal_files/signal_slots.h"
#include "core/recording/recording_window.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/recording/signal_store.h"
#include "core/acquisition/timed_recording.h"
#include "core/acquisition/timer_queue.h"
#include "core/triggers/trigger_actions.h"
#include "core/triggers/trigger_engine.h"
#include "platform/dynlib.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/thread.h"

namespace korvex::core {

constinit RankedLock g_acquisition_lock{LockRank::acquisition, "acquisition lock"};
int32_t g_no_message = 0;

namespace {

using Lock = std::lock_guard<RankedLock>;

constexpr int kIdYes = 6;

// The cycle status each loaded driver reported when the acquisition last
// asked, so the consumer can use it without calling into a driver.
struct CycleStatusEntry {
    std::atomic<SoftDriverSlot*> slot{nullptr};
    std::atomic<int> status{kCycleStatusNormal};
};
std::array<CycleStatusEntry, SOFTDRV_SLOT_COUNT> g_cycle_status;

void note_cycle_status(SoftDriverSlot* slot, int status) {
    CycleStatusEntry* free_entry = nullptr;
    for (CycleStatusEntry& e : g_cycle_status) {
        if (e.slot.load() == slot) {
            e.status = status;
            return;
        }
        if (!free_entry && !e.slot.load()) free_entry = &e;
    }
    if (free_entry) {
        free_entry->status = status;
        free_entry->slot = slot;
    }
}

int cached_cycle_status(SoftDriverSlot* slot) {
    for (const CycleStatusEntry& e : g_cycle_status)
        if (e.slot.load() == slot) return e.status.load();
    return kCycleStatusNormal;
}

int query_cycle_status(SoftDriverSlot* slot) {
    const int status = slot->get_cycle_status();
    note_cycle_status(slot, status);
    return status;
}

// The runtime's list of loaded drivers, freed with the runtime's allocator.
class LoadedDrivers {
public:
    LoadedDrivers() {
        if (runtime_bound()) list_ = g_quellix_api.get_all_loaded_softdrivers(&count_);
        if (!list_) count_ = 0;
    }
    ~LoadedDrivers() { runtime_free(list_); }
    LoadedDrivers(const LoadedDrivers&) = delete;
    LoadedDrivers& operator=(const LoadedDrivers&) = delete;
    int size() const { return count_; }
    SoftDriverSlot* operator[](int i) const { return list_[i]; }
    SoftDriverSlot** begin() const { return list_; }
    SoftDriverSlot** end() const { return list_ + count_; }

private:
    SoftDriverSlot** list_ = nullptr;
    int count_ = 0;
};

std::string driver_error_text(SoftDriverSlot* slot, int code) {
    char text[512] = {};
    slot->get_error_text(code, text);
    text[sizeof text - 1] = 0;
    return text;
}

// A failed driver call: the driver's own text when it has one, else the
// code with the driver's name (empty when the name would mislead).
void report_driver_error(SoftDriverSlot* slot, int code, const char* name, unsigned fallback_code) {
    const std::string text = driver_error_text(slot, code);
    if (!text.empty())
        display_message(kMsgDriverErrorText, intptr_t(slot->name), intptr_t(text.c_str()));
    else
        display_message(fallback_code, intptr_t(name), intptr_t(code));
}

void pump() {
    if (acq_hooks().pump_messages) acq_hooks().pump_messages();
}

// The end of a recording on the time line of its records. A driver that
// records inside the PLC delivers its scans as blocks stamped on the real
// line, so the stop takes a real stamp as well: one from the simulated
// counter would end the file before its first block.
int64_t stop_stamp() {
    int64_t stamp = 0;
    g_quellix_api.get_sdrv_timestamp(&stamp, 0);
    return stamp;
}

// ---- driver-command worker ---------------------------------------------------------------

// Runs the address hand-overs that trigger actions ask for on the consumer
// thread, which must never wait for the acquisition lock itself.
class DriverCommandWorker {
public:
    // A program that never stopped the acquisition system still ends.
    ~DriverCommandWorker() { stop(); }
    void request() {
        ensure_running();
        std::lock_guard lk(m_);
        ++requested_;
        cv_.notify_all();
    }
    void wait_done() {
        std::unique_lock lk(m_);
        const uint64_t target = requested_;
        cv_.wait(lk, [&] { return done_ >= target || !running_; });
    }
    // False when the worker did not end in time: it may still be inside a
    // driver, which must then stay loaded.
    bool stop() {
        {
            std::lock_guard lk(m_);
            if (!running_) return true;
            quit_ = true;
            cv_.notify_all();
        }
        if (!thread_.join(10000)) {
            std::fprintf(stderr, "driver-command worker: did not end within 10 s; the drivers stay loaded\n");
            return false;
        }
        std::lock_guard lk(m_);
        running_ = false;
        quit_ = false;
        done_ = requested_;
        cv_.notify_all();
        return true;
    }

private:
    void ensure_running() {
        std::lock_guard lk(m_);
        if (running_) return;
        running_ = thread_.start([this](const platform::StopFlag&) { run(); });
    }
    void run() {
        std::unique_lock lk(m_);
        for (;;) {
            cv_.wait(lk, [&] { return quit_ || done_ < requested_; });
            if (done_ < requested_) {
                const uint64_t target = requested_;
                lk.unlock();
                acq_send_address_lists(0, 0);
                lk.lock();
                done_ = target;
                cv_.notify_all();
                continue;
            }
            if (quit_) return;
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    uint64_t requested_ = 0;
    uint64_t done_ = 0;
    bool quit_ = false;
    bool running_ = false;
    platform::Thread thread_;
};

DriverCommandWorker& worker() {
    static DriverCommandWorker w;
    return w;
}

// ---- the system's parts ------------------------------------------------------------------

struct AcqSystem {
    bool started = false;
    platform::DynLib vendor[2];
    std::vector<DriverRefusal> refused;
    std::unique_ptr<CacheRecorder> recorder;
    std::unique_ptr<TriggerActionsLink> triggers;
};

AcqSystem& sys() {
    static AcqSystem s;
    return s;
}

// The PLC vendor's communication libraries are only held loaded; their
// absence is normal here and not reported.
void load_vendor_libraries() {
    AcqSystem& s = sys();
    if (!g_quellix_api.search_for_s7_mpi()) return;
    const std::string mpi = std::string(g_driver_path) + "s7_mpi" + platform::kLibrarySuffix;
    s.vendor[0].open(mpi);
    s.vendor[1].open(mpi);
    if (s.vendor[0].is_open() && s.vendor[1].is_open()) return;
    s.vendor[0].close();
    s.vendor[1].close();
    const std::string dir = platform::program_dir();
    s.vendor[0].open(dir + "w95_s7" + platform::kLibrarySuffix);
    s.vendor[1].open(dir + "komfort" + platform::kLibrarySuffix);
}

void undo_early_start() {
    g_quellix_api.sb_deinit();
    unbind_quellix(&g_quellix_api);
}

bool start_consumer() {
    AcqSystem& s = sys();
    if (!g_project_config) g_project_config = new CProjectConfig;
    ProjectConfigRecord* live = g_project_config->live();
    s.recorder = std::make_unique<CacheRecorder>(*live);
    s.triggers = std::make_unique<TriggerActionsLink>();
    if (!g_computed_signals) g_computed_signals = new CPseudoSignalTable(live);
    g_project_config->hooks().clear_computed_signals = [] {
        if (g_computed_signals) g_computed_signals->RemoveAll();
    };
    // A commit that changed anything is a change of whoever owns the live
    // configuration; without this mark the close would not ask.
    g_project_config->hooks().mark_modified = signal_slot_mark_owner_modified;
    // An edit works on the sets of the file whose configuration is live;
    // without the key it took every set at its place in the record, and a
    // second file's Signalauswahl edited another file's set.
    g_project_config->hooks().active_slot_key = signal_slot_active;
    g_project_config->hooks().computed_signals_image = [] {
        return g_computed_signals ? g_computed_signals->ConfiguredImage() : std::vector<uint8_t>{};
    };
    g_project_config->hooks().refresh_computed_texts = [] {
        if (g_computed_signals) g_computed_signals->RefreshTexts();
    };
    trigger_engine_set_record(live);
    TriggerEngineHooks th;
    th.current_sample_time = [] { return get_current_sample_time(); };
    th.drop_recording_windows = [] { recording_free_windows(); };
    th.add_recording_window = [](int64_t pre, int flag) { return int32_t(recording_add_window(pre, flag)); };
    trigger_engine_set_hooks(th);
    trigger_actions_install();
    AcqSetup setup;
    setup.config = live;
    setup.recorder = s.recorder.get();
    setup.triggers = s.triggers.get();
    setup.cycle_status = cached_cycle_status;
    setup.config_stable = [] {
        if (g_project_config) g_project_config->SetStable();
    };
    return acq_runtime_start(setup) == 0;
}

}  // namespace

AcquisitionHooks& acq_hooks() {
    static AcquisitionHooks h;
    return h;
}

bool acq_system_started() { return sys().started; }
const std::vector<DriverRefusal>& acq_refused_drivers() { return sys().refused; }

int acq_system_start() {
    AcqSystem& s = sys();
    const AcquisitionHooks& h = acq_hooks();
    if (s.started) return kAcqStartOk;
    if (bind_quellix(&g_quellix_api, h.runtime_path.empty() ? nullptr : h.runtime_path.c_str()) != 0) {
        display_message(kMsgRuntimeBinding, 0, 0);
        return kAcqErrBinding;
    }
    if (g_quellix_api.sb_init() == 0) {
        display_message(kMsgQueueCreate, 0, 0);
        return kAcqErrQueue;
    }
    load_program_settings(h.frame_placement);
    load_vendor_libraries();
    if (timer_queue_create_events() != 1) {
        undo_early_start();
        display_message(kMsgTimerQueueObjects, 0, 0);
        return kAcqErrTimerQueue;
    }
    if (g_quellix_api.init_highres_timer() != 0) {
        timer_queue_close_events();
        undo_early_start();
        display_message(kMsgNoCounter, 0, 0);
        return kAcqErrCounter;
    }
    if (!start_consumer()) {
        // Only a bound runtime and a configuration are needed, both present
        // here; a thread that cannot start leaves nothing to record with.
        timer_queue_close_events();
        undo_early_start();
        display_message(kMsgQueueCreate, 0, 0);
        return kAcqErrQueue;
    }
    signal_store_init();
    s.refused.clear();
    discover_drivers_at_start(&s.refused, h.program_folder);
    load_driver_registry_settings();
    timed_recording_install();
    s.started = true;
    return kAcqStartOk;
}

void acq_system_stop() {
    AcqSystem& s = sys();
    if (!s.started) return;
    stop_acquisition(1);
    // A thread that does not end keeps what it works on: the process is
    // ending anyway, and freeing it under the thread would crash it.
    if (!timed_recording_join(10000)) std::fprintf(stderr, "timed recording: thread did not end within 10 s\n");
    if (!worker().stop()) return;
    trigger_notifications_wait();
    g_quellix_api.unload_all_softdriver(g_installed_driver_total, g_installed_drivers);
    delete_extra_instance_copies(g_installed_drivers, g_installed_driver_count);
    g_quellix_api.sb_wait_until_empty();
    if (acq_runtime_shutdown() < 0) return;
    signal_store_deinit();
    free_installed_drivers(&g_installed_driver_count, &g_installed_drivers);
    g_installed_driver_total = 0;
    delete g_project_config;
    g_project_config = nullptr;
    delete g_computed_signals;
    g_computed_signals = nullptr;
    trigger_engine_set_record(nullptr);
    s.recorder.reset();
    s.triggers.reset();
    for (CycleStatusEntry& e : g_cycle_status) e.slot = nullptr;
    timer_queue_close_events();
    g_quellix_api.deinit_highres_timer();
    s.vendor[0].close();
    s.vendor[1].close();
    g_quellix_api.sb_deinit();
    unbind_quellix(&g_quellix_api);
    s.started = false;
}

// ---- recording start and stop -----------------------------------------------------------

namespace {

// Drivers registered for a recording that they then sat out.
std::vector<SoftDriverSlot*> g_registered_only;

void delete_registrations_of_the_dropped() {
    for (SoftDriverSlot* d : g_registered_only) d->delete_registered_connections();
    g_registered_only.clear();
}

// Ends the recording that the start just opened, after the drivers it
// already set up: the timer queue stops first and the queue drains before
// the file closes, so nothing writes into it while it closes.
void abandon_start(const std::vector<SoftDriverSlot*>& part) {
    timer_queue_stop();
    g_quellix_api.sb_wait_until_empty();
    recording_close(stop_stamp());
    acq_stop_forwarding();
    g_recording_state = kStateIdle;
    for (SoftDriverSlot* d : part) {
        d->disconnect();
        d->delete_registered_connections();
        d->takes_part = 0;
    }
    delete_registrations_of_the_dropped();
}

}  // namespace

int start_acquisition(int kind) {
    const AcquisitionHooks& h = acq_hooks();
    if (!runtime_bound()) return 0;
    Lock acq(g_acquisition_lock);
    if (g_recording_state != kStateIdle && g_recording_state != kStateShowingStoredFile) return 0;
    LoadedDrivers drivers;
    if (drivers.size() == 0) return 0;

    int in_plc = 0;
    for (SoftDriverSlot* d : drivers)
        if (d->signal_count != 0 && query_cycle_status(d) != kCycleStatusNormal) ++in_plc;
    if (in_plc > 0 && drivers.size() > 1) {
        display_message(kMsgPlcRecordingNeedsOneDriver, 0, 0);
        return 0;
    }

    SoftDriverSlot* remote = h.remote_access_driver ? h.remote_access_driver() : nullptr;
    int modem = 0;
    if (remote && remote->signal_count != 0 && h.build_remote_connection) modem = h.build_remote_connection();
    if (h.status_open) h.status_open(kStringRecordingStarts, modem == 0);
    pump();

    std::vector<SoftDriverSlot*> taking;
    std::vector<bool> marked;
    for (SoftDriverSlot* d : drivers) {
        d->takes_part = d->signal_count != 0 ? 1 : 0;
        if (!d->takes_part) continue;
        taking.push_back(d);
        marked.push_back(d->register_connection() != 0 && !(d == remote && modem != 0));
    }

    int ok = 1;
    int failed = 0;
    std::vector<bool> connected(taking.size(), false);
    for (size_t i = 0; i < taking.size(); ++i) {
        SoftDriverSlot* d = taking[i];
        int r = 0;
        if (marked[i]) {
            if (g_no_message) d->change_language(g_no_message | (1 << 28));
            r = d->establish_connection();
            pump();
            if (r == 0) {
                connected[i] = true;
                continue;
            }
            report_driver_error(d, r, d->name, kMsgDriverErrorCode);
        }
        ++failed;
    }
    if (failed > 0) {
        if (taking.size() == 1 || failed == int(taking.size()))
            ok = 0;
        else if (display_message(kMsgSomeDriversFailed, 0, 0) != kIdYes)
            ok = 0;
        else
            // A driver without its connection has nothing to scan: it sits
            // this recording out instead of being started unconnected. Its
            // registration goes with the others' at the stop.
            for (size_t i = 0; i < taking.size(); ++i)
                if (!connected[i]) {
                    taking[i]->takes_part = 0;
                    g_registered_only.push_back(taking[i]);
                }
    }
    if (ok && kind == kRecordingTimed) ok = h.timed_recording_ask && h.timed_recording_ask() ? 1 : 0;
    // Every recording gets its trigger windows afresh: the close of the one
    // before dropped them, and a trigger would open a window that is gone
    // or another's.
    if (ok) trigger_build_trees(0);
    if (ok && recording_open_new_file(kind) != 1) {
        display_message(kMsgRecordingFileCreate, 0, 0);
        ok = 0;
    }
    if (!ok) {
        for (SoftDriverSlot* d : taking) {
            d->kill();
            d->disconnect();
            d->delete_registered_connections();
        }
        g_registered_only.clear();
        if (h.status_close) h.status_close();
        return 0;
    }
    std::vector<SoftDriverSlot*> part;
    for (SoftDriverSlot* d : taking)
        if (d->takes_part) part.push_back(d);

    timer_queue_start();
    acq_runtime_reset(kind);
    const int e = acq_send_address_lists(1, 1);
    if (e != 0) {
        if (drivers.size() == 1)
            report_driver_error(drivers[0], e, drivers[0]->name, kMsgDriverErrorCode);
        else
            display_message(kMsgDriverErrorCode, intptr_t(""), intptr_t(e));
    }
    // Any driver that fails its access test stops the whole start: a
    // recording that silently lacks some drivers' signals is worse than none.
    int access_failed = 0;
    for (SoftDriverSlot* d : part) {
        const int a = e != 0 ? -1 : driver_test_access(d);
        if (e == 0 && a >= 0) continue;
        ++access_failed;
        d->disconnect();
        if (e == 0) report_driver_error(d, a, d->name, kMsgAccessTestFailed);
    }
    if (access_failed > 0) {
        abandon_start(part);
        if (h.status_close) h.status_close();
        return 0;
    }
    g_recording_state = uint8_t(kind);
    if (kind == kRecordingTimed && !(h.timed_recording_start && h.timed_recording_start())) {
        abandon_start(part);
        if (h.status_close) h.status_close();
        return 0;
    }
    for (SoftDriverSlot* d : part) d->start();
    if (h.status_close) h.status_close();
    return 1;
}

void stop_acquisition(int cancel_timed) {
    const AcquisitionHooks& h = acq_hooks();
    if (!runtime_bound()) return;
    Lock acq(g_acquisition_lock);
    const int state = g_recording_state;
    if (state == kStateIdle || state == kStateShowingStoredFile) return;
    if (h.status_open) h.status_open(kStringRecordingStops, true);
    pump();
    // The caller gets back whatever priority it had, not "normal".
    const platform::ScopedThreadPriority raised(platform::ThreadPriority::highest);
    LoadedDrivers drivers;
    struct Failure {
        SoftDriverSlot* driver;
        int kill_code;
    };
    std::vector<Failure> kills;
    for (SoftDriverSlot* d : drivers) {
        if (!d->takes_part) continue;
        kills.push_back({d, d->kill()});
    }
    const int64_t stamp = stop_stamp();
    std::string errors;
    for (const Failure& f : kills) {
        const int d = f.driver->disconnect();
        if (d == 0 && f.kill_code == 0) continue;
        char code[32];
        std::snprintf(code, sizeof code, "\n(%x)\n", unsigned(d != 0 ? d : f.kill_code));
        errors += f.driver->name;
        errors += code;
    }
    for (const Failure& f : kills) f.driver->delete_registered_connections();
    delete_registrations_of_the_dropped();
    if (!errors.empty()) display_message(kMsgStopErrors, intptr_t(errors.c_str()), 0);
    if (state == kRecordingTimed && cancel_timed && h.timed_recording_cancel) h.timed_recording_cancel();
    // Address hand-overs asked for by triggers before the kill are done or
    // wait for this lock; the consumer itself never waits for it, so the
    // queue drains while we hold it.
    g_quellix_api.sb_wait_until_empty();
    timer_queue_stop();
    // A wake-up that came due while the queue drained has queued its
    // expiry, which may still write into the file: it goes in before the
    // close, never beside it.
    g_quellix_api.sb_wait_until_empty();
    recording_close(stamp);
    acq_stop_forwarding();
    g_recording_state = kStateIdle;
    for (const Failure& f : kills) f.driver->takes_part = 0;
    if (h.status_close) h.status_close();
}

void acq_stop_without_display() {
    AcquisitionHooks& h = acq_hooks();
    h.status_open = nullptr;
    h.status_close = nullptr;
    h.pump_messages = nullptr;
    platform::set_message_box_hook(nullptr);
    stop_acquisition(1);
}

void acq_set_shown_state(uint8_t state) {
    Lock acq(g_acquisition_lock);
    if (g_recording_state >= kRecordingPermanent && g_recording_state <= kRecordingTimed) return;
    g_recording_state = state;
}

// ---- address hand-over ------------------------------------------------------------------

int acq_send_address_lists(int all, int start) {
    if (!runtime_bound() || !g_project_config) return 0;
    Lock acq(g_acquisition_lock);
    LoadedDrivers drivers;
    struct List {
        std::vector<AddressRecord*> records;
        int extra = 0;
    };
    std::vector<List> lists(size_t(drivers.size()));
    for (int i = 0; i < drivers.size(); ++i)
        if (drivers[i]->scan_list_changed || all) lists[size_t(i)].records.reserve(size_t(drivers[i]->signal_count));
    g_project_config->live()->for_each_used([&](int, AddressRecord& r) {
        if (!r.driver || r.active_counter == 0) return;
        // The runtime keeps each loaded slot's place in the list; a freed
        // slot has none.
        const int o = r.driver->ordinal;
        if (o < 0 || o >= drivers.size() || !(r.driver->scan_list_changed || all)) return;
        List& l = lists[size_t(o)];
        l.records.push_back(&r);
        l.extra += r.driver->addr_query_size_add(&r);
    });
    {
        // The consumer changes other bits of the same byte under this lock;
        // no driver is called while it is held.
        std::lock_guard values(g_acq_values_lock);
        for (const List& l : lists)
            for (AddressRecord* r : l.records) r->flags |= kAddrFlagHandedToDriver;
    }
    int r = 0;
    for (int i = 0; i < drivers.size(); ++i) {
        SoftDriverSlot* d = drivers[i];
        List& l = lists[size_t(i)];
        if (!d->scan_list_changed && !all) {
            d->update_var_refs();
            continue;
        }
        // At a start only the drivers taking part are called at all.
        if (start && !d->takes_part) continue;
        AddressRecord** list = l.records.empty() ? nullptr : l.records.data();
        const int count = int(l.records.size());
        if (start && query_cycle_status(d) != kCycleStatusNormal) {
            r = d->start_cycle(1, list, count, l.extra);
            if (r != 0) continue;
            d->scan_list_changed = 0;
        }
        if (r != 0) continue;
        r = d->modify_scan_struc(count, list, l.extra);
        if (r == 0) d->scan_list_changed = 0;
    }
    return r;
}

void acq_request_address_lists() { worker().request(); }
void acq_wait_address_lists() { worker().wait_done(); }

void acq_count_driver_signals() {
    if (!runtime_bound() || !g_project_config) return;
    Lock acq(g_acquisition_lock);
    LoadedDrivers drivers;
    for (SoftDriverSlot* d : drivers) {
        int count = 0;
        g_project_config->live()->for_each_used([&](int, AddressRecord& r) { count += r.driver == d; });
        if (count != d->signal_count) d->scan_list_changed = 1;
        d->signal_count = count;
    }
}

int driver_query_address_capacity(int position) {
    if (!runtime_bound() || !g_project_config) return 0;
    LoadedDrivers drivers;
    if (position < 0 || position >= drivers.size()) return 0;
    SoftDriverSlot* d = drivers[position];
    int count = 0;
    int extra = 0;
    g_project_config->edited()->for_each_used([&](int, AddressRecord& r) {
        if (r.driver != d || r.active_counter == 0) return;
        ++count;
        extra += d->addr_query_size_add(&r);
    });
    return d->addr_count_query(count, extra);
}

int driver_test_access(SoftDriverSlot* slot) { return slot ? slot->addr_test_access() : -1; }

}  // namespace korvex::core
