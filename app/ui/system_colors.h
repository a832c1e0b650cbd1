#pragma once
// The system colours the program paints with, by their classic index,
// taken from the application's palette; and COLORREF (0x00BBGGRR) values.
#include <QColor>
#include <cstdint>

namespace korvex::ui {

enum SysColor {
    kColorScrollbar = 0, kColorBackground = 1, kColorActiveCaption = 2, kColorInactiveCaption = 3, kColorMenu = 4,
    kColorWindow = 5, kColorWindowFrame = 6, kColorMenuText = 7, kColorWindowText = 8, kColorCaptionText = 9,
    kColorActiveBorder = 10, kColorInactiveBorder = 11, kColorAppWorkspace = 12, kColorHighlight = 13,
    kColorHighlightText = 14, kColorBtnFace = 15, kColorBtnShadow = 16, kColorGrayText = 17, kColorBtnText = 18,
    kColorInactiveCaptionText = 19, kColorBtnHighlight = 20, kColor3dDkShadow = 21, kColor3dLight = 22,
    kColorInfoText = 23, kColorInfoBk = 24, kColorHotLight = 26, kColorGradientActiveCaption = 27,
    kColorGradientInactiveCaption = 28, kColorMenuHilight = 29, kColorMenuBar = 30,
};

// The colour of a system colour index from the current palette; black for
// an unknown index.
QColor sys_color(int index);
uint32_t sys_colorref(int index);

QColor colorref_to_qcolor(uint32_t colorref);
uint32_t qcolor_to_colorref(const QColor& color);

}  // namespace korvex::ui
