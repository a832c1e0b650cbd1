#include "ui/dialogs/shell_service.h"

#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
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
    QIcon Icon(const QString& path) override { return QFileIconProvider().icon(QFileInfo(path)); }
    QString DisplayName(const QString& path) override { return QFileInfo(path).fileName(); }
};

DesktopShell g_desktop;
std::atomic<ShellService*> g_shell_service{&g_desktop};

}  // namespace

void set_shell_service(ShellService* service) { g_shell_service.store(service ? service : &g_desktop); }
ShellService& shell_service() { return *g_shell_service.load(); }

}  // namespace korvex::ui
