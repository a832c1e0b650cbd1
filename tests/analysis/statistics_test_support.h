#pragma once
// Recordings for the statistics made through the real recording road: a
// text table imported with the S7 driver becomes a signal file, which is
// opened into a slot and read through a channel group as a window reads it.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/import/text_import.h"
#include "analysis/statistics/slot_statistics_source.h"
#include "core/consumer/packet_consumer.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "import_test_support.h"

class StatisticsRoadTest : public ImportRoadTest {
protected:
    void TearDown() override {
        if (slot_ >= 0) korvex::core::signal_slot_close(&slot_);
        ImportRoadTest::TearDown();
    }

    // Imports "Relativzeit;<columns>" rows (times in ms) as a signal file
    // and opens it; formats 1 bool, 7 REAL.
    void Record(const std::string& heading, const std::string& rows,
                const std::vector<uint16_t>& formats) {
        using namespace korvex::analysis;
        const std::string input = (dir_ / "messung.txt").string();
        std::ofstream(input, std::ios::binary) << "Relativzeit;" << heading << "\n" << rows;
        CTextImport engine;
        ASSERT_EQ(engine.SetColumnCount(int(formats.size()) + 1), 1);
        engine.SetColumn(0, kColumnRelativeTime, kS7TypeId, 0, "");
        size_t from = 0;
        for (size_t i = 0; i < formats.size(); ++i) {
            const size_t to = heading.find(';', from);
            engine.SetColumn(int(i) + 1, kColumnSignal, kS7TypeId, formats[i], heading.substr(from, to - from));
            from = to + 1;
        }
        engine.SetLayout(int(formats.size()) + 1, ';', true);
        ASSERT_EQ(engine.Import(input), 0);
        ASSERT_EQ(korvex::core::signal_file_open_into_slot(input + ".sps", &slot_, -1, -1), korvex::core::kSlotOpened);
        ASSERT_EQ(korvex::core::signal_slot_activate(slot_, 0), 1);
    }

    // The recorded signals in channel group `group`, in the given order.
    void Group(int group, const std::vector<std::string>& symbols) {
        using namespace korvex::core;
        // A replay binds the recorded signals to their channel.
        int64_t start = 0, end = 0, next = 0;
        ASSERT_EQ(signal_slot_time_range(slot_, &start, &end, nullptr), 1);
        ASSERT_EQ(signal_slot_seek_time(slot_, end, &next), 1);
        g_quellix_api.sb_wait_until_empty();
        auto* list = static_cast<AddressRecord**>(g_quellix_api.xmalloc_intern(int(symbols.size() * sizeof(void*))));
        for (size_t i = 0; i < symbols.size(); ++i) {
            list[i] = nullptr;
            g_project_config->live()->for_each_used([&](int, AddressRecord& r) {
                if (symbols[i] == r.symbol && r.data_type != 0) list[i] = &r;
            });
            ASSERT_NE(list[i], nullptr) << symbols[i];
        }
        ASSERT_EQ(set_channel_group(group, int(symbols.size()), list), 0);
        channel_ = list[0]->channel;
        void* mine = list;
        g_quellix_api.xfree_intern(&mine);
    }

    korvex::analysis::SlotStatisticsSource Source(int group, int row) const {
        return korvex::analysis::SlotStatisticsSource(slot_, channel_, group, row);
    }

    int slot_ = -1;
    int channel_ = 0;
};
