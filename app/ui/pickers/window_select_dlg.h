#pragma once
// Chooses one of the other signal windows that show a signal file.
#include <QDialog>
#include <string>
#include <vector>

class QListWidget;

namespace korvex::ui {

inline constexpr uint32_t kDlgWindowSelect = 257;
inline constexpr int kIdWindowList = 1041;

struct WindowChoice {
    int window_index;  // the set's window index, the dialog's result
    void* window;      // the set's window: its QWidget
};
// The online sets of the live configuration whose window exists and shows
// a signal file, other than the window `calling_window` (its index).
std::vector<WindowChoice> window_choices(int calling_window);

class CWindowSelectDlg : public QDialog {
public:
    explicit CWindowSelectDlg(int calling_window, QWidget* parent = nullptr);
    int DoModal();  // kIdOk or kIdCancel

    // The chosen window's index; -1 without a selection.
    int result = -1;

    void OnOK();

private:
    QListWidget* list_;
};

}  // namespace korvex::ui
