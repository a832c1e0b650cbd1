#pragma once
// The S7 driver's modal settings dialog (template 1004). It shows an
// S7SetupModel and forwards every change to it; the model decides what is
// enabled and what OK commits. Built only where a QApplication exists.
#include <QDialog>
#include <functional>

#include "s7/s7_setup_model.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CS7SetupDlg : public QDialog {
public:
    // try_register: the runtime's dry run of all connections with the
    // record in place; choose_symbols: the symbol-file chooser, starting
    // from a path, returning the chosen one or an empty text.
    CS7SetupDlg(drv::s7::S7SetupModel& model, std::function<int(const BlConnection&)> try_register,
                std::function<std::string(const std::string&)> choose_symbols, QWidget* parent = nullptr);

    // Filled by a successful OK.
    const drv::s7::S7Settings& committed() const { return committed_; }
    // The help topic of the control a right click found; 0 when none.
    uint32_t pending_help() const { return help_context_; }
    // Shows the popup help for a context id (the help viewer is outside).
    std::function<void(uint32_t context, const char* help_file)> show_help;

    // Shows a refusal of OK (default: a message box with the stop icon).
    std::function<void(const std::string& text, const std::string& caption)> show_refusal;

    void accept() override;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void read_controls();
    void show_model();
    void update_enabled();

    drv::s7::S7SetupModel& model_;
    std::function<int(const BlConnection&)> try_register_;
    std::function<std::string(const std::string&)> choose_symbols_;
    drv::s7::S7Settings committed_;
    uint32_t help_context_ = 0;

    QLineEdit *name_, *station_, *segment_, *slot_, *rack_, *project_, *symbol_set_;
    QCheckBox *cycle_exact_, *timestamps_, *plc_stop_, *check_beb_;
    QRadioButton *only_on_change_, *continuous_;
    QComboBox* interval_;
    QPushButton *add_, *remove_;
};
