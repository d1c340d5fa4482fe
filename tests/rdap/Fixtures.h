#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The answers under tests/rdap/fixtures, written after RFC 9083's examples and the
// shape of registries' real answers.
inline QByteArray RdapFixture(const char *name)
{
    QFile file(QStringLiteral(NAMEPROBE_RDAP_FIXTURES "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
