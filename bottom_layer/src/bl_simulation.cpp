#include "bl_simulation.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "bl_conversion.h"
#include "bl_recorder.h"
#include "bl_state.h"
#include "platform/clock.h"
#include "platform/registry.h"

namespace dunmere {

namespace {

struct Simulation {
    std::mutex m;  // the store and the generator are shared by every copy
    uint8_t store[kSimStoreSize];
    uint32_t calls = 0;
    SimRandom rnd;
    std::atomic<uint32_t> read_delay_ms{kDefaultReadDelayMs};
};

Simulation g_sim;

int width_bytes(char w) {
    switch (w) {
    case 'B':
    case 'b': return 1;
    case 'W':
    case 'w': return 2;
    case 'D':
    case 'd': return 4;
    default: return 0;
    }
}

// Byte widths as mix_read sums its groups: upper-case letters only.
int group_width(char w) { return w == 'B' ? 1 : w == 'W' ? 2 : w == 'D' ? 4 : 0; }

bool is_timer_or_counter(char area) { return area == 'T' || area == 'Z'; }

void convert_for(int32_t connection, uint8_t* buf, int size) {
    const ConnectionItem* it = item_at(connection);
    if (it && it->entry_count > 0) convert_scan(it->table, it->entry_count, buf, size);
}

}  // namespace

int simulated_scan_size(const ScanListEntry* list, char* bad_width) {
    int o = 0;
    for (const ScanListEntry* e = list; e && e->area != 0; ++e) {
        if (is_timer_or_counter(e->area)) {
            o += 2;
            continue;
        }
        const int w = width_bytes(e->width);
        if (w == 0) {
            if (bad_width) *bad_width = e->width;
            return -1;
        }
        o += w;
        if (o > kSimStoreSize) return o;  // enough to refuse it
    }
    return o;
}

int simulate_scan(uint8_t* store, const ScanListEntry* list, uint32_t call_counter, SimRandom& rnd) {
    static constexpr int kCounterSteps[4] = {1, -1, 3, -3};
    int o = 0;
    for (const ScanListEntry* e = list; e->area != 0; ++e) {
        if (is_timer_or_counter(e->area)) {
            store[o] = uint8_t(store[o] + kCounterSteps[o % 4]);
            o += 2;
            continue;
        }
        switch (width_bytes(e->width)) {
        case 1:
            if (call_counter % 5 == 0) store[o] = uint8_t(rnd.next() % 256);
            o += 1;
            break;
        case 2: {
            int v = (store[o] | store[o + 1] << 8) + rnd.next() % 11 - 5;
            if (v < 0) v = 0;
            store[o] = uint8_t(v);
            store[o + 1] = uint8_t(v >> 8);
            o += 2;
            break;
        }
        case 4: {
            uint32_t v;
            std::memcpy(&v, store + o, 4);
            v += uint32_t(rnd.next() % 21 - 10);
            std::memcpy(store + o, &v, 4);
            o += 4;
            break;
        }
        default: return o;  // refused by simulated_scan_size before
        }
    }
    return o;
}

void set_simulation(uint32_t read_delay_ms, uint32_t seed) {
    std::lock_guard<std::mutex> hold(g_sim.m);
    std::memset(g_sim.store, 0, sizeof g_sim.store);
    g_sim.calls = 0;
    g_sim.rnd = SimRandom(seed);
    g_sim.read_delay_ms = read_delay_ms;
}

void load_simulation_settings() {
    platform::Registry& reg = platform::Registry::instance();
    set_simulation(reg.get_dword(kSimulationKey, kReadDelayValue).value_or(kDefaultReadDelayMs),
                   reg.get_dword(kSimulationKey, kSeedValue).value_or(kDefaultSeed));
}

uint32_t call_counter() {
    std::lock_guard<std::mutex> hold(g_sim.m);
    return g_sim.calls;
}

int32_t get_next_scan(int32_t connection, int32_t count, ScanListEntry* list, int32_t data_size, uint8_t* out) {
    // Recording inside the PLC: the scans come as blocks from the recorder.
    if (const ConnectionItem* it = item_at(connection); it && __atomic_load_n(&it->mode, __ATOMIC_RELAXED) == 1 &&
                                                        recorder_installed())
        return read_recorded_block(count, list, data_size, out);
    if (const uint32_t delay = g_sim.read_delay_ms.load()) platform::sleep_ms(delay);
    if (!item_at(connection) || !list || !out) return BL_READ_NO_RECONNECT;
    char bad = 0;
    const int o = simulated_scan_size(list, &bad);
    if (o < 0) {
        QuellixApi& rt = runtime();
        if (rt.xexit) rt.xexit("marvot: get_next_scan: wrong type size: (%c)\n", bad);
        return BL_READ_NO_RECONNECT;
    }
    // The store holds one scan of 500 bytes, and the caller's buffer one of
    // data_size bytes: a longer list is refused, not read past either end.
    if (o > kSimStoreSize || o > data_size) return BL_READ_NO_RECONNECT;
    {
        std::lock_guard<std::mutex> hold(g_sim.m);
        simulate_scan(g_sim.store, list, g_sim.calls, g_sim.rnd);
        std::memcpy(out, g_sim.store, size_t(o));
        ++g_sim.calls;
    }
    // Bytes the list does not fill stay defined, so that equal scans compare
    // equal.
    std::memset(out + o, 0, size_t(data_size - o));
    convert_for(connection, out, data_size);
    return BL_READ_OK;
}

int32_t mix_read(int32_t connection, int32_t count, ScanListEntry* list, int32_t data_size, uint8_t* out) {
    ConnectionItem* it = item_at(connection);
    if (!it || !list || !out) return BL_READ_NO_RECONNECT;
    std::lock_guard<platform::CriticalSection> hold(bl_lock());
    // The group reads must not convert: the whole buffer is converted once.
    // Only the table is taken away; the item's mode stays the commands'.
    const int32_t saved_count = it->entry_count;
    BlConversionEntry* const saved_table = it->table;
    auto restore = [&] {
        it->entry_count = saved_count;
        it->table = saved_table;
    };
    it->entry_count = 0;
    it->table = nullptr;
    auto read_group = [&](int32_t start, int32_t remaining_size, uint8_t* at) {
        return get_next_scan(connection, count, list + start, remaining_size, at);
    };
    const int32_t total_size = data_size;
    int32_t start = 0;
    int32_t sum = 0;
    uint8_t* at = out;
    for (int32_t i = 0; i < count; ++i) {
        sum += group_width(list[i].width);
        if (i - start + 1 < kMixReadGroup) continue;
        const char follower = list[i + 1].area;
        list[i + 1].area = 0;
        const int32_t r = read_group(start, data_size, at);
        list[i + 1].area = follower;
        if (r != 0) {
            restore();
            return r;
        }
        at += sum;
        data_size -= sum;
        start = i + 1;
        sum = 0;
    }
    if (start < count && list[start].area != 0) {
        const int32_t r = read_group(start, data_size, at);
        if (r != 0) {
            restore();
            return r;
        }
    }
    restore();
    convert_for(connection, out, total_size);
    return BL_READ_OK;
}

BlReadFn read_function_for(int32_t n) {
    return (any_item_in_plc_mode() || n <= kMixReadGroup) ? &get_next_scan : &mix_read;
}

}  // namespace dunmere
