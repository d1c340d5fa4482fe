/*
 * Tests SplitLogLines, FirstRowAtEnd and LogFileBytes from the log text code, and FindLinks and
 * LinkTarget from the link finder. FindLinks is checked three ways: on fixed lines with known
 * links, against LinksByPattern, a regular expression of the same rules, on random lines built
 * from link pieces, and on very long runs of address characters where the expression would be
 * slow.
 */
#include "log/LinkFinder.h"
#include "log/LogText.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <random>

namespace {

// CR LF, LF and a lone CR each end a line; a final break adds no empty line, "\n\r" counts as two
// breaks, and a null character ends the text, dropping what follows. A null QString gives no
// lines.
TEST(LogText, SplitsLinesAtEveryKindOfBreak)
{
    const struct
    {
        QString text;
        QStringList lines;
    } cases[] = {
        {QStringLiteral("one\r\ntwo\nthree\rfour"), {"one", "two", "three", "four"}},
        {QStringLiteral("word\r\n"), {"word"}},
        {QString(), {}},
        {QStringLiteral("a\n\rb"), {"a", "", "b"}},
        {QStringLiteral("before") + QChar(0) + QStringLiteral("\nafter"), {"before"}},
        {QStringLiteral("\r\n\r\n"), {"", ""}},
        {QStringLiteral("x\r"), {"x"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitLogLines(c.text), c.lines) << c.text.toStdString();
}

// Every case fits the rule rows - view + 1, kept no lower than 1 and no higher than lines: with
// 150 rows that gives 131, which is capped at 100; with 110 rows it gives 91.
TEST(LogText, FirstRowAtEnd)
{
    const struct
    {
        int lines, rows, view, first;
    } cases[] = {
        {5, 5, 20, 1},       // shorter than the view
        {100, 100, 20, 81},  // last line at the bottom
        {100, 150, 20, 100}, // wrapped: stops short of the end
        {100, 110, 20, 91},
        {0, 0, 20, 1},
        {10, 10, 0, 10},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FirstRowAtEnd(c.lines, c.rows, c.view), c.first) << c.lines << " " << c.rows << " " << c.view;
}

// Each line, the last and empty ones included, ends with CR LF, and the Cyrillic text is written
// as two-byte UTF-8; an empty list gives no bytes.
TEST(LogText, SavedLogEndsEveryLineWithCrLfInUtf8)
{
    EXPECT_EQ(LogFileBytes({QStringLiteral("a"), QString(), QStringLiteral("пример")}),
              QByteArray("a\r\n\r\n\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80\r\n"));
    EXPECT_EQ(LogFileBytes({}), QByteArray());
}

TEST(LinkFinder, FindsSchemesWwwAndMailAddresses)
{
    const struct
    {
        const char *line;
        QStringList links;
    } cases[] = {
        {"Registrar URL: http://www.example.com/path?a=1.", {"http://www.example.com/path?a=1"}},
        {"see https://a.example, ftp://f.example and telnet://t.example", {"https://a.example", "ftp://f.example", "telnet://t.example"}},
        {"news:comp.lang gopher://g.example nntp://n.example wais://w.example prospero://p.example",
         {"news:comp.lang", "gopher://g.example", "nntp://n.example", "wais://w.example", "prospero://p.example"}},
        {"Web: www.example.org/x", {"www.example.org/x"}},
        {"Abuse: abuse@registrar.example (24/7)", {"abuse@registrar.example"}},
        {"mailto:someone@example.com", {"mailto:someone@example.com"}},
        {"to +a+b@example.org or a%b@example.org", {"+a+b@example.org", "a%b@example.org"}},
        {"<http://x.example>", {"http://x.example"}},
        {"no links here, awww. http:// alone", {}},
        {"Domain Name: EXAMPLE.COM", {}},
    };
    for (const auto &c : cases) {
        const QString line = QString::fromUtf8(c.line);
        QStringList found;
        for (const LinkSpan &span : FindLinks(line))
            found << line.mid(span.Start, span.Length);
        EXPECT_EQ(found, c.links) << c.line;
    }
}

// The rules as one pattern: what the links must be, though it takes quadratic time on
// long runs of address characters.
QStringList LinksByPattern(const QString &line)
{
    static const QRegularExpression pattern(
        QStringLiteral("(?<![\\w.@-])(?:"
                       "(?:https?://|ftp://|gopher://|news://|news:|nntp://|prospero://|telnet://|wais://)"
                       "[^\\s\"<>()\\[\\]{}`|\\\\^]+"
                       "|mailto:[^\\s\"<>()\\[\\]{}`|\\\\^]+"
                       "|www\\.[^\\s\"<>()\\[\\]{}`|\\\\^]+"
                       "|[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)+)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList links;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(line)) {
        QString text = match.captured();
        // Trailing punctuation from the set .,;:!?' is trimmed, so "path?a=1." ends at "1".
        while (!text.isEmpty() && QStringLiteral(".,;:!?'").contains(text.back()))
            text.chop(1);
        if (!text.endsWith(QLatin1String("://")) && !text.endsWith(QLatin1Char(':'))
            && text.compare(QLatin1String("www"), Qt::CaseInsensitive) != 0)
            links << text;
    }
    return links;
}

QStringList LinkTexts(const QString &line)
{
    QStringList texts;
    for (const LinkSpan &span : FindLinks(line))
        texts << line.mid(span.Start, span.Length);
    return texts;
}

// The seed is fixed so that a failing line can be reproduced; the pieces mix upper- and lower-case
// schemes, blanks, brackets and a character outside the BMP.
TEST(LinkFinder, FindsWhatThePatternFinds)
{
    // Random lines built from the pieces that links are made of.
    const QStringList pieces = {"http://", "HTTPS://", "ftp://", "news:", "news://", "mailto:", "www.", "WWW",
                                "a", "Z9", "x_y", ".", "@", "%", "+", "-", ":", "/", " ", "\t", ",", "'", "(",
                                ")", "<", "\"", "é", "ж", "中", "𝄞", "example", "com", "ab.cd", "!", "?"};
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> piece(0, int(pieces.size()) - 1);
    std::uniform_int_distribution<int> count(0, 14);
    for (int round = 0; round < 20000; ++round) {
        QString line;
        for (int n = count(random); n > 0; --n)
            line += pieces[piece(random)];
        ASSERT_EQ(LinkTexts(line), LinksByPattern(line)) << line.toStdString();
    }
}

TEST(LinkFinder, LongRunsOfAddressCharacters)
{
    const QString percent(80000, QLatin1Char('%'));
    const QString plus(80000, QLatin1Char('+'));
    const struct
    {
        QString line;
        QStringList links;
    } cases[] = {
        {percent, {}},
        {plus, {}},
        {plus + QStringLiteral("@example.com"), {plus + QStringLiteral("@example.com")}},
        {QStringLiteral("http://") + percent, {QStringLiteral("http://") + percent}},
        {QString(40000, QLatin1Char('a')).replace(QLatin1Char('a'), QStringLiteral("a@")), {}},
        {QStringLiteral("see www.") + QString(80000, QLatin1Char('.')), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LinkTexts(c.line), c.links) << c.line.left(20).toStdString();
}

TEST(LinkFinder, TargetGetsTheMissingScheme)
{
    EXPECT_EQ(LinkTarget(QStringLiteral("www.example.com")), QStringLiteral("http://www.example.com"));
    EXPECT_EQ(LinkTarget(QStringLiteral("a@example.com")), QStringLiteral("mailto:a@example.com"));
    EXPECT_EQ(LinkTarget(QStringLiteral("mailto:a@example.com")), QStringLiteral("mailto:a@example.com"));
    EXPECT_EQ(LinkTarget(QStringLiteral("https://example.com")), QStringLiteral("https://example.com"));
}

} // namespace
