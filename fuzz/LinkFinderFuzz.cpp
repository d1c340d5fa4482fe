// Any text as a line of the log: the links found are the ones the rules' pattern
// finds (on lines short enough for the pattern's quadratic worst case), lie in order
// inside the line, and each gets a target. libFuzzer's -timeout bounds the time per
// line; fuzz/run.sh gives this target long lines.
#include "FuzzCheck.h"
#include "log/LinkFinder.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The link rules as one pattern. Letters of the schemes match both ASCII cases, and
// only those: a caseless pattern would also take the long s and the Kelvin sign. The
// blanks are ASCII's (in a class, PCRE's \v would also take NEL and U+2028).
const QRegularExpression &LinkPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "(?<![A-Za-z0-9_.@-])(?:"
        "(?:[hH][tT][tT][pP][sS]?://|[fF][tT][pP]://|[gG][oO][pP][hH][eE][rR]://|[nN][eE][wW][sS]://"
        "|[nN][eE][wW][sS]:|[nN][nN][tT][pP]://|[pP][rR][oO][sS][pP][eE][rR][oO]://"
        "|[tT][eE][lL][nN][eE][tT]://|[wW][aA][iI][sS]://)[^ \\t\\n\\x0B\\f\\r\"<>()\\[\\]{}`|\\\\^]+"
        "|[mM][aA][iI][lL][tT][oO]:[^ \\t\\n\\x0B\\f\\r\"<>()\\[\\]{}`|\\\\^]+"
        "|[wW][wW][wW]\\.[^ \\t\\n\\x0B\\f\\r\"<>()\\[\\]{}`|\\\\^]+"
        "|[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)+)"));
    return pattern;
}

QStringList LinksByPattern(const QString &line)
{
    QStringList links;
    for (const QRegularExpressionMatch &match : LinkPattern().globalMatch(line)) {
        QString text = match.captured();
        while (!text.isEmpty() && QStringLiteral(".,;:!?'").contains(text.back()))
            text.chop(1);
        if (!text.endsWith(QLatin1String("://")) && !text.endsWith(u':')
            && text.compare(QLatin1String("www"), Qt::CaseInsensitive) != 0)
            links << text;
    }
    return links;
}

} // namespace

// UTF-8 text, or UTF-16 code units when the first byte is 0xFF.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QString line;
    if (size > 0 && data[0] == 0xFF) {
        line = QString(qsizetype((size - 1) / 2), Qt::Uninitialized);
        std::memcpy(line.data(), data + 1, std::size_t(line.size()) * 2);
    } else {
        line = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    }
    const QList<LinkSpan> links = FindLinks(line);
    qsizetype end = 0;
    QStringList texts;
    for (const LinkSpan &link : links) {
        FUZZ_CHECK(link.Start >= end && link.Length > 0 && link.Start + link.Length <= line.size());
        end = link.Start + link.Length;
        texts << line.mid(link.Start, link.Length);
        FUZZ_CHECK(!LinkTarget(texts.last()).isEmpty());
    }
    // The pattern takes no lone surrogates for address characters, and the log never
    // holds any: answers are decoded before they get there.
    if (line.size() <= 1024 && line.isValidUtf16())
        FUZZ_CHECK(texts == LinksByPattern(line));
    return 0;
}
