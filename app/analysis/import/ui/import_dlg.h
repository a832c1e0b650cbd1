#pragma once
// The import column dialog (template 290): the file's first lines, one list
// column per file column with the chosen column drawn inverted, the
// separator, the chosen column's kind and, for a signal column, its value
// format and address. It shows ImportDialogModel and forwards the user's
// actions to it; OK leaves the column table in the engine.
#include <QDialog>
#include <string>

#include "analysis/import/import_columns.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;

namespace korvex::analysis {

// Group boxes and labels of the template, named so their texts come from
// the resources like every control's.
inline constexpr int kIdcSeparatorGroup = 0xFFF1;
inline constexpr int kIdcKindGroup = 0xFFF2;
inline constexpr int kIdcFormatLabel = 0xFFF3;
inline constexpr int kIdcAddressLabel = 0xFFF4;

// Every text the dialog takes from template 290 (0 is the caption).
inline constexpr int kImportDialogTexts[] = {
    0, 1, 2, kIdcImportHeading, kIdcSeparatorSemicolon, kIdcSeparatorComma, kIdcSeparatorTab, kIdcSeparatorBlank,
    kIdcKindRelativeTime, kIdcKindAbsoluteTime, kIdcKindDate, kIdcKindSignal, kIdcKindIgnored,
    kIdcSeparatorGroup, kIdcKindGroup, kIdcFormatLabel, kIdcAddressLabel};

class CImportDlg : public QDialog {
public:
    explicit CImportDlg(CTextImport* engine, QWidget* parent = nullptr);

    void SetPath(const std::string& path) { model_.SetPath(path); }
    // Initialises the dialog and runs it through the dialog runner:
    // QDialog::Accepted or Rejected (also when it cancelled itself).
    int DoModal();
    // False when no driver is loaded: the message is shown and the dialog
    // cancelled.
    bool OnInitDialog();

    bool HeadingFlag() const { return model_.Heading(); }
    const ImportDialogModel& Model() const { return model_; }
    QTableWidget* List() const { return list_; }

    void accept() override;
    void reject() override;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    // A column of radio buttons in the group; a click runs the handler
    // (id, button) and shows the result.
    template <size_t N, class Handler>
    void add_radios(QWidget* group, const int (&ids)[N], int width, Handler on_click);
    int page_rows() const;
    // Brings the controls in line with the model after each action.
    void sync();
    void fill_list();
    void choose_column(int column);

    ImportDialogModel model_;
    QTableWidget* list_ = nullptr;
    QCheckBox* heading_ = nullptr;
    QComboBox* format_ = nullptr;
    QLineEdit* address_ = nullptr;
    int shown_list_version_ = -1;
};

}  // namespace korvex::analysis
