#include "log/LinkFinder.h"

#include <QRegularExpression>

namespace {

// Characters that end an address; trailing punctuation is trimmed afterwards.
#define LINK_BODY "[^\\s\"<>()\\[\\]{}`|\\\\^]"

const QRegularExpression &LinkPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?<![\\w.@-])(?:"
                       "(?:https?://|ftp://|gopher://|news://|news:|nntp://|prospero://|telnet://|wais://)" LINK_BODY "+"
                       "|mailto:" LINK_BODY "+"
                       "|www\\." LINK_BODY "+"
                       // An address starts once per run of its characters: without the
                       // guard every "+" or "%" of a long run would rescan the run.
                       "|(?<![%+])[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)+"
                       ")"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

#undef LINK_BODY

bool IsTrailingPunctuation(QChar c)
{
    return QStringLiteral(".,;:!?'").contains(c);
}

} // namespace

QList<LinkSpan> FindLinks(const QString &line)
{
    QList<LinkSpan> links;
    QRegularExpressionMatchIterator it = LinkPattern().globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        qsizetype length = match.capturedLength();
        while (length > 0 && IsTrailingPunctuation(line.at(match.capturedStart() + length - 1)))
            --length;
        // A scheme with nothing after it is no link.
        const QString text = line.mid(match.capturedStart(), length);
        if (text.endsWith(QLatin1String("://")) || text.endsWith(QLatin1Char(':'))
            || text.compare(QLatin1String("www"), Qt::CaseInsensitive) == 0)
            continue;
        links.append({match.capturedStart(), length});
    }
    return links;
}

QString LinkTarget(const QString &link)
{
    if (link.startsWith(QLatin1String("www"), Qt::CaseInsensitive))
        return QStringLiteral("http://") + link;
    if (link.contains(QLatin1Char('@')) && !link.contains(QLatin1Char(':')))
        return QStringLiteral("mailto:") + link;
    return link;
}
