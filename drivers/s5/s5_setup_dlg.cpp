#include "s5/s5_setup_dlg.h"

#include "s5/s5_strings.h"

#include <platform/help.h>
#include <platform/message_box.h>

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using drv::s5::S5SetupLogic;

namespace {

const char* kIdProperty = "dialogControlId";

QString q(const std::string& s) { return QString::fromUtf8(s.c_str()); }

template <class W>
W* tagged(W* widget, int id) {
    widget->setProperty(kIdProperty, id);
    widget->setObjectName(QStringLiteral("ctl%1").arg(id));
    return widget;
}

}  // namespace

CS5SetupDlg::CS5SetupDlg(S5SetupLogic& logic, S5SetupLogic::DryRun try_register, QWidget* parent)
    : QDialog(parent), logic_(logic), try_register_(std::move(try_register)) {
    using namespace drv::s5;
    setWindowTitle(q(logic.title()));
    auto* top = new QVBoxLayout(this);

    auto* name_row = new QFormLayout;
    name_ = tagged(new QLineEdit(this), kCtlName);
    name_row->addRow(q(logic.text(kTextName)), name_);
    top->addLayout(name_row);

    auto* connection = tagged(new QGroupBox(q(logic.text(kTextConnection)), this), 1030);
    auto* conn_layout = new QFormLayout(connection);
    port_ = tagged(new QComboBox(connection), kCtlPortCombo);
    auto* port_label = tagged(new QLabel(q(logic.text(kTextPort)), connection), kCtlPortLabel);
    port_label->setBuddy(port_);
    conn_layout->addRow(port_label, port_);
    // A combo box keeps the right click to itself: its help is offered here.
    port_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(port_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { offer_direct_help(port_, port_->mapToGlobal(at)); });
    top->addWidget(connection);

    cycle_exact_ = tagged(new QCheckBox(QStringLiteral("        ") + q(logic.text(kTextCycleExact)), this), kCtlCycleExact);
    safety_stop_ = tagged(new QCheckBox(q(logic.text(kTextSafetyStop)), this), kCtlSafetyStop);
    block_end_ = tagged(new QCheckBox(q(logic.text(kTextBlockEnd)), this), kCtlBlockEnd);
    top->addWidget(cycle_exact_);
    top->addWidget(safety_stop_);
    top->addWidget(block_end_);

    auto* stamps = tagged(new QGroupBox(q(logic.text(kTextTimestamps)), this), kCtlTimestampGroup);
    auto* stamps_layout = new QVBoxLayout(stamps);
    on_change_ = tagged(new QRadioButton(q(logic.text(kTextOnChange)), stamps), kCtlOnChange);
    continuous_ = tagged(new QRadioButton(q(logic.text(kTextContinuous)), stamps), kCtlContinuous);
    stamps_layout->addWidget(on_change_);
    stamps_layout->addWidget(continuous_);
    top->addWidget(stamps);

    auto* timing = tagged(new QGroupBox(q(logic.text(kTextTiming)), this), 1036);
    auto* timing_layout = new QFormLayout(timing);
    interval_ = tagged(new QComboBox(timing), kCtlIntervalCombo);
    interval_->setEditable(true);
    auto* interval_label = tagged(new QLabel(q(logic.text(kTextInterval)), timing), kCtlIntervalLabel);
    interval_label->setBuddy(interval_);
    timing_layout->addRow(interval_label, interval_);
    top->addWidget(timing);

    auto* symbols = tagged(new QGroupBox(q(logic.text(kTextSymbols)), this), 1037);
    auto* symbols_layout = new QHBoxLayout(symbols);
    symbol_path_ = tagged(new QLineEdit(symbols), kCtlSymbolPath);
    symbol_path_->setReadOnly(true);
    add_ = tagged(new QPushButton(symbols), kCtlAddSymbol);
    auto* remove = tagged(new QPushButton(q(logic.text(kTextRemove)), symbols), kCtlRemoveSymbol);
    symbols_layout->addWidget(symbol_path_, 1);
    symbols_layout->addWidget(add_);
    symbols_layout->addWidget(remove);
    top->addWidget(symbols);

    auto* buttons = new QDialogButtonBox(this);
    tagged(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), kCtlOk)->setDefault(true);
    tagged(buttons->addButton(q(logic.text(kTextCancel)), QDialogButtonBox::RejectRole), kCtlCancel);
    top->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CS5SetupDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CS5SetupDlg::reject);
    connect(cycle_exact_, &QCheckBox::toggled, this, [this](bool on) {
        from_controls();
        logic_.on_cycle_exact(on);
        to_controls();
    });
    connect(add_, &QPushButton::clicked, this, &CS5SetupDlg::pick_symbol_file);
    connect(remove, &QPushButton::clicked, this, [this] {
        logic_.on_remove_symbol_file();
        to_controls();
    });

    pick_file_ = [this](QWidget* owner) -> std::optional<std::string> {
        QFileDialog dlg(owner, q(logic_.text(kTextLoadSymbolFile)), q(logic_.symbol_path),
                        QStringLiteral("Symboldatei (*.SEQ) (*.seq *.SEQ)"));
        dlg.setDefaultSuffix(QStringLiteral("sbs"));
        dlg.setFileMode(QFileDialog::ExistingFile);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
        return dlg.selectedFiles().front().toStdString();
    };
    show_help_ = [](const std::string& file, int context) {
        platform::win_help(file, uint32_t(context), platform::kWinHelpContextPopup);
    };

    // The mode and its options are fixed by the PLC program: shown, not edited.
    cycle_exact_->setEnabled(false);
    to_controls();
}

