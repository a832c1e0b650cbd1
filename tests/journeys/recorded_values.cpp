#include "recorded_values.h"

#include <gtest/gtest.h>

#include "core/config/project_config.h"
#include "core/consumer/channel_table.h"
#include "core/signal_files/signal_file_reader.h"

namespace journey {

namespace kc = korvex::core;

size_t channels_with_values(const std::string& path) {
    kc::SignalFileReader reader;
    std::vector<kc::ChannelListEntry> channels;
    EXPECT_EQ(reader.open(path), kc::SfResult::kOk) << path;
    EXPECT_EQ(reader.read_channel_list(channels), kc::SfResult::kOk);
    std::vector<uint8_t> config;
    EXPECT_EQ(reader.read_config_chunk(config), kc::SfResult::kOk);
    EXPECT_FALSE(config.empty()) << "the file keeps no configuration";
    size_t with_values = 0;
    for (const kc::ChannelListEntry& c : channels) with_values += c.count > 0 ? 1 : 0;
    return with_values;
}

namespace {

// Calls `visit` with each record of the file's data area in file order, up
// to the channel list; without `payloads` only the headers are read.
template <class Visit>
void walk_records(const std::string& path, bool payloads, Visit visit) {
    kc::SignalFileReader reader;
    EXPECT_EQ(reader.open(path), kc::SfResult::kOk) << path;
    if (!reader.is_open()) return;
    for (int64_t pos = kc::kSignalFileDataStart;;) {
        kc::SignalRecord rec;
        const kc::SfResult r = reader.read_record(pos, rec, payloads);
        EXPECT_EQ(r, kc::SfResult::kOk) << "record at " << pos;
        if (r != kc::SfResult::kOk || rec.header.type == kc::kRecChannelList) return;
        pos = rec.next();
        visit(rec);
    }
}

// An address table's entries: (index in the address table, bit offset in a scan).
std::vector<std::pair<int, int>> table_entries(const std::vector<uint8_t>& p) {
    std::vector<std::pair<int, int>> table;
    for (size_t at = 12; at + 4 <= p.size(); at += 4)
        table.push_back({kc::sf_get_u16(&p[at]), kc::sf_get_u16(&p[at + 2])});
    return table;
}

// The raw value of address-table entry (index, bit offset) in a scan.
bool raw_of(const kc::ProjectConfigRecord& project, int index, int bit_offset, const uint8_t* scan, size_t size,
            uint32_t* raw) {
    if (index < 0 || index >= kc::kMaxSignals) return false;
    const int type = project.address_records[size_t(index)].type & 0xFF;
    const int width = kc::acq_value_width(type);
    const size_t at = size_t(bit_offset / 8);
    if (width == 0 || at + size_t(width) > size) return false;
    if (type == kc::kAcqBit || type == kc::kAcqSignedBit) {
        *raw = (scan[at] >> (bit_offset % 8)) & 1u;
        return true;
    }
    *raw = 0;
    for (int b = width - 1; b >= 0; --b) *raw = *raw << 8 | scan[at + size_t(b)];
    return true;
}

}  // namespace

std::vector<StoredRecord> stored_records(const std::string& path) {
    std::vector<StoredRecord> out;
    walk_records(path, false, [&](const kc::SignalRecord& rec) {
        const int type = rec.header.type;
        if (type != kc::kRecTimeIndex && type != kc::kRecTriggerIndex && type != kc::kRecBlockIndex)
            out.push_back({type, rec.header.channel, rec.header.time});
    });
    return out;
}

std::map<int, std::vector<StoredValue>> stored_values(const std::string& path,
                                                      const kc::ProjectConfigRecord& project) {
    std::map<int, std::vector<StoredValue>> out;
    std::map<int, std::vector<std::pair<int, int>>> tables;  // by channel
    walk_records(path, true, [&](const kc::SignalRecord& rec) {
        const std::vector<uint8_t>& p = rec.payload;
        if (rec.header.type == kc::kRecAddressTable && p.size() >= 12) {
            tables[rec.header.channel] = table_entries(p);
        } else if (rec.header.type == kc::kRecEndOfChannel) {
            for (const auto& [index, bit] : tables[rec.header.channel]) out[index].push_back({rec.header.time, 0, true});
        } else if (rec.header.type == kc::kRecData || rec.header.type == kc::kRecFullState) {
            for (const auto& [index, bit] : tables[rec.header.channel]) {
                uint32_t raw = 0;
                if (raw_of(project, index, bit, p.data(), p.size(), &raw)) out[index].push_back({rec.header.time, raw});
            }
        }
    });
    return out;
}

std::vector<StoredBlock> stored_blocks(const std::string& path, const kc::ProjectConfigRecord& project) {
    std::vector<StoredBlock> out;
    std::map<int, std::vector<std::pair<int, int>>> tables;  // by channel
    walk_records(path, true, [&](const kc::SignalRecord& rec) {
        const std::vector<uint8_t>& p = rec.payload;
        const int channel = rec.header.channel;
        if (rec.header.type == kc::kRecAddressTable && p.size() >= 12) {
            tables[channel] = table_entries(p);
        } else if (rec.header.type == kc::kRecScanBlock && p.size() >= 4) {
            StoredBlock b;
            b.time = rec.header.time;
            b.channel = channel;
            const int n = kc::sf_get_u16(&p[0]), f = kc::sf_get_u16(&p[2]);
            EXPECT_GE(p.size(), 4 + size_t(f) * 3) << "block at " << rec.header.time;
            if (n <= 0 || p.size() < 4 + size_t(f) * 3) return;
            const size_t data = p.size() - 4 - size_t(f) * 3;
            const size_t size = data / size_t(n);
            EXPECT_EQ(size * size_t(n), data) << "a block's scans of unequal size";
            for (int i = 0; i < n; ++i) {
                std::map<int, uint32_t> scan;
                for (const auto& [index, bit] : tables[channel]) {
                    uint32_t raw = 0;
                    if (raw_of(project, index, bit, &p[4 + size_t(i) * size], size, &raw)) scan[index] = raw;
                }
                b.scans.push_back(std::move(scan));
            }
            for (int k = 0; k < f; ++k) {
                const uint8_t* e = &p[4 + data + size_t(k) * 3];
                b.firings.push_back({e[0], kc::sf_get_u16(e + 1)});
            }
            out.push_back(std::move(b));
        }
    });
    return out;
}

const StoredValue* value_in_force(const std::vector<StoredValue>& values, int64_t time) {
    const StoredValue* last = nullptr;
    for (const StoredValue& v : values)
        if (v.time <= time) last = &v;
    return last && !last->ended ? last : nullptr;
}

QString value_at(const std::vector<StoredValue>& values, int64_t time, int type) {
    const StoredValue* last = value_in_force(values, time);
    if (!last) return {};
    return integer_text(last->raw, type);
}

QString integer_text(uint32_t raw, int type) {
    switch (type) {
        case kc::kAcqSignedByte: return QString::number(int8_t(raw));
        case kc::kAcqSignedWord: return QString::number(int16_t(raw));
        case kc::kAcqSignedDword: return QString::number(int32_t(raw));
        default: return QString::number(raw);
    }
}

}  // namespace journey
