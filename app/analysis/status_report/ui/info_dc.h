#pragma once
// The status report's page device over Qt: a QPainter on the report
// view's image or on a printer. Page width and height, when not 0, stand
// for the device's own size (the view's page is as wide as its window).
#include <QColor>
#include <QFont>
#include <QPainter>
#include <memory>

#include "analysis/status_report/page_device.h"

class QImage;
class QPrinter;

namespace korvex::analysis {

// The report's faces in the fonts the program ships: "Courier" monospaced,
// everything else sans serif, the light face light.
QFont report_qfont(const PageFont& font, QPaintDevice* device);

class CInfoDC : public PageDevice {
public:
    explicit CInfoDC(QImage* image);      // painting starts at once
    explicit CInfoDC(QPrinter* printer);  // painting starts with StartDoc
    ~CInfoDC() override;

    int page_width = 0, page_height = 0;

    int PageWidth() const override;
    int PageHeight() const override;
    int LogPixelsY() const override;
    void SelectFont(const PageFont& font) override;
    int TextWidth(const std::string& text) override;
    int TextHeight() override;
    void DrawText(int x, int y, const std::string& text, const PageRect* clip) override;
    uint32_t SetBackground(uint32_t colorref) override;
    void DrawLine(int x0, int y0, int x1, int y1) override;
    void FrameRect(const PageRect& r) override;
    void FillRect(const PageRect& r, uint32_t colorref) override;
    uint32_t SystemColor(int index) override;
    int StartDoc(const std::string& name) override;
    int StartPage() override;
    int EndPage() override;
    int EndDoc() override;

private:
    QPaintDevice* device_;
    QPrinter* printer_ = nullptr;
    QPainter painter_;
    QFont font_;
    QColor background_ = Qt::white;
    bool page_ended_ = false;
};

}  // namespace korvex::analysis
