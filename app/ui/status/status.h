#pragma once
// The small modeless window that tells the user a long operation runs: a
// line of text and a grey stripe moving between two markers. A thread
// renders the frames and posts them to the window, so the stripe moves
// whenever the GUI thread handles events, even between driver calls.
#include <QDialog>
#include <QImage>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/thread.h"
#include "ui/status/status_stripe.h"

class QLabel;
class QPushButton;

namespace korvex::ui {

inline constexpr uint32_t kDlgStatus = 180;
inline constexpr int kIdStatusText = 1146;
inline constexpr int kIdStatusLeftMarker = 1298;
inline constexpr int kIdStatusRightMarker = 1299;

class CStatus : public QDialog {
    Q_OBJECT
public:
    explicit CStatus(QWidget* parent = nullptr);
    ~CStatus() override;  // stops the animation first

    void SetText(const QString& text);
    void ShowCancelButton(bool show);
    // On: markers shown, Cancel hidden, the animation thread started. Off:
    // returns once the thread has stopped painting; the markers are hidden.
    void Animate(bool on);

    // 1 while the animation thread paints; the thread goes on while run is 1.
    std::atomic<int> running{0};
    std::atomic<int> run{0};

    // Where the stripe goes, from the markers' places.
    StripeGeometry Geometry() const;
    // The frame the window shows now; null while it shows none.
    const QImage& Frame() const { return frame_; }

Q_SIGNALS:
    // A frame arrived and the window will paint it.
    void FrameShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowFrame(const QImage& frame);
    void AnimationThread(StripeGeometry geometry);

    QLabel* text_;
    QWidget* left_;
    QWidget* right_;
    QPushButton* cancel_;
    QImage frame_;
    platform::Thread thread_;
    std::mutex wake_mutex_;
    std::condition_variable wake_;
};

// A frame of the stripe: `cells` colours in 5 x 5 cells on the grey ground.
QImage render_stripe_frame(int width, const std::vector<uint32_t>& cells);

// The status window of a recording's start and stop; null while none shows.
extern CStatus* g_status_window;
// Creates it centred (shown when `show`), starts its animation, sets the
// text of string `string_id` and dispatches the waiting events once.
// Another thread's call is handed to the GUI thread without waiting.
void status_window_open(int string_id, bool show);
// Stops the animation and destroys the window.
void status_window_close();

}  // namespace korvex::ui
