#include "analysis/import/text_import.h"
#include "analysis/import/ui/import_run.h"
#include "core/config/program_settings.h"

namespace korvex::analysis {

int CImportServices::RunTextImport(std::string* signal_file) {
    // The engine records under g_signal_file_path; afterwards it is the
    // user's signal-file folder again, wherever the table came from.
    const std::string users_folder = core::g_signal_file_path;
    CTextImport engine;
    const int result = engine.Run();
    if (result == 0 && signal_file) *signal_file = core::g_signal_file_path;
    core::copy_text_field(core::g_signal_file_path, sizeof core::g_signal_file_path, users_folder);
    return result;
}

}  // namespace korvex::analysis
