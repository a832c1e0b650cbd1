#include "analysis/search/ui/step_spin.h"

namespace korvex::analysis {

StepSpin::StepSpin(QWidget* parent, std::function<void(int)> on_step)
    : QAbstractSpinBox(parent), on_step_(std::move(on_step)) {
    setFixedWidth(18);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
}

}  // namespace korvex::analysis
