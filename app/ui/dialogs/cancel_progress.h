#pragma once
// A modal progress window with a Cancel button for long work that runs on
// the GUI thread (imports, exports): it shows once the work has taken a
// moment, and the work asks it between steps whether to stop.
#include <QElapsedTimer>
#include <QString>
#include <memory>

class QProgressDialog;

namespace korvex::ui {

class CancelProgress {
public:
    // `title` names the work; the window shows after `show_after_ms`.
    explicit CancelProgress(const QString& title, int show_after_ms = 400);
    ~CancelProgress();
    CancelProgress(const CancelProgress&) = delete;
    CancelProgress& operator=(const CancelProgress&) = delete;

    // Percent done (0..100) and, when not empty, the text above the bar.
    void Set(int percent, const QString& text = {});
    // True once the user pressed Cancel (or closed the window). Lets the
    // window take its clicks.
    bool Cancelled();
    QProgressDialog* Window() const { return dialog_.get(); }

private:
    std::unique_ptr<QProgressDialog> dialog_;
    QElapsedTimer clock_;
    int show_after_ms_;
    qint64 last_pump_ms_ = -1000;
};

}  // namespace korvex::ui
