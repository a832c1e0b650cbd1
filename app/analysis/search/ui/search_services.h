#pragma once
// The analysis services with the search dialogs and the marker list; every
// other request goes to the services installed before (the program
// installs this one over them).
#include "analysis/forwarding_services.h"

namespace korvex::analysis {

class CSearchServices : public ForwardingAnalysisServices {
public:
    using ForwardingAnalysisServices::ForwardingAnalysisServices;

    // The dialog of `kind` for the window, until the user closes it: IDCANCEL.
    int RunSearchDialog(core::SearchDialog kind, int window, bool absolute_time) override;
    // Delete mode: IDOK with the chosen markers highest first, or IDCANCEL.
    int RunMarkerList(int window, int mode, std::vector<int>* selected) override;
};

}  // namespace korvex::analysis
