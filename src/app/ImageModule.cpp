/*
 * Loads every picture of the user interface from the program's resources into a hash by name, then
 * adds greyed forms made from three of them for disabled buttons. Picture and ButtonPicture look
 * pictures up by name and build icons from them; the greyed forms exist only after the constructor
 * has loaded their originals.
 */
#include "app/ImageModule.h"

#include <QImage>
#include <QPainter>

TDM *DM = nullptr;

namespace {

const char *const PictureNames[] = {
    "page", "page_save", "door_open", "database", "database_error", "link", "wrench_orange",
    "page_world", "house", "email", "help", "world", "magnifier", "user",
    "accept", "cancel", "add", "pencil", "delete", "cross",
};

const char *const GreyedPictures[][2] = {
    {"world0", "world"},
    {"magnifier0", "magnifier"},
    {"user0", "user"},
};

QPixmap Greyed(const QPixmap &source)
{
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Lighter grey, half transparent: reads as "not available" on any theme.
            const int grey = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) / 2);
        }
    }
    return QPixmap::fromImage(image);
}

} // namespace

TDM::TDM()
{
    for (const char *name : PictureNames) {
        const QString key = QString::fromLatin1(name);
        m_pixmaps.insert(key, QPixmap(QStringLiteral(":/pictures/%1.png").arg(key)));
    }
    for (const auto &pair : GreyedPictures)
        m_pixmaps.insert(QString::fromLatin1(pair[0]), Greyed(m_pixmaps.value(QString::fromLatin1(pair[1]))));
}

QIcon TDM::Picture(const QString &name) const
{
    const auto it = m_pixmaps.constFind(name);
    // A picture that failed to load counts as unknown, as an absent name does.
    return it == m_pixmaps.constEnd() || it->isNull() ? QIcon() : QIcon(*it);
}

QIcon TDM::ButtonPicture(const QString &normalName, const QString &disabledName) const
{
    QIcon icon;
    // value() returns a null pixmap for an unknown name, leaving that state of the icon empty.
    icon.addPixmap(m_pixmaps.value(normalName), QIcon::Normal);
    icon.addPixmap(m_pixmaps.value(disabledName), QIcon::Disabled);
    return icon;
}
