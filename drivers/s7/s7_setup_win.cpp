// The parts of brisel that show Qt dialogs: setup_win and the symbol-file
// chooser. Without a QApplication neither is shown.
#include <QApplication>

#include "common/driver_engine.h"
#include "common/find_symbol_dialog.h"
#include "s7/cs7_setup_dlg.h"
#include "s7/s7_driver.h"
#include "s7/s7_link.h"
#include "s7/s7_strings.h"

namespace drv::s7 {

namespace {

bool gui_available() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

std::string choose_symbol_file(const std::string& path) {
    if (!gui_available()) return {};
    const int language = state().language_offset;
    CFindSymbol::Texts texts;
    for (auto [field, id] : {std::pair{&texts.title, kTextFindSymbols}, {&texts.list_label, kTextSymbolSets},
                             {&texts.load, kTextLoadSymbols}, {&texts.cancel, kTextCancel},
                             {&texts.step7_type, kTextStep7Symbols}, {&texts.seq_type, kTextSeqFile}})
        if (std::string t = s7_text(language, id); !t.empty()) *field = t;
    CFindSymbol chooser(path, nullptr, texts);
    return chooser.exec() == QDialog::Accepted ? chooser.chosen_path() : std::string();
}

int run_setup_dialog() {
    if (!gui_available()) return -2;
    DriverState& st = state();
    S7SetupModel model(current_settings(), st.connection_state == kConnConnected, st.language_offset,
                       st.symbol_file_path);
    // The dry run registers every driver's connection record, this one's
    // candidate included. The old record goes back whatever the answer:
    // OK may still refuse the station, and only an accepted OK applies it.
    auto try_register = [](const BlConnection& candidate) {
        const BlConnection old = connection_record();
        connection_record() = candidate;
        const int r = runtime().try_register_all_connections();
        connection_record() = old;
        return r;
    };
    CS7SetupDlg dlg(model, try_register, choose_symbol_file);
    const int answer = dlg.exec();
    if (answer == QDialog::Accepted) {
        apply_settings(dlg.committed(), true);
        copy_text(st.symbol_file_path, sizeof st.symbol_file_path, model.symbol_path.c_str());
        return 0;
    }
    return answer == QDialog::Rejected ? -1 : -2;
}

}  // namespace drv::s7
