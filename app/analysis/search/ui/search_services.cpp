#include "analysis/search/ui/search_services.h"

#include "analysis/search/ui/marker_dialogs.h"
#include "analysis/search/ui/pattern_search_dialog.h"
#include "analysis/search/ui/time_search_dialog.h"
#include "analysis/search/ui/search_dialogs.h"
#include "ui/dialogs/dialog_kit.h"

namespace korvex::analysis {

namespace {

int run_until_closed(QDialog& dialog) {
    ui::run_modal(dialog);
    return core::kIdCancel;
}

}  // namespace

int CSearchServices::RunSearchDialog(core::SearchDialog kind, int window, bool absolute_time) {
    switch (kind) {
        case core::SearchDialog::BitPattern:
        case core::SearchDialog::Edge: {
            CPatternSearchDlg dialog(kind == core::SearchDialog::Edge ? kEdgeMode : kPatternMode, window);
            return run_until_closed(dialog);
        }
        case core::SearchDialog::Trigger: {
            CTriggerSearchDlg dialog(window);
            return run_until_closed(dialog);
        }
        case core::SearchDialog::Analog: {
            CAnalogSearchDlg dialog(window);
            return run_until_closed(dialog);
        }
        case core::SearchDialog::Time: {
            CTimeSearchDlg dialog(window, absolute_time);
            return run_until_closed(dialog);
        }
        case core::SearchDialog::Marker: {
            CSearchMarkierung dialog(window);
            return run_until_closed(dialog);
        }
    }
    return next_.RunSearchDialog(kind, window, absolute_time);
}

int CSearchServices::RunMarkerList(int window, int mode, std::vector<int>* selected) {
    if (selected) selected->clear();
    CMarkierung dialog(window, mode);
    if (ui::run_modal(dialog) != QDialog::Accepted) return core::kIdCancel;
    for (int i = dialog.GetFirstSelected(); selected && i >= 0; i = dialog.GetNextSelected()) selected->push_back(i);
    return core::kIdOk;
}

}  // namespace korvex::analysis
