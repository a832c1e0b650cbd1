#include "core/recording/signal_store.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/config/config_chunk.h"
#include "core/acquisition/driver_config.h"
#include "core/recording/file_rotation.h"
#include "core/config/language_library.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/recording/recording_cache.h"
#include "core/recording/recording_window.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "core/acquisition/timed_recording.h"
#include "core/acquisition/timer_queue.h"
#include "core/acquisition/watchdog.h"
#include "platform/message_box.h"
#include "platform/thread.h"

namespace korvex::core {

SignalFileWriter* g_signal_writer = nullptr;

namespace {

std::vector<int> active_channel_list() { return get_active_channels(); }

std::vector<uint8_t> driver_configuration_payload() {
    uint32_t length = 0;
    uint8_t* block = collect_driver_configuration(&length);
    std::vector<uint8_t> out(block, block + length);
    runtime_free(block);
    return out;
}

// Runs the recording's messages one after the other on a thread of its
// own. The queue outlives a thread that is still showing a box at exit.
class StoreMessages {
public:
    ~StoreMessages() {
        {
            std::lock_guard lk(q_->m);
            q_->quit = true;
            q_->cv.notify_all();
        }
        if (!thread_.join(kJoinMs)) std::fprintf(stderr, "recording messages: a message is still open at exit\n");
    }
    void post(std::function<void()> show) {
        std::lock_guard lk(q_->m);
        q_->pending.push_back(std::move(show));
        ++q_->posted;
        q_->cv.notify_all();
        if (!thread_.running()) {
            thread_.join(0);
            thread_.start([q = q_](const platform::StopFlag&) { run(*q); });
        }
    }
    void wait() {
        std::unique_lock lk(q_->m);
        const uint64_t target = q_->posted;
        q_->cv.wait(lk, [&] { return q_->shown >= target; });
    }

private:
    static constexpr uint32_t kJoinMs = 5000;
    struct Queue {
        std::mutex m;
        std::condition_variable cv;
        std::deque<std::function<void()>> pending;
        uint64_t posted = 0, shown = 0;
        bool quit = false;
    };
    static void run(Queue& q) {
        std::unique_lock lk(q.m);
        for (;;) {
            q.cv.wait(lk, [&] { return q.quit || !q.pending.empty(); });
            if (q.pending.empty()) return;
            std::function<void()> show = std::move(q.pending.front());
            q.pending.pop_front();
            lk.unlock();
            show();
            lk.lock();
            ++q.shown;
            q.cv.notify_all();
        }
    }
    std::shared_ptr<Queue> q_ = std::make_shared<Queue>();
    platform::Thread thread_;
};

StoreMessages& messages() {
    static StoreMessages m;
    return m;
}

WriterFrameHooks& frame_hooks() {
    static WriterFrameHooks h;
    return h;
}

void apply_frame_hooks(SignalFileWriterHooks& h) {
    const WriterFrameHooks& f = frame_hooks();
    if (f.project_open) h.project_open = f.project_open;
    if (f.append_recording_index) h.append_recording_index = f.append_recording_index;
    if (f.show_error) h.show_error = f.show_error;
}

SignalFileWriterHooks writer_hooks() {
    SignalFileWriterHooks h;
    h.signal_file_path = [] { return std::string(g_signal_file_path); };
    h.reserve_size = [] { return int64_t(g_locked_drive_block); };
    h.active_channels = active_channel_list;
    h.driver_config = driver_configuration_payload;
    // Every recording carries the configuration it was made with.
    h.config_chunk = [] { return serialize_live_configuration(signal_slot_active()); };
    h.restart_time_base = [] {
        if (runtime_bound()) g_quellix_api.timer_restart(1, 0);
    };
    h.show_error = [](int, const std::string& text) {
        messages().post([text] { platform::message_box(text, error_caption(), platform::kMbOk, platform::kIconStop); });
    };
    h.report_unfinished = [](const std::string& file) {
        messages().post([file] { display_message(kMsgRecordingNotFinished, intptr_t(file.c_str()), 0); });
    };
    // The recording ended on its own (the reserve file took over): the
    // acquisition stops it as the user's stop would, on a thread of its own.
    h.request_stop = [] { request_recording_stop(); };
    apply_frame_hooks(h);
    return h;
}

}  // namespace

bool signal_store_init() {
    signal_store_deinit();
    if (!runtime_bound()) return false;
    signal_slots_init();
    replay_init();
    g_signal_writer = new SignalFileWriter(writer_hooks());
    RecordingCacheHooks ch;
    ch.active_channels = active_channel_list;
    ch.current_time = [] { return get_current_sample_time(); };
    ch.timer_wakeup = [](int slot, SdrvTimestamp time) { timer_queue_wake_at(slot, time); };
    ch.periodic_checks = recording_periodic_checks;
    ch.split_file = recording_split_file;
    ch.new_file_after_window = [](SdrvTimestamp time) { recording_new_file_after_window(time); };
    ch.storage_mode = [] { return g_file_split_mode == 2 || g_file_split_mode == 3 ? int(g_file_split_mode) : 1; };
    FileRotationHooks rh;
    rh.watchdog_trigger = [] { watchdog_trigger(); };
    rh.watchdog_read_status = [] { watchdog_read_status(); };
    rh.report_no_free_name = [](const std::string& folder) {
        messages().post([folder] { display_message(kMsgNoFreeSignalFileName, intptr_t(folder.c_str()), 0); });
    };
    file_rotation_init(g_signal_writer, rh);
    if (!cache_init(g_signal_writer, ch)) {
        signal_store_deinit();
        return false;
    }
    cache_attach_to_writer(*g_signal_writer);
    return true;
}

void signal_store_deinit() {
    cache_free();
    file_rotation_free();
    recording_free_windows();
    delete g_signal_writer;
    g_signal_writer = nullptr;
    signal_slots_deinit();
    replay_deinit();
}

int recording_open(int kind) { return g_signal_writer ? g_signal_writer->recording_open(kind) : 0; }

int recording_close(int64_t time) { return g_signal_writer ? g_signal_writer->recording_close(time) : 1; }

void signal_store_messages_wait() { messages().wait(); }

void signal_store_set_frame_hooks(WriterFrameHooks hooks) {
    frame_hooks() = std::move(hooks);
    if (!g_signal_writer) return;
    // Empty members fall back to the store's own, not to the last frame's.
    const SignalFileWriterHooks fresh = writer_hooks();
    SignalFileWriterHooks& h = g_signal_writer->hooks();
    h.project_open = fresh.project_open;
    h.append_recording_index = fresh.append_recording_index;
    h.show_error = fresh.show_error;
}

}  // namespace korvex::core