void CS5SetupDlg::fill_interval_combo() {
    const QSignalBlocker block(interval_);
    interval_->clear();
    for (const std::string& item : logic_.interval_items) interval_->addItem(q(item));
    interval_->setCurrentIndex(logic_.interval_selection);
    interval_->setEditText(q(logic_.interval_text));
}

void CS5SetupDlg::to_controls() {
    {
        const QSignalBlocker block(cycle_exact_);
        cycle_exact_->setChecked(logic_.cycle_exact);
    }
    name_->setText(q(logic_.name));
    port_->clear();
    for (const auto& item : logic_.port_items) port_->addItem(q(item.text), item.port);
    port_->setCurrentIndex(logic_.port_selection);
    safety_stop_->setChecked(logic_.safety_stop);
    block_end_->setChecked(logic_.block_end);
    safety_stop_->setEnabled(logic_.options_enabled);
    block_end_->setEnabled(logic_.options_enabled);
    (logic_.continuous ? continuous_ : on_change_)->setChecked(true);
    fill_interval_combo();
    symbol_path_->setText(q(logic_.symbol_path));
    add_->setText(q(logic_.add_label()));
}

void CS5SetupDlg::from_controls() {
    logic_.name = name_->text().toStdString();
    logic_.port_selection = port_->currentIndex();
    logic_.safety_stop = safety_stop_->isChecked();
    logic_.block_end = block_end_->isChecked();
    logic_.continuous = continuous_->isChecked();
    logic_.interval_text = interval_->currentText().toStdString();
}

void CS5SetupDlg::pick_symbol_file() {
    from_controls();
    if (const auto path = pick_file_(this)) logic_.on_symbol_file_chosen(*path);
    to_controls();
}

void CS5SetupDlg::accept() {
    from_controls();
    if (logic_.on_ok(try_register_) == S5SetupLogic::OkResult::closed) {
        QDialog::accept();
        return;
    }
    platform::message_box(logic_.error_text(), logic_.error_caption(), platform::kMbOk, platform::kIconStop);
}

QWidget* CS5SetupDlg::control(int id) const { return findChild<QWidget*>(QStringLiteral("ctl%1").arg(id)); }

int CS5SetupDlg::context_of(QWidget* widget) const {
    for (QWidget* w = widget; w && w != this; w = w->parentWidget()) {
        const QVariant id = w->property(kIdProperty);
        if (id.isValid()) {
            if (const int context = S5SetupLogic::help_context(id.toInt())) return context;
        }
    }
    return 0;
}

bool CS5SetupDlg::direct_help(QWidget* widget) {
    const int context = context_of(widget);
    if (context == 0) return false;
    show_help_(logic_.help_file(), context);
    return true;
}

// F1: the focused control's help, or the drivers' help from its start.
void CS5SetupDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_F1) {
        QDialog::keyPressEvent(event);
        return;
    }
    if (!direct_help(focusWidget())) platform::win_help(logic_.help_file(), 0, platform::kWinHelpFinder);
}

void CS5SetupDlg::contextMenuEvent(QContextMenuEvent* event) {
    offer_direct_help(childAt(event->pos()), event->globalPos());
}

void CS5SetupDlg::offer_direct_help(QWidget* under, const QPoint& global) {
    if (context_of(under) == 0) return;
    QMenu menu(this);
    QAction* help = menu.addAction(q(logic_.text(drv::s5::kTextDirectHelp)));
    if (menu.exec(global) == help) direct_help(under);
}
