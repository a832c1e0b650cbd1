#include "ui/dialogs/dialog_placement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QVariant>

namespace korvex::ui {

namespace {

QWidget* shown_main_window() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(top) && top->isVisible()) return top;
    return nullptr;
}

// Qt centres a dialog without a parent on the screen as it shows; this one
// moves it over its owner first, unless the code placed it itself. A place
// of ours counts as placed for Qt, and is renewed at each showing.
class DialogPlacementFilter final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isWindow() || dialog->parentWidget()) return false;
        const char* const ours = "korvexPlacedOverOwner";
        if (dialog->testAttribute(Qt::WA_Moved) && !dialog->property(ours).toBool()) return false;
        if (QWidget* owner = dialog_owner(dialog)) {
            dialog->move(owner->frameGeometry().center() - dialog->rect().center());
            dialog->setProperty(ours, true);
        }
        return false;
    }
};

}  // namespace

QWidget* dialog_owner(const QWidget* except) {
    for (QWidget* w : {QApplication::activeModalWidget(), QApplication::activeWindow()})
        if (w && w->window() != except && w->window()->isVisible()) return w->window();
    QWidget* main = shown_main_window();
    return main != except ? main : nullptr;
}

QRect main_window_area() {
    if (QWidget* main = shown_main_window()) return main->frameGeometry();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void install_dialog_placement() {
    static DialogPlacementFilter* filter = nullptr;
    if (filter || !qApp) return;
    filter = new DialogPlacementFilter(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace korvex::ui
