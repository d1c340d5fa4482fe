#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// A link in one line of the log.
struct LinkSpan
{
    qsizetype Start = 0;
    qsizetype Length = 0;

    bool operator==(const LinkSpan &) const = default;
};

// Web, news and mail addresses (with a scheme, starting with "www", or bare e-mail
// addresses), in the order they stand in the line. Takes time linear in the line's
// length, whatever the line holds.
QList<LinkSpan> FindLinks(QStringView line);

// What the desktop is asked to open for a link's text: e-mail addresses get
// "mailto:" and "www" addresses "http://" put in front.
QString LinkTarget(const QString &link);
