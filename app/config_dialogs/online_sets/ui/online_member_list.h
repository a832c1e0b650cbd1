#pragma once
// CAdrOnlineList (control 1041): the members of the current online set as
// the rows of the future signal window, a bracket per member in its lane
// and its name as a label beside it. The user selects, drags, stretches
// and scrolls; every change reaches the page as notification 1036, Delete
// as command 1261. Painted whole into a back buffer; GUI thread only.
#include <QAbstractScrollArea>
#include <QImage>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "config_dialogs/online_sets/member_list_logic.h"

class QHeaderView;
class QStandardItemModel;

namespace korvex::config_dialogs {

class CAdrOnlineList : public QAbstractScrollArea {
public:
    static constexpr int kControlId = 1041;
    static constexpr int kChangeCode = 1036;
    static constexpr int kRemoveCommand = 1261;
    static constexpr int kAutoScrollMs = 50;

    // Row heights from "SignalBinDefault" and "SignalRegDefault".
    explicit CAdrOnlineList(QWidget* parent = nullptr);
    ~CAdrOnlineList() override;

    // Columns 0 (brackets) and 1 (labels) of the header band.
    void InsertColumn(int column, const QString& heading, int width);
    void SetColumnWidth(int column, int width);
    int ColumnWidth(int column) const;
    void SetCurrentSet(int16_t set) { logic_.Layout().SetSetIndex(set); }

    // The page's ends: the change notification (control, code) and commands.
    void SetNotifyHandler(std::function<void(int control, int code)> handler) { notify_ = std::move(handler); }
    void SetCommandHandler(std::function<void(int command)> handler) { command_ = std::move(handler); }

    OnlineListMember* AddMember(AddressRecord* signal, int top, int bottom, int relayout);
    int RemoveMember(AddressRecord* signal);
    void RemoveAll(int notify);
    void SetMemberState(AddressRecord* signal, uint16_t state);
    int MoveSelection(int dx, int dy);
    void ResizeMember(OnlineListMember* m, int kind, int delta);
    void SnapToGrid(bool keep_heights) { logic_.Snap(keep_heights); }
    void AssignLanes();
    void LayoutLabels();
    void Refresh() { logic_.Refresh(); }

    OnlineListMember* GetFirstMember() const { return logic_.Layout().First(); }
    OnlineListMember* GetNextMember(const OnlineListMember* m) const { return logic_.Layout().Next(m); }
    OnlineListMember* GetPrevMember(const OnlineListMember* m) const { return logic_.Layout().Previous(m); }
    OnlineListMember* GetFirstSelected() const { return logic_.Layout().FirstSelected(); }
    OnlineListMember* GetNextSelected(const OnlineListMember* m) const { return logic_.Layout().NextSelected(m); }
    int GetMemberCount() const { return logic_.Layout().Count(); }

    // While set, selected members are painted white (dragged out of the list).
    void SetHideSelection(bool on);
    bool HideSelection() const { return logic_.HideSelection(); }
    MemberDrag DragMode() const { return logic_.Mode(); }
    void ClearMoveMode() { logic_.ClearMoveMode(); }
    int VerticalOffset() const { return logic_.Scroll().offset; }
    int HorizontalOffset() const { return h_offset_; }

    // One auto-scroll step, as the timer runs it.
    void AutoScrollTick();
    bool AutoScrolling() const { return logic_.AutoScrolling(); }
    const QTimer& AutoScrollTimer() const { return auto_timer_; }

    MemberListLogic& Logic() { return logic_; }
    const MemberListLogic& Logic() const { return logic_; }
    // The back buffer as a paint makes it (client size widened by the
    // horizontal offset); stores the members' label right edges.
    QImage Render();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void ColumnsChanged();
    void SyncScrollBars();
    void VerticalAction(int action);
    void StartPendingAutoScroll();
    QFont ListFont() const;
    void DrawMember(QPainter& p, OnlineListMember& m);
    void DrawBracket(QPainter& p, int x, int top, int bottom, const QColor& colour, bool selected) const;
    void DrawConnector(QPainter& p, const OnlineListMember& m, const QColor& colour) const;

    MemberListLogic logic_;
    QHeaderView* header_ = nullptr;
    QStandardItemModel* header_model_ = nullptr;
    QTimer auto_timer_;
    std::function<void(int, int)> notify_;
    std::function<void(int)> command_;
    int h_offset_ = 0;
    bool syncing_ = false;
};

}  // namespace korvex::config_dialogs
