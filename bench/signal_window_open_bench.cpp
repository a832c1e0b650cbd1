// Opening a signal file whose configuration holds 45 online sets of 20
// signals into stand-in signal windows through the main frame (slot, rows,
// 45 windows, titles, time-axis fit), beside opening the same file into a
// slot alone. A small timing program; prints its figures. Each open is
// checked (every set's rows hold the signals written into it), and so is
// the file's header.
// KORVEX_BENCH_FLIP flips a bit of the written file's header, or of a
// signal's name in its configuration, before the opens (bench_check.h).
// Usage: signal_window_open_bench [rounds]   (default 50)

#include <QApplication>
#include <QMdiArea>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench_check.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "shell/main_frame.h"
#include "signal_file_maker.h"
#include "ui/commands/command_registry.h"

namespace kc = korvex::core;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

void free_rows() {
    for (kc::OnlineSet& s : kc::g_project_config->live()->online_sets) {
        kc::signal_rows_free(&s.rows);
        s.row_count = 0;
    }
}

// Whether each of the `sets` online sets shows its `signals` rows, row n of
// set k holding signal k * signals + n by address and name, as written.
// Prints the first difference.
bool sets_right(int sets, int signals) {
    for (int k = 0; k < sets; ++k) {
        const kc::OnlineSet& s = kc::g_project_config->live()->online_sets[size_t(k)];
        if (s.row_count != signals) {
            std::printf("set %d: %d rows, %d written\n", k, s.row_count, signals);
            return false;
        }
        for (int n = 0; n < signals; ++n) {
            const AddressRecord* r = s.rows[n].record;
            const std::string address = "MB " + std::to_string(k * signals + n),
                              symbol = "Signal " + std::to_string(k * signals + n);
            if (!r || address != r->address || symbol != r->symbol) {
                std::printf("set %d row %d: %s, written %s (%s)\n", k, n, r ? r->symbol : "no signal",
                            symbol.c_str(), address.c_str());
                return false;
            }
        }
    }
    return true;
}

// The flip asked for: a bit of the header text, or the last digit of a
// signal's name in the written configuration.
void flip_sets_file(const std::string& path) {
    const bench_check::Flip flip = bench_check::asked_flip();
    if (flip == bench_check::Flip::kHeader) bench_check::flip_bit_at(path, 5);
    if (flip != bench_check::Flip::kValue) return;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const std::string name = "Signal 450";
    if (const size_t at = bytes.find(name); at != std::string::npos)
        bench_check::flip_bit_at(path, int64_t(at + name.size() - 1));
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    kc::g_project_config = new kc::CProjectConfig;
    kc::signal_slots_init();
    kc::replay_init();
    const fs::path dir = fs::temp_directory_path() / ("korvex_open_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    struct Remove {
        fs::path dir;
        ~Remove() { fs::remove_all(dir); }
    } remove{dir};
    const std::string file = shell_test::write_sets_file((dir / "sets45.sps").string(), 45, 20, 1000);
    if (file.empty()) {
        std::fprintf(stderr, "the file could not be written\n");
        return 1;
    }
    flip_sets_file(file);

    double slot_ms = 0;
    for (int r = 0; r < rounds; ++r) {
        int slot = -1;
        const auto t0 = Clock::now();
        const int result = kc::signal_file_open_into_slot(file, &slot, -1, -1);
        slot_ms += ms_since(t0);
        if (result != kc::kSlotOpened) {
            std::fprintf(stderr, "open into slot: %d\n", result);
            return 1;
        }
        kc::signal_slot_close(&slot);
        kc::g_project_config->Reset(false, true);
    }

    korvex::ui::CommandRegistry commands;
    double frame_ms = 0;
    int windows = 0;
    {
        CMainFrame frame(commands);
        frame.Create();
        frame.resize(1600, 1000);
        for (int r = 0; r < rounds; ++r) {
            kc::g_project_config->Reset(false, true);
            const auto t0 = Clock::now();
            const int result = frame.OpenSignalFile(file, 0, 0);
            frame_ms += ms_since(t0);
            windows = int(frame.MdiArea()->subWindowList().size());
            // A window per set, each set with its 20 signals as rows.
            if (result != 1 || windows != 45 || !sets_right(45, 20)) {
                std::printf("frame open: WRONG, result %d, %d windows\n", result, windows);
                return 2;
            }
            frame.CloseAllSignalFiles(0, 0);
            frame.CloseAllWindows();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            free_rows();
        }
    }
    // The file opened is the one written, header and all.
    if (!bench_check::file_header_right(file)) return 2;
    std::printf("file: 45 online sets x 20 signals, %lld bytes; %d rounds\n",
                static_cast<long long>(fs::file_size(file)), rounds);
    std::printf("%-42s %10.3f ms per open\n", "signal_file_open_into_slot alone", slot_ms / rounds);
    std::printf("%-42s %10.3f ms per open (%d windows)\n", "CMainFrame::OpenSignalFile, stand-in windows",
                frame_ms / rounds, windows);
    kc::replay_deinit();
    kc::signal_slots_deinit();
    return 0;
}
