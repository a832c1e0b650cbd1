#include "config_dialogs/triggers/ui/condition_value_dialogs.h"

#include <korvex/address_record.h>

#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "config_dialogs/sheet/ui/settings_page.h"
#include "config_dialogs/sheet/ui/up_down.h"
#include "core/config/language_library.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"

namespace korvex::config_dialogs {

namespace {

constexpr int kLabelX = 10, kFieldX = 150, kFieldWidth = 140, kValueRow = 30, kRowHeight = 22;
constexpr int kValueButtonWidth = 80, kValueButtonHeight = 26, kValueUpDownWidth = 16;
const char* const kChoices[] = {"1 - TRUE", "0 - FALSE"};
const char* const kOperators[] = {"<", "=", ">", "<>"};

QString qs(const std::string& text) { return QString::fromStdString(text); }

QLineEdit* add_field(QDialog* dialog, int id, int label_id, int row, int width = kFieldWidth) {
    ui::with_id(new QLabel(dialog), label_id)
        ->setGeometry(kLabelX, 12 + row * kValueRow, kFieldX - kLabelX - 5, kRowHeight);
    auto* edit = ui::with_id(new QLineEdit(dialog), id);
    edit->setGeometry(kFieldX, 10 + row * kValueRow, width, kRowHeight);
    return edit;
}

QComboBox* add_combo(QDialog* dialog, int label_id, int row, int width) {
    ui::with_id(new QLabel(dialog), label_id)
        ->setGeometry(kLabelX, 12 + row * kValueRow, kFieldX - kLabelX - 5, kRowHeight);
    auto* combo = ui::with_id(new QComboBox(dialog), cv::kOperator);
    combo->setGeometry(kFieldX, 10 + row * kValueRow, width, kRowHeight);
    return combo;
}

// OK and Cancel below the last row; the dialog's size follows.
void add_buttons(QDialog* dialog, int rows) {
    const int y = 20 + rows * kValueRow;
    auto* ok = ui::with_id(new QPushButton(dialog), ui::kIdOk);
    ok->setGeometry(kFieldX + kFieldWidth - 2 * kValueButtonWidth - 10, y, kValueButtonWidth, kValueButtonHeight);
    ok->setDefault(true);
    auto* cancel = ui::with_id(new QPushButton(dialog), ui::kIdCancel);
    cancel->setGeometry(kFieldX + kFieldWidth - kValueButtonWidth, y, kValueButtonWidth, kValueButtonHeight);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->setFixedSize(kFieldX + kFieldWidth + 10, y + kValueButtonHeight + 10);
}

QString display_name(const AddressRecord* signal) { return signal ? signal_display_name(*signal) : QString(); }

}  // namespace

// ---- RegValueLogic ------------------------------------------------------------

void RegValueLogic::SetValue(double value) {
    value_ = value;
    value_text_ = driver_format(signal_, value);
    UpdateThresholds();
}

void RegValueLogic::SetTolerance(double tolerance) {
    tolerance_ = tolerance;
    tolerance_text_ = driver_format(signal_, tolerance);
    UpdateThresholds();
}

bool RegValueLogic::SetValueText(const std::string& text) {
    const bool taken = Take(kValueField, text);
    UpdateThresholds();
    return taken;
}

bool RegValueLogic::SetToleranceText(const std::string& text) {
    const bool taken = Take(kToleranceField, text);
    UpdateThresholds();
    return taken;
}

bool RegValueLogic::Take(Field field, const std::string& text) {
    double number = 0;
    if (text.size() > kConditionTextMax || !driver_read(signal_, text, &number)) return false;
    (field == kValueField ? value_ : tolerance_) = number;
    (field == kValueField ? value_text_ : tolerance_text_) = text;
    return true;
}

RegValueLogic::Typed RegValueLogic::Type(Field field, const std::string& text, int caret) {
    if (!Take(field, text)) return {false, std::max(0, caret - 1)};
    UpdateThresholds();
    return {true, caret};
}

bool RegValueLogic::Leave(Field field, const std::string& text) {
    double number = 0;
    if (text.size() > kConditionTextMax || !driver_read(signal_, text, &number)) return false;
    field == kValueField ? SetValue(number) : SetTolerance(number);
    return true;
}

bool RegValueLogic::Spin(const std::string& text, int delta) {
    double number = 0;
    if (text.size() > kConditionTextMax || !driver_read(signal_, text, &number)) return false;
    SetTolerance(std::max(0.0, number - delta));
    return true;
}

void RegValueLogic::UpdateThresholds() {
    if (tolerance_ == 0) {
        upper_.clear(), lower_.clear();
        return;
    }
    double upper = value_ + tolerance_, lower = value_ - tolerance_;
    // An unsigned integer never goes below 0; a float signal compares its
    // negative bounds as they are, so they show as they are.
    const bool unsigned_integer = signal_ && !(signal_->type & kAddrTypeSigned) && !(signal_->type & kAddrTypeFloat);
    if (unsigned_integer) upper = std::max(0.0, upper), lower = std::max(0.0, lower);
    upper_ = driver_format(signal_, upper);
    lower_ = driver_format(signal_, lower);
}

// ---- CTriggerBinValue ---------------------------------------------------------

CTriggerBinValue::CTriggerBinValue(AddressRecord* signal, QWidget* parent) : QDialog(parent), signal_(signal) {
    name_ = add_field(this, cv::kName, cv::kNameLabel, 0);
    combo_ = add_combo(this, cv::kValueLabel, 1, kFieldWidth);
    for (const char* choice : kChoices) combo_->addItem(choice);
    add_buttons(this, 2);
    ui::apply_dialog_texts(this, kDlgBinValue);
    new ui::ContextHelp(this, kDlgBinValue, {});
    connect(name_, &QLineEdit::textEdited, this, [this] { WriteFields(); });
    WriteFields();
}

void CTriggerBinValue::WriteFields() {
    name_->setText(display_name(signal_));
    // The first item that begins with the choice.
    for (int i = 0; i < combo_->count(); ++i) {
        if (!choice_.empty() && combo_->itemText(i).startsWith(qs(choice_))) {
            combo_->setCurrentIndex(i);
            return;
        }
    }
    combo_->setCurrentIndex(-1);
}

void CTriggerBinValue::accept() {
    choice_ = combo_->currentText().toStdString();
    if (choice_.empty()) choice_ = kChoices[0];
    QDialog::accept();
}

// ---- CTriggerRegValue ---------------------------------------------------------

CTriggerRegValue::CTriggerRegValue(AddressRecord* signal, QWidget* parent) : QDialog(parent), logic_(signal) {
    name_ = add_field(this, cv::kName, cv::kNameLabel, 0);
    operator_ = add_combo(this, cv::kOperatorLabel, 1, 60);
    for (const char* op : kOperators) operator_->addItem(op);
    value_ = add_field(this, cv::kValue, cv::kValueLabel, 2);
    tolerance_ = add_field(this, cv::kTolerance, cv::kToleranceLabel, 3, kFieldWidth - kValueUpDownWidth);
    auto* up_down = ui::with_id(new CUpDown(this), cv::kToleranceUpDown);
    up_down->setGeometry(kFieldX + kFieldWidth - kValueUpDownWidth, 10 + 3 * kValueRow, kValueUpDownWidth, kRowHeight);
    upper_ = add_field(this, cv::kUpper, cv::kUpperLabel, 4);
    lower_ = add_field(this, cv::kLower, cv::kLowerLabel, 5);
    add_buttons(this, 6);
    ui::apply_dialog_texts(this, kDlgRegValue);
    new ui::ContextHelp(this, kDlgRegValue, {});

    // The grid keeps both texts in fields of 100 characters.
    for (QLineEdit* edit : {value_, tolerance_}) edit->setMaxLength(int(kConditionTextMax));
    for (QLineEdit* shown : {name_, upper_, lower_}) connect(shown, &QLineEdit::textEdited, this, [this] { WriteFields(); });
    connect(value_, &QLineEdit::textEdited, this, [this] { OnEdited(RegValueLogic::kValueField); });
    connect(tolerance_, &QLineEdit::textEdited, this, [this] { OnEdited(RegValueLogic::kToleranceField); });
    connect(operator_, &QComboBox::activated, this, [this] { logic_.SetOperator(operator_->currentText().toStdString()); });
    value_->installEventFilter(this);
    tolerance_->installEventFilter(this);
    up_down->on_delta = [this](int delta) { OnSpin(delta); };
    WriteFields();
}

void CTriggerRegValue::WriteFields() {
    name_->setText(display_name(logic_.Signal()));
    operator_->setCurrentIndex(operator_->findText(qs(logic_.Operator())));
    // Only a changed text is written, so the caret stays where the user types.
    auto show = [](QLineEdit* edit, const std::string& text) {
        if (edit->text() != qs(text)) edit->setText(qs(text));
    };
    show(value_, logic_.Text(RegValueLogic::kValueField));
    show(tolerance_, logic_.Text(RegValueLogic::kToleranceField));
    show(upper_, logic_.Upper());
    show(lower_, logic_.Lower());
}

void CTriggerRegValue::OnEdited(RegValueLogic::Field field) {
    QLineEdit* edit = Edit(field);
    const RegValueLogic::Typed typed = logic_.Type(field, edit->text().toStdString(), edit->cursorPosition());
    WriteFields();
    if (!typed.accepted) edit->setCursorPosition(typed.caret);
}

void CTriggerRegValue::Refocus(RegValueLogic::Field field) {
    refusing_ = true;
    ::display_message(kMsgBadValueText, 0, 0);
    refusing_ = false;
    Edit(field)->setFocus(Qt::OtherFocusReason);
    Edit(field)->selectAll();
}

void CTriggerRegValue::OnLeave(RegValueLogic::Field field) {
    if (!logic_.Leave(field, Edit(field)->text().toStdString())) return Refocus(field);
    WriteFields();
}

void CTriggerRegValue::OnSpin(int delta) {
    if (!logic_.Spin(tolerance_->text().toStdString(), delta)) return Refocus(RegValueLogic::kToleranceField);
    WriteFields();
}

bool CTriggerRegValue::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && !refusing_) {
        // The message box itself and a switch to another window take the
        // focus without the user leaving the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const auto field = watched == value_ ? RegValueLogic::kValueField : RegValueLogic::kToleranceField;
        // Checked once the focus has moved, so the field's own focus-out
        // handling cannot undo the selection of a refused text.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(this, [this, field] { if (!closed_) OnLeave(field); }, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void CTriggerRegValue::done(int result) {
    closed_ = true;
    QDialog::done(result);
}

void CTriggerRegValue::accept() {
    logic_.SetOperator(operator_->currentText().toStdString());
    logic_.SetValueText(value_->text().toStdString());
    logic_.SetToleranceText(tolerance_->text().toStdString());
    QDialog::accept();
}

}  // namespace korvex::config_dialogs
