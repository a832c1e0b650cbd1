// Opening a signal file whose configuration holds 45 online sets of 20
// signals into stand-in signal windows through the main frame (slot, rows,
// 45 windows, titles, time-axis fit), beside opening the same file into a
// slot alone. A small timing program; prints its figures.
// Usage: signal_window_open_bench [rounds]   (default 50)

#include <QApplication>
#include <QMdiArea>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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
    const std::string file = shell_test::write_sets_file((dir / "sets45.sps").string(), 45, 20, 1000);
    if (file.empty()) {
        std::fprintf(stderr, "the file could not be written\n");
        return 1;
    }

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
            int sets_with_rows = 0;
            for (int k = 0; k < 45; ++k) sets_with_rows += kc::g_project_config->live()->online_sets[size_t(k)].row_count == 20;
            if (result != 1 || windows != 45 || sets_with_rows != 45) {
                std::printf("frame open: WRONG, result %d, %d windows, %d of 45 sets with their 20 rows\n", result,
                            windows, sets_with_rows);
                return 2;
            }
            frame.CloseAllSignalFiles(0, 0);
            frame.CloseAllWindows();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            free_rows();
        }
    }
    std::printf("file: 45 online sets x 20 signals, %lld bytes; %d rounds\n",
                static_cast<long long>(fs::file_size(file)), rounds);
    std::printf("%-42s %10.3f ms per open\n", "signal_file_open_into_slot alone", slot_ms / rounds);
    std::printf("%-42s %10.3f ms per open (%d windows)\n", "CMainFrame::OpenSignalFile, stand-in windows",
                frame_ms / rounds, windows);
    kc::replay_deinit();
    kc::signal_slots_deinit();
    fs::remove_all(dir);
    return 0;
}
