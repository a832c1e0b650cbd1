#include "ui/system_colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace korvex::ui {

namespace {

struct RoleOf {
    int index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// One table from the classic indexes to palette roles.
constexpr RoleOf kRoles[] = {
    {kColorScrollbar, QPalette::Active, QPalette::Mid},
    {kColorBackground, QPalette::Active, QPalette::Dark},
    {kColorActiveCaption, QPalette::Active, QPalette::Highlight},
    {kColorInactiveCaption, QPalette::Inactive, QPalette::Mid},
    {kColorMenu, QPalette::Active, QPalette::Window},
    {kColorWindow, QPalette::Active, QPalette::Base},
    {kColorWindowFrame, QPalette::Active, QPalette::Shadow},
    {kColorMenuText, QPalette::Active, QPalette::WindowText},
    {kColorWindowText, QPalette::Active, QPalette::Text},
    {kColorCaptionText, QPalette::Active, QPalette::HighlightedText},
    {kColorActiveBorder, QPalette::Active, QPalette::Window},
    {kColorInactiveBorder, QPalette::Inactive, QPalette::Window},
    {kColorAppWorkspace, QPalette::Active, QPalette::Dark},
    {kColorHighlight, QPalette::Active, QPalette::Highlight},
    {kColorHighlightText, QPalette::Active, QPalette::HighlightedText},
    {kColorBtnFace, QPalette::Active, QPalette::Button},
    {kColorBtnShadow, QPalette::Active, QPalette::Dark},
    {kColorGrayText, QPalette::Disabled, QPalette::Text},
    {kColorBtnText, QPalette::Active, QPalette::ButtonText},
    {kColorInactiveCaptionText, QPalette::Inactive, QPalette::Text},
    {kColorBtnHighlight, QPalette::Active, QPalette::Light},
    {kColor3dDkShadow, QPalette::Active, QPalette::Shadow},
    {kColor3dLight, QPalette::Active, QPalette::Midlight},
    {kColorInfoText, QPalette::Active, QPalette::ToolTipText},
    {kColorInfoBk, QPalette::Active, QPalette::ToolTipBase},
    {kColorHotLight, QPalette::Active, QPalette::Link},
    {kColorGradientActiveCaption, QPalette::Active, QPalette::Highlight},
    {kColorGradientInactiveCaption, QPalette::Inactive, QPalette::Mid},
    {kColorMenuHilight, QPalette::Active, QPalette::Highlight},
    {kColorMenuBar, QPalette::Active, QPalette::Window},
};

}  // namespace

QColor sys_color(int index) {
    const QPalette palette = QGuiApplication::palette();
    for (const RoleOf& r : kRoles)
        if (r.index == index) return palette.color(r.group, r.role);
    return QColor(0, 0, 0);
}

uint32_t sys_colorref(int index) { return qcolor_to_colorref(sys_color(index)); }

QColor colorref_to_qcolor(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

uint32_t qcolor_to_colorref(const QColor& color) {
    return uint32_t(color.red()) | (uint32_t(color.green()) << 8) | (uint32_t(color.blue()) << 16);
}

}  // namespace korvex::ui
