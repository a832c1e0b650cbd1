#pragma once
// The options sheet (command 32847) and its four pages. The pages write
// straight into the settings block; the command copies the block aside and
// puts it back on Cancel.
#include <QPointer>
#include <QPoint>
#include <string>
#include <vector>

#include "shell/toolbars/toolbar_ex.h"
#include "ui/dialogs/opt_dir.h"
#include "ui/dialogs/property_sheet.h"

class CMainFrame;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace korvex::ui {
class CommandTable;
class ContextHelp;
}

inline constexpr uint32_t kStrOptions = 98;
inline constexpr uint32_t kStrProjectsLabel = 159;
inline constexpr uint32_t kDlgOptSignal = 291, kDlgOptDir = 218, kDlgOptLanguage = 219, kDlgOptToolbar = 224;
// Drag cursors of the toolbar page.
inline constexpr int kCursorMove = 253, kCursorRemove = 254, kCursorCopy = 255;

class COptSignal50 : public korvex::ui::CPropertyPage {
public:
    explicit COptSignal50(QWidget* parent = nullptr);
    bool OnSetActive() override;
    void OnOK() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnInitDialog();
    bool initialised_ = false;
};

// The project-folder page; the folder check is the shared one.
class COptDir : public korvex::ui::CPropertyPage, public korvex::ui::COptDir {
public:
    explicit COptDir(QWidget* parent = nullptr);
    bool OnSetActive() override;
    bool OnKillActive() override;
    void OnOK() override;
    void OnBrowse();
    korvex::ui::ContextHelp* Help() const { return help_; }

private:
    void TakeFolder();
    bool initialised_ = false;
    QLineEdit* edit_;
    korvex::ui::ContextHelp* help_;
};

class COptLanguage : public korvex::ui::CPropertyPage {
public:
    // `folder`: where the language libraries lie, with a trailing '/'.
    explicit COptLanguage(std::string folder, QWidget* parent = nullptr);
    bool OnSetActive() override;
    void OnOK() override;
    // The list losing the focus: the selected entry's language is taken.
    void OnKillFocusList();
    QListWidget* List() const { return list_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void StretchList();
    std::string folder_;
    bool initialised_ = false;
    QListWidget* list_;
};

class COptToolbar : public korvex::ui::CPropertyPage {
public:
    COptToolbar(CMainFrame& frame, QWidget* parent = nullptr);
    ~COptToolbar() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    void OnOK() override;
    void ResetSelectedBar();

    // The selected entry's table index (no selection: 0), or -1 with an empty list.
    int SelectedEntry() const;
    // The frame bar of entry `entry`; null when it is no flat bar.
    CToolBarEx* FrameBar(int entry) const;
    // The first frame bar whose window holds the global point, hidden ones included.
    CToolBarEx* BarAtPoint(QPoint global) const;
    int PalettePosition() const { return palette_pos_; }
    int PaletteLeft() const;
    int ImageHeight() const { return image_height_; }
    bool Dragging() const { return dragging_; }
    QListWidget* List() const { return list_; }
    korvex::ui::ContextHelp* Help() const { return help_; }
    // Takes the mouse while the page is shown.
    void TakeGrab();
    // The bar buttons show their commands' enabled and checked state.
    void ShowCommandStates();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutControls();
    void OnInitDialog();
    void OnSelectionChanged();
    void ShowDescription();
    uint16_t StoreMask() const;
    void EndDrag();
    int DefaultIndexOf(uint16_t command) const;
    bool PassPress(QMouseEvent* event, QPoint global);

    CMainFrame& frame_;
    bool initialised_ = false;
    bool move_ = false;
    QPointer<CToolBarEx> source_;
    uint16_t command_ = 0;
    int palette_pos_ = -1;
    int image_height_ = 16;
    bool dragging_ = false;
    bool cursor_pushed_ = false;
    QLabel* description_;
    QListWidget* list_;
    QPushButton* reset_;
    korvex::ui::ContextHelp* help_;
};

class COptionSheet : public korvex::ui::CPropertySheet {
public:
    explicit COptionSheet(QWidget* parent = nullptr);
    // The grab lost while the toolbar page is active goes back to it.
    void GiveGrabBack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Where the options page finds the language libraries and from which the
// OK switches; empty: the program folder.
std::string& options_language_folder();

// The frame's command 32847.
void register_options_command(korvex::ui::CommandTable& frame_commands, CMainFrame* frame);
