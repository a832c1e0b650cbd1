#include "shell/status_bar.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"

namespace {

constexpr int kPaneMargin = 8;  // room for the pane's frame and inner space

}  // namespace

CStatusBar::CStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("id%1").arg(kStatusBarId));
    // Each pane draws its own frame: pane 0 has none.
    setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
    for (int i = 0; i < kStatusPaneCount; ++i) {
        auto* pane = new QLabel(this);
        pane->setObjectName(QStringLiteral("pane%1").arg(i));
        pane->setFrameShape(i == 0 ? QFrame::NoFrame : QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        if (i == 0)
            addWidget(pane, 1);
        else
            addPermanentWidget(pane);
        panes_[i] = pane;
    }
    SizePanes();
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("id%1").arg(kProgressId));
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    progress_->setGeometry(QRect(QPoint(150, 4), QPoint(320, 17) - QPoint(1, 1)));
    progress_->hide();
    SetIndicators(1);
}

int CStatusBar::PaneWidthFor(const QString& text) const {
    return QFontMetrics(font()).horizontalAdvance(text) + kPaneMargin;
}

void CStatusBar::SizePanes() {
    for (int i = 1; i < kStatusPaneCount; ++i) {
        sized_[i] = PaneWidthFor(korvex::ui::text_of(kStatusPanes[i]));
        panes_[i]->setFixedWidth(std::max(sized_[i], PaneWidthFor(panes_[i]->text())));
    }
}

void CStatusBar::SetIndicators(int count) {
    if (count != 1 && count != kStatusPaneCount) return;
    count_ = count;
    for (int i = 0; i < kStatusPaneCount; ++i) {
        panes_[i]->clear();
        panes_[i]->setVisible(i < count);
    }
}

void CStatusBar::SetPaneText(int pane, const QString& text) {
    if (pane < 0 || pane >= count_) return;
    panes_[pane]->setText(text);
    // Never narrower than its sizing string, so the bar does not twitch
    // while a count grows; wider as soon as the text needs it.
    if (pane > 0) panes_[pane]->setFixedWidth(std::max(sized_[pane], PaneWidthFor(text)));
}

void CStatusBar::SetTriggerCount(int count) {
    SetPaneText(1, QString::fromStdString(korvex::ui::resource_string(korvex::ui::res::kStrStatusTrigger)) +
                       QStringLiteral(": %1").arg(count));
}

QString CStatusBar::PaneText(int pane) const {
    return pane >= 0 && pane < kStatusPaneCount ? panes_[pane]->text() : QString();
}

QLabel* CStatusBar::Pane(int pane) const { return pane >= 0 && pane < kStatusPaneCount ? panes_[pane] : nullptr; }
