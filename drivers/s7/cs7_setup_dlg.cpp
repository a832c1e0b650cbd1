#include "s7/cs7_setup_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/help.h"

using namespace drv::s7;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

template <class W>
W* named(W* w, int id) {
    w->setObjectName(QString::number(id));
    return w;
}

}  // namespace

CS7SetupDlg::CS7SetupDlg(S7SetupModel& model, std::function<int(const BlConnection&)> try_register,
                         std::function<std::string(const std::string&)> choose_symbols, QWidget* parent)
    : QDialog(parent), model_(model), try_register_(std::move(try_register)),
      choose_symbols_(std::move(choose_symbols)) {
    // The program's help shows the popup, or says that it cannot.
    show_help = [](uint32_t context, const char* help_file) {
        platform::win_help(help_file, context, platform::kWinHelpContextPopup);
    };
    setWindowTitle(q(model_.text(24)));
    auto* top = new QVBoxLayout(this);

    auto* conn = new QGridLayout;
    // A label's '&' marks the key that takes Alt to its field.
    auto label = [&](int id, int k, QWidget* field) {
        auto* l = named(new QLabel(q(model_.text(k))), id);
        l->setBuddy(field);
        return l;
    };
    conn->addWidget(named(new QLabel(q(model_.text(34))), 0), 0, 0);
    conn->addWidget(name_ = named(new QLineEdit, kCtlName), 0, 1);
    station_ = named(new QLineEdit, kCtlStation);
    segment_ = named(new QLineEdit, kCtlSegment);
    slot_ = named(new QLineEdit, kCtlSlot);
    rack_ = named(new QLineEdit, kCtlRack);
    conn->addWidget(label(kCtlStationLabel, 25, station_), 1, 0);
    conn->addWidget(station_, 1, 1);
    conn->addWidget(label(kCtlSegmentLabel, 26, segment_), 2, 0);
    conn->addWidget(segment_, 2, 1);
    conn->addWidget(label(kCtlSlotLabel, 27, slot_), 3, 0);
    conn->addWidget(slot_, 3, 1);
    conn->addWidget(label(kCtlRackLabel, 28, rack_), 4, 0);
    conn->addWidget(rack_, 4, 1);
    top->addLayout(conn);

    auto* timing = named(new QGroupBox(q(model_.text(37))), kCtlTimingGroup);
    auto* tl = new QVBoxLayout(timing);
    tl->addWidget(cycle_exact_ = named(new QCheckBox(q("        " + model_.text(20))), kCtlCycleExact));
    tl->addWidget(timestamps_ = named(new QCheckBox(q(model_.text(33))), kCtlTimestamps));
    tl->addWidget(plc_stop_ = named(new QCheckBox(q(model_.text(21))), kCtlPlcStop));
    tl->addWidget(check_beb_ = named(new QCheckBox(q(model_.text(22))), kCtlCheckBeb));
    auto* stamps = named(new QGroupBox(q(model_.text(16))), kCtlTimestampGroup);
    auto* sl = new QVBoxLayout(stamps);
    sl->addWidget(only_on_change_ = named(new QRadioButton(q(model_.text(17))), kCtlOnlyOnChange));
    sl->addWidget(continuous_ = named(new QRadioButton(q(model_.text(18))), kCtlContinuous));
    tl->addWidget(stamps);
    auto* il = new QGridLayout;
    interval_ = named(new QComboBox, kCtlInterval);
    il->addWidget(label(kCtlIntervalLabel, 19, interval_), 0, 0);
    il->addWidget(interval_, 0, 1);
    for (const IntervalChoice& c : interval_choices()) interval_->addItem(c.text);
    tl->addLayout(il);
    top->addWidget(timing);

    auto* symbols = named(new QGroupBox(q(model_.text(38))), kCtlSymbolGroup);
    auto* yl = new QGridLayout(symbols);
    project_ = named(new QLineEdit, kCtlProjectPath);
    symbol_set_ = named(new QLineEdit, kCtlSymbolSet);
    yl->addWidget(label(kCtlProjectPathLabel, 44, project_), 0, 0);
    yl->addWidget(project_, 0, 1, 1, 2);
    yl->addWidget(label(kCtlSymbolSetLabel, 45, symbol_set_), 1, 0);
    yl->addWidget(symbol_set_, 1, 1, 1, 2);
    project_->setReadOnly(true);
    symbol_set_->setReadOnly(true);
    yl->addWidget(add_ = named(new QPushButton, kCtlAddSymbols), 2, 1);
    yl->addWidget(remove_ = named(new QPushButton(q(model_.text(40))), kCtlRemoveSymbols), 2, 2);
    top->addWidget(symbols);

    auto* buttons = new QDialogButtonBox;
    named(buttons->addButton("OK", QDialogButtonBox::AcceptRole), kCtlOk);
    named(buttons->addButton(q(model_.text(23)), QDialogButtonBox::RejectRole), kCtlCancel);
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CS7SetupDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CS7SetupDlg::reject);

    connect(cycle_exact_, &QCheckBox::toggled, this, [this] {
        read_controls();
        update_enabled();
    });
    connect(add_, &QPushButton::clicked, this, [this] {
        read_controls();
        const std::string chosen = choose_symbols_ ? choose_symbols_(model_.symbol_path) : std::string();
        if (!chosen.empty()) model_.choose_symbol_file(chosen);
        show_model();
    });
    connect(remove_, &QPushButton::clicked, this, [this] {
        read_controls();
        model_.remove_symbol_file();
        show_model();
    });
    show_model();
}

