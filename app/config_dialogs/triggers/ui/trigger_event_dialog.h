#pragma once
// CTriggerEvent50 (template 274): what one trigger does besides recording
// when it fires: triggers it arms and disarms, address sets it switches, and
// the e-mail, SMS and speech it sends. It edits the trigger in place; the
// logic is NotificationModel's, the widgets show it and forward.
#include <QDialog>
#include <QPointer>
#include <map>
#include <memory>

#include "config_dialogs/triggers/notification_calls.h"
#include "config_dialogs/triggers/notification_model.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTimer;
class QTreeWidget;

namespace korvex::ui {
class CStatus;
namespace controls {
class CMultiEditListCtrl;
}
}  // namespace korvex::ui

namespace korvex::config_dialogs {

class CTriggerEvent50 : public QDialog {
public:
    // Without `config`, the configuration being edited (or the live one).
    CTriggerEvent50(core::TriggerConfig* trigger, QWidget* parent = nullptr,
                    const core::ProjectConfigRecord* config = nullptr);
    ~CTriggerEvent50() override;

    // Opens the dialog and runs it modally: ui::kIdOk after a successful
    // OK, ui::kIdCancel otherwise.
    int DoModal();
    // Works on a dialog that was never opened.
    int CheckAttachSignalFile() const { return model_.CheckAttachSignalFile(); }

    void OnInitDialog();
    // save: the controls' values into the model; else the model's into the
    // controls (the recipient list apart).
    void DoDataExchange(bool save);
    void accept() override;  // OnOK
    void OnOK();

    NotificationModel& Model() { return model_; }
    // The status window while a test runs; null otherwise.
    ui::CStatus* Status() const { return status_.get(); }
    // True while the SMS test waits for its confirmation.
    bool SmsTestRunning() const { return sms_ != nullptr; }

    // Time between two asks whether a test SMS went out.
    static constexpr int kSmsPollMs = 50;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QTreeWidget* AddCheckList(int id);
    void SetStateIcons(QTreeWidget* list);
    void ShowRecipients();
    void ApplyEnables();
    // Reads the values, runs a model handler, shows the values again.
    template <class F>
    void Handle(F&& handler);

    void OnRecipientsClick(const QPoint& point, bool double_click);
    void OnRecipientsKeyDown();
    void OnConfigEmail();
    void OnConfigSms();
    void OnConfigSpeech();
    void OnTestEmail();
    void OnTestSms();
    void PollSms();
    void EndSmsTest(bool confirmed);
    void OnTestSpeech();
    void OnBrowseWave();
    void ShowStatus(uint32_t string_id);

    NotificationModel model_;
    std::unique_ptr<ui::CStatus> status_;
    std::unique_ptr<TestSms> sms_;
    QTimer* sms_timer_ = nullptr;
    bool testing_ = false;  // a test command runs

    QLabel* name_ = nullptr;
    std::map<int, QCheckBox*> checks_;  // 1276, 1277, 1278, 1279, 1282, 1280
    std::map<int, QTreeWidget*> lists_;  // 1044, 1043, 1046, 1045
    ui::controls::CMultiEditListCtrl* recipients_ = nullptr;
    QLineEdit *subject_ = nullptr, *phone_ = nullptr, *wave_path_ = nullptr, *speech_text_ = nullptr;
    QPlainTextEdit *message_ = nullptr, *sms_text_ = nullptr;
    QRadioButton *wave_ = nullptr, *speak_ = nullptr;
};

}  // namespace korvex::config_dialogs
