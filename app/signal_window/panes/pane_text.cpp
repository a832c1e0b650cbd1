#include "signal_window/panes/pane_text.h"

#include <QFontMetrics>
#include <QStringDecoder>
#include <algorithm>

#include "core/config/program_settings.h"
#include "signal_window/window/graphic.h"

namespace korvex::sigwin {

namespace {

std::function<TextExtent(const QFont&, const QString&)>& measurer() {
    static std::function<TextExtent(const QFont&, const QString&)> f;
    return f;
}

}  // namespace

QString field_text(const char* field, size_t size) {
    const QByteArray bytes(field, qsizetype(strnlen(field, size)));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    return text;
}

int address_font_size() {
    const int size = core::g_address_font_size;
    return size == 0 ? 12 : size;
}

FontRule label_font_rule(int size) { return {-size, size <= 10 ? 400 : 600}; }
FontRule second_line_font_rule(int size) { return {size < 18 ? -9 : -(size / 2), 400}; }
FontRule unit_font_rule(int size) { return {-size, 100}; }

QFont address_font(const FontRule& rule) {
    const std::string face(core::g_address_font, strnlen(core::g_address_font, sizeof core::g_address_font));
    QFont font = program_font(face.c_str(), rule.height, rule.weight);
    font.setWeight(QFont::Weight(std::clamp(rule.weight, 1, 1000)));
    return font;
}

TextExtent text_extent(const QFont& font, const QString& text) {
    if (measurer()) return measurer()(font, text);
    const QFontMetrics metrics(font);
    int width = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
    return {width, metrics.height() * int(lines.size())};
}

void set_text_extent_for_test(std::function<TextExtent(const QFont&, const QString&)> measure) {
    measurer() = std::move(measure);
}

QString first_line(const QString& text) {
    const qsizetype n = text.indexOf(QLatin1Char('\n'));
    return n < 0 ? text : text.left(n);
}

}  // namespace korvex::sigwin
