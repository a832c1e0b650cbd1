#include "ui/pictures/pictures.h"

#include <QString>

#include "ui/pictures/toolbar_resources.h"

namespace korvex::ui {

namespace {
QString path(const char* kind, int id) { return QStringLiteral(":/korvex/%1%2.png").arg(QLatin1String(kind)).arg(id); }
}  // namespace

std::vector<uint16_t> toolbar_buttons(int id) {
    for (const pictures::ToolbarResource& bar : pictures::kToolbars)
        if (bar.id == id) return {bar.buttons, bar.buttons + bar.count};
    return {};
}

QImage toolbar_strip(int id) { return toolbar_buttons(id).empty() ? QImage() : QImage(path("toolbar", id)); }

QPixmap picture_bitmap(int id) { return QPixmap(path("bitmap", id)); }

QIcon picture_icon(int id) {
    QPixmap pixmap(path("icon", id));
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

QString picture_icon_path(int id) { return path("icon", id); }

QCursor picture_cursor(int id) {
    for (const pictures::CursorResource& c : pictures::kCursors)
        if (c.id == id) return QCursor(QPixmap(path("cursor", id)), c.hot_x, c.hot_y);
    return QCursor(Qt::ArrowCursor);
}

}  // namespace korvex::ui
