#include "analysis/search/ui/search_services.h"

#include "analysis/search/ui/search_dialogs.h"

namespace korvex::analysis {

int CSearchServices::RunSearchDialog(core::SearchDialog kind, int window, bool absolute_time) {
    const int result = run_search_dialog(int(kind), window);
    return result >= 0 ? result : next_.RunSearchDialog(kind, window, absolute_time);
}

}  // namespace korvex::analysis
