/*
 * Keeps an XML document in a pugixml tree that loads from a file, from text or from nothing, and
 * reads and writes element text along slash-separated paths. Every load entry clears the document,
 * sets its source, and goes through OpenFromSource, which checks well-formedness before pugixml
 * parses. A path is walked from the document element, one child element per segment: SetValue
 * creates missing elements, with layout text when AutoIndent is set, while GetValue reports
 * absence as false. Path and structure errors throw EDocumentError, whereas OpenFromSource,
 * CreateDocument and SaveDocument catch every exception and return false. A save writes the file
 * in its loaded encoding when the serialized text allows it.
 */
#include "store/XmlDocument.h"

#include "store/AtomicWrite.h"
#include "store/ValueConversion.h"
#include "store/XmlSyntax.h"
#include "store/XmlWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStringDecoder>
#include <QStringList>

#include <optional>

namespace {

// Layout text is dropped on load; comments, processing instructions and the
// declaration are kept so that a save loses nothing of a hand-edited file.
constexpr unsigned ParseOptions = pugi::parse_full & ~pugi::parse_ws_pcdata;

void CloseDocument(XmlDocument &document)
{
    document.Tree.reset();
    document.HasContent = false;
    document.NoteTreeChanged();
}

// Only what is well-formed reaches pugixml, which would take much that is not.
bool Parse(XmlDocument &document, const QString &text, const XmlEncoding &encoding)
{
    if (!IsWellFormedXml(text))
        return false;
    // pugixml gets UTF-8 whatever the declaration says: the text is decoded already.
    const QByteArray utf8 = text.toUtf8();
    // load_buffer copies the bytes, so the local buffer may go when this returns.
    if (!document.Tree.load_buffer(utf8.constData(), size_t(utf8.size()), ParseOptions, pugi::encoding_utf8))
        return false;
    document.Encoding = encoding;
    return true;
}

bool ParseText(XmlDocument &document, QString text)
{
    // What a decoder that keeps the byte-order mark leaves of it.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const std::optional<XmlEncoding> encoding = EncodingOfText(text);
    return encoding && Parse(document, text, *encoding);
}

bool ParseFile(XmlDocument &document, const QString &fileName)
{
    QFile file(fileName);
    // A read error part-way through fails the load rather than parsing a truncated file.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    const std::optional<DecodedXml> decoded = DecodeXmlFile(bytes);
    return decoded && Parse(document, decoded->Text, decoded->Encoding);
}

// Opens the document from its source; a failure leaves it without content.
bool OpenFromSource(XmlDocument &document)
{
    // Cleared first, so a failure never leaves the previous tree in place.
    CloseDocument(document);
    try {
        bool parsed = false;
        switch (document.Source) {
        // No source gives an empty tree with the default encoding, and counts as success so that
        // CreateDocument can build on it.
        case XmlDocument::SourceKind::None:
            document.Encoding = XmlEncoding{};
            parsed = true;
            break;
        case XmlDocument::SourceKind::Text:
            parsed = ParseText(document, document.SourceText);
            break;
        case XmlDocument::SourceKind::File:
            parsed = ParseFile(document, document.SourceFile);
            break;
        }
        if (!parsed) {
            // A partial tree from a failed parse is discarded, and HasContent stays false.
            document.Tree.reset();
            return false;
        }
        document.HasContent = true;
        return true;
    } catch (...) {
        CloseDocument(document);
        return false;
    }
}

bool HasTopLevelElement(const XmlDocument &document, const QString &rootName)
{
    // Only direct children of the document node are checked, so the declaration and comments are
    // passed over.
    const std::string name = ToXml(rootName);
    for (pugi::xml_node node : document.Tree.children())
        if (node.type() == pugi::node_element && name == node.name())
            return true;
    return false;
}

// The file as the document's encoding gives it; in UTF-8 when that encoding cannot
// hold a name or a comment, or when no declaration would tell a reader which 8-bit
// encoding it is. Nothing for a tree that would not load again: such a file would
// lose every value at the next start.
std::optional<QByteArray> DocumentBytes(const XmlDocument &document)
{
    XmlEncoding encoding = document.Encoding;
    // An 8-bit encoding with no leading declaration would leave a reader unable to tell which one
    // it is, so the default encoding is used.
    if (IsSingleByte(encoding.Charset) && document.Tree.first_child().type() != pugi::node_declaration)
        encoding = XmlEncoding{};
    std::optional<QString> text = SerializeXml(document.Tree, encoding);
    if (!text) {
        encoding = XmlEncoding{};
        text = SerializeXml(document.Tree, encoding);
    }
    // Serialized text that fails the well-formedness check is never written, so the file on disk
    // stays as it was.
    if (!text || !IsWellFormedXml(*text))
        return std::nullopt;
    return EncodeXmlText(*text, encoding);
}

void PostQuitRequest()
{
    // The exit is queued, so it takes effect once the event loop runs; without an application
    // object nothing happens.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

QStringList SplitPath(const QString &path)
{
    // For example, "Window/X/" gives two segments; split always returns at least one element, so
    // last() is valid even for "".
    QStringList segments = path.split(QLatin1Char('/'));
    // A final "/" (and the empty path) adds no empty segment.
    if (segments.last().isEmpty())
        segments.removeLast();
    return segments;
}

// Returns the first element child with exactly that name, passing over text and comments, or a
// null node when there is none.
pugi::xml_node FindChildElement(pugi::xml_node parent, const std::string &name)
{
    for (pugi::xml_node child : parent.children())
        if (child.type() == pugi::node_element && name == child.name())
            return child;
    return {};
}

pugi::xml_node RequireDocumentElement(const XmlDocument &document)
{
    // Both HasContent and a document element are needed.
    const pugi::xml_node root = document.HasContent ? document.DocumentElement() : pugi::xml_node();
    if (!root)
        throw EDocumentError("No active document");
    return root;
}

// The element's single text node (or CDATA section); null when it has no children.
pugi::xml_node SingleTextNode(pugi::xml_node element)
{
    const pugi::xml_node child = element.first_child();
    if (!child)
        return {};
    // Element children or mixed content throw rather than being overwritten.
    if (child.next_sibling() || (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata))
        throw EDocumentError("Element does not contain a single text node");
    return child;
}

bool SetText(XmlDocument &document, const QString &path, const QString &text)
{
    pugi::xml_node element = RequireDocumentElement(document);
    // Checked before anything changes: a bad name would make the saved file unreadable.
    const QStringList segments = SplitPath(path);
    for (const QString &segment : segments)
        if (!IsXmlName(segment))
            throw EDocumentError(QStringLiteral("'%1' is not a valid element name").arg(segment).toStdString());
    if (!IsXmlText(text))
        throw EDocumentError("Text holds a character that XML cannot hold");
    // Existing elements are reused in order of first match, and only the missing tail of the path
    // is created.
    for (const QString &segment : segments) {
        pugi::xml_node child = FindChildElement(element, ToXml(segment));
        element = child ? child : AppendChildElement(document, element, segment);
    }
    pugi::xml_node textNode = SingleTextNode(element);
    if (!textNode)
        textNode = element.append_child(pugi::node_pcdata);
    // Replaces the existing text in place, so a CDATA section stays CDATA.
    textNode.set_value(ToXml(text).c_str());
    document.NoteTreeChanged();
    // Always true; every failure throws instead.
    return true;
}

} // namespace

QString FromXml(const char *text)
{
    // Qt's plain conversion would drop a leading U+FEFF as a byte-order mark.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(text));
}

pugi::xml_node XmlDocument::DocumentElement() const
{
    return Tree.document_element();
}

// Tries the file first, then a new empty document with the root element, and as a last resort asks
// the application to quit. A file that fails to load, or has another root, is replaced in memory
// by the empty document.
void OpenDocument(DocumentRef &document, const QString &fileName, const QString &rootName)
{
    if (!document)
        document = std::make_shared<XmlDocument>();
    // Set before loading, so that elements added later are indented.
    document->IndentUnit = QStringLiteral("\t");
    document->AutoIndent = true;
    if (LoadDocumentFromFile(*document, fileName, rootName))
        return;
    if (CreateDocument(*document, rootName))
        return;
    PostQuitRequest();
}

bool CreateDocument(XmlDocument &document, const QString &rootName)
{
    try {
        CloseDocument(document);
        document.Source = XmlDocument::SourceKind::None;
        document.SourceFile.clear();
        document.SourceText.clear();
        if (!OpenFromSource(document))
            return false;
        pugi::xml_node declaration = document.Tree.append_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "UTF-8";
        // The root element itself gets no layout text.
        if (!document.Tree.append_child(ToXml(rootName).c_str()))
            return false;
        return true;
    } catch (...) {
        return false;
    }
}

bool LoadDocumentFromFile(XmlDocument &document, const QString &fileName, const QString &rootName)
{
    CloseDocument(document);
    if (QFileInfo(fileName).isFile()) {
        document.Source = XmlDocument::SourceKind::File;
        document.SourceFile = fileName;
        document.SourceText.clear();
    }
    // A tree whose top level lacks rootName gives false, although its content stays loaded until
    // the next load.
    return OpenFromSource(document) && HasTopLevelElement(document, rootName);
}

bool LoadDocumentFromText(XmlDocument &document, const QString &text, const QString &rootName)
{
    CloseDocument(document);
    document.Source = XmlDocument::SourceKind::Text;
    document.SourceText = text;
    document.SourceFile.clear();
    return OpenFromSource(document) && HasTopLevelElement(document, rootName);
}

bool SaveDocument(XmlDocument *document, const QString &fileName)
{
    if (!document)
        return false;
    try {
        // A document without content is reloaded from its source first; if that fails, nothing is
        // written.
        if (!document->HasContent && !OpenFromSource(*document))
            return false;
        const std::optional<QByteArray> bytes = DocumentBytes(*document);
        return bytes && WriteFileAtomically(fileName, *bytes);
    } catch (...) {
        return false;
    }
}

bool SetValue(XmlDocument &document, const QString &path, const QString &value)
{
    return SetText(document, path, value);
}

bool SetValue(XmlDocument &document, const QString &path, bool value)
{
    return SetText(document, path, BoolToText(value));
}

bool SetValue(XmlDocument &document, const QString &path, qint32 value)
{
    return SetText(document, path, QString::number(value));
}

bool SetValue(XmlDocument &document, const QString &path, qint64 value)
{
    return SetText(document, path, QString::number(value));
}

bool GetValue(const XmlDocument &document, const QString &path, QString &value)
{
    pugi::xml_node element = RequireDocumentElement(document);
    for (const QString &segment : SplitPath(path)) {
        element = FindChildElement(element, ToXml(segment));
        if (!element)
            return false;
    }
    const pugi::xml_node textNode = SingleTextNode(element);
    const QString text = textNode ? FromXml(textNode.value()) : QString();
    // Empty text counts as absent, so the caller's value is left untouched.
    if (text.isEmpty())
        return false;
    value = text;
    return true;
}

bool GetValue(const XmlDocument &document, const QString &path, bool &value)
{
    QString text;
    if (!GetValue(document, path, text))
        return false;
    // TextToBool may throw EConvertError, which leaves value unchanged.
    value = TextToBool(text);
    return true;
}

bool GetValue(const XmlDocument &document, const QString &path, qint32 &value)
{
    QString text;
    if (!GetValue(document, path, text))
        return false;
    value = TextToInt32(text);
    return true;
}

bool GetValue(const XmlDocument &document, const QString &path, qint64 &value)
{
    QString text;
    if (!GetValue(document, path, text))
        return false;
    value = TextToInt64(text);
    return true;
}

pugi::xml_node AppendChildElement(const XmlDocument &document, pugi::xml_node parent, const QString &name)
{
    const std::string elementName = ToXml(name);
    // Without AutoIndent, or under the document node, the element is added with no layout text.
    if (!document.AutoIndent || parent.type() != pugi::node_element)
        return parent.append_child(elementName.c_str());

    // One indentation unit per level below the root element.
    QString indent;
    // Counts levels below the root: under the root the indent is empty, and under one of its
    // children it is one unit.
    for (pugi::xml_node node = parent; node.parent() && node.parent().type() == pugi::node_element;
         node = node.parent())
        indent += document.IndentUnit;
    // Under a child of the root with a tab unit, the first new child yields
    // "<W>\r\n\t\t<X/>\r\n\t</W>". A later child's indent is formed by the previous trailing break
    // plus one more unit.
    const std::string lineBreak = ToXml(QStringLiteral("\r\n") + indent);

    // The opening line break is added only before the parent's first child.
    if (!parent.first_child())
        parent.append_child(pugi::node_pcdata).set_value(lineBreak.c_str());
    parent.append_child(pugi::node_pcdata).set_value(ToXml(document.IndentUnit).c_str());
    pugi::xml_node element = parent.append_child(elementName.c_str());
    parent.append_child(pugi::node_pcdata).set_value(lineBreak.c_str());
    return element;
}
