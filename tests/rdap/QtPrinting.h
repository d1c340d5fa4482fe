/*
 * gtest picks these PrintTo overloads by argument type to print failing QString, QByteArray and
 * QStringList values; a text over 300 units is cut, with "..." after the closing quote.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure messages for Qt's text types; long texts are cut.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.left(300).toStdString() << (text.size() > 300 ? "\"..." : "\"");
}

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.left(300).toStdString() << (bytes.size() > 300 ? "\"..." : "\"");
}

inline void PrintTo(const QStringList &lines, std::ostream *out)
{
    *out << "{\n";
    for (const QString &line : lines) {
        *out << "  ";
        PrintTo(line, out);
        *out << '\n';
    }
    *out << '}';
}
