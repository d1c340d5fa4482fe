#include "store/ValueConversion.h"
#include "store/XmlDocument.h"
#include "zones/ZoneResolution.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

const QString Zones = QStringLiteral("zones");

// The root's inherit is no Boolean: it must never be read.
const char *const Tree = R"(<?xml version="1.0" encoding="UTF-8"?>
<zones name="/" inherit="nonsense" servers=" default1 &#13;&#10;default2">
  <item name=".c" inherit="false" servers="c1&#13;&#10;c2">
    <item name=".b.c" inherit="true" servers="">
      <item name=".deep.b.c"/>
    </item>
    <item name=".own.c" inherit="true" servers="own"/>
    <item name=".yes.c" inherit="TRUE" servers="own"/>
    <item name=".zero.c" inherit="0" servers="zero"/>
    <item name=".noinherit.c" servers="own"/>
    <item name=".bare.c"/>
    <item name=".empty.c" inherit="false" servers=""/>
    <item name=".blank.c" inherit="false" servers=" &#13;&#10;"/>
    <item name=".firstblank.c" inherit="false" servers="&#10;later"/>
    <item name=".lf.c" inherit="false" servers="&#9;lf1 &#10;lf2"/>
    <item name=".bad.c" inherit="maybe" servers="bad"/>
    <item name=".badempty.c" inherit="" servers=""/>
  </item>
  <item name=".b.d" inherit="true" servers=""/>
  <item name=".d" inherit="false" servers="d1"/>
  <item name=".e" inherit="bogus" servers="e1">
    <item name=".f.e" inherit="false" servers="f1"/>
  </item>
  <item name=".UP" inherit="false" servers="up"/>
  <item name=".B.g" inherit="false" servers="upper"/>
  <item name=".b.g" inherit="false" servers="first"/>
  <item name=".b.g" inherit="false" servers="second"/>
  <item inherit="false" servers="nameless">
    <item name=".hidden" inherit="false" servers="hidden"/>
  </item>
  <other name=".other" inherit="false" servers="other"/>
  <item name="." inherit="false" servers="dot"/>
  <item name=".рф" inherit="false" servers="unicode"/>
  <item name=".xn--p1ai" inherit="false" servers="ascii"/>
</zones>)";

XmlDocument Load(const char *text)
{
    XmlDocument document;
    EXPECT_TRUE(LoadDocumentFromText(document, QString::fromUtf8(text), Zones));
    return document;
}

struct Case
{
    const char *address;
    const char *server;
};

TEST(ZoneResolution, ResolvesThroughSuffixesAndInheritance)
{
    const XmlDocument document = Load(Tree);
    const Case cases[] = {
        {"nodot", "default1"},           // no candidate: first default, trimmed
        {"a.b.c", "c1"},                 // found .b.c, walks up to .c
        {"x.deep.b.c", "c1"},            // walks two levels
        {"a.b.d", "default1"},           // .b.d found, so .d is never tried
        {"x.d", "d1"},
        {"x.own.c", "c1"},               // inherit true ignores own servers
        {"x.yes.c", "c1"},               // inherit is Boolean text, any case
        {"x.zero.c", "zero"},            // ... or a number
        {"x.noinherit.c", "c1"},         // absent inherit walks up despite own servers
        {"x.bare.c", "c1"},
        {"x.empty.c", "c1"},             // empty servers pass to the parent
        {"x.blank.c", ""},               // blanks are not empty: the walk stops there
        {"x.firstblank.c", ""},          // only the first line counts
        {"x.lf.c", "lf1"},
        {"x.f.e", "f1"},                 // the bad inherit above is never reached
        {"x.up", "default1"},            // names compare with case
        {"x.b.g", "first"},              // first of two equal names
        {"x.hidden", "default1"},        // below an element without name
        {"x.other", "other"},            // any tag with a name takes part
        {"host.c.", "dot"},              // final dot: ".c.", then "."
        {"a.b", "default1"},
        {"example.рф", "unicode"},       // matched as typed
        {"example.xn--p1ai", "ascii"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ResolveWhoisServer(document, QString::fromUtf8(c.address)), QString::fromUtf8(c.server))
            << c.address;
        // Only the root serves default1 here; a zone of the name's own, even one without
        // a server (x.blank.c), is never the root.
        EXPECT_EQ(ResolveWhoisZone(document, QString::fromUtf8(c.address)) == document.DocumentElement(),
                  qstrcmp(c.server, "default1") == 0)
            << c.address;
    }
}

