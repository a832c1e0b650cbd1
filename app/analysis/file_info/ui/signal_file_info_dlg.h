#pragma once
// The information about a shown signal file (template 202): its name, size,
// start, duration, signal and trigger-event counts, computed when the
// dialog is built, and its comment, written back into the file on OK.
#include <QDialog>
#include <string>

#include "analysis/file_info/file_info_texts.h"

class QPlainTextEdit;

namespace korvex::analysis {

class CSignalFileInfoDlg : public QDialog {
public:
    // `window`: the signal window that shows the file, which gets the
    // statistics command of button 1071.
    CSignalFileInfoDlg(int window, int slot, QWidget* parent = nullptr);

    const SignalFileInfoTexts& Texts() const { return texts_; }
    void accept() override;  // OnOK

private:
    void Build();
    void OnInitDialog();
    void OnStatistics();

    int window_, slot_;
    std::string file_;
    SignalFileInfoTexts texts_;
    QPlainTextEdit* comment_ = nullptr;
};

// Runs the dialog modally (through the dialog-runner seam): IDOK or IDCANCEL.
int run_signal_file_info(int window, int slot);

}  // namespace korvex::analysis
