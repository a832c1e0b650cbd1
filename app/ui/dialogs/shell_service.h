#pragma once
// What the program asks of the desktop shell: open a file or address with
// its program, a file's icon and display name.
#include <QIcon>
#include <QString>

namespace korvex::ui {

class ShellService {
public:
    virtual ~ShellService() = default;
    // The "open" verb: true when the desktop took it.
    virtual bool Open(const QString& path_or_url) = 0;
    virtual QIcon Icon(const QString& path) = 0;
    virtual QString DisplayName(const QString& path) = 0;
};

// Null restores the desktop's implementation.
void set_shell_service(ShellService* service);
ShellService& shell_service();

}  // namespace korvex::ui
