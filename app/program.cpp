#include "program.h"

#include "analysis/export/ui/export_services.h"
#include "analysis/file_info/ui/file_info_services.h"
#include "analysis/import/ui/import_run.h"
#include "analysis/search/ui/search_services.h"
#include "analysis/statistics/dialog/signal_statistics_dialog.h"
#include "analysis/status_report/ui/status_report_ui_services.h"
#include "config_dialogs/config_dialog_services.h"
#include "config_dialogs/recording_mode/ui/timed_recording_dialog.h"
#include "core/services.h"
#include "shell/korvex_app.h"
#include "shell/signal_window_binding.h"

namespace kc = korvex::core;

// The analysis tools, each over the ones before it: the recording index
// first, then the dialogs the frame opens, the searches last.
struct KorvexProgram::Services {
    korvex::config_dialogs::CConfigDialogs dialogs;
    kc::HeadlessAnalysis no_analysis;
    korvex::analysis::CStatusReportServices index{no_analysis};
    korvex::analysis::CFileInfoServices file_info{index};
    korvex::analysis::CExportServices exports{file_info};
    korvex::analysis::CImportServices imports{exports};
    korvex::analysis::StatisticsAnalysisServices statistics{imports};
    korvex::analysis::CSearchServices searches{statistics};
};

KorvexProgram::KorvexProgram(int& argc, char** argv, std::vector<std::string> args)
    : app_(std::make_unique<CKorvexApp>(argc, argv)), services_(std::make_unique<Services>()) {
    app_->SetCommandLine(std::move(args));
    kc::set_config_dialog_services(&services_->dialogs);
    // A timed recording asks for its start and stop in this dialog.
    korvex::config_dialogs::install_timed_recording_dialog();
    kc::set_analysis_services(&services_->searches);
    // The frame shows signal files in real signal windows.
    app_->on_frame_created = plug_in_signal_windows;
}

bool KorvexProgram::Start() { return app_->InitInstance(); }

int KorvexProgram::Finish() {
    if (finished_) return 0;
    finished_ = true;
    const int code = app_->ExitInstance();
    unplug_signal_windows();
    kc::set_analysis_services(nullptr);
    korvex::config_dialogs::uninstall_timed_recording_dialog();
    kc::set_config_dialog_services(nullptr);
    return code;
}

KorvexProgram::~KorvexProgram() { Finish(); }