TEST(ZoneResolution, NonBooleanInheritOnATestedElementFails)
{
    const XmlDocument document = Load(Tree);
    EXPECT_THROW(ResolveWhoisServer(document, QStringLiteral("x.bad.c")), EConvertError);
    EXPECT_THROW(ResolveWhoisServer(document, QStringLiteral("x.badempty.c")), EConvertError);
    EXPECT_THROW(ResolveWhoisServer(document, QStringLiteral("x.e")), EConvertError);
}

TEST(ZoneResolution, DocumentsWithoutReachableZonesUseTheRoot)
{
    const struct
    {
        const char *xml;
        const char *server;
    } cases[] = {
        // Without a name on the root nothing below it is searched.
        {R"(<zones servers="default"><item name=".c" inherit="false" servers="c1"/></zones>)", "default"},
        {"<zones/>", ""},
        {R"(<zones name="/"><item name=".c" servers="c1"/></zones>)", ""},
    };
    for (const auto &c : cases) {
        const XmlDocument document = Load(c.xml);
        EXPECT_EQ(ResolveWhoisServer(document, QStringLiteral("a.c")), QString::fromUtf8(c.server)) << c.xml;
        EXPECT_EQ(ResolveWhoisZone(document, QStringLiteral("a.c")), document.DocumentElement()) << c.xml;
    }

    XmlDocument failed;
    EXPECT_FALSE(LoadDocumentFromText(failed, QStringLiteral("<zones"), Zones));
    EXPECT_EQ(ResolveWhoisServer(failed, QStringLiteral("a.c")), QString());
    EXPECT_EQ(FirstServer(pugi::xml_node()), QString());
}

TEST(ZoneResolution, NamesCompareAsUtf16)
{
    // What a lossy UTF-8 conversion of a lone surrogate could turn into.
    const XmlDocument document =
        Load(R"(<zones name="/"><item name=".?" inherit="false" servers="q"/>)"
             R"(<item name=".&#xFFFD;" inherit="false" servers="r"/></zones>)");
    const QString lone = QStringLiteral(".") + QChar(0xD800);
    EXPECT_FALSE(FindZoneElement(document.Tree.children(), QStringLiteral("name"), lone));
    EXPECT_EQ(ResolveWhoisServer(document, QStringLiteral("x") + lone), QString());

    // A broken byte in the file reads as U+FFFD, and is found as such.
    TempFolder folder;
    folder.Write(QStringLiteral("zones.xml"),
                 "<zones name=\"/\"><item name=\".\xFF\" inherit=\"false\" servers=\"b\"/></zones>");
    XmlDocument broken;
    ASSERT_TRUE(LoadDocumentFromFile(broken, folder.Path(QStringLiteral("zones.xml")), Zones));
    EXPECT_EQ(ResolveWhoisServer(broken, QStringLiteral("x.") + QChar(QChar::ReplacementCharacter)),
              QStringLiteral("b"));
}

TEST(ZoneResolution, DeepNestingDoesNotOverflowTheStack)
{
    constexpr int depth = 200000;
    QByteArray xml = "<zones name=\"/\" servers=\"root\">";
    for (int i = 0; i < depth; ++i)
        xml += "<item name=\".n\">";
    xml += "<item name=\".deep\"/>";
    for (int i = 0; i < depth; ++i)
        xml += "</item>";
    xml += "</zones>";
    const XmlDocument document = Load(xml.constData());

    EXPECT_EQ(ResolveWhoisServer(document, QStringLiteral("a.deep")), QStringLiteral("root"));
    EXPECT_EQ(ResolveWhoisServer(document, QStringLiteral("a.missing")), QStringLiteral("root"));
}

} // namespace
