#pragma once
// The status report's view (control 1063): the report drawn once into an
// image as tall as the report, shown from the scroll position down; the
// rows of the recordings table can be clicked.
#include <QAbstractScrollArea>
#include <QImage>
#include <functional>

#include "analysis/status_report/status_report_pages.h"

namespace korvex::analysis {

inline constexpr int kWheelPixels = 15;  // per wheel message

class CInfoEdit : public QAbstractScrollArea {
public:
    explicit CInfoEdit(QWidget* parent = nullptr);

    // The page's width: the window's inside with its scroll bar.
    int PageWidth() const;
    // Takes the drawn page and its clickable rows; a scroll bar when the
    // page is taller than the window.
    void SetPage(const QImage& page, const ReportClickBand& band);
    const QImage& Page() const { return page_; }
    const ReportClickBand& Band() const { return band_; }
    int ScrollPosition() const;
    // The row under a point of the window, or -1.
    int RowAt(const QPoint& point) const;

    // Told the row of a click on the recordings table.
    std::function<void(int row)> on_row_clicked;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool InBand(const QPoint& point) const;
    void UpdateRange();

    QImage page_;
    int page_height_ = 0;
    ReportClickBand band_;
};

}  // namespace korvex::analysis
