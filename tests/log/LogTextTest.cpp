#include "log/LinkFinder.h"
#include "log/LogText.h"

#include <gtest/gtest.h>

namespace {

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

TEST(LinkFinder, TargetGetsTheMissingScheme)
{
    EXPECT_EQ(LinkTarget(QStringLiteral("www.example.com")), QStringLiteral("http://www.example.com"));
    EXPECT_EQ(LinkTarget(QStringLiteral("a@example.com")), QStringLiteral("mailto:a@example.com"));
    EXPECT_EQ(LinkTarget(QStringLiteral("mailto:a@example.com")), QStringLiteral("mailto:a@example.com"));
    EXPECT_EQ(LinkTarget(QStringLiteral("https://example.com")), QStringLiteral("https://example.com"));
}

} // namespace
