#include "rtf/RtfReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

// A document in one line of text: paragraphs separated by LF, "[c]" before a centred
// paragraph, each formatted run as "{attributes:text}", a line break as "<br>".
QString Describe(const RtfDocument &document)
{
    QStringList paragraphs;
    for (const RtfParagraph &paragraph : document.Paragraphs) {
        // Indexed by int(Alignment). The first value prints nothing, so ordinary paragraphs carry
        // no prefix.
        static const char *const alignments[] = {"", "[c]", "[r]", "[j]"};
        QString text = QString::fromLatin1(alignments[int(paragraph.Alignment)]);
        for (const RtfRun &run : paragraph.Runs) {
            QStringList attributes;
            if (run.Bold)
                attributes << "b";
            if (run.Italic)
                attributes << "i";
            if (run.Underline)
                attributes << "u";
            // A zero FontSize prints nothing, so the reader's zero means no size was set.
            if (run.FontSize)
                attributes << QStringLiteral("fs%1").arg(run.FontSize);
            if (!run.Link.isEmpty())
                attributes << "a=" + run.Link;
            QString runText = run.Text;
            // \line is stored as U+2028 inside the run. It is printed as <br> so it cannot be
            // confused with the LF that separates paragraphs.
            runText.replace(QChar::LineSeparator, QStringLiteral("<br>"));
            // Unformatted runs are appended bare, so neighbouring plain runs merge in the output,
            // as in "a{b:b}c".
            text += attributes.isEmpty() ? runText : "{" + attributes.join(",") + ":" + runText + "}";
        }
        paragraphs << text;
    }
    return paragraphs.join("\n");
}

QString Read(const QByteArray &rtf)
{
    return Describe(ReadRtf(rtf));
}

struct Case
{
    QByteArray rtf;
    const char *expected; // UTF-8
};

void Check(const Case &c)
{
    // The first 200 bytes of the input identify the failing case without flooding the log.
    EXPECT_EQ(Read(c.rtf).toStdString(), std::string(c.expected)) << c.rtf.left(200).toStdString();
}

// A final \par adds no empty paragraph, and a backslash before a line break starts one. Bare CR
// and LF in the source vanish, while the space after them stays. \b1 and \b2 both turn bold on,
// closing a group restores the outer formats, \plain clears them and a non-positive \fs is
// ignored. A \qc inside a group closed before \par does not reach that paragraph. \~ and \_ give
// special characters, while \-, \| and \: give nothing.
TEST(RtfReader, ParagraphsBreaksAndCharacterFormats)
{
    const Case cases[] = {
        {R"({\rtf1\ansi Hello, world.})", "Hello, world."},
        {R"({\rtf1 a\par b\par\par c})", "a\nb\n\nc"},
        {R"({\rtf1 a\par})", "a"},
        {"{\\rtf1 a\\\nb\\\r\nc}", "a\nb\nc"},
        {"{\\rtf1 one\r\n two}", "one two"},
        {R"({\rtf1 one\line two\tab three})", "one<br>two\tthree"},
        {"{\\rtf1 a\tb}", "a\tb"},
        {R"({\rtf1 a\b b\b0 c\i d\i0 e\ul f\ulnone g\uldb h\ul0 i})", "a{b:b}c{i:d}e{u:f}g{u:h}i"},
        {R"({\rtf1 a\b1 b\b2 c\b0 d})", "a{b:bc}d"},
        {R"({\rtf1 a{\b b{\i c}d}e})", "a{b:b}{b,i:c}{b:d}e"},
        {R"({\rtf1\b\i\ul\fs32 x\plain y})", "{b,i,u,fs32:x}y"},
        {R"({\rtf1\fs0 a\fs-4 b})", "ab"},
        {R"({\rtf1\qc Title\par\pard body\par\qr right\par\qj just})", "[c]Title\nbody\n[r]right\n[j]just"},
        {R"({\rtf1 {\qc inside}\par})", "inside"},
        {R"({\rtf1 \\\{\}\~\_\-x\|\:})", "\\{}\u00A0\u2011x"},
        {R"({\rtf1 a\emdash b\endash c\bullet\lquote d\rquote\ldblquote e\rdblquote})",
         "a\u2014b\u2013c\u2022\u2018d\u2019\u201Ce\u201D"},
        {"", ""},
        {R"({\rtf1})", ""},
    };
    for (const Case &c : cases)
        Check(c);
}

