#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

// The pictures of the user interface, by name. The pictures are compiled into the
// program; the disabled forms ("world0", "magnifier0", "user0") are made by greying.
class TDM
{
public:
    TDM();

    // An icon by picture name; a null icon for an unknown name.
    QIcon Picture(const QString &name) const;
    // An icon that shows normalName while enabled and disabledName while disabled.
    QIcon ButtonPicture(const QString &normalName, const QString &disabledName) const;

private:
    QHash<QString, QPixmap> m_pixmaps;
};

// Created once at start, after the windows; see main.
extern TDM *DM;
