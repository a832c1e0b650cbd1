#include "signal_window/drawing/input_rules.h"

#include <Qt>
#include <algorithm>

namespace korvex::sigwin {

int choose_mouse_cursor(const CursorInputs& in) {
    if (in.left_only && in.row_move) return kMouseSizeNS;
    if (in.left_only && (in.row_edge_drag || in.on_row_handle)) return kMouseRowEdge;
    if (in.left_only && in.at_current_column) return kMouseSizeWE;
    if (sash_band(in.x, in.left, in.right)) return kMouseSash;
    if (in.bar_handle) return kMouseSizeWE;
    if (in.new_marker_in_area) return kMouseNewMarker;
    if (in.note_under_mouse) return kMouseSizeAll;
    if (in.marked_point_near) return in.left_only ? kMouseMarkedPoint : kMouseSizeAll;
    if (in.bit_measurement && in.x >= in.left && in.x <= in.right) return kMouseBitMeasurement;
    return kMouseArrow;
}

int sash_band(int x, int left, int right) {
    if (x >= left - 4 && x <= left) return 1;
    if (x >= right && x <= right + 4) return 2;
    return 0;
}

int drag_y_floor(int label_height, int bin_default) {
    int gap = bin_default % 5;
    if (gap < 2) gap = 5;
    return label_height + gap;
}

int wheel_offset(int scroll, int delta, bool text_display) {
    const int notches = delta / 120;  // truncated toward zero
    const int offset = scroll - (text_display ? notches : 20 * notches);
    return std::max(offset, 0);
}

int text_scroll_offset(int offset, int code, int position, int rows) {
    switch (code) {
        case kVLineUp: offset -= 1; break;
        case kVLineDown: offset += 1; break;
        case kVPageUp: offset -= 10; break;
        case kVPageDown: offset += 10; break;
        case kVThumbPosition: case kVThumbTrack: offset = position; break;
        default: break;
    }
    offset = std::min(offset, rows - 40);
    return std::max(offset, 0);
}

int graphic_scroll_offset(int offset, int code, int position, int minimum, int maximum, int area_top,
                          int area_bottom) {
    const int largest = std::max(maximum + area_top - area_bottom, 0);
    const auto limit = [&](int v) { return std::max(std::min(v, largest), minimum); };
    switch (code) {
        case kVLineUp: return limit(offset - 5);
        case kVLineDown: return limit(offset + 5);
        case kVPageUp: return limit(offset - 30);
        case kVPageDown: return limit(offset + 30);
        case kVThumbPosition: case kVThumbTrack: return limit(position);
        default: return offset;
    }
}

KeyAction key_action(int key, bool ctrl) {
    switch (key) {
        case Qt::Key_Tab: return KeyAction::FocusBar;
        case Qt::Key_Shift: return KeyAction::Shift;
        case Qt::Key_Control: return KeyAction::Ctrl;
        case Qt::Key_Escape: return KeyAction::Escape;
        case Qt::Key_Space: return KeyAction::FocusWindow;
        case Qt::Key_PageUp: return KeyAction::PageLeft;
        case Qt::Key_PageDown: return KeyAction::PageRight;
        case Qt::Key_End: return KeyAction::End;
        case Qt::Key_Home: return KeyAction::Home;
        case Qt::Key_Left: return KeyAction::Left;
        case Qt::Key_Right: return KeyAction::Right;
        case Qt::Key_Down: return ctrl ? KeyAction::ContextMenu : KeyAction::None;
        case Qt::Key_Delete: return KeyAction::DeleteBars;
        case Qt::Key_A: return KeyAction::AnalogSearch;
        case Qt::Key_B: return KeyAction::PatternSearch;
        case Qt::Key_C: return ctrl ? KeyAction::CopyPicture : KeyAction::None;
        case Qt::Key_H: return KeyAction::MarkerSearch;
        case Qt::Key_X: return ctrl ? KeyAction::ToggleBitMeasurement : KeyAction::None;
        case Qt::Key_Y: return ctrl ? KeyAction::NewBar : KeyAction::None;
        case Qt::Key_Z: return ctrl ? KeyAction::ZoomToRange : KeyAction::None;
        // The plus key shares its place with "=" on many layouts.
        case Qt::Key_Plus: case Qt::Key_Equal: return ctrl ? KeyAction::ZoomIn : KeyAction::None;
        case Qt::Key_Minus: return ctrl ? KeyAction::ZoomOut : KeyAction::None;
        default: return KeyAction::None;
    }
}

}  // namespace korvex::sigwin
