#include "analysis/import/text_import.h"
#include "analysis/import/ui/import_run.h"
#include "core/config/program_settings.h"

namespace korvex::analysis {

int CImportServices::RunTextImport(std::string* signal_file) {
    CTextImport engine;
    const int result = engine.Run();
    if (result == 0 && signal_file) *signal_file = core::g_signal_file_path;
    return result;
}

}  // namespace korvex::analysis
