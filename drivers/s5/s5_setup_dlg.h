#pragma once
// The S5 driver's modal settings dialog. It shows an S5SetupLogic and
// forwards the user's actions to it; nothing is decided here.
#include <QDialog>

#include <functional>
#include <optional>
#include <string>

#include "s5/s5_setup_logic.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CS5SetupDlg : public QDialog {
public:
    // "Hinzufügen...": asks for a ".SEQ" file; nothing on Cancel.
    using PickFile = std::function<std::optional<std::string>(QWidget* parent)>;
    // Shows the popup help of a context id from a help file.
    using ShowHelp = std::function<void(const std::string& help_file, int context)>;

    CS5SetupDlg(drv::s5::S5SetupLogic& logic, drv::s5::S5SetupLogic::DryRun try_register, QWidget* parent = nullptr);

    void set_file_picker(PickFile pick) { pick_file_ = std::move(pick); }
    void set_help(ShowHelp help) { show_help_ = std::move(help); }

    // The control with a dialog id (1004 ... 1029, 1 OK, 2 Cancel).
    QWidget* control(int id) const;
    // The help context of the control under a widget, 0 for none.
    int context_of(QWidget* widget) const;
    // "Direkthilfe" for the control under a widget; false when it has none.
    bool direct_help(QWidget* widget);
    // The "Direkthilfe" menu at `global` for the control `under`, if it has help.
    void offer_direct_help(QWidget* under, const QPoint& global);

    void accept() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void to_controls();
    void from_controls();
    void fill_interval_combo();
    void pick_symbol_file();

    drv::s5::S5SetupLogic& logic_;
    drv::s5::S5SetupLogic::DryRun try_register_;
    PickFile pick_file_;
    ShowHelp show_help_;
    QLineEdit* name_ = nullptr;
    QComboBox* port_ = nullptr;
    QCheckBox* cycle_exact_ = nullptr;
    QCheckBox* safety_stop_ = nullptr;
    QCheckBox* block_end_ = nullptr;
    QRadioButton* on_change_ = nullptr;
    QRadioButton* continuous_ = nullptr;
    QComboBox* interval_ = nullptr;
    QLineEdit* symbol_path_ = nullptr;
    QPushButton* add_ = nullptr;
};
