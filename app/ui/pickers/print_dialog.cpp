#include "ui/pickers/print_dialog.h"

#include <QPrinter>

#include "ui/dialogs/dialog_kit.h"

namespace korvex::ui {

PrintDialogChoices print_dialog_choices(uint32_t flags) {
    PrintDialogChoices c{};
    c.options = QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintCollateCopies;
    if (!(flags & PD_NOSELECTION)) c.options |= QAbstractPrintDialog::PrintSelection;
    if (!(flags & PD_NOPAGENUMS)) c.options |= QAbstractPrintDialog::PrintPageRange;
    // Printing to a PDF file stays offered whatever the flags say: on a
    // machine without printers it is the only printer the dialog lists.
    c.options |= QAbstractPrintDialog::PrintToFile;
    c.range = QAbstractPrintDialog::AllPages;
    if ((flags & PD_PAGENUMS) && !(flags & PD_NOPAGENUMS)) c.range = QAbstractPrintDialog::PageRange;
    if ((flags & PD_SELECTION) && !(flags & PD_NOSELECTION)) c.range = QAbstractPrintDialog::Selection;
    return c;
}

CVEXPrintDialog::CVEXPrintDialog(bool print_setup_only, uint32_t pd_flags, QWidget* parent, QPrinter* printer)
    : QPrintDialog(printer, parent), flags(pd_flags) {
    // The page setup alone has no range to choose.
    if (print_setup_only) flags |= PD_NOSELECTION | PD_NOPAGENUMS;
}

void CVEXPrintDialog::OnInitDialog() {
    const PrintDialogChoices c = print_dialog_choices(flags);
    setOptions(c.options);
    if (c.options & QAbstractPrintDialog::PrintPageRange) {
        setMinMax(min_page, max_page);
        setFromTo(from_page, to_page);
    }
    setPrintRange(c.range);
}

int CVEXPrintDialog::DoModal() {
    OnInitDialog();
    if (run_modal(*this) != QDialog::Accepted) return kIdCancel;
    flags &= ~(PD_SELECTION | PD_PAGENUMS);
    switch (printRange()) {
        case QAbstractPrintDialog::Selection: flags |= PD_SELECTION; break;
        case QAbstractPrintDialog::PageRange:
            flags |= PD_PAGENUMS;
            from_page = fromPage();
            to_page = toPage();
            break;
        default: break;
    }
    return kIdOk;
}

}  // namespace korvex::ui
