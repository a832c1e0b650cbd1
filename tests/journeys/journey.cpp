#include "journey.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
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

void ModalAnswers::Then(Step step) {
    steps_.push_back(std::move(step));
    timer_->start();
}

void ModalAnswers::Poll() {
    if (steps_.empty()) return;
    QWidget* w = QApplication::activeModalWidget();
    if (!shown(w) || w == last_) return;
    // A window answered before is one the person came back to, not a new one.
    for (const QPointer<QWidget>& h : handled_)
        if (h == w) return;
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

void Journey::ClickMenu(const QString& title, uint32_t id) { ClickMenu(QStringList{title}, id); }

void Journey::ClickMenu(const QStringList& path, uint32_t id) {
    ASSERT_FALSE(path.isEmpty());
    QMenuBar* bar = Frame()->menuBar();
    QAction* top = nullptr;
    for (QAction* a : bar->actions())
        if (a->menu() && plain(a->text()) == path.front()) top = a;
    ASSERT_NE(top, nullptr) << "no menu " << path.front().toStdString();
    QPointer<QMenu> popup = top->menu();
    click_at(bar, bar->actionGeometry(top).center());
    ASSERT_TRUE(wait_for([&] { return popup && shown(popup); })) << "menu " << path.front().toStdString()
                                                                  << " did not open";
    // A submenu fills its items as it opens, so each is opened as a person
    // opens it before its items are looked at.
    for (qsizetype i = 1; i < path.size(); ++i) {
        QAction* entry = nullptr;
        for (QAction* a : popup->actions())
            if (a->menu() && plain(a->text()) == path[i]) entry = a;
        ASSERT_NE(entry, nullptr) << "no submenu " << path[i].toStdString();
        QPointer<QMenu> submenu = entry->menu();
        click_at(popup, popup->actionGeometry(entry).center());
        ASSERT_TRUE(wait_for([&] { return submenu && shown(submenu); }))
            << "submenu " << path[i].toStdString() << " did not open";
        popup = submenu;
    }
    QAction* item = nullptr;
    for (QAction* a : popup->actions())
        if (!a->menu() && a->data().toUInt() == id) item = a;
    ASSERT_NE(item, nullptr) << "no command " << id << " in " << path.join(" > ").toStdString();
    ASSERT_TRUE(item->isEnabled()) << "command " << id << " is disabled";
    // The command may run a modal window, and this click returns when it ends.
    click_at(popup, popup->actionGeometry(item).center());
}

void Journey::SaveScreen(const std::string& name) {
    QDir().mkpath(QStringLiteral(JOURNEY_SCREENS_DIR));
    QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(JOURNEY_SCREENS_DIR "/") +
                                                         QString::fromStdString(name) + QStringLiteral(".png"));
}

}  // namespace journey
