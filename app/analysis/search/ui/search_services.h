#pragma once
// The analysis services with the search dialogs; every other request goes
// to the services installed before (the program installs this one over them).
#include "analysis/forwarding_services.h"

namespace korvex::analysis {

class CSearchServices : public ForwardingAnalysisServices {
public:
    using ForwardingAnalysisServices::ForwardingAnalysisServices;

    int RunSearchDialog(core::SearchDialog kind, int window, bool absolute_time) override;
};

}  // namespace korvex::analysis
