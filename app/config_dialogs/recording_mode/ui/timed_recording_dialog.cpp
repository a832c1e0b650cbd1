#include "config_dialogs/recording_mode/ui/timed_recording_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QThread>

#include "config_dialogs/sheet/ui/up_down.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/status/status.h"

namespace korvex::config_dialogs {

namespace {

using Logic = core::TimedRecordingDialogLogic;

// Each edit with its up-down control, as the template pairs them.
struct TimedFieldPair {
    int edit, spin;
};
constexpr TimedFieldPair kTimedFields[] = {{Logic::kStartDate, Logic::kSpinStartDate},
                                           {Logic::kStartTime, Logic::kSpinStartTime},
                                           {Logic::kStopDate, Logic::kSpinStopDate},
                                           {Logic::kStopTime, Logic::kSpinStopTime}};

}  // namespace

CTimedRecordingDlg::CTimedRecordingDlg(Logic& logic, QWidget* parent) : QDialog(parent), logic_(logic) {
    auto* grid = new QGridLayout;
    grid->addWidget(ui::with_id(new QLabel(this), tr155::kDateLabel), 0, 1);
    grid->addWidget(ui::with_id(new QLabel(this), tr155::kTimeLabel), 0, 2);
    grid->addWidget(ui::with_id(new QLabel(this), tr155::kStartLabel), 1, 0);
    grid->addWidget(ui::with_id(new QLabel(this), tr155::kStopLabel), 2, 0);
    const QFontMetrics metrics(font());
    for (size_t i = 0; i < std::size(kTimedFields); ++i) {
        const TimedFieldPair f = kTimedFields[i];
        auto* edit = ui::with_id(new QLineEdit(this), f.edit);
        const bool date = f.edit == Logic::kStartDate || f.edit == Logic::kStopDate;
        edit->setMaxLength(date ? 10 : 8);
        // Room for the widest text the field takes, with the frame.
        edit->setMinimumWidth(metrics.horizontalAdvance(QString::fromLatin1(date ? "00.00.00000" : "00:00:000")) + 16);
        edit->setText(QString::fromStdString(logic_.text(f.edit)));
        auto* spin = ui::with_id(new CUpDown(this), f.spin);
        spin->setFixedSize(16, edit->sizeHint().height());
        spin->on_delta = [this, spin_id = f.spin](int delta) { OnSpin(spin_id, delta); };
        auto* pair = new QHBoxLayout;
        pair->setSpacing(0);
        pair->addWidget(edit);
        pair->addWidget(spin);
        grid->addLayout(pair, 1 + int(i) / 2, 1 + int(i) % 2);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = ui::with_id(new QPushButton(this), ui::kIdOk);
    auto* cancel = ui::with_id(new QPushButton(this), ui::kIdCancel);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CTimedRecordingDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CTimedRecordingDlg::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    ui::apply_dialog_texts(this, Logic::kTemplate);
    setSizeGripEnabled(false);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QLineEdit* CTimedRecordingDlg::Edit(int id) const { return ui::find_control<QLineEdit>(this, id); }

void CTimedRecordingDlg::OnSpin(int spin, int delta) {
    for (const TimedFieldPair f : kTimedFields) {
        if (f.spin != spin) continue;
        QLineEdit* edit = Edit(f.edit);
        const int caret = edit->cursorPosition();
        edit->setText(QString::fromStdString(logic_.spin(spin, edit->text().toStdString(), caret, delta)));
        edit->setCursorPosition(caret);
    }
}

void CTimedRecordingDlg::accept() {
    logic_.ok(Edit(Logic::kStartDate)->text().toStdString(), Edit(Logic::kStartTime)->text().toStdString(),
              Edit(Logic::kStopDate)->text().toStdString(), Edit(Logic::kStopTime)->text().toStdString());
    QDialog::accept();
}

bool run_timed_recording_dialog(Logic& logic) {
    auto run = [&logic] {
        // The start's status window steps aside while the question waits
        // for the user: its busy stripe would say the program works, and
        // its edge showed below the dialog. It comes back for the rest of
        // the start.
        QPointer<ui::CStatus> status = ui::g_status_window;
        const bool status_shown = status && status->isVisible();
        QWidget* parent = QApplication::activeWindow();
        if (status && parent == status) {
            parent = nullptr;  // over the main window instead, where the status window stood
            for (QWidget* top : QApplication::topLevelWidgets())
                if (qobject_cast<QMainWindow*>(top) && top->isVisible()) parent = top;
        }
        if (status_shown) status->hide();
        CTimedRecordingDlg dialog(logic, parent);
        const bool accepted = ui::run_modal(dialog) == QDialog::Accepted;
        if (status_shown && status) status->show();
        return accepted;
    };
    if (!qApp) return false;
    if (QThread::currentThread() == qApp->thread()) return run();
    bool accepted = false;
    QMetaObject::invokeMethod(qApp, [&] { accepted = run(); }, Qt::BlockingQueuedConnection);
    return accepted;
}

void install_timed_recording_dialog() { core::timed_recording_hooks().run_dialog = run_timed_recording_dialog; }

void uninstall_timed_recording_dialog() { core::timed_recording_hooks().run_dialog = nullptr; }

}  // namespace korvex::config_dialogs
