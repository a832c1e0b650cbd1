// The configuration edit holds the values lock while it copies and commits,
// and the packet consumer waits meanwhile: these figures say how long, with
// a full record of 1000 signals in 15 address sets.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "core/config/program_settings.h"
#include "core/config/project_config.h"

using namespace korvex::core;

namespace {

bool g_wrong = false;

// The live record after the edits: the last committed factor in force, the
// rest as filled.
void check_live(benchmark::State& state, CProjectConfig& store, double factor) {
    const ProjectConfigRecord& live = *store.live();
    const AddressRecord& changed = live.address_records[500];
    if (changed.factor == factor && std::strcmp(changed.address, "MW1000") == 0 && live.signal_count == kMaxSignals &&
        live.address_sets[0].member_count == int32_t(live.address_sets[0].members.size()))
        return;
    state.SkipWithError("WRONG: the live configuration after the edits");
    std::printf("WRONG: record 500 holds %s with factor %g, %g committed\n", changed.address, changed.factor, factor);
    g_wrong = true;
}

void fill(ProjectConfigRecord& r) {
    r.address_set_count = kMaxAddressSets;
    for (int i = 0; i < kMaxSignals; ++i) {
        AddressRecord& rec = r.address_records[size_t(i)];
        std::snprintf(rec.address, sizeof rec.address, "MW%d", i * 2);
        rec.reference_count = 1;
        rec.use_counter = 1;
        address_set_comment(rec, "a comment of moderate length");
        r.address_sets[size_t(i % kMaxAddressSets)].members.push_back(&rec);
    }
    for (AddressSet& set : r.address_sets) set.member_count = int32_t(set.members.size());
    r.signal_count = kMaxSignals;
}

void BM_EditCommitOneChange(benchmark::State& state) {
    CProjectConfig store;
    fill(*store.live());
    g_recording_state = uint8_t(state.range(0));
    double factor = 1.0;
    for (auto _ : state) {
        store.BeginEdit();
        store.working()->address_records[500].factor = (factor += 1.0);
        store.EndEdit(true);
    }
    g_recording_state = kStateIdle;
    check_live(state, store, factor);
}
BENCHMARK(BM_EditCommitOneChange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_EditCancelled(benchmark::State& state) {
    CProjectConfig store;
    fill(*store.live());
    const double factor = store.live()->address_records[500].factor;
    for (auto _ : state) {
        store.BeginEdit();
        store.working()->address_records[500].factor = factor + 1;
        store.EndEdit(false);
    }
    check_live(state, store, factor);
}
BENCHMARK(BM_EditCancelled)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_wrong ? 2 : 0;
}
