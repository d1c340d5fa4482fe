/*
 * Helpers that read members of RDAP JSON as text for single log lines, giving empty text for a
 * member of the wrong type. OneLine and TextLines flatten control characters and split a text on
 * its own line breaks. ScalarText, Member and Members read members of an object, and HasRole and
 * LinkWithRel search the "roles" and "links" arrays built on them. None of the helpers keeps
 * state.
 */
#include "rdap/RdapFields.h"

#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// C0 control characters and DEL; tab, CR and LF are among them.
bool IsControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

bool IsRdapMediaType(const QString &type)
{
    // Only the part before any ';' is compared, so parameters after the media type do not stop a
    // match.
    return type.section(u';', 0, 0).trimmed().compare(u"application/rdap+json"_s, Qt::CaseInsensitive) == 0;
}

} // namespace

namespace RdapJson {

// A value meant for one line: control characters would split it, or cut the log
// short at a NUL, so they become spaces. Answers can be large: no copy unless needed.
QString OneLine(const QString &text)
{
    QString line = text.trimmed();
    // Most values hold no control character, so they are returned trimmed, without building a
    // changed copy.
    if (std::none_of(line.cbegin(), line.cend(), IsControl))
        return line;
    for (QChar &c : line)
        if (IsControl(c))
            c = u' ';
    // Trimmed again, since controls replaced at either end have become spaces.
    return line.trimmed();
}

// A text that may hold line breaks of its own (CR, LF or CR LF), as lines.
QStringList TextLines(const QString &text)
{
    const auto isBreak = [](QChar c) { return c == u'\r' || c == u'\n'; };
    if (std::none_of(text.cbegin(), text.cend(), isBreak)) {
        const QString line = OneLine(text);
        return line.isEmpty() ? QStringList() : QStringList{line};
    }
    QStringList lines;
    qsizetype start = 0;
    // i runs one past the end so that the text after the last break is appended as a line too.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isBreak(text[i]))
            continue;
        lines.append(OneLine(text.sliced(start, i - start)));
        // CR LF counts as one break, and a lone CR or LF ends a line by itself. Example:
        // "a\r\n\nb" gives "a", "", "b".
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Empty lines at the end are dropped; empty lines inside the text stay.
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QString ScalarText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    return QString();
}

QString Member(const QJsonObject &object, QLatin1StringView key)
{
    return ScalarText(object.value(key));
}

QJsonArray Members(const QJsonObject &object, QLatin1StringView key)
{
    return object.value(key).toArray();
}

bool HasRole(const QJsonObject &entity, QStringView role)
{
    for (const QJsonValue &each : Members(entity, "roles"_L1))
        if (each.toString().compare(role, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString LinkWithRel(const QJsonObject &object, QStringView rel, bool rdapOnly)
{
    for (const QJsonValue &each : Members(object, "links"_L1)) {
        const QJsonObject link = each.toObject();
        const QString href = OneLine(Member(link, "href"_L1));
        if (href.isEmpty() || Member(link, "rel"_L1).compare(rel, Qt::CaseInsensitive) != 0)
            continue;
        if (rdapOnly && !IsRdapMediaType(Member(link, "type"_L1)))
            continue;
        const QUrl url(href);
        const QUrl context(OneLine(Member(link, "value"_L1)));
        // A relative href is resolved only against a "value" that is an absolute URL; otherwise it
        // is returned as written.
        if (url.isRelative() && context.isValid() && !context.isRelative())
            return context.resolved(url).toString();
        return href;
    }
    return QString();
}

} // namespace RdapJson
