#include "ui_test_support.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QMetaObject>
#include <QWidget>
#include <thread>

#include "ui/gui_thread.h"
#include "ui/message_box.h"

namespace korvex::ui::test {

ScriptedUser::ScriptedUser() {
    set_message_box_shown_hook([this](QMessageBox& box) {
        int answer = 0;
        {
            std::lock_guard lk(m_);
            if (!answers_.empty()) {
                answer = answers_.front();
                answers_.pop_front();
            }
            QAbstractButton* button = box.button(QMessageBox::StandardButton(button_of_answer(answer)));
            seen_.push_back({box.text(), box.windowTitle(), int(box.standardButtons()), button == nullptr,
                             on_gui_thread()});
            if (!button) answer = 0;
        }
        QMessageBox* target = &box;
        // Clicked from inside the box's own event loop, as a user would.
        QMetaObject::invokeMethod(
            target,
            [target, answer] {
                if (QAbstractButton* b = target->button(QMessageBox::StandardButton(button_of_answer(answer))))
                    b->click();
                else
                    target->reject();
            },
            Qt::QueuedConnection);
    });
}

ScriptedUser::~ScriptedUser() { set_message_box_shown_hook(nullptr); }

void ScriptedUser::Answer(int answer) {
    std::lock_guard lk(m_);
    answers_.push_back(answer);
}

std::vector<ScriptedUser::Box> ScriptedUser::Seen() const {
    std::lock_guard lk(m_);
    return seen_;
}

void run_in_worker(const std::function<void()>& work) {
    QEventLoop loop;
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}

void save_screen(QWidget* widget, const std::string& name) {
    const QString dir = QStringLiteral(UI_SCREENS_DIR);
    QDir().mkpath(dir);
    widget->grab().save(dir + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png"));
}

int fixed_menu_width(const std::string& text) {
    int width = 0;
    for (char32_t c : QString::fromUtf8(text).toUcs4()) {
        if (c == 'W' || c == 'M') width += 11;
        else if (c == 'i' || c == 'l' || c == '.' || c == ' ') width += 3;
        else width += 6;
    }
    return width;
}

}  // namespace korvex::ui::test
