#pragma once
// What the program asks of the desktop shell: open a file or address with
// its program, a file's icon and display name.
#include <QIcon>
#include <QString>
#include <QStringList>

namespace korvex::ui {

class ShellService {
public:
    virtual ~ShellService() = default;
    // The "open" verb: true when the desktop took it.
    virtual bool Open(const QString& path_or_url) = 0;
    // The "open" verb on a program of the user's: a program file is started
    // with the arguments in the folder, any other file is opened with the
    // desktop. False when nothing was started.
    virtual bool Run(const QString& program, const QStringList& arguments, const QString& folder) = 0;
    virtual QIcon Icon(const QString& path) = 0;
    virtual QString DisplayName(const QString& path) = 0;
};

// Null restores the desktop's implementation.
void set_shell_service(ShellService* service);
ShellService& shell_service();

}  // namespace korvex::ui
