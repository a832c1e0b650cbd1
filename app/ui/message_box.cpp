#include "ui/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <mutex>

#include "platform/message_box.h"
#include "ui/dialogs/dialog_placement.h"
#include "ui/gui_thread.h"

namespace korvex::ui {

namespace {

std::mutex g_hook_mutex;
MessageBoxShownHook g_shown_hook;

QMessageBox::StandardButtons buttons_of(int buttons) {
    switch (buttons) {
        case platform::kMbOkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
        case platform::kMbYesNo: return QMessageBox::Yes | QMessageBox::No;
        case platform::kMbYesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        default: return QMessageBox::Ok;
    }
}

QMessageBox::Icon icon_of(int icon) {
    switch (icon) {
        case platform::kIconStop: return QMessageBox::Critical;
        case platform::kIconQuestion: return QMessageBox::Question;
        case platform::kIconWarning: return QMessageBox::Warning;
        case platform::kIconInfo: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

// A box over the middle of the window it belongs to. It takes its size as
// it shows, and Qt then centres it by a guess of the window decorations;
// the place is set once the size is known, before the box appears.
class CentredMessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (QWidget* owner = parentWidget()) move(owner->frameGeometry().center() - rect().center());
    }
};

int show_on_gui_thread(const QString& text, const QString& caption, int buttons, int icon) {
    CentredMessageBox box(icon_of(icon), caption, text, buttons_of(buttons), dialog_owner());
    box.setObjectName(QStringLiteral("korvexMessageBox"));
    // Closing a Yes/No box without a button counts as No.
    if (buttons == platform::kMbYesNo) box.setEscapeButton(QMessageBox::No);
    MessageBoxShownHook hook;
    {
        std::lock_guard lk(g_hook_mutex);
        hook = g_shown_hook;
    }
    if (hook) hook(box);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    const int answer = clicked ? answer_of_button(box.standardButton(clicked)) : 0;
    if (answer) return answer;
    return buttons == platform::kMbOk ? platform::kIdOk
           : buttons == platform::kMbYesNo ? platform::kIdNo
                                           : platform::kIdCancel;
}

}  // namespace

int answer_of_button(int standard_button) {
    switch (standard_button) {
        case QMessageBox::Ok: return platform::kIdOk;
        case QMessageBox::Cancel: return platform::kIdCancel;
        case QMessageBox::Yes: return platform::kIdYes;
        case QMessageBox::No: return platform::kIdNo;
        default: return 0;
    }
}

int button_of_answer(int answer) {
    switch (answer) {
        case platform::kIdOk: return QMessageBox::Ok;
        case platform::kIdCancel: return QMessageBox::Cancel;
        case platform::kIdYes: return QMessageBox::Yes;
        case platform::kIdNo: return QMessageBox::No;
        default: return QMessageBox::NoButton;
    }
}

int qt_message_box(const QString& text, const QString& caption, int buttons, int icon) {
    int answer = 0;
    run_on_gui_thread([&] { answer = show_on_gui_thread(text, caption, buttons, icon); });
    return answer;
}

void install_qt_message_box() {
    platform::set_message_box_hook([](const std::string& text, const std::string& caption, int buttons, int icon) {
        return qt_message_box(QString::fromStdString(text), QString::fromStdString(caption), buttons, icon);
    });
}

void set_message_box_shown_hook(MessageBoxShownHook hook) {
    std::lock_guard lk(g_hook_mutex);
    g_shown_hook = std::move(hook);
}

}  // namespace korvex::ui
