#pragma once
// The statistics dialog of one signal of a signal window (template 288):
// signal choice, symbol and comment above, the computed statistics below.
// The bit and register statistics run on the dialog's one worker; results
// reach the widgets by queued calls; the dialog ends only after its worker.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/statistics/signal_statistics.h"
#include "analysis/statistics/statistics_dialog_logic.h"
#include "analysis/statistics/statistics_worker.h"
#include "analysis/forwarding_services.h"
#include "core/services.h"

class QComboBox;
class QLineEdit;
class QProgressBar;
class QGroupBox;

namespace korvex::analysis {

class SignalStatistics50 : public QDialog {
public:
    // range 0 and 0: the whole file. Without `compute` only the upper part.
    SignalStatistics50(int window, int compute, int row, int64_t range_start, int64_t range_end,
                       QWidget* parent = nullptr);
    ~SignalStatistics50() override;

    void accept() override;   // OnOK
    void done(int result) override;

    bool WorkerRunning() const { return worker_.Running(); }
    int Row() const { return row_; }
    // Changes of the range, period and signal start the worker again.
    void StartWorker();
    void OnCompare();

    // Results, written by the worker's queued call.
    BitStatistics bits;
    RegisterStatistics values;
    int kind = kStatTimeStamped;

private:
    void Build();
    void OnInitDialog();
    void OnSignalChange();
    void StoreSymbolAndComment();
    void ShowRow();
    void EnableFields(bool bit);
    void ShowMembers();
    int Slot() const;
    AddressRecord* Record() const;
    // The record's driver facts, with the kind the window shows its file in.
    StatDriverFacts Facts(const AddressRecord* record) const;
    void SetProgress(int percent);
    void Finish(uint64_t generation, int result, bool bit, const BitStatistics& b, const RegisterStatistics& r);

    int window_, compute_, row_;
    int64_t range_start_, range_end_;
    int whole_file_ = 1;
    double comparison_value_ = 0;
    std::string operator_ = "=";
    std::vector<core::WindowSignalRow> rows_;
    int shown_result_ = kStatEmptyRange;
    bool shown_bit_ = false;
    StatisticsWorker worker_;
};

// Runs the dialog modally (through the dialog-runner seam): IDOK or IDCANCEL.
int run_signal_statistics(int window, int compute, int row, int64_t range_start, int64_t range_end);

// The analysis services with the statistics dialog; every other call goes
// to the services installed before.
class StatisticsAnalysisServices final : public ForwardingAnalysisServices {
public:
    using ForwardingAnalysisServices::ForwardingAnalysisServices;
    int RunSignalStatistics(int window, int compute, int row, int64_t range_start, int64_t range_end) override {
        return run_signal_statistics(window, compute, row, range_start, range_end);
    }
};

}  // namespace korvex::analysis
