#pragma once
// The trigger page's condition grid (control 1017): the conditions of one
// trigger drawn as a function-block diagram, condition boxes feeding AND
// blocks and one OR block with the trigger's name. It draws and forwards;
// ConditionGridModel holds the lists, the selection and the geometry.
#include <QAbstractScrollArea>
#include <QImage>
#include <functional>
#include <string>

#include "config_dialogs/triggers/condition_grid_model.h"

namespace korvex::config_dialogs {

inline constexpr int kTriggerGridId = 1017;

class CAdrTriggerList : public QAbstractScrollArea {
public:
    explicit CAdrTriggerList(QWidget* parent = nullptr);

    ConditionGridModel& Model() { return model_; }
    const ConditionGridModel& Model() const { return model_; }
    // After the page changed the lists or the title.
    void Changed();
    void SetTitle(const std::string& title);
    void EnableGrid(bool enable);

    // A drag of an entry started at this client point (the page carries it out).
    std::function<void(QPoint point)> on_begin_drag;
    // An entry was deleted with the Delete key (the page rebuilds its tips).
    std::function<void()> on_deleted;

    // The slot under a client point.
    GridHit HitTest(QPoint client) const { return model_.HitTest(client.x() + hpos_, client.y() + vpos_); }
    // The page carried a drag of an entry to its end.
    void EndDrag() { drag_started_ = false; }
    // Selects as the model does and repaints when the selection changed.
    void Select(int kind, int group, int index);

    // What the viewport shows: the diagram from the scroll positions on.
    QImage RenderClient() const;
    // Double click at a client point; (0, 0) edits the selected entry.
    void EditAt(QPoint point);
    // A scroll bar action (QAbstractSlider::SliderAction) with the thumb's
    // position for a move.
    void Scroll(Qt::Orientation orientation, int action, int position = 0);
    int ScrollX() const { return hpos_; }
    int ScrollY() const { return vpos_; }
    int ScrollMaxX() const;
    int ScrollMaxY() const;
    QColor Background() const { return background_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int, int) override {}
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Draw(QPainter& p) const;
    void DrawBox(QPainter& p, const GridRect& box, const ConditionEntry* entry, bool selected, int connector) const;
    void DrawBlock(QPainter& p, const GridRect& block, const char* above, const char* below, bool or_block) const;
    void UpdateScrollBars();
    bool AskCondition(AddressRecord* signal, ConditionTexts* texts);

    ConditionGridModel model_;
    QColor background_;
    int hpos_ = 0, vpos_ = 0;
    QPoint down_point_;
    bool button_down_ = false, drag_started_ = false;
    bool syncing_ = false;  // the grid sets a bar's position itself
};

}  // namespace korvex::config_dialogs
