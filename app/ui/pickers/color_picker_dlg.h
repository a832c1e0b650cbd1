#pragma once
// Sixteen colour buttons; the button of the current colour is the one
// shown raised (the others look pressed) and has the focus.
#include <QDialog>
#include <cstdint>

class QAbstractButton;

namespace korvex::ui {

inline constexpr uint32_t kDlgColorPicker = 230;

class CColorPickerDlg : public QDialog {
public:
    explicit CColorPickerDlg(uint32_t colorref, QWidget* parent = nullptr);
    int DoModal();  // kIdOk or kIdCancel

    // The initial colour, then the chosen one.
    uint32_t colour;
    // The button of the current colour; null when the colour is none of
    // the sixteen.
    QAbstractButton* Current() const { return current_; }

    // A colour button was pressed: its colour becomes the current one.
    void OnColorButton(QAbstractButton* button);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Mark(QAbstractButton* button);
    QAbstractButton* current_ = nullptr;
};

}  // namespace korvex::ui
