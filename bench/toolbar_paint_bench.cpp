// Paint time of a flat toolbar whose buttons are all disabled (the disabled
// look is worked out pixel by pixel at every paint) beside the same bar
// with every button enabled, in one run. A small timing program; prints its
// figures.
// Usage: toolbar_paint_bench [paints]   (default 2000)
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "shell/toolbars/toolbar_ex.h"
#include "ui/commands/command_registry.h"
#include "ui/pictures/pictures.h"

namespace {

using Clock = std::chrono::steady_clock;

// The last paint is kept in `canvas`.
double paint_us(CToolBarEx& bar, int paints, QImage& canvas) {
    canvas = QImage(bar.size(), QImage::Format_RGB32);
    const auto start = Clock::now();
    for (int i = 0; i < paints; ++i) bar.render(&canvas);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / paints;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int paints = argc > 1 ? std::atoi(argv[1]) : 2000;
    korvex::ui::CommandRegistry registry;
    const ToolbarInfo& info = *find_toolbar(59401);  // ten buttons, one separator
    bool enabled = true;
    for (uint16_t id : korvex::ui::toolbar_buttons(info.resource)) {
        if (!id) continue;
        registry.Frame().On(id, [](uint32_t) {});
        registry.Frame().OnUpdate(id, [&enabled](korvex::ui::CommandUI& ui) { ui.Enable(enabled); });
    }
    auto* bar = static_cast<CToolBarEx*>(make_flat_toolbar(info, registry, nullptr));
    bar->show();
    app.processEvents();
    registry.UpdateAll();
    QImage on_picture, off_picture;
    const double on = paint_us(*bar, paints, on_picture);
    enabled = false;
    registry.UpdateAll();
    const double off = paint_us(*bar, paints, off_picture);
    // The buttons were drawn, and the disabled bar looks otherwise.
    const bool right = on_picture != off_picture && on_picture.pixel(0, 0) != on_picture.pixel(on_picture.rect().center());
    std::printf("bar of %d buttons, %dx%d px, %d paints each\n", bar->ButtonCount(), bar->width(), bar->height(),
                paints);
    std::printf("all enabled:  %8.1f us per paint\n", on);
    std::printf("all disabled: %8.1f us per paint (%.2fx)\n", off, off / on);
    delete bar;
    if (!right) std::printf("WRONG: the bar's pictures do not show its buttons enabled and disabled\n");
    return right ? 0 : 2;
}
