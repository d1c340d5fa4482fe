// Any bytes as a zones file, through the zones editor's tree: the tree written into
// the document and read back is the same tree, also once the document went through a
// file; and resolution over the rewritten document agrees with the plain search.
#include "FuzzCheck.h"
#include "FuzzFiles.h"
#include "store/ValueConversion.h"
#include "store/XmlDocument.h"
#include "zones/ZoneResolution.h"
#include "zones/ZoneTree.h"
#include "zones/ZoneTreeDocument.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace {

bool SameRecord(const TZoneNode &a, const TZoneNode &b)
{
    if (!a.Zone || !b.Zone)
        return !a.Zone && !b.Zone;
    return a.Zone->Inherit == b.Zone->Inherit && a.Zone->Servers == b.Zone->Servers;
}

// Same texts, records and shape; the root's record is compared too.
bool SameTree(const TZoneTree &a, const TZoneTree &b)
{
    std::vector<std::pair<const TZoneNode *, const TZoneNode *>> pending{{&a.Root(), &b.Root()}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (x->Text != y->Text || !SameRecord(*x, *y) || x->ChildCount() != y->ChildCount())
            return false;
        for (int row = 0; row < x->ChildCount(); ++row) {
            if (x->Child(row)->Row() != row || x->Child(row)->Parent() != x)
                return false;
            pending.emplace_back(x->Child(row), y->Child(row));
        }
    }
    return true;
}

bool Load(TZoneTree &tree, const XmlDocument &zones)
{
    try {
        LoadZoneTree(tree, zones);
        return true;
    } catch (const EConvertError &) {
        return false;
    }
}

std::optional<QString> Resolve(const XmlDocument &zones, const QString &address, bool indexed)
{
    try {
        if (indexed)
            return ResolveWhoisServer(zones, address);
        for (qsizetype dot = address.indexOf(u'.'); dot >= 0; dot = address.indexOf(u'.', dot + 1))
            if (const pugi::xml_node element = FindZone(zones, address.mid(dot)))
                return FirstServer(element);
        return FirstServer(zones.DocumentElement());
    } catch (const EConvertError &) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    XmlDocument zones;
    LoadDocumentFromText(zones, QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)),
                         QStringLiteral("zones"));
    if (!zones.HasContent || !zones.DocumentElement())
        return 0;
    TZoneTree tree;
    if (!Load(tree, zones))
        return 0;
    // Resolution is asked before the rewrite, so that an index of the old tree exists.
    const QString probe = QStringLiteral("a") + (tree.Root().ChildCount() > 0 ? tree.Root().Child(0)->Text : QString());
    Resolve(zones, probe, true);

    SaveZoneTree(zones, tree);
    TZoneTree again;
    FUZZ_CHECK(Load(again, zones));
    FUZZ_CHECK(SameTree(tree, again));
    for (const QString &address : {probe, QStringLiteral("example.com"), probe + u'.'})
        FUZZ_CHECK(Resolve(zones, address, true) == Resolve(zones, address, false));

    // The root element may have another name: the document then loaded without zones.
    const std::unique_ptr<XmlDocument> reloaded = SaveAndReload(zones, FromXml(zones.DocumentElement().name()));
    FUZZ_CHECK(reloaded);
    TZoneTree fromFile;
    FUZZ_CHECK(Load(fromFile, *reloaded));
    FUZZ_CHECK(SameTree(tree, fromFile));
    return 0;
}
