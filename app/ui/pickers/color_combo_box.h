#pragma once
// A combo box of colour swatches drawn by the box itself: each entry's
// data is a COLORREF; an entry whose text is "Custom" lets the user mix
// its colour with the colour dialog. GUI thread only.
#include <QComboBox>
#include <QString>
#include <cstdint>

class QPainter;
class QRect;

namespace korvex::ui {

// One entry as the box draws it: the item rectangle in highlight or window
// colour, the swatch (the grey-text colour when disabled) two pixels inside
// with a black outline, or, selected, one and two pixels inside with white
// outlines. No text.
void draw_color_item(QPainter& painter, const QRect& item, uint32_t colorref, bool selected, bool enabled);

class CColorComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CColorComboBox(QWidget* parent = nullptr);

    // Selects the first entry of that colour; else the "Custom" entry takes
    // the colour; else entry 0. Clears blank.
    void SelectColor(uint32_t colorref);
    // The selected entry's colour (0 without a selection). Clears blank.
    uint32_t GetSelectedColor();
    // The new entry's index.
    int AddColor(const QString& text, uint32_t colorref);

    // Set: the closed box shows white instead of the selected swatch.
    int blank = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnSelChange(int index);
};

}  // namespace korvex::ui
