#include "signal_window/printing/picture_file.h"

#include <gif_lib.h>

#include <QImageWriter>
#include <vector>

namespace korvex::sigwin {

namespace {

// A palette of at most 256 colours, the pixels as indexes into it.
bool write_gif(const QImage& image, const std::string& name) {
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    if (indexed.isNull()) return false;
    const QList<QRgb> table = indexed.colorTable();
    int bits = 1;
    while ((1 << bits) < table.size() && bits < 8) ++bits;
    std::vector<GifColorType> colours(size_t(1) << bits, GifColorType{0, 0, 0});
    for (qsizetype i = 0; i < table.size() && i < qsizetype(colours.size()); ++i)
        colours[size_t(i)] = GifColorType{GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])),
                                          GifByteType(qBlue(table[i]))};
    int error = 0;
    GifFileType* gif = EGifOpenFileName(name.c_str(), false, &error);
    if (!gif) return false;
    ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
    bool ok = map && EGifPutScreenDesc(gif, indexed.width(), indexed.height(), bits, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(size_t(indexed.width()));
    for (int y = 0; ok && y < indexed.height(); ++y) {
        const uchar* line = indexed.constScanLine(y);
        std::copy(line, line + indexed.width(), row.begin());
        ok = EGifPutLine(gif, row.data(), indexed.width()) == GIF_OK;
    }
    GifFreeMapObject(map);
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

const char* writer_format(PictureType type) {
    switch (type) {
        case PictureType::Bmp: return "bmp";
        case PictureType::Jpg: return "jpg";
        case PictureType::Png: return "png";
        case PictureType::Tif: return "tif";
        default: return nullptr;
    }
}

}  // namespace

bool write_picture(const QImage& image, const std::string& name, PictureType type) {
    if (type == PictureType::Gif) return write_gif(image, name);
    const char* format = writer_format(type);
    if (!format) return false;
    QImageWriter writer(QString::fromStdString(name), format);
    return writer.write(image);
}

}  // namespace korvex::sigwin
