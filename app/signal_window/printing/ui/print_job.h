#pragma once
// What a signal window's print job uses: the printer as the spooler's
// calls (a QPrinter, or a test's stand-in) and the modeless progress
// dialog (template 160) with its cancel button.
#include <QDialog>
#include <QPainter>
#include <string>

class QLabel;
class QPrinter;
class QPushButton;

namespace korvex::sigwin {

// The spooler's calls of one document; results above 0 are success,
// others the spooler's error codes.
class CPrintTarget {
public:
    virtual ~CPrintTarget() = default;
    virtual int StartDoc(const std::string& document) = 0;
    virtual int StartPage() = 0;
    virtual int EndPage() = 0;
    virtual int EndDoc() = 0;
    virtual void AbortDoc() = 0;
    // Valid between StartDoc and EndDoc or AbortDoc.
    virtual QPainter* Painter() = 0;
    // The page's device (its sizes and resolution); valid before StartDoc.
    virtual QPaintDevice* Device() = 0;
};

// A QPrinter (a PDF file in tests): the document begins with its first page.
class CQPrinterTarget : public CPrintTarget {
public:
    explicit CQPrinterTarget(QPrinter* printer) : printer_(printer) {}
    ~CQPrinterTarget() override;
    int StartDoc(const std::string& document) override;
    int StartPage() override;
    int EndPage() override { return 1; }
    int EndDoc() override;
    void AbortDoc() override;
    QPainter* Painter() override { return &painter_; }
    QPaintDevice* Device() override;

private:
    QPrinter* printer_;
    QPainter painter_;
    bool first_page_ = true;
};

// Template 160: file 1086, document 1089, sheet 1090, cancel 1087.
class CPrintProgressDlg : public QDialog {
public:
    static constexpr int kFile = 1086, kCancel = 1087, kDocument = 1089, kSheet = 1090;

    explicit CPrintProgressDlg(QWidget* parent);
    void SetText(int id, const QString& text);
    QString Text(int id) const;
    // The cancel button was pressed since the dialog was made.
    bool CancelPressed() const { return cancel_pressed_; }

private:
    bool cancel_pressed_ = false;
};

}  // namespace korvex::sigwin
