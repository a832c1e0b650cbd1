#pragma once
// The print command's dialog: Qt's print dialog driven by the classic
// print-dialog flags and page numbers, so the command can offer a page
// range and a selection and preselect either.
#include <QPrintDialog>
#include <cstdint>

class QPrinter;

namespace korvex::ui {

// Print-dialog flags.
inline constexpr uint32_t PD_SELECTION = 0x1;
inline constexpr uint32_t PD_PAGENUMS = 0x2;
inline constexpr uint32_t PD_NOSELECTION = 0x4;
inline constexpr uint32_t PD_NOPAGENUMS = 0x8;
inline constexpr uint32_t PD_USEDEVMODECOPIESANDCOLLATE = 0x40000;
inline constexpr uint32_t PD_HIDEPRINTTOFILE = 0x100000;

// What Qt's dialog offers and preselects for a set of flags.
struct PrintDialogChoices {
    QAbstractPrintDialog::PrintDialogOptions options;
    QAbstractPrintDialog::PrintRange range;
};
PrintDialogChoices print_dialog_choices(uint32_t flags);

class CVEXPrintDialog : public QPrintDialog {
public:
    CVEXPrintDialog(bool print_setup_only, uint32_t flags, QWidget* parent, QPrinter* printer);

    // Set by the caller before DoModal; read back after OK: the chosen
    // range (PD_SELECTION, PD_PAGENUMS or neither for all) and pages.
    uint32_t flags;
    int min_page = 1, max_page = 1, from_page = 1, to_page = 1;
    // 1 when the active window has a cursor range to print.
    int range_available = 0;

    int DoModal();  // kIdOk or kIdCancel
    // Flags and pages into the dialog.
    void OnInitDialog();
};

}  // namespace korvex::ui
