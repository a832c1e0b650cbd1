#pragma once
// A flat toolbar: its own button records painted by the flat rules
// (toolbar_look.h), hot tracking with a hover timer, tooltips and status
// texts from the commands' strings, docked on the frame's toolbar areas.
// Qt double-buffers every paint, so no off-screen drawing context of its own
// is kept; each button is rendered into a small image, which the disabled
// look needs to read back.
#include <QBasicTimer>
#include <QPointer>
#include <QImage>
#include <QToolBar>
#include <cstdint>
#include <functional>
#include <vector>

#include "shell/toolbars.h"
#include "shell/toolbars/toolbar_button.h"
#include "shell/toolbars/toolbar_drop.h"
#include "shell/toolbars/toolbar_look.h"
#include "ui/resources/resource_text.h"

class QMainWindow;

namespace korvex::ui {
class CommandRegistry;
}

// The custom-draw notification the bar sends its owner while it paints.
struct ToolbarCustomDraw {
    static constexpr int kCode = -12;
    enum Stage : uint32_t { kPrePaint = 1, kPostPaint = 2, kItemPrePaint = 0x10001, kItemPostPaint = 0x10002 };
    int bar_id = 0;
    uint32_t stage = kPrePaint;
    QPainter* painter = nullptr;
    QRect rect;            // the button's, for item stages
    uint16_t command = 0;  // for item stages
    uint32_t item_state = 0;
};
enum ToolbarCustomDrawAnswer : int {
    kCdrfSkipDefault = 0x04,
    kCdrfNotifyPostPaint = 0x10,
    kCdrfNotifyItemDraw = 0x20,
};
inline constexpr uint32_t kCdisDisabled = 0x04;
inline constexpr uint32_t kCdisChecked = 0x08;

// Bar style bits the frame sets.
inline constexpr uint32_t kBarStyleFrame = 0x50002800;  // child, visible, top, bottom border
inline constexpr uint32_t kTbStyleFlat = 0x0800;
inline constexpr uint32_t kTbStyleAdjustable = 0x0020;

// An image list of 16 x 16 images, transparent where the strip has its
// transparent colour.
class ToolImageList {
public:
    static constexpr int kSize = 16;
    // Null when the strip is null or narrower than one image.
    static bool FromStrip(const QImage& strip, ToolImageList& list);
    int Count() const { return int(images_.size()); }
    const QImage* Image(int index) const;  // null outside the list
    // Masked with `transparent` (0xRRGGBB); the new index.
    int Add(const QImage& picture, QRgb transparent);

private:
    std::vector<QImage> images_;
};

using korvex::ui::command_prompt_part;

inline constexpr int kToolButtonWidth = 23;
inline constexpr int kToolButtonHeight = 22;

// The notifications asking the owner whether a button may come or go.
inline constexpr int kTbnQueryInsertCode = -706;
inline constexpr int kTbnQueryDeleteCode = -707;
// The drag cursors of the program's own resources.
inline constexpr int kCursorDrop = 253;
inline constexpr int kCursorNoDrop = 254;

class CToolBarEx : public QToolBar, public ToolbarModel, public ToolbarLayoutStore {
public:
    CToolBarEx(korvex::ui::CommandRegistry& commands, QWidget* parent = nullptr);
    ~CToolBarEx() override;

    // Takes the bar's images from the strip of its resource; false for an id
    // outside the frame's seven bars or without images.
    bool Create(QWidget* parent, uint32_t style, int bar_id);
    // The buttons of a toolbar resource, images in order; false when unknown.
    bool LoadToolBar(int resource);

    int BarId() const { return bar_id_; }
    uint32_t BarStyle() const { return bar_style_; }
    void SetBarStyle(uint32_t style) { bar_style_ = style; }
    uint32_t ToolStyle() const { return tool_style_; }
    void SetToolStyle(uint32_t style) { tool_style_ = style; }

    // ---- buttons ----
    int ButtonCount() const override { return int(buttons_.size()); }
    const ToolButton& Button(int index) const { return buttons_[size_t(index)]; }
    // Replaces every button (their places on the bar are made again).
    void SetButtons(std::vector<ToolButton> buttons);
    // Sets state bits of one button; an index outside the bar is ignored.
    void SetButtonState(int index, uint8_t state);
    // The button's rectangle in bar coordinates; empty when it is not shown.
    QRect ButtonRect(int index) const;
    // The shown, enabled, non-separator button at `pos`; -1 for none.
    int HitTest(QPoint pos) const;
    bool IsSeparator(int index) const override;
    void EnableAllButtons();
    void InvalidateButton(int index);
    // The enabled and checked states of the buttons' commands; only the
    // buttons whose words changed are redrawn.
    void UpdateCommandStates();

