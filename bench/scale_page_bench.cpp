// The scaling page's list of 1000 signals of the S7 driver brisel: filled as
// the page does it, asking the driver for the format rows again for every
// text that needs them, beside the same fill over one cached table of rows
// per driver and width, in the same run. A small timing program; prints its
// figures.
// Usage: scale_page_bench [signals] [rounds]   (default 1000, 20)
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config_dialogs/scaling/scaling_model.h"
#include "core/config/config_chunk.h"
#include "core/config/project_config.h"
#include "core/triggers/pseudo_signals.h"
#include "platform/dynlib.h"

using namespace korvex;

namespace {

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The driver's functions bound into a slot, as the runtime binds them.
bool bind_brisel(SoftDriverSlot& slot) {
    std::string error;
    void* handle = platform::dynlib_open(BRISEL_PATH, &error);
    if (!handle) {
        std::fprintf(stderr, "brisel: %s\n", error.c_str());
        return false;
    }
    slot.hmodule = handle;
    std::strcpy(slot.name, "brisel_1");
#define BIND_DRIVER_FUNCTION(name) \
    slot.name = reinterpret_cast<decltype(slot.name)>(platform::dynlib_symbol(handle, #name, &error));
    SOFTDRV_FUNCTIONS(BIND_DRIVER_FUNCTION)
#undef BIND_DRIVER_FUNCTION
    return slot.adr_check && slot.adr_get_available_formats;
}

double fill_ms(config_dialogs::ScalingModel& model, int rounds) {
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) model.FillList();
    return ms_since(start) / rounds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int signal_total = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
    SoftDriverSlot driver{};
    if (!bind_brisel(driver)) return 1;

    core::CProjectConfig config;
    core::g_project_config = &config;
    core::CPseudoSignalTable computed(config.live());
    core::g_computed_signals = &computed;
    core::ProjectConfigRecord& live = *config.live();
    live.selected_driver = &driver;
    for (int i = 0; i < signal_total && i < core::kMaxSignals; ++i) {
        AddressRecord& r = live.address_records[size_t(i)];
        std::snprintf(r.address, sizeof r.address, i % 2 ? "MW %d" : "MD %d", 4 * i);
        r.driver = &driver;
        driver.adr_check(&r, 0);
        std::snprintf(r.symbol, sizeof r.symbol, "Signal_%d", i);
        r.value_format = uint16_t(driver.adr_get_default_format(&r.type));
        r.reference_count = 1;
        r.factor = 1.5;
        r.value_mask = ~0u;
        r.option_word = i % 3 ? 0 : kAddrOptionFixedRange;
        r.raw_maximum = 1000;
        ++live.signal_count;
    }
    config.BeginEdit();

    config_dialogs::ScalingModel asked;
    std::map<std::pair<SoftDriverSlot*, int>, std::vector<AdrFormatEntry>> tables;
    config_dialogs::ScalingModel cached([&tables](AddressRecord* signal) {
        auto key = std::make_pair(signal->driver, config_dialogs::width_code(*signal));
        auto it = tables.find(key);
        if (it == tables.end()) it = tables.emplace(key, config_dialogs::driver_format_rows(signal)).first;
        return it->second;
    });
    fill_ms(asked, 1);  // warm up
    fill_ms(cached, 1);
    const double per_row = fill_ms(asked, rounds);
    const double per_table = fill_ms(cached, rounds);
    std::printf("FillList of %d signals (%d rounds)\n", live.signal_count, rounds);
    std::printf("  format rows fetched per text: %8.3f ms\n", per_row);
    std::printf("  one cached table per driver and width: %8.3f ms\n", per_table);
    // Both ways show the same list, a line per signal, every line with text.
    bool right = asked.Lines().size() == size_t(live.signal_count) && cached.Lines().size() == asked.Lines().size();
    for (size_t i = 0; right && i < asked.Lines().size(); ++i)
        right = asked.Lines()[i].texts == cached.Lines()[i].texts && !asked.Lines()[i].texts[0].empty();
    if (!right) std::printf("WRONG: the two fills do not show the same %d lines\n", live.signal_count);
    config.EndEdit(false);
    core::g_computed_signals = nullptr;
    core::g_project_config = nullptr;
    return right ? 0 : 2;
}
