#include "window_readouts.h"

#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <algorithm>
#include <cstdint>
#include <functional>

#include "core/config/config_chunk.h"
#include "core/config/project_config.h"
#include "core/triggers/pseudo_signals.h"
#include "core/consumer/channel_table.h"
#include "core/signal_row.h"
#include "journey.h"
#include "signal_window/window/online_wnd.h"

namespace journey {

namespace kc = korvex::core;
namespace sw = korvex::sigwin;

namespace {

constexpr int kReadoutCursorField = 1050;

// The pixels of a picture that differ from its background, cut to their
// bounding box: the shape of a text, whatever its colour.
struct Ink {
    int width = 0, height = 0, count = 0;
    std::vector<uint8_t> bits;
};
Ink ink_of(const QImage& im, QRgb background) {
    // A column inked from top to bottom is a pane's edge, not text.
    std::vector<bool> edge(size_t(im.width()), false);
    for (int x = 0; x < im.width(); ++x) {
        bool all = im.height() > 0;
        for (int y = 0; y < im.height(); ++y) all = all && im.pixel(x, y) != background;
        edge[size_t(x)] = all;
    }
    const auto on = [&](int x, int y) { return !edge[size_t(x)] && im.pixel(x, y) != background; };
    int left = im.width(), right = -1, top = im.height(), bottom = -1;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            if (on(x, y)) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    Ink ink;
    if (right < 0) return ink;
    ink.width = right - left + 1;
    ink.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            ink.bits.push_back(on(x, y));
            ink.count += on(x, y);
        }
    return ink;
}
bool same_shape(const Ink& a, const Ink& b) {
    if (a.width != b.width || a.height != b.height) return false;
    int differ = 0;
    for (size_t i = 0; i < a.bits.size(); ++i) differ += a.bits[i] != b.bits[i];
    return differ * 10 <= std::max(a.count, 1);
}
uint32_t colorref(QRgb c) { return uint32_t(qRed(c)) | uint32_t(qGreen(c)) << 8 | uint32_t(qBlue(c)) << 16; }

// The colour most pixels of a picture have that are not `background`.
QRgb ink_colour(const QImage& im, QRgb background) {
    std::map<QRgb, int> seen;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            if (im.pixel(x, y) != background) ++seen[im.pixel(x, y)];
    QRgb best = qRgb(0, 0, 0);
    int most = 0;
    for (const auto& [c, n] : seen)
        if (n > most) best = c, most = n;
    return best;
}

}  // namespace

bool value_column_shows(const WindowPicture& picture, sw::COnlineWnd* w, int i, const std::vector<QString>& texts,
                        bool* inked) {
    const QFont font = w->m_value_pane.m_value_font;
    const int line = QFontMetrics(font).height();
    // Where the window has its value pane: a dialog over the signal area
    // hides the area's edges from the picture.
    const int pane_left = w->m_signal_area.right + 3, pane_width = picture.image.width() - pane_left;
    const int top = std::max(0, picture.names[size_t(i)].first - 2);
    const QImage shown = picture.image.copy(pane_left, top, pane_width, line);
    const QRgb face = shown.pixel(shown.width() - 1, 0);
    const Ink shown_ink = ink_of(shown, face);
    *inked = shown_ink.count > 0;
    for (const QString& text : texts) {
        QImage drawn(shown.width(), 3 * line, QImage::Format_RGB32);
        drawn.fill(face);
        sw::CDC dc(&drawn);
        dc.TextOut(font, 4, 2, text, drawn.rect(), colorref(ink_colour(shown, face)), int64_t(colorref(face)));
        if (same_shape(ink_of(drawn, face), shown_ink)) return true;
    }
    return false;
}

