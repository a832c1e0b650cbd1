#pragma once
// An up-down control beside an edit: two arrow buttons that report a delta
// as the page expects it (up -1, down +1; the page takes value minus delta).
#include <QWidget>
#include <functional>

namespace korvex::config_dialogs {

class CUpDown : public QWidget {
public:
    explicit CUpDown(QWidget* parent = nullptr);
    std::function<void(int delta)> on_delta;
    // The user clicks an arrow.
    void Step(int delta);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace korvex::config_dialogs
