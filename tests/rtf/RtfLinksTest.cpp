/*
 * Tests two link helpers: HyperlinkTarget, which extracts a HYPERLINK field instruction's target,
 * and MarkDetectedLinks, which links plain web addresses inside a paragraph's runs.
 */
#include "rtf/RtfLinks.h"

#include <gtest/gtest.h>

namespace {

// The keyword matches in any case and quotes are optional. \l adds its argument as a "#" fragment,
// while \o, \t and \m are skipped along with their arguments. An unclosed quote runs to the end,
// and an instruction with no target gives an empty string.
TEST(RtfLinks, HyperlinkTargetOfAFieldInstruction)
{
    const struct
    {
        const char *instruction;
        const char *target;
    } cases[] = {
        {R"(HYPERLINK "http://www.quorvanta.com/")", "http://www.quorvanta.com/"},
        {R"( hyperlink  http://a.example/x )", "http://a.example/x"},
        {R"(HYPERLINK \l "top")", "#top"},
        {R"(HYPERLINK "http://a.example/doc" \l "part two")", "http://a.example/doc#part two"},
        {R"(HYPERLINK \o "a tip" \t "_blank" "http://a.example/")", "http://a.example/"},
        {R"(HYPERLINK \m "http://a.example/")", "http://a.example/"},
        {R"(HYPERLINK "mailto:me@example.org)", "mailto:me@example.org"},
        {R"(HYPERLINK)", ""},
        {R"(PAGE \* MERGEFORMAT)", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HyperlinkTarget(QString::fromUtf8(c.instruction)), QString::fromUtf8(c.target)) << c.instruction;
}

TEST(RtfLinks, DetectedLinksKeepEveryRunsFormat)
{
    RtfParagraph paragraph;
    paragraph.Alignment = RtfAlignment::Center;
    RtfRun plain;
    plain.Text = QStringLiteral("see www.a.");
    RtfRun bold;
    bold.Bold = true;
    bold.Text = QStringLiteral("example and ");
    RtfRun linked;
    linked.Link = QStringLiteral("http://b.example/");
    linked.Text = QStringLiteral("www.c.example");
    paragraph.Runs = {plain, bold, linked};

    MarkDetectedLinks(paragraph);

    const auto run = [](const char *text, bool isBold, const char *link) {
        RtfRun r;
        r.Text = QString::fromUtf8(text);
        r.Bold = isBold;
        r.Link = QString::fromUtf8(link);
        return r;
    };
    EXPECT_EQ(paragraph.Alignment, RtfAlignment::Center);
    EXPECT_EQ(paragraph.Runs, (QList<RtfRun>{run("see ", false, ""), run("www.a.", false, "http://www.a.example"),
                                             run("example", true, "http://www.a.example"), run(" and ", true, ""),
                                             run("www.c.example", false, "http://b.example/")}));
}

} // namespace
