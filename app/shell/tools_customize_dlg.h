#pragma once
// The customise dialog of the Tools menu: the list of tools with name and
// program; adding, renaming (in place, by double click) and removing write
// the registry at once, the frame's command puts it back on Cancel.
#include <QDialog>
#include <QString>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace platform {
class Registry;
}
namespace korvex::ui {
class CommandTable;
class ContextHelp;
}

inline constexpr uint32_t kDlgCustomizeTools = 250;
inline constexpr int kIdToolsList = 1041, kIdToolAdd = 1203, kIdToolRemove = 1073;
// Shown when an eleventh tool is added.
inline constexpr unsigned kMsgToolsListFull = 0x2010FF10;

class CToolsCustomizeDlg : public QDialog {
public:
    CToolsCustomizeDlg(platform::Registry& registry, QWidget* parent = nullptr);
    void OnInitDialog();
    void OnAdd();
    void OnRemove();
    void OnRename(QTreeWidgetItem* item, int column);

    // Picks a program to add; empty: none. Tests replace it.
    static std::function<QString(QWidget*)>& ProgramPicker();
    korvex::ui::ContextHelp* Help() const { return help_; }

private:
    void keyPressEvent(QKeyEvent* event) override;
    platform::Registry& registry_;
    QTreeWidget* list_;
    bool filling_ = false;
    korvex::ui::ContextHelp* help_ = nullptr;
};

// Command 32858 (customise, with the rollback; OK rebuilds the menu through
// `rebuild`) for the frame.
void register_customize_tools_command(korvex::ui::CommandTable& frame_commands, QWidget* frame,
                                      std::function<void()> rebuild);
