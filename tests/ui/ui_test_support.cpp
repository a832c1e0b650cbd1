#include "ui_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QMetaObject>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/config/project_config.h"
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

std::vector<unsigned> message_codes(const std::vector<ScriptedUser::Box>& boxes) {
    std::vector<unsigned> out;
    for (const auto& box : boxes) {
        const int at = box.text.indexOf(QStringLiteral("0x"));
        out.push_back(at < 0 ? 0u : box.text.mid(at + 2, 8).toUInt(nullptr, 16));
    }
    return out;
}

ScratchFolder::ScratchFolder(const std::string& prefix) : cwd_(current_folder()) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::temp_directory_path() / (prefix + "_" + std::to_string(::getpid()));
    path_ = root_ / (info ? info->name() : "scratch");
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    if (::chdir(cwd_.c_str()) != 0) std::perror("chdir");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

std::string current_folder() {
    char cwd[4096];
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
}

std::unique_ptr<QTimer> play_next_popup(std::function<void(QMenu*)> play) {
    auto poll = std::make_unique<QTimer>();
    QTimer* timer = poll.get();
    QObject::connect(timer, &QTimer::timeout, [timer, play = std::move(play), attempts = 0]() mutable {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) {
            if (++attempts > 500) {
                timer->stop();
                ADD_FAILURE() << "no popup showed";
                if (QWidget* w = QApplication::activePopupWidget()) w->close();
            }
            return;
        }
        timer->stop();
        if (!QTest::qWaitForWindowExposed(menu)) ADD_FAILURE() << "popup not exposed";
        play(menu);
        if (menu->isVisible()) menu->close();
    });
    timer->start(10);
    return poll;
}

void save_screen(QWidget* widget, const std::string& name) {
    const QString dir = QStringLiteral(UI_SCREENS_DIR);
    QDir().mkpath(dir);
    widget->grab().save(dir + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png"));
}

std::string prepare_gui_test_environment() {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QDir().mkpath(QStringLiteral(UI_TEST_TMP_DIR));
    const std::string registry = std::string(UI_TEST_TMP_DIR) + "/registry_" + std::to_string(::getpid()) + ".txt";
    setenv("KORVEX_REGISTRY", registry.c_str(), 1);
    std::remove(registry.c_str());
    return registry;
}

void pin_fonts_and_message_box() {
    for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"})
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QLatin1String(face));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    QApplication::setFont(font, "QMenu");
    install_qt_message_box();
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

void use_one_active_address_set() {
    core::ProjectConfigRecord& r = *core::g_project_config->live();
    r.address_set_count = 1;
    r.current_address_set = 0;
    r.address_sets[0].flags = core::AddressSet::kActive;
    std::strcpy(r.address_sets[0].name, "Main");
    r.address_sets[0].linked_online_set = -1;
}

}  // namespace korvex::ui::test
