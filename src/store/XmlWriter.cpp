/*
 * Turns a pugixml tree back into text for a given encoding, ready for EncodeXmlText. Writer walks
 * the document's top-level nodes, writes each subtree without recursion and appends everything to
 * one string. Text and attribute values go through AppendEscaped, which uses a character reference
 * for any character the encoding lacks. Names, comments, processing instructions and doctypes go
 * through AppendMarkup, which cannot use references and raises a flag instead; a raised flag makes
 * SerializeXml return nothing. The declaration is rewritten so that its encoding name fits the
 * target encoding.
 */
#include "store/XmlWriter.h"

#include "store/XmlDocument.h"
#include "store/XmlSyntax.h"

#include <vector>

namespace {

// Checks for the four XML whitespace characters only; an empty text counts as blank.
bool IsBlank(QStringView text)
{
    for (const QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            return false;
    return true;
}

// Decides whether text among a node's children is layout.
bool HasElementChild(pugi::xml_node node)
{
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element)
            return true;
    return false;
}

// Calls visit(code point) for each character; an unpaired surrogate comes as itself.
template <typename Visit>
void ForEachCodePoint(QStringView text, Visit visit)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(c, text.at(at + 1)));
            ++at;
        } else {
            visit(char32_t(c.unicode()));
        }
    }
}

// Single use: m_text and m_unencodable only accumulate, so each Writer serialises one tree.
class Writer
{
public:
    explicit Writer(const XmlEncoding &encoding) : m_encoding(encoding) {}

    std::optional<QString> Write(const pugi::xml_document &tree)
    {
        // Top-level text beside the root element is treated as layout as well.
        const bool hasElement = HasElementChild(tree);
        bool first = true;
        for (pugi::xml_node node : tree.children()) {
            // Top-level nodes are separated by CRLF, e.g. a declaration and the root element come
            // out on two lines.
            if (!first)
                m_text += QLatin1String("\r\n");
            first = false;
            WriteSubtree(node, hasElement);
        }
        // The text is built in full either way; only the flag decides the result.
        if (m_unencodable)
            return std::nullopt;
        return m_text;
    }

private:
    enum class Context { Text, Attribute };

    // Rebuilds the surrogate pairs that ForEachCodePoint joined; a lone surrogate goes out as its
    // single unit.
    void AppendCodePoint(char32_t c)
    {
        if (QChar::requiresSurrogates(c)) {
            m_text += QChar(QChar::highSurrogate(c));
            m_text += QChar(QChar::lowSurrogate(c));
        } else {
            m_text += QChar(char16_t(c));
        }
    }

    // Upper-case hexadecimal, e.g. U+00E9 gives &#xE9;.
    void AppendReference(char32_t c)
    {
        m_text += QLatin1String("&#x") + QString::number(c, 16).toUpper() + QLatin1Char(';');
    }

    // Names and other text that no reference can stand in.
    void AppendMarkup(QStringView text)
    {
        ForEachCodePoint(text, [this](char32_t c) {
            // Markup admits no reference, so the character is kept as it is and the whole write is
            // marked as failed.
            if (!CanEncode(m_encoding, c))
                m_unencodable = true;
            AppendCodePoint(c);
        });
    }

    void AppendMarkup(const char *text) { AppendMarkup(FromXml(text)); }

    // The escapes pugixml writes, so that untouched files keep their bytes; and CR in
    // text too, which pugixml writes raw.
    void AppendEscaped(QStringView text, Context context)
    {
        const bool attribute = context == Context::Attribute;
        ForEachCodePoint(text, [&](char32_t c) {
            switch (c) {
            case U'&': m_text += QLatin1String("&amp;"); return;
            case U'<': m_text += QLatin1String("&lt;"); return;
            // A raw CR would be normalised away by a reader, in text and attributes alike.
            case U'\r': m_text += QLatin1String("&#13;"); return;
            default: break;
            }
            // Attribute values are quoted with double quotes, and a reader would turn a raw
            // newline or tab in them into a space, so these three get escapes.
            if (attribute) {
                switch (c) {
                case U'"': m_text += QLatin1String("&quot;"); return;
                case U'\n': m_text += QLatin1String("&#10;"); return;
                case U'\t': m_text += QLatin1String("&#09;"); return;
                default: break;
                }
            } else if (c == U'>') {
                m_text += QLatin1String("&gt;");
                return;
            }
            // Nothing in XML 1.0 can stand for it, not even a reference; the rest of
            // the file is worth more than the exact character.
            if (!IsXmlChar(c))
                c = QChar::ReplacementCharacter;
            // Characters the encoding lacks, including a U+FFFD substituted just above, go out as
            // references, so text and attribute values never fail the write.
            if (CanEncode(m_encoding, c))
                AppendCodePoint(c);
            else
                AppendReference(c);
        });
    }

    // A CDATA section goes out as such only when it can come back as the same text.
    bool CanWriteAsCData(QStringView text) const
    {
        // "]]>" would end the section early, a CR would be normalised, and characters XML cannot
        // hold cannot appear raw; any of these falls back to escaped text.
        if (text.contains(QLatin1String("]]>")) || text.contains(u'\r') || !IsXmlText(text))
            return false;
        bool encodable = true;
        ForEachCodePoint(text, [&](char32_t c) { encodable = encodable && CanEncode(m_encoding, c); });
        return encodable;
    }

