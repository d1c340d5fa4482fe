#include "zones/ZoneIndex.h"

#include "zones/ZoneWalk.h"

#include <memory>

namespace {

constexpr char NameAttribute[] = "name";

std::u16string_view View(QStringView text)
{
    return {text.utf16(), std::size_t(text.size())};
}

// The document a thread resolved against last. Resolution runs on the main thread;
// a cache per thread keeps any other thread from seeing a half-built index.
struct TCachedIndex
{
    const XmlDocument *Document = nullptr;
    quint64 Revision = 0;
    pugi::xml_node Root;
    std::unique_ptr<TZoneIndex> Index;
};

} // namespace

TZoneIndex::TZoneIndex(const XmlDocument &document)
{
    // The walk of FindZoneElement over the whole tree.
    for (const pugi::xml_node top : document.Tree.children()) {
        WalkAttributedElements(top, NameAttribute, [this](pugi::xml_node node, pugi::xml_attribute name) {
            const QString text = FromXml(name.value());
            // The first in document order wins over later ones of the same name.
            m_first.try_emplace(std::u16string(View(text)), node);
            return false;
        });
    }
}

pugi::xml_node TZoneIndex::Find(QStringView name) const
{
    const auto found = m_first.find(View(name));
    return found == m_first.end() ? pugi::xml_node() : found->second;
}

const TZoneIndex &ZoneIndexOf(const XmlDocument &document)
{
    thread_local TCachedIndex cache;
    // The root is compared too: a document that was moved from keeps its revision
    // but no longer its tree.
    const pugi::xml_node root = document.DocumentElement();
    if (!cache.Index || cache.Document != &document || cache.Revision != document.Revision || cache.Root != root) {
        cache.Index.reset();
        cache.Index = std::make_unique<TZoneIndex>(document);
        cache.Document = &document;
        cache.Revision = document.Revision;
        cache.Root = root;
    }
    return *cache.Index;
}