// Escaped \'hh bytes and raw 8-bit bytes are decoded with the \ansicpg code page, and \mac also
// changes it. With an unknown code page, bytes are read as Windows-1252. Under 65001, consecutive
// escapes form one multi-byte UTF-8 character.
TEST(RtfReader, EscapedBytesUseTheFilesCodePage)
{
    const Case cases[] = {
        {R"({\rtf1\ansi caf\'e9 \'80})", "café €"},
        {R"({\rtf1\ansi\ansicpg1252 caf\'E9})", "café"},
        {R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2})", "Привет"},
        {"{\\rtf1\\ansi\\ansicpg1251 \xcf\xf0\xe8}", "При"},
        {R"({\rtf1\ansi\ansicpg1251 {\b \'cf}\'f0})", "{b:П}р"},
        {R"({\rtf1\ansi\ansicpg866 \'8f})", "П"},
        {R"({\rtf1\mac \'8e})", "é"},
        {R"({\rtf1\ansicpg99999 \'e9})", "é"}, // unknown code page: Windows-1252
        {R"({\rtf1\ansicpg65001 \'d0\'9f})", "П"},
    };
    for (const Case &c : cases)
        Check(c);
}

TEST(RtfReader, UnicodeCharactersSkipTheirFallback)
{
    const Case cases[] = {
        {R"({\rtf1 \u1055?\u1088?})", "Пр"},
        {R"({\rtf1 \u1055 ?x})", "Пx"},
        {R"({\rtf1\uc2\u1055\'3f\'3fX})", "ПX"},
        {R"({\rtf1\uc0\u1055?})", "П?"},
        {R"({\rtf1 \u-3913?})", "\uF0B7"},
        {R"({\rtf1 \u-10179?\u-8704?})", "😀"},
        {R"({\rtf1\uc3\u1055{\b x}y})", "П{b:x}y"},        // a group ends the fallback
        {R"({\rtf1{\uc0\u1055}\u1056?x})", "ПРx"},          // \uc belongs to its group
        {R"({\rtf1 \u1055\par x})", "П\nx"},                // a control word ends the fallback
        {R"({\rtf1 \u0?a\u99999999999?b})", "a\uFFFDb"},
    };
    for (const Case &c : cases)
        Check(c);
}

// Font, colour and style tables, \info, \* destinations, \pict data and \bin payloads add no text.
// An unknown control word without \* is dropped, but its group's text is kept. \binN skips exactly
// N raw bytes, braces included, so "\bin3 {}}" hides "{}}" without disturbing the group structure.
// \* followed by text rather than a control word hides nothing.
TEST(RtfReader, TablesAndUnknownDestinationsAreSkipped)
{
    const Case cases[] = {
        {R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss\fcharset204 Arial;}{\f1 Verdana;}})"
         R"({\colortbl;\red0\green0\blue255;}{\stylesheet{\s0 Normal;}}{\info{\title T}{\author A}}Body})",
         "Body"},
        {R"({\rtf1 a{\*\generator Riched20 10.0;}{\*\unknown hidden{nested \par text}}b})", "ab"},
        {R"({\rtf1 a{\unknownword shown}})", "ashown"},
        {R"({\rtf1 a{\pict\wmetafile8 0102ff}b})", "ab"},
        {R"({\rtf1 a\bin3 {}}b})", "ab"},
        {R"({\rtf1 a{\pict\bin4 }}}}}b})", "ab"},
        {R"({\rtf1 {\*x}})", "x"},
    };
    for (const Case &c : cases)
        Check(c);
}

TEST(RtfReader, HyperlinkFieldsAndWebAddressesAreLinks)
{
    const Case cases[] = {
        {R"({\rtf1{\field{\*\fldinst{HYPERLINK "http://www.quorvanta.com/"}}{\fldrslt{\ul Quorvanta}}}.})",
         "{u,a=http://www.quorvanta.com/:Quorvanta}."},
        {R"({\rtf1{\field{\*\fldinst HYPERLINK "http://x.example/doc" \\l "part" \\o "tip"}{\fldrslt doc}}})",
         "{a=http://x.example/doc#part:doc}"},
        {R"({\rtf1{\field{\*\fldinst PAGE}{\fldrslt 3}}})", "3"},
        {R"({\rtf1{\field{\*\fldinst HYPERLINK "http://a.example/"}{\fldrslt www.b.example}}})",
         "{a=http://a.example/:www.b.example}"},
        {R"({\rtf1 {\fldrslt plain} {\fldinst HYPERLINK "x"}})", "plain "},
        {R"({\rtf1 Visit www.example.com.})", "Visit {a=http://www.example.com:www.example.com}."},
        {R"({\rtf1 http://ex{\b ample}.com/ x})",
         "{a=http://example.com/:http://ex}{b,a=http://example.com/:ample}{a=http://example.com/:.com/} x"},
        {R"({\rtf1 mail me@example.org})", "mail {a=mailto:me@example.org:me@example.org}"},
        {R"({\rtf1 http://a.example\line next})", "{a=http://a.example:http://a.example}<br>next"},
        {R"({\rtf1 ftp://f.example\tab x})", "{a=ftp://f.example:ftp://f.example}\tx"},
    };
    for (const Case &c : cases)
        Check(c);
}

