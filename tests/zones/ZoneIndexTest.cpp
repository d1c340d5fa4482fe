/*
 * Checks that ResolveWhoisServer, which uses an index, gives the same answer as a plain search
 * that tries each suffix of the address with FindZone. A conversion error counts as an answer, so
 * both sides must throw on the same addresses. The comparison runs over random trees built to hit
 * every rule of resolution and over the shipped zones with many derived addresses. A last test
 * makes sure the index follows a document that is reloaded, edited in place and marked with
 * NoteTreeChanged, or replaced by another document at the same address.
 */
#include "store/ValueConversion.h"
#include "store/XmlDocument.h"
#include "zones/ZoneResolution.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace {

const QString Zones = QStringLiteral("zones");

// What resolution gives by searching the tree for every candidate, as it did before
// there was an index; a conversion error is an outcome too.
QString BySearch(const XmlDocument &document, const QString &address)
{
    try {
        // Each dot starts a candidate, longest first. "host.c." tries ".c." and then ".", and the
        // first zone found supplies the server.
        for (qsizetype dot = address.indexOf(u'.'); dot >= 0; dot = address.indexOf(u'.', dot + 1))
            if (const pugi::xml_node zone = FindZone(document, address.sliced(dot)))
                return FirstServer(zone);
        // With no candidate found, the answer comes from the root element.
        return FirstServer(document.DocumentElement());
    } catch (const EConvertError &) {
        return QStringLiteral("<EConvertError>");
    }
}

QString ByIndex(const XmlDocument &document, const QString &address)
{
    try {
        return ResolveWhoisServer(document, address);
    } catch (const EConvertError &) {
        return QStringLiteral("<EConvertError>");
    }
}

void ExpectSameAsSearch(const XmlDocument &document, const QStringList &addresses)
{
    int mismatches = 0;
    for (const QString &address : addresses) {
        const QString expected = BySearch(document, address);
        const QString actual = ByIndex(document, address);
        // Only the first ten mismatches are reported, but all of them are counted for the check
        // below.
        if (actual != expected && ++mismatches <= 10)
            ADD_FAILURE() << qPrintable(address) << ": index " << qPrintable(actual) << ", search "
                          << qPrintable(expected);
    }
    EXPECT_EQ(mismatches, 0);
}

// The labels mix hits and misses, Unicode and xn-- forms, a mixed-case label, a hyphen, and an
// empty label that yields ".." or a final dot.
const QString Labels[] = {
    QStringLiteral("com"),  QStringLiteral("b"),      QStringLiteral("c"),         QStringLiteral("co"),
    QStringLiteral("uk"),   QStringLiteral("рф"),     QStringLiteral("xn--p1ai"),  QStringLiteral("bücher"),
    QStringLiteral("xn--bcher-kva"), QStringLiteral("Com"), QStringLiteral("x-y"), QStringLiteral(""),
};

// Addresses built from the labels above: hits, misses, final dots, empty labels.
QStringList GeneratedAddresses(std::mt19937 &random, int count)
{
    QStringList addresses;
    std::uniform_int_distribution<int> labelCount(1, 5);
    std::uniform_int_distribution<int> label(0, int(std::size(Labels)) - 1);
    for (int i = 0; i < count; ++i) {
        QStringList parts{QStringLiteral("host")};
        for (int n = labelCount(random); n > 0; --n)
            parts << Labels[label(random)];
        addresses << parts.join(u'.');
    }
    // These fixed addresses cover no dot at all, a final dot, a lone dot and an empty label in the
    // middle.
    addresses << QStringLiteral("nodot") << QStringLiteral("a.") << QStringLiteral(".") << QStringLiteral("a..b");
    return addresses;
}

// A zones tree with what resolution must get right: the same name in several places
// (the first in document order wins), nesting, items without a name hiding their
// subtree, other tags, bad inherit values, blank and multi-line servers.
QByteArray GeneratedZones(std::mt19937 &random)
{
    // A null entry leaves the attribute out. "false" appears twice so it is drawn more often, and
    // "maybe" cannot be read as a Boolean.
    const char *const inherits[] = {nullptr, "true", "false", "TRUE", "0", "1", "false", "false", "maybe"};
    const char *const servers[] = {nullptr, "", " ", "s-a", "s-b&#13;&#10;s-c", "&#10;later", "s-d", "s-e"};
    // The ranges below use % on 0..1000, so the one-in-N chances are close to but not exactly 1/N.
    std::uniform_int_distribution<int> pick(0, 1000);
    int serial = 0;
    const auto element = [&](int depth, const auto &self) -> QByteArray {
        // About one element in ten gets another tag, which still takes part when it has a name.
        QByteArray xml = pick(random) % 10 == 0 ? "<other" : "<item";
        // About one in twelve gets no name, which hides its whole subtree.
        if (pick(random) % 12 != 0) {
            QStringList parts;
            for (int n = 1 + pick(random) % 2; n > 0; --n)
                parts << Labels[pick(random) % std::size(Labels)];
            // About one named element in twenty lacks the leading dot.
            const QString name = (pick(random) % 20 == 0 ? QString() : QStringLiteral(".")) + parts.join(u'.');
            xml += " name=\"" + name.toUtf8() + '"';
        }
        if (const char *inherit = inherits[pick(random) % std::size(inherits)])
            xml += QByteArray(" inherit=\"") + inherit + '"';
        // The serial makes every servers value unique, so a wrong match always shows. It also
        // turns the empty and blank choices into a bare number or a space and a number.
        if (const char *server = servers[pick(random) % std::size(servers)])
            xml += QByteArray(" servers=\"") + server + QByteArray::number(++serial) + '"';
        // Depth stops at 4, and about two elements in three are leaves.
        if (depth >= 4 || pick(random) % 3 != 0)
            return xml + "/>";
        xml += '>';
        for (int n = 1 + pick(random) % 4; n > 0; --n)
            xml += self(depth + 1, self);
        // The closing tag follows the tag the element was opened with.
        return xml + (xml.startsWith("<other") ? "</other>" : "</item>");
    };
    // The root's inherit is not a Boolean, so any read of it throws and shows up as a mismatch.
    QByteArray xml = R"(<zones name="/" inherit="nonsense" servers="root">)";
    for (int n = 0; n < 60; ++n)
        xml += element(1, element);
    return xml + "</zones>";
}

