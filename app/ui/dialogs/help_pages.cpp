#include "ui/dialogs/help_pages.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <filesystem>

#include "platform/help.h"
#include "platform/paths.h"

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

struct HtmlHelp::Viewer {
    QPointer<QTextBrowser> window;
    HelpWindowOwner* owner = nullptr;
};

HtmlHelp::HtmlHelp(std::function<std::string()> application_help_file)
    : application_help_file_(std::move(application_help_file)), viewer_(new Viewer) {}

HtmlHelp::~HtmlHelp() {
    delete viewer_->window;
    delete viewer_;
}

QTextBrowser* HtmlHelp::Window() const { return viewer_->window; }

bool HtmlHelp::Launch(uint32_t data, int command) {
    return LaunchFile(application_help_file_ ? application_help_file_() : std::string(), data, command);
}

bool HtmlHelp::LaunchFile(const std::string& file, uint32_t data, int command) {
    const QString page = help_page_for(file);
    if (page.isEmpty()) return false;
    QUrl url = QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath());
    // The finder opens the page at its start; contexts at their anchor.
    if (command != platform::kWinHelpFinder) url.setFragment(help_anchor(data));
    if (!viewer_->window) {
        viewer_->window = new QTextBrowser;
        viewer_->window->setObjectName(QStringLiteral("helpWindow"));
        viewer_->window->setAttribute(Qt::WA_DeleteOnClose);
        // An open help window does not keep the program alive after its frame.
        viewer_->window->setAttribute(Qt::WA_QuitOnClose, false);
        viewer_->window->setOpenExternalLinks(true);
        viewer_->window->resize(640, 480);
        QTextBrowser* window = viewer_->window;
        QObject::connect(window, &QTextBrowser::sourceChanged, window,
                         [window] { window->setWindowTitle(window->documentTitle()); });
        viewer_->owner = new HelpWindowOwner(window);
    }
    viewer_->owner->BelongTo(QApplication::activeModalWidget());
    viewer_->window->setSource(url);
    // An open window comes to the front, also from the task bar.
    viewer_->window->setWindowState(viewer_->window->windowState() & ~Qt::WindowMinimized);
    viewer_->window->show();
    viewer_->window->raise();
    viewer_->window->activateWindow();
    return true;
}

}  // namespace korvex::ui
