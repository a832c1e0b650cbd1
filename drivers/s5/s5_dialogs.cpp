#include "s5/s5_dialogs.h"

#include "common/driver_engine.h"
#include "s5/s5_setup_dlg.h"
#include "s5/serial_ports.h"

#include <QApplication>
#include <QFileDialog>

namespace drv::s5 {

namespace {

bool have_gui() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

int run_setup_dialog(const S5SetupValues& current, int language_offset, const S5SetupLogic::DryRun& dry_run,
                     S5SetupValues* chosen) {
    if (!have_gui()) return -2;
    S5SetupLogic logic(current, language_offset, probe_serial_ports());
    CS5SetupDlg dlg(logic, dry_run);
    const int r = dlg.exec();
    if (r == QDialog::Accepted) {
        *chosen = logic.result();
        return 0;
    }
    return r == QDialog::Rejected ? -1 : -2;
}

std::optional<std::string> ask_symbol_file(const char* start) {
    if (!have_gui()) return std::nullopt;
    QFileDialog dlg(nullptr, QStringLiteral("S5-Symboldatei laden"), QString::fromUtf8(start ? start : ""),
                    QStringLiteral("Symboldatei (*.SEQ) (*.seq *.SEQ)"));
    dlg.setDefaultSuffix(QStringLiteral("seq"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().front().toStdString();
}

}  // namespace drv::s5
