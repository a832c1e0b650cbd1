#pragma once
// The timed-recording dialog (template 155): start and stop of a timed
// recording as date and time edits, each with an up-down control that
// moves the field under the caret. The logic lives in the core's
// TimedRecordingDialogLogic; the dialog shows it and forwards to it.
#include <QDialog>

#include "core/acquisition/timed_recording.h"

class QLineEdit;

namespace korvex::config_dialogs {

namespace tr155 {
inline constexpr int kStartLabel = 0xFFF1, kStopLabel = 0xFFF2, kDateLabel = 0xFFF3, kTimeLabel = 0xFFF4;
// The texts the dialog takes (0 the caption) and the messages of a refused start.
inline constexpr int kTextControls[] = {0, 1, 2, kStartLabel, kStopLabel, kDateLabel, kTimeLabel};
inline constexpr unsigned kUsedMessages[] = {core::kMsgTimedNotConvertible, core::kMsgTimedStopNotAfterStart};
}  // namespace tr155

class CTimedRecordingDlg : public QDialog {
public:
    explicit CTimedRecordingDlg(core::TimedRecordingDialogLogic& logic, QWidget* parent = nullptr);
    void accept() override;
    // An up-down notification of spin control `spin` (1035..1038).
    void OnSpin(int spin, int delta);

private:
    QLineEdit* Edit(int id) const;
    core::TimedRecordingDialogLogic& logic_;
};

// Runs the dialog modally over the logic (on the GUI thread, also when
// asked from another one): true for OK, after the logic read the edits.
bool run_timed_recording_dialog(core::TimedRecordingDialogLogic& logic);
// Plugs the dialog into the timed recording's start; nullptr-safe to undo
// with uninstall.
void install_timed_recording_dialog();
void uninstall_timed_recording_dialog();

}  // namespace korvex::config_dialogs
