#include "journey.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdlib>

#include "program.h"
#include "shell/korvex_app.h"
#include "shell/main_frame.h"

namespace fs = std::filesystem;

namespace journey {

namespace {

QString plain(QString text) {
    const int tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0) text.truncate(tab);
    return text.remove(QLatin1Char('&')).trimmed();
}

bool shown(QWidget* w) { return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

}  // namespace

bool wait_for(const std::function<bool()>& done, int ms) { return QTest::qWaitFor(done, ms); }

QAbstractButton* button(QWidget* window, const QString& text) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible() && plain(b->text()) == text) return b;
    return nullptr;
}

QAbstractButton* button_by_id(QWidget* window, int id) {
    return window->findChild<QAbstractButton*>(QStringLiteral("id%1").arg(id));
}

QWidget* control(QWidget* window, int id) { return window->findChild<QWidget*>(QStringLiteral("id%1").arg(id)); }

void click(QWidget* widget) { click_at(widget, widget->rect().center()); }

void click_at(QWidget* widget, QPoint at) {
    // A person moves there first; some widgets act on the hover.
    QTest::mouseMove(widget, at);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

// ---- modal windows ---------------------------------------------------------------

ModalAnswers::ModalAnswers() : timer_(std::make_unique<QTimer>()) {
    timer_->setInterval(20);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Poll(); });
}

ModalAnswers::~ModalAnswers() = default;

void ModalAnswers::Then(Step step) { steps_.push_back(std::move(step)); }

void ModalAnswers::Watch() { timer_->start(); }

// Closes a modal window the journey cannot go on with, so a failed journey
// ends instead of waiting in the window's loop.
void ModalAnswers::Dismiss(QWidget* w) {
    if (auto* dialog = qobject_cast<QDialog*>(w))
        dialog->reject();
    else
        w->close();
}

void ModalAnswers::Poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (!shown(w) || w == last_) {
        if (!shown(w)) unexpected_polls_ = 0;
        return;
    }
    // A window answered before is one the person came back to, not a new one.
    for (const QPointer<QWidget>& h : handled_)
        if (h == w) return;
    if (steps_.empty()) {
        // Progress windows come and go by themselves; one that stays is a
        // question nobody in the journey expected.
        if (++unexpected_polls_ * timer_->interval() < 10000) return;
        unexpected_polls_ = 0;
        QString text = w->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(w)) text += QStringLiteral(": ") + box->text();
        ADD_FAILURE() << "an unexpected modal window: " << text.toStdString();
        Dismiss(w);
        return;
    }
    unexpected_polls_ = 0;
    handled_.emplace_back(w);
    last_ = w;
    seen_.push_back(w->windowTitle());
    Step step = std::move(steps_.front());
    steps_.pop_front();
    // A step may open the next modal window; this timer serves it from that
    // window's event loop.
    ++running_;
    step(w);
    --running_;
    if (::testing::Test::HasFailure() && w == QApplication::activeModalWidget()) Dismiss(w);
}

// ---- the journey -------------------------------------------------------------

void Journey::SetUp() {
    if (!std::getenv("KORVEX_XVFB")) GTEST_SKIP() << "a journey needs its own display: ctest -L journeys";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::path(JOURNEY_ROOT) / info->name();
    fs::remove_all(root_);
    home_ = root_ / "home";
    projects_ = home_ / "projects";
    for (const char* sub : {"config", "state", "run"}) fs::create_directories(home_ / sub);
    fs::create_directories(projects_);
    fs::permissions(home_ / "run", fs::perms::owner_all);
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home_ / "state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home_ / "run").c_str(), 1);
    setenv("KORVEX_REGISTRY", (home_ / "registry").c_str(), 1);
    old_cwd_ = fs::current_path().string();
    fs::current_path(home_);
}

void Journey::TearDown() {
    if (program_) program_->Finish();
    program_.reset();
    if (!old_cwd_.empty()) fs::current_path(old_cwd_);
}

bool Journey::Start(std::vector<std::string> args) {
    arg_store_ = {"korvex"};
    arg_store_.insert(arg_store_.end(), args.begin(), args.end());
    argv_.clear();
    for (std::string& a : arg_store_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    argc_ = int(arg_store_.size());
    program_ = std::make_unique<KorvexProgram>(argc_, argv_.data(), std::move(args));
    modal.Watch();
    if (!program_->Start()) return false;
    return wait_for([this] { return shown(Frame()); });
}

CMainFrame* Journey::Frame() { return program_ ? program_->App().Frame() : nullptr; }

int Journey::Exit(const QString& menu) {
    int code = -1;
    bool ended = false;
    QTimer::singleShot(0, [this, menu] {
        ClickMenu(menu, 57665);
        if (::testing::Test::HasFatalFailure()) QApplication::exit(-1);
    });
    // A program that does not end fails the journey instead of hanging it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (!ended) QApplication::exit(-1);
    });
    guard.start(60000);
    code = QApplication::exec();
    ended = true;
    // As the program's main goes on after its loop.
    program_->Finish();
    return code;
}

QMenu* Journey::MenuBarPopup(const QString& title) {
    for (QAction* a : Frame()->menuBar()->actions())
        if (a->menu() && plain(a->text()) == title) return a->menu();
    return nullptr;
}

std::vector<QString> Journey::MenuBarTitles() {
    std::vector<QString> out;
    for (QAction* a : Frame()->menuBar()->actions())
        if (a->isVisible()) out.push_back(plain(a->text()));
    return out;
}

void Journey::ClickMenu(const QString& title, uint32_t id) {
    QMenuBar* bar = Frame()->menuBar();
    QAction* top = nullptr;
    for (QAction* a : bar->actions())
        if (a->menu() && plain(a->text()) == title) top = a;
    ASSERT_NE(top, nullptr) << "no menu " << title.toStdString();
    QPointer<QMenu> popup = top->menu();
    click_at(bar, bar->actionGeometry(top).center());
    ASSERT_TRUE(wait_for([&] { return popup && shown(popup); })) << "menu " << title.toStdString() << " did not open";
    QAction* item = nullptr;
    for (QAction* a : popup->actions())
        if (!a->menu() && a->data().toUInt() == id) item = a;
    ASSERT_NE(item, nullptr) << "no command " << id << " in " << title.toStdString();
    ASSERT_TRUE(item->isEnabled()) << "command " << id << " is disabled";
    // The command may run a modal window, and this click returns when it ends.
    click_at(popup, popup->actionGeometry(item).center());
}

void Journey::SaveScreen(const std::string& name) {
    QDir().mkpath(QStringLiteral(JOURNEY_SCREENS_DIR));
    // The screen holds what was last painted: what a closed window uncovered
    // is painted anew first. The grab's round trip to the display comes after
    // the paints on the same connection.
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->repaint();
    QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(JOURNEY_SCREENS_DIR "/") +
                                                         QString::fromStdString(name) + QStringLiteral(".png"));
}

}  // namespace journey
