#include "analysis/search/ui/time_search_dialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>

#include "analysis/search/ui/search_dialogs.h"
#include "analysis/search/ui/search_resources.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/services.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"

namespace korvex::analysis {

using namespace search_res;
using ui::find_control;
using ui::with_id;

CTimeSearchDlg::CTimeSearchDlg(int window, bool absolute, QWidget* parent)
    : QDialog(parent), window_(window), absolute_(absolute) {
    Build();
    ui::apply_dialog_texts(this, kDlgTimeSearch);
    new ui::ContextHelp(this, kDlgTimeSearch,
                        {{kIdTimeLabel, 0x10021},
                         {kIdTimeSpin, 0x10021},
                         {kIdDateSpin, 0x10021},
                         {kIdTimeSearch, 0x10019},
                         {kIdClose, 0x10102}});
    OnInitDialog();
}

// A field that loses the focus while the dialog goes would parse into the
// entry already gone.
CTimeSearchDlg::~CTimeSearchDlg() {
    time_->disconnect(this);
    date_->disconnect(this);
}

void CTimeSearchDlg::Build() {
    setFixedSize(300, 110);
    label_ = with_id(new QLabel(this), kIdTimeLabel);
    date_ = with_id(new QLineEdit(this), kIdDateField);
    date_spin_ = with_id(new StepSpin(this, [this](int delta) { StepField(delta, true); }), kIdDateSpin);
    time_ = with_id(new QLineEdit(this), kIdTimeField);
    time_spin_ = with_id(new StepSpin(this, [this](int delta) { StepField(delta, false); }), kIdTimeSpin);
    auto* search = search_button(this, kIdTimeSearch);
    auto* close = search_button(this, kIdClose);
    label_->setGeometry(10, 20, 40, 18);
    date_->setGeometry(50, 10, 100, 22);
    date_spin_->setGeometry(150, 10, 18, 22);
    time_->setGeometry(50, 40, 100, 22);
    time_spin_->setGeometry(150, 40, 18, 22);
    search->setGeometry(195, 10, 95, 26);
    close->setGeometry(195, 42, 95, 26);
    search->setDefault(true);
    connect(search, &QPushButton::clicked, this, [this] { OnSearch(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    connect(time_, &QLineEdit::editingFinished, this, [this] {
        entry_->ParseTime(time_->text().toStdString());
        FormatEntry();
    });
    connect(date_, &QLineEdit::editingFinished, this, [this] {
        entry_->ParseDate(date_->text().toStdString());
        FormatEntry();
    });
}

void CTimeSearchDlg::OnInitDialog() {
    date_->setVisible(absolute_);
    date_spin_->setVisible(absolute_);
    const int slot = search_window_slot(window_);
    int64_t start = 0, end = 0;
    core::SignalFileDate date{};
    core::signal_slot_time_range(slot, &start, &end, &date);
    entry_ = std::make_unique<TimeEntry>(absolute_, start, end, date);
    entry_->Init();
    if (!absolute_) {
        // One line in the middle: the form without a date.
        const int h = height();
        label_->setGeometry(10, h / 2 - 7, 40, 18);
        time_->setGeometry(50, h / 2 - 9, 100, 18);
        time_spin_->setGeometry(150, h / 2 - 10, 14, 19);
    }
    // A label longer than its 40 pixels ("Heure :") pushes the fields right,
    // short of the buttons.
    const int room = label_->fontMetrics().horizontalAdvance(label_->text()) + 2;
    if (room > label_->width()) {
        const int shift = room - label_->width();
        label_->resize(room, label_->height());
        for (QWidget* w : {static_cast<QWidget*>(date_), static_cast<QWidget*>(date_spin_),
                           static_cast<QWidget*>(time_), static_cast<QWidget*>(time_spin_)})
            w->move(w->x() + shift, w->y());
    }
    FormatEntry();
}

bool CTimeSearchDlg::FormatEntry() {
    const bool inside = entry_->ComputeTarget(nullptr);
    if (!inside) ::display_message(kMsgTimeOutsideFile, 0, 0);
    if (absolute_) date_->setText(QString::fromStdString(entry_->DateText()));
    time_->setText(QString::fromStdString(entry_->TimeText()));
    return inside;
}

void CTimeSearchDlg::StepField(int delta, bool date) {
    QLineEdit* field = date ? date_ : time_;
    const int start = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
    const int length = field->selectedText().size();
    if (date) {
        entry_->ParseDate(field->text().toStdString());
        entry_->StepDate(start, delta);
    } else {
        entry_->ParseTime(field->text().toStdString());
        entry_->StepTime(start, delta);
    }
    FormatEntry();
    if (length) field->setSelection(start, length);
    else field->setCursorPosition(start);
}

void CTimeSearchDlg::OnSearch() {
    entry_->ParseTime(time_->text().toStdString());
    if (absolute_) entry_->ParseDate(date_->text().toStdString());
    if (!FormatEntry()) return;
    int64_t target = 0;
    entry_->ComputeTarget(&target);
    if (core::signal_window_services().Window(window_)) core::signal_window_services().GotoTime(window_, target);
}

}  // namespace korvex::analysis
