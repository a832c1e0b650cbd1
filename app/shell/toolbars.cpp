#include "shell/toolbars.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QToolBar>

#include "shell/toolbars/toolbar_ex.h"
#include "ui/commands/command_registry.h"
#include "ui/pictures/pictures.h"
#include "ui/pictures/toolbar_resources.h"

const ToolbarInfo* find_toolbar(int bar_id) {
    for (const ToolbarInfo& info : kToolbarTable)
        if (info.bar_id == bar_id) return &info;
    return nullptr;
}

ToolbarFactory& toolbar_factory() {
    static ToolbarFactory factory = make_flat_toolbar;
    return factory;
}

namespace {

// The strip's transparent colour becomes transparent in the button's icon.
QIcon button_icon(const QImage& strip, int image) {
    const int size = korvex::ui::pictures::kImageSize;
    if (strip.isNull() || (image + 1) * size > strip.width()) return {};
    QImage picture = strip.copy(image * size, 0, size, size).convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = 0xFF000000u | korvex::ui::pictures::kTransparentRgb;
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (line[x] == transparent) line[x] = 0;
    }
    return QIcon(QPixmap::fromImage(picture));
}

}  // namespace

QToolBar* make_plain_toolbar(const ToolbarInfo& info, korvex::ui::CommandRegistry& commands, QWidget* parent) {
    const std::vector<uint16_t> buttons = korvex::ui::toolbar_buttons(info.resource);
    if (buttons.empty()) return nullptr;
    auto* bar = new QToolBar(QString::fromUtf8(info.title), parent);
    bar->setObjectName(QStringLiteral("id%1").arg(info.bar_id));
    bar->setIconSize(QSize(16, 16));
    const QImage strip = korvex::ui::toolbar_strip(info.resource);
    int image = 0;
    for (uint16_t id : buttons) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action = commands.Action(id);
        if (action->icon().isNull()) action->setIcon(button_icon(strip, image));
        ++image;
        bar->addAction(action);
    }
    return bar;
}