// Broken input never aborts reading. Unclosed groups keep their text, and text after the
// document's closing brace is dropped. A cut-short or non-hex escape prints its remaining
// characters. An oversized \bin drops the rest of the file, a negative one is ignored, and a huge
// \fs is clamped to 288. NUL bytes and a 40-letter control word vanish, and a double-byte lead
// byte with nothing after it gives no text.
TEST(RtfReader, MalformedInputYieldsWhatCanBeRead)
{
    const Case cases[] = {
        {R"({\rtf1 a{\b b)", "a{b:b}"},
        {R"({\rtf1 a}}}b)", "a"},
        {R"({\rtf1 x\'4)", "x4"},
        {R"({\rtf1 x\')", "x"},
        {R"({\rtf1 x\)", "x"},
        {R"({\rtf1 x\'zz})", "xzz"},
        {R"({\rtf1 x\u)", "x"},
        {R"({\rtf1 x\u-})", "x-"},
        {R"({\rtf1 x\uc)", "x"},
        {R"({\rtf1 a\bin999 xyz)", "a"},
        {R"({\rtf1 a\bin-5 b})", "ab"},
        {R"({\rtf1\fs99999999999999999 big})", "{fs288:big}"},
        {QByteArray("{\\rtf1 a\0b}", 11), "ab"},
        {"{\\rtf1 \\" + QByteArray(40, 'b') + " x}", "x"},
        {R"({\rtf1{\field{\*\fldinst HYPERLINK "unclosed}{\fldrslt t}}})", "{a=unclosed:t}"},
        {"{\\rtf1\\ansicpg932 \\'82}", ""}, // a lead byte with nothing after it
    };
    for (const Case &c : cases)
        Check(c);
}

TEST(RtfReader, NestingIsBounded)
{
    const auto nested = [](int depth, const QByteArray &inner) {
        return "{\\rtf1 " + QByteArray(depth, '{') + inner + QByteArray(depth, '}') + "after}";
    };
    // The document's own group counts as the first level.
    EXPECT_EQ(Read(nested(RtfMaxGroupDepth - 1, "kept ")), "kept after");
    // Here the inner text sits one level past the limit. With a limit of 4, for example, the
    // document plus 4 braces reaches level 5 and is dropped, while 3 braces reach level 4 and are
    // kept. Text after the dropped group still appears.
    EXPECT_EQ(Read(nested(RtfMaxGroupDepth, "dropped ")), "after");
    EXPECT_EQ(Read(nested(100000, "\\b deep\\par ")), "after");
    // 100000 unmatched braces in either direction still return the text read before them.
    EXPECT_EQ(Read("{\\rtf1 x" + QByteArray(100000, '{')), "x");
    EXPECT_EQ(Read("{\\rtf1 x" + QByteArray(100000, '}')), "x");
}

TEST(RtfReader, OtherBytesAreReadAsPlainText)
{
    // Bytes that do not begin with "{\rtf" are read as plain text: CR LF is one break, blank lines
    // stay, UTF-8 is decoded and addresses still become links. A single leading space is enough
    // for RTF source to come out verbatim.
    EXPECT_EQ(Read("Hello\r\nsee http://x.example\n\nПривет"),
              QString::fromUtf8("Hello\nsee {a=http://x.example:http://x.example}\n\nПривет"));
    EXPECT_EQ(Read(" {\\rtf1 \\b x}"), " {\\rtf1 \\b x}");
}

// Whatever the bytes, the text never outgrows them: nothing in a file can make the
// reader produce text from nothing.
void ExpectBounded(const QByteArray &bytes, const QString &name)
{
    const RtfDocument document = ReadRtf(bytes);
    qsizetype runs = 0;
    for (const RtfParagraph &paragraph : document.Paragraphs)
        runs += paragraph.Runs.size();
    // The plain text may exceed the byte count by at most one character.
    EXPECT_LE(document.PlainText().size(), bytes.size() + 1) << name.toStdString();
    EXPECT_LE(runs, bytes.size()) << name.toStdString();
}

TEST(RtfReader, FuzzCorpusAndRegressionsStayBounded)
{
    // The corpus directory comes from a compile-time macro. An empty directory fails the test
    // rather than letting it pass with nothing checked.
    const QDir corpus(QStringLiteral(NAMEPROBE_FUZZ_CORPUS_DIR));
    const QStringList names = corpus.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        ExpectBounded(file.readAll(), name);
    }
}

TEST(RtfReader, ShippedAboutText)
{
    // Reads the about text that ships with the program and checks for its name, version, credit
    // strings and web link. An edit that breaks its RTF therefore fails this test.
    QFile file(QStringLiteral(NAMEPROBE_SOURCE_DATA_DIR "/about.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const RtfDocument document = ReadRtf(file.readAll());
    const QString text = document.PlainText();
    for (const char *expected : {"Nameprobe", "1.0.2", "Quorvanta", "Silk", "Mark James", "2.5"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    QStringList links;
    for (const RtfParagraph &paragraph : document.Paragraphs)
        for (const RtfRun &run : paragraph.Runs)
            if (!run.Link.isEmpty() && !links.contains(run.Link))
                links << run.Link;
    EXPECT_TRUE(links.contains(QStringLiteral("http://www.quorvanta.com/"))) << links.join(" ").toStdString();
}

} // namespace