    void WriteDeclaration(pugi::xml_node node)
    {
        m_text += QLatin1String("<?xml");
        // An 8-bit file must say which encoding it is in, right after the version.
        const bool mustName = IsSingleByte(m_encoding.Charset) && !node.attribute("encoding");
        for (const pugi::xml_attribute attribute : node.attributes()) {
            QString value = FromXml(attribute.value());
            if (qstrcmp(attribute.name(), "encoding") == 0) {
                const std::optional<XmlEncoding> declared = EncodingForName(value);
                // An unknown name, or one naming another charset than the target, is replaced by
                // the target's canonical name; an alias of the right charset stays as written.
                if (!declared || declared->Charset != m_encoding.Charset)
                    value = EncodingName(m_encoding);
            }
            WriteAttribute(attribute.name(), value);
            if (mustName && qstrcmp(attribute.name(), "version") == 0)
                WriteAttribute("encoding", EncodingName(m_encoding));
        }
        m_text += QLatin1String("?>");
    }

    void WriteAttribute(const char *name, const QString &value)
    {
        m_text += QLatin1Char(' ');
        AppendMarkup(name);
        m_text += QLatin1String("=\"");
        AppendEscaped(value, Context::Attribute);
        m_text += QLatin1Char('"');
    }

    void WriteLeaf(pugi::xml_node node, bool besideElements)
    {
        switch (node.type()) {
        case pugi::node_pcdata: {
            const QString value = FromXml(node.value());
            // Layout between elements stays as it is: the reader drops it anyway.
            if (besideElements && IsBlank(value)) {
                AppendMarkup(value);
            } else if (IsBlank(value) && !value.isEmpty()) {
                // A value of blanks alone would be dropped as layout too: a reference
                // in front keeps it.
                AppendReference(value.front().unicode());
                AppendEscaped(QStringView(value).sliced(1), Context::Text);
            } else {
                AppendEscaped(value, Context::Text);
            }
            break;
        }
        case pugi::node_cdata: {
            const QString value = FromXml(node.value());
            if (CanWriteAsCData(value)) {
                // Appended raw, having passed CanWriteAsCData.
                m_text += QLatin1String("<![CDATA[") + value + QLatin1String("]]>");
            } else {
                AppendEscaped(value, Context::Text);
            }
            break;
        }
        case pugi::node_comment:
            m_text += QLatin1String("<!--");
            AppendMarkup(node.value());
            m_text += QLatin1String("-->");
            break;
        case pugi::node_pi:
            m_text += QLatin1String("<?");
            AppendMarkup(node.name());
            // The separating space is written only when content follows the target name.
            if (*node.value() != '\0') {
                m_text += QLatin1Char(' ');
                AppendMarkup(node.value());
            }
            m_text += QLatin1String("?>");
            break;
        case pugi::node_declaration:
            WriteDeclaration(node);
            break;
        case pugi::node_doctype:
            m_text += QLatin1String("<!DOCTYPE ");
            AppendMarkup(node.value());
            m_text += QLatin1Char('>');
            break;
        // Other node types write nothing.
        default:
            break;
        }
    }

    // Iterative: a hand-edited file may nest deeper than the stack allows.
    void WriteSubtree(pugi::xml_node top, bool topBesideElements)
    {
        // One entry per open element, telling whether text among its children is layout; the
        // bottom entry is for top itself.
        std::vector<bool> besideElements{topBesideElements};
        pugi::xml_node node = top;
        for (;;) {
            if (node.type() == pugi::node_element) {
                m_text += QLatin1Char('<');
                AppendMarkup(node.name());
                for (const pugi::xml_attribute attribute : node.attributes())
                    WriteAttribute(attribute.name(), FromXml(attribute.value()));
                // An element with children writes its start tag and descends; one without writes
                // an empty-element tag.
                if (const pugi::xml_node child = node.first_child()) {
                    m_text += QLatin1Char('>');
                    besideElements.push_back(HasElementChild(node));
                    node = child;
                    continue;
                }
                m_text += QLatin1String("/>");
            } else {
                WriteLeaf(node, besideElements.back());
            }
            // Climbs while the node is the last of its siblings, closing each parent on the way,
            // and stops at top, so Write handles the siblings of top.
            while (node != top && !node.next_sibling()) {
                node = node.parent();
                besideElements.pop_back();
                m_text += QLatin1String("</");
                AppendMarkup(node.name());
                m_text += QLatin1Char('>');
            }
            if (node == top)
                return;
            node = node.next_sibling();
        }
    }

    XmlEncoding m_encoding;
    QString m_text;
    // Set once markup holds a character the encoding cannot hold, and never cleared.
    bool m_unencodable = false;
};

} // namespace

std::optional<QString> SerializeXml(const pugi::xml_document &tree, const XmlEncoding &encoding)
{
    // A fresh Writer per call, so no text or flag carries over between calls.
    return Writer(encoding).Write(tree);
}
