#pragma once
// The two value dialogs of a condition box: CTriggerBinValue (template 270)
// asks a bit signal's value, CTriggerRegValue (template 272) any other
// signal's operator, compare value and tolerance, in the texts the
// signal's driver writes and reads. RegValueLogic holds what the second
// dialog does, without widgets.
#include <QDialog>
#include <QString>
#include <string>

#include "config_dialogs/sheet/resource_ids.h"
#include "config_dialogs/triggers/trigger_conditions.h"

class QComboBox;
class QLineEdit;

namespace korvex::config_dialogs {

using res::kDlgBinValue;
using res::kDlgRegValue;
using res::kMsgBadValueText;

namespace cv {
inline constexpr int kName = 1050, kOperator = 1095, kValue = 1051, kUpper = 1047, kLower = 1042,
                     kTolerance = 1040, kToleranceUpDown = 1035;
// Labels of the fields.
inline constexpr int kNameLabel = 0xFFF1, kOperatorLabel = 0xFFF2, kValueLabel = 0xFFF3, kToleranceLabel = 0xFFF4,
                     kUpperLabel = 0xFFF5, kLowerLabel = 0xFFF6;
}  // namespace cv

class RegValueLogic {
public:
    enum Field { kValueField, kToleranceField };
    struct Typed {
        bool accepted;
        int caret;  // where the caret goes when the text was refused
    };

    explicit RegValueLogic(AddressRecord* signal) : signal_(signal) {}

    void SetOperator(const std::string& op) { op_ = op; }
    // The number, its text as the driver writes it, then the thresholds.
    void SetValue(double value);
    void SetTolerance(double tolerance);
    // Taken when the driver reads it; otherwise nothing changes.
    bool SetValueText(const std::string& text);
    bool SetToleranceText(const std::string& text);

    // The user changed a field's text, leaving the caret at `caret`: a text
    // the driver cannot read is refused (the field keeps its text).
    Typed Type(Field field, const std::string& text, int caret);
    // The user leaves a field: false when its text cannot be read (the
    // caller shows the message and gives the focus back); else the text
    // takes the driver's normal form.
    bool Leave(Field field, const std::string& text);
    // The tolerance up-down: the tolerance read from `text` minus delta,
    // not below 0; false when the text cannot be read.
    bool Spin(const std::string& text, int delta);

    const std::string& Operator() const { return op_; }
    const std::string& Text(Field field) const { return field == kValueField ? value_text_ : tolerance_text_; }
    double Number(Field field) const { return field == kValueField ? value_ : tolerance_; }
    const std::string& Upper() const { return upper_; }
    const std::string& Lower() const { return lower_; }
    AddressRecord* Signal() const { return signal_; }

private:
    bool Take(Field field, const std::string& text);
    void UpdateThresholds();

    AddressRecord* signal_;
    std::string op_;
    std::string value_text_, tolerance_text_;
    double value_ = 0.0, tolerance_ = 0.0;
    std::string upper_, lower_;
};

class CTriggerBinValue : public QDialog {
public:
    explicit CTriggerBinValue(AddressRecord* signal, QWidget* parent = nullptr);
    // Before the dialog shows: "0" or "1" selects the matching item.
    void SetChoice(const std::string& text) { choice_ = text; WriteFields(); }
    // "1" or "0".
    std::string GetValueText() const { return choice_.substr(0, 1); }
    void accept() override;

private:
    void WriteFields();

    AddressRecord* signal_;
    QLineEdit* name_;
    QComboBox* combo_;
    std::string choice_ = "1 - TRUE";
};

class CTriggerRegValue : public QDialog {
public:
    explicit CTriggerRegValue(AddressRecord* signal, QWidget* parent = nullptr);
    void SetOperator(const std::string& op) { logic_.SetOperator(op); WriteFields(); }
    void SetValue(double value) { logic_.SetValue(value); WriteFields(); }
    void SetTolerance(double tolerance) { logic_.SetTolerance(tolerance); WriteFields(); }
    void SetValueText(const std::string& text) { logic_.SetValueText(text); WriteFields(); }
    void SetToleranceText(const std::string& text) { logic_.SetToleranceText(text); WriteFields(); }
    std::string GetOperator() const { return logic_.Operator(); }
    std::string GetValueText() const { return logic_.Text(RegValueLogic::kValueField); }
    std::string GetToleranceText() const { return logic_.Text(RegValueLogic::kToleranceField); }
    const RegValueLogic& Logic() const { return logic_; }
    void accept() override;
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* Edit(RegValueLogic::Field field) const { return field == RegValueLogic::kValueField ? value_ : tolerance_; }
    void OnEdited(RegValueLogic::Field field);
    void OnLeave(RegValueLogic::Field field);
    void OnSpin(int delta);
    void Refocus(RegValueLogic::Field field);
    void WriteFields();

    RegValueLogic logic_;
    QLineEdit *name_, *value_, *tolerance_, *upper_, *lower_;
    QComboBox* operator_;
    bool refusing_ = false;  // a message about a field is up
    bool closed_ = false;    // a field left while closing is not checked
};

}  // namespace korvex::config_dialogs
