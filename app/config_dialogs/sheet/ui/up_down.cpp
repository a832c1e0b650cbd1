#include "config_dialogs/sheet/ui/up_down.h"

#include <QResizeEvent>
#include <QToolButton>

namespace korvex::config_dialogs {

CUpDown::CUpDown(QWidget* parent) : QWidget(parent) {
    for (int delta : {-1, 1}) {
        auto* arrow = new QToolButton(this);
        arrow->setArrowType(delta < 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
        connect(arrow, &QToolButton::clicked, this, [this, delta] { Step(delta); });
    }
}

void CUpDown::Step(int delta) {
    if (isEnabled() && on_delta) on_delta(delta);
}

void CUpDown::resizeEvent(QResizeEvent* event) {
    const auto arrows = findChildren<QToolButton*>();
    const int half = event->size().height() / 2;
    if (arrows.size() == 2) {
        arrows[0]->setGeometry(0, 0, event->size().width(), half);
        arrows[1]->setGeometry(0, half, event->size().width(), event->size().height() - half);
    }
}

}  // namespace korvex::config_dialogs
