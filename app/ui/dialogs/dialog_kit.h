#pragma once
// Dialogs built in code: controls carry their id as object name ("id1050")
// so tests and help tables find them; texts come from the resources by
// template and control id (control 0 is the caption).
#include <QDialog>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace korvex::ui {

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdHelp = 9;
inline constexpr int kIdApply = 12321;
inline constexpr int kIdWizBack = 12323;
inline constexpr int kIdWizNext = 12324;
inline constexpr int kIdWizFinish = 12325;

QString control_name(int id);
// Names `control` after its id and returns it.
template <class W>
W* with_id(W* control, int id) {
    control->setObjectName(control_name(id));
    return control;
}
// The control of `root` with that id, null when there is none.
template <class W = QWidget>
W* find_control(const QWidget* root, int id) {
    return root ? root->findChild<W*>(control_name(id)) : nullptr;
}
// The id of a control named by its id; 0 for any other widget.
int control_id(const QObject* control);

// Gives every control named by id its text from dialog `template_id` (when
// the resources have one) and the window its caption (control 0). The
// template stays on the widget (kHelpTemplateProperty): the help key opens
// its topic where the widget has no context help of its own.
inline constexpr char kHelpTemplateProperty[] = "helpTemplate";
void apply_dialog_texts(QWidget* dialog, uint32_t template_id);

// The narrowest width of a list's column that shows its heading whole.
int heading_width(const QWidget* list, const QString& heading);

// Runs modal dialogs. Tests install a script that plays the user: it may
// set values and press buttons, and returns the dialog's result. Without a
// script the dialog runs with exec().
using DialogScript = std::function<int(QDialog& dialog)>;
void set_dialog_script(DialogScript script);  // null: exec()
int run_modal(QDialog& dialog);

}  // namespace korvex::ui
