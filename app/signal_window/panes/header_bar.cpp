#include "signal_window/panes/header_bar.h"

#include <initializer_list>

#include "signal_window/drawing/time_scale.h"

namespace korvex::sigwin {

namespace {

void show(HeaderBarLayout& o, std::initializer_list<int> ids, bool on) {
    for (int id : ids) o.visible[id] = on;
}

// The time-base group at the bar's left, `top` above the bar's bottom.
// The caption ends a row above the spins, which start one pixel higher
// than the fields.
void place_time_base(HeaderBarLayout& o, int L, int H, int offset, int caption_width) {
    o.place[1058] = QRect(L + 5, H - 42 - offset, caption_width, 15);
    o.place[1059] = QRect(L + 5, H - 26 - offset, 37, 18);
    o.place[1035] = QRect(L + 42, H - 27 - offset, 14, 19);
    o.place[1064] = QRect(L + 56, H - 26 - offset, 34, 18);
    o.place[1062] = QRect(L + 90, H - 27 - offset, 14, 19);
}

void place_difference(HeaderBarLayout& o, int W, int H) {
    o.place[1065] = QRect(W - 83, H - 42, 80, 15);
    o.place[1063] = QRect(W - 83, H - 26, 78, 18);
}

// A cursor time wider than its field widens the field to the left, its
// caption with it, so the field still ends where it ends.
void fit_cursor_field(HeaderBarLayout& o, int needed) {
    const int grow = needed - o.place[1050].width();
    if (grow <= 0) return;
    o.place[1050].adjust(-grow, 0, 0, 0);
    o.place[1057].translate(-grow, 0);
}

}  // namespace

std::string file_name_part(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

HeaderBarLayout layout_header_bar(const HeaderBarInput& in) {
    HeaderBarLayout o;
    const int W = in.width, L = in.left;
    const bool two = in.stored && in.two_files;
    o.height = two ? 120 : 45;
    const int H = o.height;
    if (!in.stored) {
        show(o, {1057, 1050, 1065, 1063, 1162, 1160, 1163, 1161, 1054, 1055, 1217, 1190, 1061, 1216}, false);
        place_time_base(o, L, H, 0, 80);
        o.place[1162] = QRect(W / 2 - 70, H - 42, 25, 15);
        o.place[1160] = QRect(W / 2 - 70, H - 24, 15, 15);
        o.place[1163] = QRect(W / 2 - 41, H - 42, 25, 15);
        o.place[1161] = QRect(W / 2 - 41, H - 24, 15, 15);
        o.place[1057] = QRect(W / 2 - 12, H - 42, 80, 15);
        o.place[1050] = QRect(W / 2 - 12, H - 26, 78, 18);
        place_difference(o, W, H);
    } else {
        show(o, {1057, 1050}, true);
        show(o, {1065, 1063, 1162, 1160, 1163, 1161}, false);
        show(o, {1054, 1055, 1217, 1190, 1061, 1216}, two);
        if (two) {
            place_time_base(o, L, H, 43, 80);
            place_difference(o, W, H);
            o.place[1190] = QRect(L + 5, H - 42, 80, 16);
            o.place[1061] = QRect(L + 5, H - 26, 85, 18);
            o.place[1216] = QRect(L + 90, H - 27, 14, 19);
            const bool first_smaller = in.slot <= in.second_slot;
            o.name_1054 = file_name_part(first_smaller ? in.slot_name : in.second_name);
            o.name_1055 = file_name_part(first_smaller ? in.second_name : in.slot_name);
            int w = 250;
            const int G = W / 2 > 239 ? W / 2 - 130 : 110;
            if (W - 93 < G + 250) w = W - G - 93;
            o.place[1054] = QRect(G + 15, H - 59, w - 20, 15);
            o.place[1055] = QRect(G + 15, H - 34, w - 20, 15);
            o.place[1217] = QRect(G, H - 85, w, 77);
            if (G != 110) {
                o.place[1162] = QRect(W - 158, H - 84, 25, 15);
                o.place[1160] = QRect(W - 158, H - 67, 15, 15);
                o.place[1163] = QRect(W - 129, H - 84, 25, 15);
                o.place[1161] = QRect(W - 129, H - 67, 15, 15);
            }
            o.place[1057] = QRect(W - 83, H - 84, 80, 15);
            o.place[1050] = QRect(W - 83, H - 69, 78, 18);
            fit_cursor_field(o, in.cursor_text_width);
        } else {
            place_time_base(o, L, H, 0, 100);
            place_difference(o, W, H);
            o.place[1057] = QRect(W - 83, H - 42, 110, 15);
            o.place[1050] = QRect(W - 83, H - 26, 78, 18);
            fit_cursor_field(o, in.cursor_text_width);
            o.editable_1050 = true;
        }
    }
    // The apply button has no place: Enter in the scale field stands for it.
    o.visible[1071] = false;
    bool scale_on = true;
    if (in.cycle_mode == kPlcNoStamps) {
        o.caption[1057] = kStrCursorCycle;
        o.caption[1065] = kStrCycleDifference;
        scale_on = in.stored;
        o.clear_scale = !in.stored;
    } else {
        o.caption[1057] = kStrCursorTime;
        o.caption[1065] = kStrTimeDifference;
    }
    o.caption[1058] = kStrTimeBase;
    for (int id : {1059, 1064, 1035, 1062}) o.enabled[id] = scale_on;
    return o;
}

}  // namespace korvex::sigwin
