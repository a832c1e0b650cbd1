#pragma once
// CExport50 (template 262): what to export from the active signal window and
// where; its properties button opens the settings of the chosen format:
// CExportTextProperties, CExportPicProperties (271) or CExportHTMLProperties
// (286). Logic in ExportDialogLogic and HtmlPropertiesLogic; the dialogs
// show and forward.
#include <QDialog>
#include <QWidget>

#include "analysis/export/export_dialog_logic.h"
#include "analysis/export/text_properties.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace platform {
class Registry;
}

namespace korvex::analysis {

class CSpinButton;

// Group boxes and labels of the three templates.
inline constexpr int kIdExportRangeGroup = 2620;
inline constexpr int kIdExportFormatGroup = 2621;
inline constexpr int kIdPictureTypeGroup = 2710;
inline constexpr int kIdHtmlLinkGroup = 2860;
inline constexpr int kIdHtmlThumbGroup = 2861;
inline constexpr int kIdHtmlDescriptionLabel = 2862;
inline constexpr int kIdHtmlPageCountLabel = 2863;

class CExport50 : public QDialog {
public:
    // `marked_range`: the window has both marks; `cycle_units`: its
    // recording counts cycles. Building the dialog changes no setting.
    CExport50(bool marked_range, bool cycle_units, QWidget* parent = nullptr);

    // Reads the export settings and shows them, then runs the dialog: IDOK
    // or IDCANCEL.
    int DoModal();
    void OnInitDialog();
    void OnFormatCsv();
    void OnFormatPicture();
    void OnFormatHtml();
    void OnBrowse();
    void OnProperties();
    // Stores the file, range and format and closes with OK; stays open while
    // a signal window lays out, or when the overwrite question is cancelled.
    void OnOK();
    // Null: the per-user store; also for the properties dialogs.
    // The shown file's length, records and rows, for the text properties' estimate.
    void SetExtent(const TextExportExtent& extent) { extent_ = extent; }
    void SetRegistry(platform::Registry* registry) { registry_ = registry; }

    const ExportDialogLogic& Logic() const { return logic_; }

private:
    void Build();
    void UpdateData(bool save);
    void OnFormat(int format);
    platform::Registry& Store() const;

    ExportDialogLogic logic_;
    TextExportExtent extent_;
    platform::Registry* registry_ = nullptr;
    QButtonGroup* ranges_ = nullptr;
    QButtonGroup* formats_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* label_ = nullptr;
    QPushButton* properties_ = nullptr;
};

class CExportPicProperties : public QDialog {
public:
    explicit CExportPicProperties(QWidget* parent = nullptr);
    void OnInitDialog();
    void OnOK();
    void SetRegistry(platform::Registry* registry) { registry_ = registry; }

private:
    QButtonGroup* types_ = nullptr;
    platform::Registry* registry_ = nullptr;
};

class CExportHTMLProperties : public QDialog {
public:
    explicit CExportHTMLProperties(QWidget* parent = nullptr);
    void OnInitDialog();
    // Spin 1302.
    void OnDeltaPosCount(int delta);
    // Refuses a page count outside 1 to 10000 with a message; else stores
    // and closes with OK.
    void OnOK();
    void SetRegistry(platform::Registry* registry) { registry_ = registry; }

    const HtmlPropertiesLogic& Logic() const { return logic_; }

private:
    void Build();
    void UpdateData(bool save);

    HtmlPropertiesLogic logic_;
    platform::Registry* registry_ = nullptr;
    QButtonGroup* links_ = nullptr;
    QButtonGroup* sizes_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QLineEdit* count_ = nullptr;
    CSpinButton* count_spin_ = nullptr;
};

}  // namespace korvex::analysis
