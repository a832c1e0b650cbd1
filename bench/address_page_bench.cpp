// The address page's lists: a symbol list of 100,000 rows filled and typed
// ahead keystroke by keystroke (the last row is the one looked for), beside
// a QStandardItemModel fill and a plain scan of the same rows; and a paste of
// 1000 clipboard lines into the working copy. A stand-in driver checks and
// orders the addresses, so the figures are the page's own. A small timing
// program; prints its figures.
// Usage: address_page_bench [rows]   (default 100000)
#include <QCoreApplication>
#include <QStandardItemModel>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config_dialogs/addresses/address_page_model.h"
#include "core/config/project_config.h"

using namespace korvex;
using config_dialogs::SymbolRow;

namespace {

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// "MW n" in the S7 form with a blank, word type.
int fake_check(AddressRecord* r, int) {
    if (std::strncmp(r->address, "MW", 2) != 0) return -1;
    r->type = kAddrTypeWord;
    return 0;
}
int fake_compare(AddressRecord* a, AddressRecord* b) {
    const int na = std::atoi(a->address + 2), nb = std::atoi(b->address + 2);
    return na < nb ? -1 : na > nb;
}
int fake_split(AddressRecord*) { return 0; }
int fake_default_format(const uint16_t*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::vector<SymbolRow> table(size_t(rows) + 1);
    for (int i = 0; i < rows; ++i) {
        std::snprintf(table[size_t(i)].address, sizeof table[0].address, "MW %6d", 2 * i);
        std::snprintf(table[size_t(i)].symbol, sizeof table[0].symbol, "Symbol_%d", i);
        std::snprintf(table[size_t(i)].comment, sizeof table[0].comment, "Kommentar der Zeile %d", i);
    }
    SoftDriverSlot driver{};
    std::strcpy(driver.name, "bench");
    driver.symbol_table = reinterpret_cast<SymbolEntry*>(table.data());
    driver.adr_check = fake_check;
    driver.adr_compare = fake_compare;
    driver.adr_split = fake_split;
    driver.adr_get_default_format = fake_default_format;

    core::CProjectConfig config;
    config.hooks().address_capacity = [](SoftDriverSlot*) { return 0; };
    core::g_project_config = &config;
    config.BeginEdit();
    config_dialogs::AddressPageModel model([&] { return std::vector<SoftDriverSlot*>{&driver}; });

    auto start = Clock::now();
    model.Init();  // the sets and the symbol list
    const double fill = ms_since(start);

    // Keystrokes of the last row's address, blanks left out as typed.
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "MW%d", 2 * (rows - 1));
    double worst = 0, total = 0;
    bool right = true;
    std::string typed;
    for (const char* p = wanted; *p; ++p) {
        typed += *p;
        start = Clock::now();
        const int row = model.OnTyped(0, typed, true, false);
        const double t = ms_since(start);
        total += t;
        worst = std::max(worst, t);
        if (!p[1] && row != rows - 1) {
            std::printf("type-ahead: WRONG, found row %d, not %d\n", row, rows - 1);
            right = false;
        }
    }

    start = Clock::now();
    QStandardItemModel standard(rows, 3);
    for (int i = 0; i < rows; ++i) {
        standard.setItem(i, 0, new QStandardItem(QString::fromUtf8(table[size_t(i)].address)));
        standard.setItem(i, 1, new QStandardItem(QString::fromUtf8(table[size_t(i)].symbol)));
        standard.setItem(i, 2, new QStandardItem(QString::fromUtf8(table[size_t(i)].comment)));
    }
    const double standard_fill = ms_since(start);

    start = Clock::now();
    int found = -1;
    for (int i = 0; i < rows && found < 0; ++i)
        if (std::strncmp(table[size_t(i)].symbol, "Symbol_", 7) == 0 && std::atoi(table[size_t(i)].symbol + 7) == rows - 1)
            found = i;
    const double scan = ms_since(start);

    std::string clipboard;
    for (int i = 0; i < 1000; ++i)
        clipboard += "MW " + std::to_string(2 * i) + ";Symbol_" + std::to_string(i) + ";Kommentar\r\n";
    start = Clock::now();
    model.PasteAddresses(clipboard);
    const double paste = ms_since(start);

    std::printf("symbol rows                      %d\n", rows);
    std::printf("page symbol list fill            %8.2f ms\n", fill);
    std::printf("type-ahead, %zu keystrokes        %8.2f ms total, %.2f ms worst\n", std::strlen(wanted), total, worst);
    std::printf("QStandardItemModel fill          %8.2f ms\n", standard_fill);
    std::printf("plain scan to the last row       %8.2f ms (row %d)\n", scan, found);
    std::printf("paste of 1000 lines              %8.2f ms (%zu lines listed)\n", paste, model.Lines().size());
    if (found != rows - 1 || model.Lines().size() != 1000) {
        std::printf("WRONG: the scan found row %d of %d, the paste listed %zu of 1000 lines\n", found, rows - 1,
                    model.Lines().size());
        right = false;
    }
    config.EndEdit(false);
    core::g_project_config = nullptr;
    return right ? 0 : 2;
}