TEST(ZoneIndex, ResolvesExactlyAsTheSearchOnGeneratedTrees)
{
    // A fixed seed makes every run build the same trees and addresses.
    std::mt19937 random(20240607);
    for (int tree = 0; tree < 8; ++tree) {
        // The tree number goes into every failure message from this loop.
        SCOPED_TRACE(tree);
        XmlDocument document;
        const QByteArray xml = GeneratedZones(random);
        ASSERT_TRUE(LoadDocumentFromText(document, QString::fromUtf8(xml), Zones)) << xml.constData();
        ExpectSameAsSearch(document, GeneratedAddresses(random, 500));
    }
}

TEST(ZoneIndex, ResolvesExactlyAsTheSearchOnTheShippedZones)
{
    XmlDocument document;
    ASSERT_TRUE(LoadDocumentFromFile(document, QStringLiteral(NAMEPROBE_SOURCE_DATA_DIR "/zones.xml"), Zones));
    QStringList zones;
    for (const pugi::xml_node item : document.DocumentElement().children("item"))
        zones << FromXml(item.attribute("name").value());
    ASSERT_GT(zones.size(), 1200);

    QStringList addresses;
    // Each zone yields a direct hit, a hit with a final dot and an upper-case miss. ".de" gives
    // "example.de", "a.b.de." and "x.DE".
    for (const QString &zone : zones)
        addresses << QStringLiteral("example") + zone << QStringLiteral("a.b") + zone + QStringLiteral(".")
                  << QStringLiteral("x") + zone.toUpper();
    std::mt19937 random(7);
    std::uniform_int_distribution<qsizetype> any(0, zones.size() - 1);
    for (int i = 0; i < 2000; ++i)
        addresses << QStringLiteral("w") + zones[any(random)] + zones[any(random)];
    addresses << GeneratedAddresses(random, 1000);
    ExpectSameAsSearch(document, addresses);
}

TEST(ZoneIndex, FollowsTheDocumentThroughItsChanges)
{
    const QString before = QStringLiteral(R"(<zones name="/" servers="root"><item name=".c" inherit="false" servers="one"/></zones>)");
    const QString after = QStringLiteral(R"(<zones name="/" servers="root"><item name=".c" inherit="false" servers="two"/></zones>)");

    XmlDocument document;
    ASSERT_TRUE(LoadDocumentFromText(document, before, Zones));
    EXPECT_EQ(ResolveWhoisServer(document, QStringLiteral("a.c")), QStringLiteral("one"));

    // Loaded anew, as the zones update does.
    ASSERT_TRUE(LoadDocumentFromText(document, after, Zones));
    EXPECT_EQ(ResolveWhoisServer(document, QStringLiteral("a.c")), QStringLiteral("two"));

    // Rewritten in place, as the zones editor does.
    document.DocumentElement().first_child().attribute("name").set_value(".d");
    document.NoteTreeChanged();
    EXPECT_EQ(ResolveWhoisServer(document, QStringLiteral("a.c")), QStringLiteral("root"));
    EXPECT_EQ(ResolveWhoisServer(document, QStringLiteral("a.d")), QStringLiteral("two"));

    // Documents that take each other's place in memory, at the same revision count.
    std::optional<XmlDocument> slot;
    for (const QString &text : {before, after, before}) {
        // Each emplace destroys the previous document before building the next, so a new document
        // may sit where the old one was. The answer must still follow the text just loaded.
        slot.emplace();
        ASSERT_TRUE(LoadDocumentFromText(*slot, text, Zones));
        EXPECT_EQ(ResolveWhoisServer(*slot, QStringLiteral("a.c")), text == before ? QStringLiteral("one")
                                                                                   : QStringLiteral("two"));
    }
}

} // namespace
