#include "analysis/export/ui/export_text_properties.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "analysis/export/export_settings.h"
#include "core/config/program_settings.h"
#include "platform/registry.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"

namespace korvex::analysis {

using namespace korvex::core;
using ui::with_id;

CSpinButton::CSpinButton(QWidget* parent) : QWidget(parent) {
    auto* up = new QToolButton(this);
    auto* down = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
        b->setFixedSize(16, 11);
        b->setAutoRepeat(true);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up);
    layout->addWidget(down);
    connect(up, &QToolButton::clicked, this, [this] {
        if (on_delta_pos) on_delta_pos(-1);
    });
    connect(down, &QToolButton::clicked, this, [this] {
        if (on_delta_pos) on_delta_pos(+1);
    });
    up_ = up;
    down_ = down;
}

CExportTextProperties::CExportTextProperties(bool cycle_units, QWidget* parent)
    : QDialog(parent),
      logic_(cycle_units, ui::ResourceSource::instance().String(kStrCycle)) {
    logic_.value = 0;
    logic_.header = false;
    logic_.unit.clear();
    Build();
    ui::apply_dialog_texts(this, kDlgExportTextProperties);
    OnInitDialog();
}

void CExportTextProperties::Build() {
    auto* separator_box = with_id(new QGroupBox(this), kIdSeparatorGroup);
    auto* separator_layout = new QGridLayout(separator_box);
    separators_ = new QButtonGroup(this);
    int i = 0;
    for (int id : {kIdSemicolon, kIdComma, kIdTab, kIdBlank}) {
        auto* radio = with_id(new QRadioButton(separator_box), id);
        separators_->addButton(radio, id);
        separator_layout->addWidget(radio, i / 2, i % 2);
        ++i;
    }
    header_ = with_id(new QCheckBox(this), kIdHeader);

    auto* interval_box = with_id(new QGroupBox(this), kIdIntervalGroup);
    auto* interval_layout = new QGridLayout(interval_box);
    modes_ = new QButtonGroup(this);
    int row = 0;
    for (int id : {kIdOnChange, kIdEveryRecord, kIdOwnInterval}) {
        auto* radio = with_id(new QRadioButton(interval_box), id);
        modes_->addButton(radio, id);
        interval_layout->addWidget(radio, row++, 0, 1, 4);
    }
    value_ = with_id(new QLineEdit(interval_box), kIdIntervalValue);
    // Digits only, as the field is read, whatever the language's numbers.
    auto* digits = new QIntValidator(0, 2147483647, value_);
    digits->setLocale(QLocale::c());
    value_->setValidator(digits);
    value_spin_ = with_id(new CSpinButton(interval_box), kIdIntervalValueSpin);
    unit_ = with_id(new QLineEdit(interval_box), kIdIntervalUnit);
    unit_spin_ = with_id(new CSpinButton(interval_box), kIdIntervalUnitSpin);
    auto* edits = new QHBoxLayout;
    edits->addWidget(value_, 2);
    edits->addWidget(value_spin_);
    edits->addSpacing(8);
    edits->addWidget(unit_, 1);
    edits->addWidget(unit_spin_);
    interval_layout->addLayout(edits, row, 0, 1, 4);
    interval_layout->setColumnMinimumWidth(0, 20);

    auto* ok = with_id(new QPushButton(tr("OK"), this), ui::kIdOk);
    auto* cancel = with_id(new QPushButton(tr("Abbrechen"), this), ui::kIdCancel);
    ok->setDefault(true);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();

    estimate_ = with_id(new QLabel(interval_box), kIdExportEstimate);
    // One line: a wrapped unit reads as a number of its own.
    estimate_->setWordWrap(false);
    interval_layout->addWidget(estimate_, row + 1, 0, 1, 4);

    auto* left = new QVBoxLayout;
    left->addWidget(separator_box);
    left->addWidget(header_);
    left->addWidget(interval_box);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(buttons);

    value_spin_->on_delta_pos = [this](int delta) { OnDeltaPosValue(delta); };
    unit_spin_->on_delta_pos = [this](int delta) { OnDeltaPosUnit(delta); };
    connect(modes_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == kIdOwnInterval)
            OnOwnInterval();
        else
            OnFixedInterval();
        ShowEstimate();
    });
    connect(value_, &QLineEdit::textEdited, this, [this] { ShowEstimate(); });
    connect(unit_, &QLineEdit::textEdited, this, [this] { ShowEstimate(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void CExportTextProperties::OnInitDialog() {
    logic_.Init(g_export_flag, g_export_interval);
    UpdateData(false);
    EnableInterval(logic_.IntervalEditable());
    ShowEstimate();
}

void CExportTextProperties::SetExtent(const TextExportExtent& extent) {
    extent_ = extent;
    ShowEstimate();
}

QString CExportTextProperties::EstimateText() const { return estimate_->text(); }

void CExportTextProperties::ShowEstimate() {
    ExportTextPropertiesLogic now = logic_;
    now.interval_mode = modes_->checkedId() > 0 ? modes_->checkedId() : 0;
    now.value = int32_t(value_->text().toLongLong());
    now.unit = unit_->text().toStdString();
    const TextExportEstimate e = estimate_text_export(extent_, now.interval_mode, now.ReadInterval());
    if (e.rows < 0) {
        estimate_->clear();
        return;
    }
    estimate_->setText(QString::fromStdString(ui::ResourceSource::instance().String(kStrExportEstimate))
                           .arg(QString::fromStdString(grouped_count(e.rows, core::g_language)),
                                QString::fromStdString(byte_size_text(e.bytes, core::g_language))));
}

// save: controls -> logic; else logic -> controls.
void CExportTextProperties::UpdateData(bool save) {
    if (save) {
        logic_.separator = separators_->checkedId() > 0 ? separators_->checkedId() : 0;
        logic_.header = header_->isChecked();
        logic_.interval_mode = modes_->checkedId() > 0 ? modes_->checkedId() : 0;
        logic_.value = int32_t(value_->text().toLongLong());
        logic_.unit = unit_->text().toStdString();
        return;
    }
    if (auto* b = separators_->button(logic_.separator)) b->setChecked(true);
    header_->setChecked(logic_.header);
    if (auto* b = modes_->button(logic_.interval_mode)) b->setChecked(true);
    value_->setText(QString::number(logic_.value));
    unit_->setText(QString::fromStdString(logic_.unit));
}

void CExportTextProperties::EnableInterval(bool on) {
    for (QWidget* w : {static_cast<QWidget*>(value_), static_cast<QWidget*>(unit_), static_cast<QWidget*>(value_spin_),
                       static_cast<QWidget*>(unit_spin_)})
        w->setEnabled(on);
}

void CExportTextProperties::OnDeltaPosValue(int delta) {
    UpdateData(true);
    logic_.OnDeltaPosValue(delta);
    UpdateData(false);
    ShowEstimate();
}

void CExportTextProperties::OnDeltaPosUnit(int delta) {
    UpdateData(true);
    logic_.OnDeltaPosUnit(delta);
    UpdateData(false);
    ShowEstimate();
}

void CExportTextProperties::OnFixedInterval() { EnableInterval(false); }
void CExportTextProperties::OnOwnInterval() { EnableInterval(true); }

void CExportTextProperties::OnOK() {
    UpdateData(true);
    const TextPropertiesResult r = logic_.OnOK();
    platform::Registry& store = registry_ ? *registry_ : platform::Registry::instance();
    if (!StoreExportTextSettings(store, r.bits, r.set_interval, r.interval, r.per_sample)) TellExportStoreFailed();
    accept();
}

int run_export_text_properties(bool cycle_units, QWidget* parent) {
    CExportTextProperties dialog(cycle_units, parent);
    return ui::run_modal(dialog) == QDialog::Accepted ? ui::kIdOk : ui::kIdCancel;
}

}  // namespace korvex::analysis
