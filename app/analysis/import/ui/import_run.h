#pragma once
// The text import as the shell starts it: CTextImport::Run behind the
// analysis services' RunTextImport.
#include <string>
#include <vector>

#include "analysis/forwarding_services.h"

namespace korvex::analysis {

// What Run returns when the user cancelled a dialog.
inline constexpr int kImportCancelled = -11;
// String resource: the progress text the rows start with.
inline constexpr uint32_t kStrImportProgress = 149;

// Qt name filters from a "name|patterns|name|patterns|" filter text.
std::vector<std::string> name_filters_of(const std::string& filter);

// The analysis services with the text import; every other request goes to
// the services installed before (the shell installs this one over them).
class CImportServices : public ForwardingAnalysisServices {
public:
    using ForwardingAnalysisServices::ForwardingAnalysisServices;

    // 0 with the new signal file's path, -11 cancelled, or the import's
    // message code.
    int RunTextImport(std::string* signal_file) override;
};

}  // namespace korvex::analysis
