// Trigger passes and formula evaluations on the consumer's and the signal
// windows' hot paths.
//   TriggerPass/N: 15 armed triggers over 1000 bound signals, each trigger
//     with conditions on N of them spread over its 15 rows, the values
//     alternating so that leaves switch every pass.
//   FormulaEvaluate: a formula of 20 operators over 10 signals.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include <memory>
#include <string>
#include <vector>

#include "core/triggers/pseudo_signals.h"
#include "core/triggers/trigger_engine.h"

using namespace korvex::core;

namespace {

int g_driver_stand_in;
bool g_wrong = false;

std::unique_ptr<ProjectConfigRecord> bound_record() {
    auto rec = std::make_unique<ProjectConfigRecord>();
    for (int i = 0; i < kMaxSignals; ++i) {
        AddressRecord& r = rec->address_records[i];
        r.type = 0x108;
        address_record_set_new_defaults(r, 1, false);
        std::snprintf(r.symbol, sizeof r.symbol, "S%d", i);
        r.driver = reinterpret_cast<SoftDriverSlot*>(&g_driver_stand_in);
        r.reference_count = 1;
        r.option_word = kAddrOptionFormulaOperand;
        r.data_type = 8;
        r.scaled_value = i + 1;
        ++rec->signal_count;
    }
    return rec;
}

void TriggerPass(benchmark::State& state) {
    auto rec = bound_record();
    for (int t = 0; t < kMaxTriggers; ++t) {
        rec->triggers[t].enabled = 1;
        for (int k = 0; k < state.range(0); ++k)
            rec->address_records[(t * 67 + k) % kMaxSignals].cells[t][k % kTriggerRows] = {'>', {}, 100, 5, 0, {}};
    }
    rec->trigger_count = kMaxTriggers;
    int64_t now = 0;
    trigger_engine_set_record(rec.get());
    TriggerEngineHooks hooks;
    hooks.current_sample_time = [&now] { return now; };
    trigger_engine_set_hooks(hooks);
    trigger_engine_init();
    trigger_build_trees(0);
    // Each trigger's condition comes true on every other pass: it fires then.
    int64_t fired = 0, rises = 0;
    for (auto _ : state) {
        ++now;
        const uint32_t v = (now & 1) ? 200 : 50;
        for (AddressRecord& r : rec->address_records) r.current_raw = v;
        trigger_evaluate_all();
        const std::vector<TriggerFired> taken = trigger_take_fired();
        fired += int64_t(taken.size());
        rises += now & 1;
    }
    if (fired != rises * kMaxTriggers) {
        state.SkipWithError("WRONG: the triggers did not fire as their conditions came true");
        std::printf("TriggerPass/%lld: WRONG, %lld fired, %lld asked\n", (long long)state.range(0), (long long)fired,
                    (long long)(rises * kMaxTriggers));
        g_wrong = true;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["leaf_steps_per_s"] =
        benchmark::Counter(double(state.iterations()) * kMaxTriggers * double(state.range(0)), benchmark::Counter::kIsRate);
    trigger_engine_free();
    trigger_engine_set_hooks({});
    trigger_engine_set_record(nullptr);
}
BENCHMARK(TriggerPass)->Arg(4)->Arg(67)->Arg(1000);

void FormulaEvaluate(benchmark::State& state) {
    auto rec = bound_record();
    // 20 operators: (S0)*2+(S1)/(S2)-(S3)*1.5+ ... over S0..S9.
    std::string text = "(S0)";
    const char ops[] = {'*', '+', '/', '-'};
    for (int i = 1; i <= 20; ++i) text += ops[i % 4] + std::string("(S") + std::to_string(i % 10) + ")";
    uint8_t compiled[kFormulaCompiledSize];
    FormulaError error;
    const int n = formula_compile(compiled, text.c_str(), *rec, 1, &error);
    if (n < 0) {
        state.SkipWithError(error.message.c_str());
        return;
    }
    // The same sum by hand: products and quotients first, S<k> is k + 1.
    double want = 0, term = 1;
    for (int i = 0; i <= 20; ++i) {
        const double operand = double(i % 10 + 1);
        const char op = i == 0 ? '*' : ops[i % 4];
        if (op == '*') term *= operand;
        if (op == '/') term /= operand;
        if (op == '+' || op == '-') {
            want += term;
            term = op == '+' ? operand : -operand;
        }
    }
    want += term;
    double v = 0;
    for (auto _ : state) {
        formula_evaluate(compiled, static_cast<size_t>(n), *rec, FormulaMode::kCurrent, &v);
        benchmark::DoNotOptimize(v);
    }
    if (std::abs(v - want) > 1e-9 * std::abs(want)) {
        state.SkipWithError("WRONG: the formula's value");
        std::printf("FormulaEvaluate: WRONG, %.12g, by hand %.12g\n", v, want);
        g_wrong = true;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FormulaEvaluate);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_wrong ? 2 : 0;
}
