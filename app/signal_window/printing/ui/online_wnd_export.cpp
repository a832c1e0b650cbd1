// A signal window as a picture file, and as an HTML export: a time range
// cut into pages, each a picture, a thumbnail and a page linking its
// neighbours.
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/config/language_library.h"
#include "core/config/config_chunk.h"
#include "core/config/program_settings.h"
#include "core/triggers/pseudo_signals.h"
#include "core/services.h"
#include "core/signal_files/signal_slots.h"
#include "platform/paths.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/printing/picture_file.h"
#include "signal_window/printing/print_page.h"
#include "signal_window/drawing/row_layout.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"
#include "ui/system_colors.h"

namespace korvex::sigwin {

namespace {

constexpr unsigned kMsgExportFileFailed = 0x20100A01;
constexpr uint32_t kExportWholeFile = 0x1, kExportVisibleWindow = 0x2;
constexpr int kHeaderRoom = 100;  // picture lines above the rows
constexpr int kAxisStrip = 35;    // the HTML page's time axis, top and bottom
constexpr int kMinimumRight = 600;

int16_t shifted(int16_t v, int d) { return int16_t(std::clamp(int(v) + d, int(INT16_MIN), int(INT16_MAX))); }

std::string numbered(const char* format, int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
}

// Rows, computed rows and marker points of the window moved down by d.
void shift_window_rows(core::OnlineSet& s, int set, int d) {
    for (int i = 0; s.rows && i < s.row_count; ++i) {
        s.rows[i].high_y = shifted(s.rows[i].high_y, d);
        s.rows[i].low_y = shifted(s.rows[i].low_y, d);
    }
    const int k = per_set_index(s, set);
    if (core::CPseudoSignalTable* table = core::g_computed_signals; table && k >= 0)
        for (int n = 0; n < table->Count(); ++n)
            if (AddressRecord* rec = table->IsInWindow(n, set) ? table->GetTypeFlags(n) : nullptr) {
                rec->row_top[k] = shifted(rec->row_top[k], d);
                rec->row_bottom[k] = shifted(rec->row_bottom[k], d);
            }
    for (core::SignalMarker& m : s.markers) m.point_y += d;
}

}  // namespace

int COnlineWnd::ExportPicture(const std::string& name, int to_clipboard) {
    if (to_clipboard) return CopyPictureToClipboard();
    Bind();
    const int set = m_window_index;
    core::OnlineSet* s = Set(set);
    if (!s) return 0;
    m_print_y_offset = 0;
    const int32_t next_column = m_next_column;
    const Area area = m_signal_area;
    const float time_scale = s->time_scale;
    m_exporting = 1;
    m_signal_area.right = std::max(m_signal_area.right, kMinimumRight);
    // The rows lie below the label band: the picture grows by it, so the
    // time labels under the rows stay clear of them.
    const int label_height = m_measurements.GetLabelHeight();
    QImage picture(m_signal_area.right + 50, m_back_buffer_height + label_height + kHeaderRoom, QImage::Format_RGB32);
    bool written = false;
    if (!picture.isNull()) {
        picture.fill(Qt::white);
        m_signal_area.bottom = m_back_buffer_height + label_height;
        shift_window_rows(*s, set, kHeaderRoom);
        const int old_width = area.right - area.left - 1;
        if (old_width > 0)
            s->time_scale = float(double(time_scale) * (m_signal_area.right - m_signal_area.left - 1) / old_width);
        {
            QPainter painter(&picture);
            CDC dc(&painter);
            PrintHeader(set, dc);
            PrintSignalNames(set, dc);
            // The drawing walks the columns from the area's left edge, not
            // from the cursor's column.
            m_next_column = m_signal_area.left;
            DrawRange(&dc, 0, m_signal_area.right - m_signal_area.left, 0, -1, -1);
            DrawMarkerNotes(set, dc);
            m_measurements.DrawAll(dc, SignalArea(), false);
            PrintSignalValues(set, dc);
            PrintAxes(set, dc);
            DrawCursorLine(dc, set);
        }
        m_next_column = next_column;
        m_signal_area = area;
        s->time_scale = time_scale;
        shift_window_rows(*s, set, -kHeaderRoom);
        written = write_picture(picture, platform::normalize_separators(name), picture_type_of(name));
    }
    m_next_column = next_column;
    m_signal_area = area;
    m_exporting = 0;
    if (!written) display_message(kMsgExportFileFailed, reinterpret_cast<intptr_t>(name.c_str()), 0);
    return written ? 1 : 0;
}

int COnlineWnd::ExportHtml(const std::string& folder) {
    Bind();
    const int set = m_window_index;
    core::OnlineSet* s = Set(set);
    const int pages = core::g_export_html_pic_count;
    if (!s || pages < 1) return 0;
    // Names typed on Windows come with backslashes.
    std::string f = platform::normalize_separators(folder);
    if (f.empty() || f.back() != '/') f += '/';
    std::error_code ignored;
    std::filesystem::create_directories(f, ignored);
    m_print_y_offset = 0;

    int64_t start = 0, end = 0;
    if (core::g_export_flag & kExportWholeFile) {
        core::signal_slot_time_range(m_file_slot, &start, &end, nullptr);
    } else if (core::g_export_flag & kExportVisibleWindow) {
        start = XToTime(set, m_signal_area.left);
        end = XToTime(set, m_signal_area.right);
    } else {
        start = std::min(m_marked_start, m_marked_end);
        end = std::max(m_marked_start, m_marked_end);
    }
    // An empty range has no time scale to cut into pages.
    if (end <= start) return 0;

    // The page and its thumbnail, or nothing is drawn.
    const ThumbSize thumb_size = html_thumb_size(core::g_export_html_pic_size);
    const int value_width = s->placement_defaults[1], name_width = s->placement_defaults[0];
    const int W = value_width + std::max(m_signal_area.right, kMinimumRight), H = m_back_buffer_height + kAxisStrip;
    QImage page(std::max(W, 1), std::max(H, 1), QImage::Format_RGB32);
    QImage thumb(thumb_size.width, thumb_size.height, QImage::Format_RGB32);
    if (page.isNull() || thumb.isNull()) return 0;

    core::FrameServices& frame = core::frame_services();
    frame.ReportProgress(0, ui::ResourceSource::instance().String(ui::res::kStrExportProgress));
    const int32_t next_column = m_next_column;
    const Area area = m_signal_area;
    const float time_scale = s->time_scale;
    const int64_t scroll_x = m_scroll_x;
    const int32_t scroll_y = m_scroll_y;
    m_scroll_y = 0;
    m_scroll_x = 0;

    m_signal_area.right = std::max(m_signal_area.right, kMinimumRight);
    page.fill(Qt::white);
    thumb.fill(Qt::white);
    m_signal_area.bottom = m_back_buffer_height;
    const int width = m_signal_area.right - m_signal_area.left;
    s->time_scale = float(double(width) * pages / double(end - start));
    m_scroll_x += TimeToX(start, set) - m_signal_area.left;

    // The marked range chose what is exported; its highlight is the
    // window's, not part of the traces the pages show.
    const int64_t marked_start = std::exchange(m_marked_start, 0), marked_end = std::exchange(m_marked_end, 0);
    CDC dc(&page);
    std::string failed;  // the first file that could not be written
    for (int n = 0; n < pages; ++n) {
        frame.ReportProgress(n * 100 / pages, std::string());
        m_next_column = m_signal_area.left;
        const QRect strip(0, 0, W, kAxisStrip);
        dc.FillRect(strip, ui::sys_color(ui::kColorBtnFace).rgb());
        DrawTimeAxis(dc, set);
        const QImage axis = page.copy(strip);
        QPainter(&page).drawImage(0, m_back_buffer_height, axis);
        m_name_pane.Rebuild(dc, set, m_signal_area.bottom + 2, name_width);
        DrawRange(&dc, 0, width, 0, -1, -1);
        m_value_pane.DrawSash(dc, 0, m_signal_area.right, m_signal_area.bottom + 2, value_width);
        {
            QPainter shrink(&thumb);
            shrink.setRenderHint(QPainter::SmoothPixmapTransform);
            shrink.drawImage(thumb.rect(), page);
        }
        const std::string picture = numbered("P%d.jpg", n);
        const std::string prev = n > 0 ? numbered("H%d.html", n - 1) : std::string();
        const std::string next = n + 1 < pages ? numbered("H%d.html", n + 1) : std::string();
        const std::string thumb_path = f + numbered("T%d.jpg", n);
        if (!write_picture(page, f + picture, PictureType::Jpg))
            failed = f + picture;
        else if (!write_picture(thumb, thumb_path, PictureType::Jpg))
            failed = thumb_path;
        if (!failed.empty()) break;  // no page links a picture that is not there
        int64_t t_left = 0, t_right = 0;
        const std::string start_text = time_text_one_line(FormatTime(set, m_signal_area.left, &t_left, true, false, false));
        const std::string end_text = time_text_one_line(FormatTime(set, m_signal_area.right, &t_right, true, false, false));
        const size_t cut = thumb_path.find_last_of('/');
        const std::string prefix = cut == std::string::npos ? std::string() : thumb_path.substr(0, cut + 1);
        core::analysis_services().WriteHtmlPicturePage(prefix, prev, next, picture, W, H, start_text, end_text, n);
        m_scroll_x += width;
    }

    m_signal_area = area;
    m_scroll_y = scroll_y;
    m_scroll_x = scroll_x;
    s->time_scale = time_scale;
    m_marked_start = marked_start;
    m_marked_end = marked_end;
    CDC front(&Front());
    m_next_column = m_signal_area.left;
    DrawRange(&front, 0, m_signal_area.right - m_signal_area.left, 0, -1, -1);
    m_name_pane.Rebuild(front, set, m_signal_area.bottom + 2, name_width);
    m_next_column = next_column;
    m_exporting = 0;
    m_print_y_offset = 0;
    frame.ReportProgress(101, std::string());
    if (!failed.empty()) display_message(kMsgExportFileFailed, reinterpret_cast<intptr_t>(failed.c_str()), 0);
    return failed.empty() ? 1 : 0;
}

}  // namespace korvex::sigwin
