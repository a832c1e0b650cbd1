#pragma once
// The spin arrows beside the search dialogs' fields.
#include <QAbstractSpinBox>
#include <functional>

namespace korvex::analysis {

// Spin arrows alone: each step goes to `on_step` (+1 up, -1 down).
class StepSpin : public QAbstractSpinBox {
public:
    StepSpin(QWidget* parent, std::function<void(int)> on_step);
    void stepBy(int steps) override { on_step_(steps); }

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
    std::function<void(int)> on_step_;
};

}  // namespace korvex::analysis
