#include "ui/dialogs/shell_service.h"

#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <atomic>

namespace korvex::ui {

namespace {

class DesktopShell final : public ShellService {
public:
    bool Open(const QString& target) override {
        const QUrl url = target.contains(QLatin1String("://")) ? QUrl(target) : QUrl::fromLocalFile(target);
        return QDesktopServices::openUrl(url);
    }
    bool Run(const QString& program, const QStringList& arguments, const QString& folder) override {
        const QFileInfo file(program);
        if (!file.isFile()) return false;
        // The desktop finds no launcher for a program file: it is started here.
        if (file.isExecutable()) return QProcess::startDetached(file.absoluteFilePath(), arguments, folder);
        return arguments.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
    }
    QIcon Icon(const QString& path) override { return QFileIconProvider().icon(QFileInfo(path)); }
    // A file that is not there has no name to show.
    QString DisplayName(const QString& path) override {
        const QFileInfo file(path);
        return file.exists() ? file.fileName() : QString();
    }
};

DesktopShell g_desktop;
std::atomic<ShellService*> g_shell_service{&g_desktop};

}  // namespace

void set_shell_service(ShellService* service) { g_shell_service.store(service ? service : &g_desktop); }
ShellService& shell_service() { return *g_shell_service.load(); }

}  // namespace korvex::ui
