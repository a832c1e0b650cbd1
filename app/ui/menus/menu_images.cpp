#include "ui/menus/menu_images.h"

#include <QPainter>

#include "ui/system_colors.h"

namespace korvex::ui::menus {

namespace {

// The colour a bitmap of this format really holds for the button face.
QRgb shown_button_face(const QImage& bitmap) {
    QImage scratch(1, 1, bitmap.format() == QImage::Format_Invalid ? QImage::Format_RGB32 : bitmap.format());
    scratch.fill(sys_color(kColorBtnFace));
    return scratch.pixel(0, 0);
}

template <typename Change>
void change_pixels(QImage& bitmap, Change change) {
    if (bitmap.isNull()) return;
    if (bitmap.format() != QImage::Format_RGB32 && bitmap.format() != QImage::Format_ARGB32)
        bitmap = bitmap.convertToFormat(QImage::Format_RGB32);
    const QRgb face = shown_button_face(bitmap) | 0xFF000000u;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) {
            const QRgb pixel = bitmap.pixel(x, y) | 0xFF000000u;
            if (std::optional<QColor> c = change(QColor(pixel), pixel == face)) bitmap.setPixel(x, y, c->rgb());
        }
}

// The image drawn over the button face, as the variants start from it.
QImage over_button_face(const QImage& icon) {
    QImage canvas(kIconSize, kIconSize, QImage::Format_RGB32);
    canvas.fill(sys_color(kColorBtnFace));
    QPainter p(&canvas);
    p.drawImage(0, 0, icon);
    return canvas;
}

}  // namespace

void MakeWashedOutImage(QImage& bitmap) {
    change_pixels(bitmap, [](const QColor& c, bool face) -> std::optional<QColor> {
        if (face) return std::nullopt;
        return blend_toward_white(c, 0.3);
    });
}

void MakeShadowImage(QImage& bitmap) {
    const QColor shadow = sys_color(kColorBtnShadow);
    change_pixels(bitmap, [&](const QColor&, bool face) -> std::optional<QColor> {
        if (face) return std::nullopt;
        return shadow;
    });
}

void MakeGreyImage(QImage& bitmap, std::optional<QColor> background) {
    const QColor shadow = sys_color(kColorBtnShadow);
    change_pixels(bitmap, [&](const QColor& c, bool face) -> std::optional<QColor> {
        if (face) return background;
        const int g = (c.red() + c.green() + c.blue()) / 3;
        return blend_toward_white(shadow, g / 255.0);
    });
}

QImage image_list_from_bitmap(const QImage& bitmap, const QColor& mask) {
    if (bitmap.isNull()) return {};
    QImage list = bitmap.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = mask.rgb() | 0xFF000000u;
    for (int y = 0; y < list.height(); ++y)
        for (int x = 0; x < list.width(); ++x)
            if ((list.pixel(x, y) | 0xFF000000u) == key) list.setPixel(x, y, 0);
    return list;
}

QImage list_image(const QImage& list, int index) {
    if (list.isNull() || index < 0 || list.height() < kIconSize || (index + 1) * kIconSize > list.width()) return {};
    return list.copy(index * kIconSize, 0, kIconSize, kIconSize).convertToFormat(QImage::Format_ARGB32);
}

int MenuImageRegistry::AddGlobalImage(const QImage& list, int index, uintptr_t command) {
    QImage icon = list_image(list, index);
    if (icon.isNull()) return -1;
    std::vector<QImage> entries = {icon};
    if (look_.Modern()) {
        const QColor face = sys_color(kColorBtnFace);
        QImage washed = over_button_face(icon), shadow = washed, grey = washed;
        MakeWashedOutImage(washed);
        MakeShadowImage(shadow);
        MakeGreyImage(grey);
        for (QImage* v : {&washed, &shadow, &grey}) entries.push_back(image_list_from_bitmap(*v, face));
    }
    const int j = FindGlobalImage(command);
    if (j >= 0) {
        images_[size_t(j)] = entries[0];
        const size_t n = images_.size();
        if (entries.size() == 4 && size_t(j) + 3 < n && commands_[size_t(j) + 1] == command &&
            commands_[size_t(j) + 2] == command)
            for (size_t k = 1; k < 4; ++k) images_[size_t(j) + k] = entries[k];
        return j;
    }
    const int n = Count();
    for (QImage& e : entries) {
        images_.push_back(std::move(e));
        commands_.push_back(command);
    }
    return n;
}

int MenuImageRegistry::FindGlobalImage(uintptr_t command) const {
    for (size_t i = 0; i < commands_.size(); ++i)
        if (commands_[i] == command) return int(i);
    return -1;
}

int MenuImageRegistry::Add(const QImage& bitmap, uintptr_t command) {
    return AddGlobalImage(image_list_from_bitmap(bitmap, sys_color(kColorBtnFace)), 0, command);
}

QImage MenuImageRegistry::Image(int index) const {
    return index >= 0 && index < Count() ? images_[size_t(index)] : QImage();
}

MenuImageRegistry& menu_image_registry() {
    static MenuImageRegistry registry(process_menu_look());
    return registry;
}

}  // namespace korvex::ui::menus
