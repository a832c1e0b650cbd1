#include "ui/dialogs/help_pages.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <algorithm>
#include <filesystem>

#include "platform/help.h"
#include "platform/paths.h"
#include "ui/dialogs/dialog_placement.h"

namespace korvex::ui {

QString help_page_for(const std::string& help_file) {
    const std::string stem = std::filesystem::path(platform::normalize_separators(help_file)).stem().string();
    if (stem.empty()) return {};
    for (const char* extension : {".html", ".htm"})
        if (auto found = platform::find_file_nocase(platform::help_dir() + stem + extension))
            return QString::fromStdString(*found);
    return {};
}

QString help_anchor(uint32_t context) { return QStringLiteral("0x") + QString::number(context, 16).toUpper(); }

QRect help_place_beside(const QRect& helped, const QSize& size, const QRect& area) {
    const int right_room = area.right() - helped.right(), left_room = helped.left() - area.left();
    const bool right = right_room >= left_room;
    const int room = right ? right_room : left_room;
    // Narrower beside the window rather than over it, while still readable.
    const int width = std::min(size.width(), area.width());
    const int shown = room >= width / 2 ? std::min(width, room) : width;
    int x;
    if (room >= shown) x = right ? helped.right() + 1 : helped.left() - shown;
    else x = right ? area.right() + 1 - shown : area.left();
    const int height = std::min(size.height(), area.height());
    const int y = std::clamp(helped.top(), area.top(), area.bottom() + 1 - height);
    return {x, y, shown, height};
}

// Help asked for in a modal dialog belongs to that dialog while it shows:
// a window of its own would be blocked by the dialog's modality, neither
// taking the keyboard nor coming in front of it. When the dialog hides, the
// help stays open, a window of its own again (or of the dialog below).
class HelpWindowOwner final : public QObject {
public:
    explicit HelpWindowOwner(QTextBrowser* window) : QObject(window), window_(window) {}

    void BelongTo(QWidget* dialog) {
        if (window_->parentWidget() == dialog) return;
        if (dialog_) dialog_->removeEventFilter(this);
        dialog_ = dialog;
        if (dialog_) dialog_->installEventFilter(this);
        const QRect at = window_->geometry();
        // A window hidden only with its dialog is still meant to show.
        const bool shown = !window_->isHidden();
        window_->setParent(dialog, window_->windowFlags() | Qt::Window);
        // Where it showed; a window not shown yet is placed by the desktop.
        if (shown) {
            window_->setGeometry(at);
            window_->show();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_ && event->type() == QEvent::Hide) {
            QWidget* still_modal = QApplication::activeModalWidget();
            BelongTo(still_modal != dialog_ ? still_modal : nullptr);
        }
        return false;
    }

private:
    QTextBrowser* window_;
    QPointer<QWidget> dialog_;
};

constexpr QSize kHelpSize(640, 480);

struct HtmlHelp::Viewer {
    QPointer<QTextBrowser> window;
    HelpWindowOwner* owner = nullptr;
    // The window the help was last placed beside.
    QPointer<QWidget> beside;
    // Whether the page shown is one of the program's own help, which
    // follows the user's language; a file asked for by name does not.
    bool program_help = false;

    // A help window newly shown, or asked for from another window, moves
    // beside that one; asked again from the same window, it stays where
    // the reader put it.
    void PlaceBeside(QWidget* helped) {
        if (!helped || (helped == beside && window->isVisible())) return;
        beside = helped;
        const QScreen* screen = helped->screen();
        const QRect area = screen ? screen->availableGeometry() : helped->frameGeometry();
        // The window's frame around its client, as the desktop drew it.
        const QSize frame = window->frameGeometry().size() - window->size();
        const QRect at = help_place_beside(helped->frameGeometry(), kHelpSize + frame, area);
        window->resize(at.size() - frame);
        window->move(at.topLeft());
    }
};

HtmlHelp::HtmlHelp(std::function<std::string()> application_help_file)
    : application_help_file_(std::move(application_help_file)), viewer_(new Viewer) {}

HtmlHelp::~HtmlHelp() {
    delete viewer_->window;
    delete viewer_;
}

QTextBrowser* HtmlHelp::Window() const { return viewer_->window; }

bool HtmlHelp::Launch(uint32_t data, int command) {
    const bool shown = LaunchFile(application_help_file_ ? application_help_file_() : std::string(), data, command);
    viewer_->program_help = shown;
    return shown;
}

void HtmlHelp::LanguageChanged() {
    QTextBrowser* window = viewer_->window;
    if (!window || !viewer_->program_help || !application_help_file_) return;
    const QString page = help_page_for(application_help_file_());
    if (page.isEmpty()) return;
    // The same topic the reader looks at, in the new language's file.
    QUrl url = QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath());
    url.setFragment(window->source().fragment());
    window->setSource(url);
}

bool HtmlHelp::LaunchFile(const std::string& file, uint32_t data, int command) {
    const QString page = help_page_for(file);
    if (page.isEmpty()) return false;
    viewer_->program_help = false;
    QUrl url = QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath());
    // The finder opens the page at its start; contexts at their anchor.
    if (command != platform::kWinHelpFinder) url.setFragment(help_anchor(data));
    if (!viewer_->window) {
        viewer_->window = new QTextBrowser;
        viewer_->window->setObjectName(QStringLiteral("helpWindow"));
        // Closed, it only hides and serves the next help: a window deleted
        // later would take a page asked for before its deletion with it.
        // An open help window does not keep the program alive after its frame.
        viewer_->window->setAttribute(Qt::WA_QuitOnClose, false);
        viewer_->window->setOpenExternalLinks(true);
        viewer_->window->resize(kHelpSize);
        QTextBrowser* window = viewer_->window;
        QObject::connect(window, &QTextBrowser::sourceChanged, window,
                         [window] { window->setWindowTitle(window->documentTitle()); });
        viewer_->owner = new HelpWindowOwner(window);
    }
    viewer_->owner->BelongTo(QApplication::activeModalWidget());
    viewer_->PlaceBeside(dialog_owner(viewer_->window));
    viewer_->window->setSource(url);
    // An open window comes to the front, also from the task bar.
    viewer_->window->setWindowState(viewer_->window->windowState() & ~Qt::WindowMinimized);
    viewer_->window->show();
    viewer_->window->raise();
    viewer_->window->activateWindow();
    return true;
}

}  // namespace korvex::ui
