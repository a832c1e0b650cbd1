#pragma once
// The frame's status bar (control 1500): pane 0 stretches without a border,
// panes 1 to 3 are as wide as the texts that size them; one pane outside a
// recording, four during one. The progress control (1501) lies hidden over
// pane 0 until a progress is reported. A text wider than its sizing string
// (a long trigger count, a language with longer words) widens its pane.
#include <QStatusBar>
#include <cstdint>

class QLabel;
class QProgressBar;

inline constexpr int kStatusBarId = 1500;
inline constexpr int kProgressId = 1501;
// The pane table: pane 0 a separator, then the strings sizing panes 1 to 3.
inline constexpr uint32_t kStatusPanes[] = {0, 114, 96, 93};
inline constexpr int kStatusPaneCount = 4;

class CStatusBar : public QStatusBar {
public:
    explicit CStatusBar(QWidget* parent);

    // 1 or 4 panes; any change empties the panes' texts, as a new pane
    // table does.
    void SetIndicators(int count);
    int PaneCount() const { return count_; }
    void SetPaneText(int pane, const QString& text);
    // Pane 1: the trigger count, in the current language.
    void SetTriggerCount(int count);
    QString PaneText(int pane) const;
    QLabel* Pane(int pane) const;
    QProgressBar* Progress() const { return progress_; }
    // Sizes panes 1 to 3 from their strings in the current language.
    void SizePanes();

private:
    int PaneWidthFor(const QString& text) const;
    int sized_[kStatusPaneCount] = {};
    QLabel* panes_[kStatusPaneCount];
    QProgressBar* progress_;
    int count_ = 1;
};
