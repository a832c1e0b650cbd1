#pragma once
// The marker list (template 282, delete mode: hands back the selected
// markers highest first) and the marker search (template 283: moves the
// window's cursor to a chosen marker, or to the next one before or after
// the last one found or the cursor).
#include <QDialog>
#include <optional>
#include <vector>

#include "analysis/search/ui/search_dialogs.h"

class QTreeWidget;

namespace korvex::ui::controls {
class CMultiColumnComboBox;
}

namespace korvex::analysis {

inline constexpr int kMarkerDeleteMode = 2;

class CMarkierung : public QDialog {
public:
    CMarkierung(int window, int mode, QWidget* parent = nullptr);

    void accept() override;  // OnOK
    int GetFirstSelected();
    int GetNextSelected();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillList();

    int window_;
    std::vector<int> selected_;
    size_t reading_ = 0;
    QTreeWidget* list_ = nullptr;
};

class CSearchMarkierung : public QDialog {
public:
    explicit CSearchMarkierung(int window, QWidget* parent = nullptr);

    void OnSearch();
    std::optional<int64_t> LastFound() const { return last_found_; }

private:
    void OnSelectionChange();

    int window_;
    std::optional<int64_t> last_found_;  // none until a marker was found
    ui::controls::CMultiColumnComboBox* markers_ = nullptr;
    SearchDialogControls controls_;
};

}  // namespace korvex::analysis