namespace {

// The value column beside each row against the texts `wanted` gives for
// the row's stored values: the faults, after those `checks` finds.
using WantedTexts = std::function<std::vector<QString>(const std::vector<StoredValue>&,
                                                       const std::function<QString(const StoredValue*)>&)>;
std::vector<std::string> column_faults(QMdiSubWindow* window, const std::map<int, std::vector<StoredValue>>& stored,
                                       const WantedTexts& wanted,
                                       std::vector<std::string> (*checks)(QMdiSubWindow*, sw::COnlineWnd*)) {
    auto* w = dynamic_cast<sw::COnlineWnd*>(window);
    const kc::ProjectConfigRecord* live = kc::g_project_config ? kc::g_project_config->live() : nullptr;
    if (!w || !live) return {"no window"};
    const int set = w->m_window_index;
    const kc::OnlineSet* s = w->Set(set);
    if (!s || !s->rows || s->row_count < 1) return {"no rows"};
    const WindowPicture picture = read_window(window);
    // The computed signals' names come after the rows, each with its
    // symbol on a second line where it has one.
    int computed = 0;
    if (kc::CPseudoSignalTable* table = kc::g_computed_signals)
        for (int n = 0; n < table->Count(); ++n) computed += table->IsInWindow(n, set) ? 1 : 0;
    const int names = int(picture.names.size());
    if (names < s->row_count + computed || names > s->row_count + 2 * computed)
        return {"names at y " + ::testing::PrintToString(picture.names) + " for " + std::to_string(s->row_count) +
                " rows and " + std::to_string(computed) + " computed signals"};
    std::vector<std::string> faults = checks ? checks(window, w) : std::vector<std::string>{};
    for (int i = 0; i < s->row_count; ++i) {
        AddressRecord* rec = s->rows[i].record;
        if (!rec) continue;
        const std::string name = QString::fromLatin1(s->rows[i].address).simplified().toStdString();
        const auto text_of = [&](const StoredValue* v) {
            if (!v) return QString();
            const double value = double(rec->offset) + rec->factor * kc::acq_raw_as_double(rec->data_type, v->raw);
            return QString::fromStdString(sw::CGraphic::FormatValue(value, rec, korvex::core::NumberFor::person));
        };
        const auto it = stored.find(live->index_of(rec));
        const std::vector<QString> want = it == stored.end() ? std::vector<QString>{} : wanted(it->second, text_of);
        bool inked = false;
        if (!value_column_shows(picture, w, i, want, &inked)) {
            QStringList texts;
            for (const QString& text : want) texts << (text.isEmpty() ? QStringLiteral("(none)") : text);
            faults.push_back(name + ": the value column shows " +
                             (inked ? std::string("another text") : std::string("nothing")) +
                             "; the file holds " + texts.join(QStringLiteral(" or ")).toStdString());
        }
    }
    return faults;
}

// The cursor field names the cursor column's time.
std::vector<std::string> cursor_field_faults(QMdiSubWindow* window, sw::COnlineWnd* w) {
    auto* field = qobject_cast<QLineEdit*>(control(window, kReadoutCursorField));
    const QString time_text =
        QString::fromStdString(w->FormatTime(w->m_window_index, w->m_next_column, nullptr, false, true, false)).left(14);
    if (field && field->text() == time_text) return {};
    return {"the cursor field shows " + (field ? field->text().toStdString() : std::string("nothing")) +
            " at a cursor of " + time_text.toStdString()};
}

}  // namespace

std::vector<std::string> readout_faults(QMdiSubWindow* window, const std::map<int, std::vector<StoredValue>>& stored) {
    auto* w = dynamic_cast<sw::COnlineWnd*>(window);
    const kc::OnlineSet* s = w ? w->Set(w->m_window_index) : nullptr;
    const float zoom = s ? s->time_scale : 0.0f;
    const int64_t column = zoom > 0 ? int64_t(1.0 / double(zoom)) + 1 : 1;
    const int64_t t = w ? w->XToTime(w->m_window_index, w->m_next_column) : 0;
    // The values the file holds over the cursor's column.
    const WantedTexts over_the_column = [&](const std::vector<StoredValue>& values, const auto& text_of) {
        std::vector<QString> want{text_of(value_in_force(values, t - column))};
        for (const StoredValue& v : values)
            if (v.time > t - column && v.time <= t + column) want.push_back(text_of(value_in_force(values, v.time)));
        return want;
    };
    std::vector<std::string> faults = column_faults(window, stored, over_the_column, cursor_field_faults);
    for (std::string& f : faults)
        if (f.find(": the value column") != std::string::npos) f += " at " + std::to_string(t);
    return faults;
}

std::vector<std::string> value_faults_at(QMdiSubWindow* window, const std::map<int, std::vector<StoredValue>>& stored,
                                         int64_t time) {
    const WantedTexts at_time = [&](const std::vector<StoredValue>& values, const auto& text_of) {
        // A read-out takes a channel's end only after its time: at a
        // recording's stop it shows the values the stop ended.
        std::vector<StoredValue> before_ends;
        for (const StoredValue& v : values)
            if (!v.ended || v.time != time) before_ends.push_back(v);
        return std::vector<QString>{text_of(value_in_force(before_ends, time))};
    };
    std::vector<std::string> faults = column_faults(window, stored, at_time, nullptr);
    for (std::string& f : faults) f += " at " + std::to_string(time);
    return faults;
}

std::vector<std::string> settled_faults(QMdiSubWindow* window, const std::map<int, std::vector<StoredValue>>& stored) {
    std::vector<std::string> faults;
    wait_for([&] { return (faults = readout_faults(window, stored)).empty(); }, 3000);
    return faults;
}

std::string listed(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += "\n  " + l;
    return all;
}

}  // namespace journey
