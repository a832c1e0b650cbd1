#pragma once
// Context help of dialogs and pages: a right click over a control that has
// a help id shows one menu item (string 17, command 57670) that opens the
// control's popup help; the help key opens the dialog's topic, 0x20000 plus
// its template number.
#include <QObject>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <map>

class QWidget;

namespace korvex::ui {

inline constexpr uint32_t kHelpTopicBase = 0x20000;
inline constexpr uint32_t kCmdHelp = 57670;

class ContextHelp : public QObject {
public:
    // `popup_ids`: control id -> popup help id.
    ContextHelp(QWidget* dialog, uint32_t template_id, std::map<int, uint32_t> popup_ids);

    // The help id of the control under a screen point (or of the nearest
    // control with one that holds it); 0 when there is none.
    uint32_t PopupIdAt(const QPoint& global) const;
    // Shows the menu at the point; true when the user chose it and the
    // popup help was opened.
    bool ShowMenuAt(const QPoint& global);
    // The dialog's own topic.
    void ShowTopic();
    QWidget* Dialog() const { return dialog_; }
    // A topic other than 0x20000 plus the template number.
    void SetTopic(uint32_t topic) { topic_ = topic; }
    // A dialog without a topic of its own: the help key asks for this
    // popup id instead.
    void SetTopicPopup(uint32_t popup_id) {
        topic_ = popup_id;
        topic_is_popup_ = true;
    }

    // Hidden controls of the table count by their rectangles too.
    void IncludeHiddenControls() { include_hidden_ = true; }
    // A help id for points on no listed control (0: none).
    std::function<uint32_t(const QPoint& global)> area_popup;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool include_hidden_ = false;
    QWidget* dialog_;
    uint32_t template_id_;
    uint32_t topic_;
    bool topic_is_popup_ = false;
    std::map<int, uint32_t> popup_ids_;
};

// The help key pressed in any dialog, whatever has the focus: where no
// control or page takes it, the help of the widget the focus is in opens
// (its context help, else its template's topic); on a sheet's or wizard's
// own buttons, the page shown; in a window without any, the window it was
// opened over; else the help page from its start. Menus and the frame keep
// their own help key.
void install_help_key();

}  // namespace korvex::ui
