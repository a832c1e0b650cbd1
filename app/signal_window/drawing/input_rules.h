#pragma once
// What the signal window's mouse, wheel and keys decide, apart from the
// window: the mouse cursor's shape, the vertical scroll arithmetic, the
// sash limits and the key table.
#include <cstdint>

namespace korvex::sigwin {

// Vertical scroll-bar codes, as the scroll handler takes them.
enum VScrollCode : int {
    kVLineUp = 0,
    kVLineDown = 1,
    kVPageUp = 2,
    kVPageDown = 3,
    kVThumbPosition = 4,
    kVThumbTrack = 5,
    kVEndScroll = 8,
};

// Mouse cursors: the standard shapes, or the program's own cursors by number.
enum MouseCursor : int {
    kMouseArrow = 0,
    kMouseSizeNS = 1,
    kMouseSizeWE = 2,
    kMouseSizeAll = 3,
    kMouseIBeam = 4,
    kMouseRowEdge = 256,
    kMouseSash = 257,
    kMouseNewMarker = 258,
    kMouseMarkedPoint = 259,
    kMouseBitMeasurement = 295,
};

// What the cursor choice after a mouse move looks at.
struct CursorInputs {
    bool left_only = false;  // the left button, and no other, is down
    bool row_move = false;
    bool row_edge_drag = false;
    bool on_row_handle = false;
    bool at_current_column = false;
    int x = 0, left = 0, right = 0;
    bool bar_handle = false;
    bool new_marker_in_area = false;
    bool note_under_mouse = false;
    bool marked_point_near = false;
    bool bit_measurement = false;
};
// The first rule of the cursor table that holds.
int choose_mouse_cursor(const CursorInputs& in);

// 1 on the left sash (left - 4 .. left), 2 on the right one (right ..
// right + 4), else 0.
int sash_band(int x, int left, int right);

// A sash keeps 90 pixels from the client's edges, also when the mouse
// leaves the window past the other edge (a pane's width never turns
// negative). In a client too narrow for both, the sash's own edge wins.
inline constexpr int kSashMargin = 90;
inline int left_sash_limit(int x, int client_right) {
    x = x > client_right - kSashMargin ? client_right - kSashMargin : x;
    return x < kSashMargin ? kSashMargin : x;
}
inline int right_sash_limit(int x, int client_right) {
    x = x < kSashMargin ? kSashMargin : x;
    return x > client_right - kSashMargin ? client_right - kSashMargin : x;
}

// The lowest y a drag reaches: label height + the row gap of the grid
// (SignalBinDefault mod 5, or 5 when that is below 2).
int drag_y_floor(int label_height, int bin_default);

// The vertical offset a wheel delta asks for: whole notches of 120, one row
// each in text display, 20 pixels in graphic display; never below 0.
int wheel_offset(int scroll, int delta, bool text_display);

// Text display: the first shown row after a scroll code, at most rows - 40.
int text_scroll_offset(int offset, int code, int position, int rows);
// Graphic display: the pixel offset after a scroll code, within the bar's
// minimum and the largest offset (maximum + area top - area bottom).
int graphic_scroll_offset(int offset, int code, int position, int minimum, int maximum, int area_top,
                          int area_bottom);

// The window's key bindings.
enum class KeyAction {
    None,
    FocusBar,
    Shift,
    Ctrl,
    Escape,
    FocusWindow,
    PageLeft,
    PageRight,
    End,
    Home,
    Left,
    Right,
    ContextMenu,
    DeleteBars,
    AnalogSearch,
    PatternSearch,
    CopyPicture,
    MarkerSearch,
    ToggleBitMeasurement,
    NewBar,
    ZoomToRange,
    ZoomIn,
    ZoomOut,
};
// The action of Qt key `key`; `ctrl` is key-state bit 0.
KeyAction key_action(int key, bool ctrl);

}  // namespace korvex::sigwin
