#include "log/LinkFinder.h"

namespace {

// Tried in this order at every place a link may start; each needs at least one
// address character after it.
constexpr QLatin1StringView Prefixes[] = {
    QLatin1StringView("https://"),   QLatin1StringView("http://"),   QLatin1StringView("ftp://"),
    QLatin1StringView("gopher://"),  QLatin1StringView("news://"),   QLatin1StringView("news:"),
    QLatin1StringView("nntp://"),    QLatin1StringView("prospero://"), QLatin1StringView("telnet://"),
    QLatin1StringView("wais://"),    QLatin1StringView("mailto:"),   QLatin1StringView("www."),
};

bool IsAsciiAlnum(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// What may stand in an address after its scheme: anything but ASCII blanks, quotes and
// brackets (text in scripts without spaces runs on into the address).
bool IsAddressChar(QChar c)
{
    switch (c.unicode()) {
    case u' ': case u'\t': case u'\n': case u'\v': case u'\f': case u'\r':
    case u'"': case u'<': case u'>': case u'(': case u')': case u'[': case u']':
    case u'{': case u'}': case u'`': case u'|': case u'\\': case u'^':
        return false;
    default:
        return true;
    }
}

bool IsMailLocalChar(char16_t c)
{
    return IsAsciiAlnum(c) || c == u'.' || c == u'_' || c == u'%' || c == u'+' || c == u'-';
}

bool IsMailLabelChar(char16_t c)
{
    return IsAsciiAlnum(c) || c == u'-';
}

bool IsTrailingPunctuation(QChar c)
{
    return QStringView(u".,;:!?'").contains(c);
}

// A link starts only where no ASCII word character, dot, "@" or "-" stands right
// before it, so a link is never cut out of a longer word or address.
bool MayStartAt(QStringView line, qsizetype at)
{
    if (at == 0)
        return true;
    const char16_t before = line[at - 1].unicode();
    return !(IsAsciiAlnum(before) || before == u'_' || before == u'.' || before == u'@' || before == u'-');
}

qsizetype AddressEnd(QStringView line, qsizetype from)
{
    while (from < line.size() && IsAddressChar(line[from]))
        ++from;
    return from;
}

// End of a mail domain of two labels or more starting at `from`, or -1.
qsizetype MailDomainEnd(QStringView line, qsizetype from)
{
    qsizetype end = from;
    int labels = 0;
    while (end < line.size() && IsMailLabelChar(line[end].unicode())) {
        while (end < line.size() && IsMailLabelChar(line[end].unicode()))
            ++end;
        ++labels;
        if (end + 1 < line.size() && line[end] == u'.' && IsMailLabelChar(line[end + 1].unicode()))
            ++end;
        else
            break;
    }
    return labels >= 2 ? end : -1;
}

// Mail addresses: the local part is the whole run of its characters, so every start
// inside one run meets the same "@" and the same domain. Each run is looked at once.
class MailFinder
{
public:
    explicit MailFinder(QStringView line)
        : m_line(line)
    {
    }

    // End of the address starting at `at`, or -1.
    qsizetype EndAt(qsizetype at)
    {
        if (!IsMailLocalChar(m_line[at].unicode()))
            return -1;
        if (at >= m_runEnd) {
            m_runEnd = at;
            while (m_runEnd < m_line.size() && IsMailLocalChar(m_line[m_runEnd].unicode()))
                ++m_runEnd;
            m_addressEnd = m_runEnd < m_line.size() && m_line[m_runEnd] == u'@' ? MailDomainEnd(m_line, m_runEnd + 1) : -1;
        }
        return m_addressEnd;
    }

private:
    QStringView m_line;
    qsizetype m_runEnd = 0;
    qsizetype m_addressEnd = -1;
};

// ASCII letters in either case; the prefixes are lower case.
bool StartsWithPrefix(QStringView line, qsizetype at, QLatin1StringView prefix)
{
    if (line.size() - at <= prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        char16_t c = line[at + i].unicode();
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        if (c != char16_t(prefix[i].unicode()))
            return false;
    }
    return true;
}

// End of the link starting at `at`, or -1.
qsizetype LinkEndAt(QStringView line, qsizetype at, MailFinder &mail)
{
    for (const QLatin1StringView prefix : Prefixes) {
        if (StartsWithPrefix(line, at, prefix) && IsAddressChar(line[at + prefix.size()]))
            return AddressEnd(line, at + prefix.size());
    }
    return mail.EndAt(at);
}

} // namespace

QList<LinkSpan> FindLinks(QStringView line)
{
    QList<LinkSpan> links;
    MailFinder mail(line);
    qsizetype at = 0;
    while (at < line.size()) {
        const qsizetype end = MayStartAt(line, at) ? LinkEndAt(line, at, mail) : -1;
        if (end < 0) {
            ++at;
            continue;
        }
        qsizetype length = end - at;
        while (length > 0 && IsTrailingPunctuation(line[at + length - 1]))
            --length;
        // A scheme with nothing after it is no link.
        const QStringView text = line.sliced(at, length);
        if (!text.endsWith(QLatin1StringView("://")) && !text.endsWith(u':')
            && text.compare(QLatin1StringView("www"), Qt::CaseInsensitive) != 0)
            links.append({at, length});
        at = end;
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
