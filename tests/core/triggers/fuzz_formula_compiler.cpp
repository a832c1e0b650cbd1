// libFuzzer target for the formula compiler, the evaluator of compiled
// formulas and the reader of stored computed signals (scripts/fuzz.sh).
// The first input byte picks what the rest is: formula text, a compiled
// expression, or stored entries.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/triggers/pseudo_signals.h"

using namespace korvex::core;

namespace {

ProjectConfigRecord& operands() {
    static std::unique_ptr<ProjectConfigRecord> rec = [] {
        auto r = std::make_unique<ProjectConfigRecord>();
        const struct {
            int slot;
            const char* name;
        } names[] = {{0, "Temp"},   {1, "Temp2"},   {2, "T"},     {7, "Motor(1)"}, {40, "Open"},
                     {43, "Press"}, {255, "Level"}, {300, "10"}, {301, "a-b"}};
        for (const auto& n : names) {
            AddressRecord& a = r->address_records[n.slot];
            a.type = 0x108;
            std::snprintf(a.symbol, sizeof a.symbol, "%s", n.name);
            a.reference_count = 1;
            a.option_word = kAddrOptionFormulaOperand;
            a.scaled_value = n.slot + 0.5;
            a.running_maximum = 100;
            ++r->signal_count;
        }
        return r;
    }();
    return *rec;
}

void fuzz_text(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();  // up to the first zero
    uint8_t out[kFormulaCompiledSize];
    FormulaError error;
    const int n = formula_compile(out, text.c_str(), operands(), 1, &error);
    if (n < 0) {
        if (error.code == FormulaErrorCode::kNone || error.position < 0 ||
            error.position > static_cast<int>(text.size()) || error.message.empty())
            __builtin_trap();
        return;
    }
    double value;
    if (n > static_cast<int>(kFormulaCompiledSize) || !formula_check(out, n) ||
        !formula_evaluate(out, n, operands(), FormulaMode::kCurrent, &value))
        __builtin_trap();
    // What the compiler accepted renders to a text that compiles to the same.
    const std::string again = formula_to_text(out, n, &operands(), 1);
    uint8_t out2[kFormulaCompiledSize];
    const int n2 = formula_compile(out2, again.c_str(), operands(), 1, nullptr);
    if (n2 != n || std::memcmp(out, out2, n) != 0) __builtin_trap();
}

void fuzz_compiled(const uint8_t* data, size_t size) {
    double value;
    const bool ok = formula_check(data, size);
    if (ok != formula_evaluate(data, size, operands(), FormulaMode::kHighest, &value)) __builtin_trap();
    (void)formula_to_text(data, size, &operands(), 1);
}

void fuzz_stored(const uint8_t* data, size_t size) {
    CPseudoSignalTable table(&operands());
    if (table.ReplaceAll(data, size - size % kPseudoSignalRecordSize) != 0) return;
    for (int i = 0; i < table.Count(); ++i) {
        (void)table.GetValue(i);
        table.PrepareRange(i);
        (void)table.IsInWindow(i, i % 60);
        (void)table.FormulaToText(table.Entry(i)->compiled, table.Entry(i)->compiled_length);
    }
    std::vector<uint8_t> out(table.Serialize(nullptr));
    table.Serialize(out.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    switch (data[0] % 3) {
        case 0: fuzz_text(data + 1, size - 1); break;
        case 1: fuzz_compiled(data + 1, size - 1); break;
        default: fuzz_stored(data + 1, size - 1); break;
    }
    return 0;
}
