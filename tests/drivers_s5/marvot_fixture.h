#pragma once
// Runs driver plug-ins the way the main program does: the one runtime
// quellix loaded from the build tree, driver copies loaded into its slots,
// and a packet consumer thread that takes every packet from the queue and
// renews a driver's pool after its scan structure, as the host's consumer
// does.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "binding/quellix_api.h"
#include "korvex/abi.h"
#include "korvex/address_record.h"

namespace s5test {

inline QuellixApi& runtime_api() {
    static QuellixApi api;
    if (!api.module_handle) {
        EXPECT_EQ(bind_quellix(&api, QUELLIX_PATH), 0);
    }
    return api;
}

struct DataPacket {
    int channel;
    int64_t stamp;
    std::vector<uint8_t> data;
};

struct ScanStruc {
    int channel;
    int32_t data_size;
    std::map<const AddressRecord*, int32_t> bit_offsets;
};

class PacketConsumer {
public:
    explicit PacketConsumer(QuellixApi& rt) : rt_(rt), thread_([this] { run(); }) {}
    ~PacketConsumer() { stop(); }

    void stop() {
        if (!thread_.joinable()) return;
        rt_.send_ip_packet(kStopIp, SB_MAIN_PROGRAM_CHANNEL, 0, nullptr);
        thread_.join();
    }

    // Waits (bounded, as a failing driver must not hang the test) until
    // pred holds over what was consumed.
    bool wait_for(const std::function<bool()>& pred) {
        std::unique_lock<std::mutex> lk(m_);
        return cv_.wait_for(lk, std::chrono::seconds(20), pred);
    }
    // Under the consumer's lock, for predicates and checks.
    std::vector<DataPacket> data;
    std::vector<ScanStruc> structures;
    std::vector<std::pair<int, int>> internals;  // channel, ip_num
    std::vector<int64_t> queue_order_stamps;     // every data packet's stamp in queue order
    int renewals = 0;                            // pools renewed after a structure or mode change
    size_t count_on(int channel) const {
        size_t n = 0;
        for (const DataPacket& d : data) n += d.channel == channel;
        return n;
    }
    std::mutex& lock() { return m_; }

private:
    static constexpr int kStopIp = 19;

    void run() {
        for (;;) {
            void* p = rt_.sb_get_next_top();
            if (!p) continue;
            const auto* b = static_cast<const uint8_t*>(p);
            const unsigned size = rt_.x_msize_intern(p);
            int renew_channel = -1;
            bool quit = false;
            {
                std::lock_guard<std::mutex> lk(m_);
                if (b[0] == SB_INTERNAL_MARKER) {
                    int32_t word;
                    memcpy(&word, b + 1, 4);
                    const int channel = int(uint32_t(word) >> 24);
                    const int ip = int(uint32_t(word) >> 16 & 0xFF);
                    internals.emplace_back(channel, ip);
                    if (ip == IP_SCAN_STRUC) structures.push_back(scan_struc(channel, b, uint32_t(word) & 0xFFFF));
                    if (ip == IP_SCAN_STRUC || ip == IP_RENEW_POOL) renew_channel = channel;
                    quit = ip == kStopIp && channel == SB_MAIN_PROGRAM_CHANNEL;
                } else {
                    DataPacket d{b[0], 0, std::vector<uint8_t>(b + SB_PACKET_HEADER_SIZE, b + size)};
                    memcpy(&d.stamp, b + 1, 8);
                    queue_order_stamps.push_back(d.stamp);
                    data.push_back(std::move(d));
                }
            }
            rt_.xfree_intern(&p);
            rt_.sb_packet_processed();
            // The host renews a driver's pool once it let go of the old one.
            if (renew_channel >= 0) {
                if (auto* owner = static_cast<SoftDriverSlot*>(rt_.find_channel_owner(renew_channel)))
                    owner->mem_pool_freed();
                std::lock_guard<std::mutex> lk(m_);
                ++renewals;
            }
            cv_.notify_all();
            if (quit) return;
        }
    }

    static ScanStruc scan_struc(int channel, const uint8_t* b, uint32_t payload) {
        ScanStruc s{channel, 0, {}};
        memcpy(&s.data_size, b + SCAN_STRUC_SIZE_OFFSET, 4);
        const size_t n = (payload - SCAN_STRUC_PAYLOAD_HEAD) / sizeof(ScanStrucEntry);
        for (size_t i = 0; i < n; ++i) {
            ScanStrucEntry e;
            memcpy(&e, b + SCAN_STRUC_TABLE_OFFSET + i * sizeof e, sizeof e);
            s.bit_offsets[e.record] = e.bit_offset;
        }
        return s;
    }

    QuellixApi& rt_;
    std::mutex m_;
    std::condition_variable cv_;
    std::thread thread_;
};

// A temporary driver folder with copies of plug-in files and their type
// records, as the program's driver folder holds them.
class DriverFolder {
public:
    DriverFolder() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("drvfolder-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~DriverFolder() { std::filesystem::remove_all(path_); }

    // Copies "<name>_1.so" into the folder and returns its type record.
    DriverTypeRecord add(const std::string& built_file, const std::string& name, int type_id) {
        std::filesystem::copy_file(built_file, path_ / (name + "_1.so"));
        DriverTypeRecord t{};
        t.type_id = type_id;
        t.version = 0x50000;
        t.instance_files = 1;
        snprintf(t.base_path, sizeof t.base_path, "%s", (path_ / name).c_str());
        return t;
    }
    std::string folder() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

inline AddressRecord checked_record(SoftDriverSlot* slot, const char* text) {
    AddressRecord r{};
    snprintf(r.address, sizeof r.address, "%s", text);
    r.value_mask = 0xFFFFFFFF;
    EXPECT_GE(slot->adr_check(&r, 0), 0) << text;
    return r;
}

}  // namespace s5test