    // ---- images ----
    const ToolImageList& Images() const { return normal_; }
    QImage GetButtonBitmap(int image, QSize size) const override;  // null without that image
    int AddButtonBitmap(const QImage& bitmap) override;           // -1 on failure

    // ---- showing ----
    void ShowBar(bool show);
    void CommitLayout() override;
    bool InFlatDockRow() const;
    const korvex::shell::toolbars::BarColors& Colors() const { return colors_; }
    int HotButton() const { return hot_; }
    bool HoverTimerActive() const { return hover_.isActive(); }

    // Where the pointer is (global) and whether the bar's window counts as
    // the active one; replaceable for tests.
    std::function<QPoint()> cursor_pos;
    std::function<bool()> window_active;
    // The owner's answer to a custom-draw notification; empty answers 0.
    std::function<int(const ToolbarCustomDraw&)> custom_draw;
    // The owner's answer to an insert or delete query (kTbnQuery*Code);
    // empty refuses.
    std::function<int(int code, int index, const ToolButton& button)> query_edit;
    // How many paints drew buttons, for tests of partial redraws.
    int painted_buttons = 0;

    static constexpr int kHoverTimerMs = 250;

    // ---- customisation ----
    ToolButton ButtonAt(int index) const override { return Button(index); }
    int QueryInsert(const ToolButton& button, int index) override;
    int QueryDelete(const ToolButton& button, int index) override;
    bool InsertButton(int index, const ToolButton& button) override;
    void DeleteButton(int index) override;
    // Before which button a drop at the global point goes; -1 at the end or
    // off every button.
    int InsertionIndexAt(QPoint global) const;
    // Where the insertion mark for index `index` stands (bar coordinates).
    QRect InsertionMarkRect(int index) const;
    // Moves the one insertion mark to `bar` at the global point; a null bar
    // removes it.
    static void UpdateInsertionMark(CToolBarEx* bar, QPoint global);
    static CToolBarEx* InsertionMarkBar();
    static QRect InsertionMarkRectShown();
    // The Alt-drag of a button; Begin is false when the bar is not
    // adjustable, the press is on no button or the owner keeps the button.
    bool BeginButtonDrag(QPoint pos);
    void TrackButtonDrag(QPoint global);
    void EndButtonDrag(bool drop);
    static bool ButtonDragRunning();
    static CToolBarEx* ButtonDragTarget();
    // An adjustable flat bar of the same owner.
    bool AcceptsDrop(QWidget* candidate) const;

    // ---- layout storage ----
    void SaveLayout();
    void LoadLayout(const int* resources, int count);
    void SaveButtonLayout() override { SaveLayout(); }
    void LoadButtonLayout() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    int Notify(uint32_t stage, QPainter* p, const QRect& rect = {}, uint16_t command = 0, uint32_t item = 0);
    void PaintButton(QPainter& p, int index, QPoint cursor, bool active, uint32_t answer);
    void RebuildSlots();
    void SizeSlots();
    void ShowStatusText(int index);
    void SetHot(int index);
    QAction* CommandAction(uint16_t command) const;

    bool DragEvent(QEvent* event);
    // A bar that goes while its drag runs lets go of the grab and the cursor.
    void ForgetButtonDrag();

    korvex::ui::CommandRegistry& commands_;
    QPointer<QWidget> owner_;
    korvex::shell::toolbars::BarColors colors_;
    int hot_ = -1;
    QBasicTimer hover_;
    std::vector<uint32_t> snapshot_;
    int bar_id_ = 0;
    uint32_t bar_style_ = 0;
    uint32_t tool_style_ = 0;
    int pressed_ = -1;
    std::vector<ToolButton> buttons_;
    std::vector<QAction*> slots_;  // one widget action per button
    std::vector<QMetaObject::Connection> watched_;
    ToolImageList normal_, hot_images_, disabled_images_;
};

// Every flat bar of `frame` may dock on `areas`; the frame's toolbar rows
// lay bars edge to edge and keep the top row in one line (bars that do not
// fit show their extension button).
void EnableFlatDocking(QMainWindow& frame, Qt::ToolBarAreas areas);

// The frame's flat bar: Create, the resource's buttons, title and styles;
// null when it cannot be made.
QToolBar* make_flat_toolbar(const ToolbarInfo& info, korvex::ui::CommandRegistry& commands, QWidget* parent);
