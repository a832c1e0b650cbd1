#pragma once
// What the import column dialog decides, without widgets: the columns and
// the one page of rows it shows, the guess of each column's kind, which
// radio button and which controls the chosen column gives, and what OK
// writes into the engine. The dialog shows this state and forwards the
// user's actions to the On* handlers.
//
// One driver serves the guess, the format box and the handlers: the
// project's selected driver when it is loaded, else the first loaded one.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/import/text_import.h"

namespace korvex::analysis {

// Dialog template and control ids.
inline constexpr uint32_t kDlgImport = 290;
enum ImportDialogControl : int {
    kIdcImportList = 1041,
    kIdcImportHeading = 1158,
    kIdcSeparatorSemicolon = 1152,
    kIdcSeparatorComma = 1153,
    kIdcSeparatorTab = 1154,
    kIdcSeparatorBlank = 1155,
    kIdcKindRelativeTime = 1054,
    kIdcKindAbsoluteTime = 1055,
    kIdcKindSignal = 1056,
    kIdcKindDate = 1057,
    kIdcKindIgnored = 1058,
    kIdcImportFormat = 1096,
    kIdcImportAddress = 1050,
};

// Messages of the dialog, both with one OK button.
inline constexpr unsigned kMsgImportNoDriver = 0x20100207;
inline constexpr unsigned kMsgImportNoTimeColumn = 0x20100A02;

// The pointer within this many pixels above the list gives it the focus.
inline constexpr int kImportListFocusMargin = 20;
// Added to the widest text of a list column.
inline constexpr int kImportColumnPadding = 15;

struct ImportFormatItem {
    std::string name;
    uint8_t data;  // low byte of the driver's format id
};

class ImportDialogModel {
public:
    // Width of a text in the list's font, in pixels.
    using Measure = std::function<int(const std::string& text)>;

    ImportDialogModel(CTextImport* engine, Measure measure);

    void SetPath(const std::string& path) { path_ = path; }
    const std::string& Path() const { return path_; }

    // Opens the file and fills everything, the list with at most
    // `page_rows` rows. 0 when no driver is loaded: the dialog shows
    // kMsgImportNoDriver and cancels itself.
    int Init(int page_rows);

    // ---- The user's actions ----
    void OnSeparator(int radio_id);
    void OnHeadingCheck(bool heading);
    // 1054, 1055, 1057 or 1058 with the button's caption, which becomes the
    // column's list heading.
    void OnKind(int radio_id, const std::string& caption);
    void OnSignal();
    void OnSelchangeFormat(int index);
    // The edit's text as it is typed (the member behind the control).
    void SetAddressText(const std::string& text) { address_ = text; }
    void OnKillfocusAddress();
    // A column chosen by a click, a header click or a row change (0);
    // true when the chosen column changed.
    bool HighlightColumn(int column);
    // 0: the dialog ends with OK. Otherwise the message to show; it stays.
    unsigned OnOk();
    void OnCancel();

    // True when the pointer lies in the list's rectangle extended upwards
    // by the focus margin.
    static bool PointerNearList(int x, int y, int left, int top, int right, int bottom);

    // ---- What the dialog shows ----
    SoftDriverSlot* Driver() const { return driver_; }
    char Separator() const;
    int SeparatorRadio() const { return separator_radio_; }
    bool Heading() const { return heading_; }
    int CurrentColumn() const { return current_; }
    int ColumnCount() const { return int(headings_.size()); }
    const std::vector<std::string>& Headings() const { return headings_; }
    const std::vector<int>& Widths() const { return widths_; }
    const std::vector<std::vector<std::string>>& Rows() const { return rows_; }
    // Goes up whenever the list's columns or rows were filled again.
    int ListVersion() const { return list_version_; }
    int KindRadio() const { return kind_radio_; }
    bool SignalControlsEnabled() const { return signal_enabled_; }
    const std::vector<ImportFormatItem>& Formats() const { return formats_; }
    int FormatIndex() const { return format_index_; }
    const std::string& Address() const { return address_; }

    // The steps the handlers are made of.
    void FillList(bool rebuild);
    void AnalyseColumns(const std::string& heading_line);
    void ShowColumn(int column);
    void FillFormatCombo();

private:
    // The next line shown as a row after the one read last; 0 at the end.
    int NextRowLine(std::string& line);
    void set_heading(int column, const std::string& text);
    uint8_t selected_format() const;

    CTextImport* engine_;
    Measure measure_;
    std::string path_;
    SoftDriverSlot* driver_ = nullptr;
    int page_rows_ = 0;
    int separator_radio_ = kIdcSeparatorSemicolon;
    bool heading_ = true;
    int current_ = 0;
    std::vector<std::string> headings_;
    std::vector<int> widths_;
    std::vector<std::vector<std::string>> rows_;
    int list_version_ = 0;
    int kind_radio_ = kIdcKindSignal;
    bool signal_enabled_ = true;
    std::vector<ImportFormatItem> formats_;
    int format_index_ = -1;
    std::string address_;
};

}  // namespace korvex::analysis
