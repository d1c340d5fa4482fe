// Makes the program's desktop icons from its 16x16 pixel-art picture: larger sizes by
// whole-number enlargement (every pixel a square block, nothing blurred or invented)
// and a scalable picture with one square per pixel.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <cstdio>

namespace {

// Each result pixel (x, y) copies source pixel (x / factor, y / factor): with factor 3, result
// columns 0 to 2 all take source column 0, so a 16x16 picture becomes 48x48 and alpha carries over
// unchanged.
QImage Enlarge(const QImage &source, int factor)
{
    QImage result(source.width() * factor, source.height() * factor, QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x)
            result.setPixel(x, y, source.pixel(x / factor, y / factor));
    return result;
}

// Runs of equal pixels in a row become one rectangle, which keeps the file small.
QByteArray Svg(const QImage &source)
{
    // The size and viewBox are in source pixels, so one SVG unit is one pixel; crispEdges keeps
    // the squares' edges from being smoothed when scaled.
    QByteArray svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                                    "viewBox=\"0 0 %1 %2\" shape-rendering=\"crispEdges\">\n")
                         .arg(source.width())
                         .arg(source.height())
                         .toUtf8();
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width();) {
            const QRgb pixel = source.pixel(x, y);
            int end = x + 1;
            // The run grows while the next pixel has the same full ARGB value, so equal colours
            // with different alpha make separate rectangles.
            while (end < source.width() && source.pixel(end, y) == pixel)
                ++end;
            // Fully transparent runs write nothing and are left as the empty background.
            if (qAlpha(pixel) != 0) {
                svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"1\" fill=\"%4\"")
                           .arg(x)
                           .arg(y)
                           .arg(end - x)
                           .arg(QColor(pixel).name())
                           .toUtf8();
                // QColor::name() gives only #rrggbb, so partial alpha is added as fill-opacity;
                // alpha 128 gives 128 / 255, written to three significant digits as 0.502.
                if (qAlpha(pixel) != 255)
                    svg += QStringLiteral(" fill-opacity=\"%1\"").arg(qAlpha(pixel) / 255.0, 0, 'g', 3).toUtf8();
                svg += "/>\n";
            }
            // The inner loop has no increment of its own; this jump past the run moves x on.
            x = end;
        }
    }
    return svg + "</svg>\n";
}

bool Write(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    // The folder is made first, and a short write counts as failure.
    return QDir().mkpath(QFileInfo(fileName).path()) && file.open(QIODevice::WriteOnly)
           && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PICTURE.png OUTPUT-FOLDER ICON-NAME\n", argv[0]);
        return 2;
    }
    // An unreadable file gives a null image, and converting it stays null, so the check below
    // catches it.
    const QImage source = QImage(QFile::decodeName(argv[1])).convertToFormat(QImage::Format_ARGB32);
    const QString folder = QFile::decodeName(argv[2]);
    const QString name = QFile::decodeName(argv[3]);
    if (source.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    for (int factor : {1, 2, 3}) {
        const QImage icon = Enlarge(source, factor);
        // The folder name comes from the enlarged size, such as 32x32 for factor 2.
        const QString fileName = QStringLiteral("%1/%2x%3/apps/%4.png").arg(folder).arg(icon.width()).arg(icon.height()).arg(name);
        if (!QDir().mkpath(QFileInfo(fileName).path()) || !icon.save(fileName, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(fileName));
            return 1;
        }
    }
    const QString svgName = QStringLiteral("%1/scalable/apps/%2.svg").arg(folder, name);
    if (!Write(svgName, Svg(source))) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(svgName));
        return 1;
    }
    return 0;
}
