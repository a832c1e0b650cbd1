#pragma once
// The analysis services with the signal file information and the file
// dialog with comment; every other request goes to the services installed
// before (the shell installs this one over them).
#include "analysis/forwarding_services.h"

namespace korvex::analysis {

class CFileInfoServices : public ForwardingAnalysisServices {
public:
    using ForwardingAnalysisServices::ForwardingAnalysisServices;

    // Open: the read-only comment of the selected file; save: `*comment`
    // editable, asking before a file is overwritten. Default extension "sps".
    int RunFileCommentDialog(bool open, const std::string& initial_name, const std::string& filter,
                             std::string* path, std::string* comment) override;
    int RunSignalFileInfo(int window, int slot) override;
};

}  // namespace korvex::analysis