void CS7SetupDlg::show_model() {
    name_->setText(q(model_.name));
    station_->setText(q(model_.station));
    segment_->setText(q(model_.segment));
    slot_->setText(q(model_.slot));
    rack_->setText(q(model_.rack));
    const QSignalBlocker block(cycle_exact_);
    cycle_exact_->setChecked(model_.cycle_exact);
    timestamps_->setChecked(model_.timestamps);
    plc_stop_->setChecked(model_.plc_stop);
    check_beb_->setChecked(model_.check_beb);
    (model_.continuous ? continuous_ : only_on_change_)->setChecked(true);
    interval_->setCurrentIndex(interval_->findText(q(model_.interval_text)));
    project_->setText(q(model_.project_text()));
    symbol_set_->setText(q(model_.symbol_set_text()));
    add_->setText(q(model_.add_button_text()));
    update_enabled();
}

void CS7SetupDlg::update_enabled() {
    for (QWidget* w : {static_cast<QWidget*>(station_), static_cast<QWidget*>(segment_),
                       static_cast<QWidget*>(slot_), static_cast<QWidget*>(rack_),
                       static_cast<QWidget*>(cycle_exact_)})
        w->setEnabled(model_.connection_editable());
    interval_->setEnabled(model_.interval_enabled());
    for (QCheckBox* b : {timestamps_, plc_stop_, check_beb_}) b->setEnabled(model_.options_enabled());
}

void CS7SetupDlg::read_controls() {
    model_.name = s(name_->text());
    model_.station = s(station_->text());
    model_.segment = s(segment_->text());
    model_.slot = s(slot_->text());
    model_.rack = s(rack_->text());
    model_.cycle_exact = cycle_exact_->isChecked();
    model_.timestamps = timestamps_->isChecked();
    model_.plc_stop = plc_stop_->isChecked();
    model_.check_beb = check_beb_->isChecked();
    model_.continuous = continuous_->isChecked();
    model_.interval_text = s(interval_->currentText());
}

void CS7SetupDlg::accept() {
    read_controls();
    const S7SetupModel::CommitResult r = model_.commit(try_register_);
    if (r.result != S7SetupModel::Commit::kOk) {
        if (show_refusal) {
            show_refusal(r.message, r.caption);
        } else {
            QMessageBox box(QMessageBox::Critical, q(r.caption), q(r.message), QMessageBox::Ok, this);
            box.exec();
        }
        return;  // the dialog stays open
    }
    committed_ = r.settings;
    QDialog::accept();
}

// F1: the focused control's help, or the drivers' help from its start.
void CS7SetupDlg::keyPressEvent(QKeyEvent* e) {
    if (e->key() != Qt::Key_F1) {
        QDialog::keyPressEvent(e);
        return;
    }
    const char* file = model_.language_offset() == 0 ? "vexger.hlp" : "vexeng.hlp";
    uint32_t context = 0;
    for (QWidget* w = focusWidget(); w && w != this && !context; w = w->parentWidget())
        context = s7_help_context(w->objectName().toInt());
    if (context && show_help) show_help(context, file);
    else if (!context) platform::win_help(file, 0, platform::kWinHelpFinder);
}

void CS7SetupDlg::contextMenuEvent(QContextMenuEvent* e) {
    help_context_ = 0;
    for (QWidget* w = childAt(e->pos()); w && w != this && !help_context_; w = w->parentWidget())
        help_context_ = s7_help_context(w->objectName().toInt());
    if (!help_context_) return;
    QMenu menu(this);
    QAction* help = menu.addAction(q(model_.text(2)));
    connect(help, &QAction::triggered, this, [this] {
        if (show_help) show_help(help_context_, model_.language_offset() == 0 ? "vexger.hlp" : "vexeng.hlp");
        help_context_ = 0;
    });
    menu.exec(e->globalPos());
}
