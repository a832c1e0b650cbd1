#pragma once
// The splash window of the start-up (template 292, picture 1158): shown
// before the acquisition system starts, closed at least 3000 ms later.
#include <QDialog>
#include <cstdint>
#include <functional>

class QLabel;

inline constexpr uint32_t kDlgSplash = 292;
inline constexpr int kIdSplashPicture = 1158;
inline constexpr int64_t kSplashMinimumMs = 3000;

class CSplashDlg : public QDialog {
public:
    explicit CSplashDlg(QWidget* parent = nullptr);
    QLabel* Picture() const { return picture_; }

private:
    QLabel* picture_;
};

// The splash while it shows; null otherwise.
extern CSplashDlg* g_splash_dialog;

// 1: creates the splash sized to its picture, centred, shown and painted,
// kept above `frame`; 0: destroys it.
void show_splash(int show, QWidget* frame = nullptr);

// The clock the splash's minimum time is measured on, and how the rest is
// waited for (the GUI keeps handling events meanwhile). Tests replace both.
struct SplashClock {
    std::function<int64_t()> now_ms;
    std::function<void(int64_t ms)> wait_ms;
};
SplashClock& splash_clock();
int64_t splash_now_ms();
// Waits until `shown_at` lies kSplashMinimumMs back, then closes the splash.
void close_splash_after_minimum(int64_t shown_at);
