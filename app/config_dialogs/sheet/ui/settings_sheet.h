#pragma once
// CAdress: the one property sheet that hosts the configuration pages. It
// sizes itself from the screen (at most 1180 x 720), keeps every shown page
// in the enlarged page rectangle, and turns Enter and Esc pressed inside a
// page, and the wizard's Next, into a command of the active page.
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>

#include "ui/dialogs/property_sheet.h"

namespace korvex::config_dialogs {

inline constexpr uint32_t kStrSheetCaption = 32;      // settings, new project, wizard
inline constexpr uint32_t kStrOnePageCaption = 83;    // signal selection, scaling

// Outer size of the sheet on a screen of that size; 0 x 0 when the screen
// size is unknown (the sheet keeps its own size then).
QSize settings_sheet_size(int screen_width, int screen_height);

// Where a command of the sheet goes (Enter, Esc, Next).
struct SheetCommand {
    int id;                   // the command passed on
    bool double_click_focus;  // the focused control gets a double click first
    bool relayout;            // the page rectangle is applied again afterwards
};
// `command`: 1 OK, 2 Cancel, 12323 Back, 12324 Next, anything else;
// `button_focused`: that button has the keyboard focus.
SheetCommand translate_sheet_command(int command, bool button_focused, int active_index, int page_count);

// Where the sheet takes the screen size from; null: the primary screen.
void set_screen_size_source(std::function<QSize()> source);

class CAdress : public ui::CPropertySheet {
public:
    CAdress(uint32_t caption_id, QWidget* parent = nullptr, int select_page = 0);

    // Sizes the sheet, then runs it (through the dialog runner).
    int DoModal();
    // The enlarged page rectangle in the page area's coordinates; empty
    // before the sheet is shown.
    QRect PageRect() const { return page_rect_; }
    // Runs a command as the sheet's window procedure would: `command` as it
    // arrives, translated by the table.
    void RunCommand(int command);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void OnInitDialog();
    void PostRelayout();
    void OnRelayout();
    int DefaultCommand() const;
    void ApplyOuterSize();

    QRect page_rect_;
    QSize outer_;
    bool sized_ = false;
};

}  // namespace korvex::config_dialogs
