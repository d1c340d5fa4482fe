#pragma once

#include "store/XmlEncoding.h"

#include <QString>

#include <pugixml.hpp>

#include <atomic>
#include <memory>
#include <stdexcept>

// Raised by SetValue and GetValue; like conversion errors it is left to the
// general error report.
class EDocumentError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One XML document held in memory for the whole run.
class XmlDocument
{
public:
    enum class SourceKind { None, File, Text };

    // The XML tree; meaningful only while HasContent().
    pugi::xml_document Tree;
    bool HasContent = false;

    // Where the document is (re)opened from. A text, when set, wins over a file.
    SourceKind Source = SourceKind::None;
    QString SourceFile;
    QString SourceText;

    // The encoding the document was read in, and so the one it is written in.
    XmlEncoding Encoding;

    // Layout of appended elements.
    QString IndentUnit = QStringLiteral("\t");
    bool AutoIndent = true;

    // Grows whenever the tree is replaced or rewritten, so that what is derived from it
    // (the zones index) knows to rebuild. Code that changes nodes directly calls
    // NoteTreeChanged when it is done. The numbers come from one counter for all
    // documents: a document that takes the place of one that is gone never shows the
    // revision of the one before.
    quint64 Revision = 0;
    void NoteTreeChanged() { Revision = RevisionCounter.fetch_add(1, std::memory_order_relaxed) + 1; }
    static inline std::atomic<quint64> RevisionCounter{0};

    // The root element, or a null node.
    pugi::xml_node DocumentElement() const;
};

using DocumentRef = std::shared_ptr<XmlDocument>;

// Loads the file or, failing that, creates an empty document; when neither works a
// quit request is posted. Creates the document object when the variable holds none.
void OpenDocument(DocumentRef &document, const QString &fileName, const QString &rootName);
bool CreateDocument(XmlDocument &document, const QString &rootName);
bool LoadDocumentFromFile(XmlDocument &document, const QString &fileName, const QString &rootName);
bool LoadDocumentFromText(XmlDocument &document, const QString &text, const QString &rootName);
// Writes the file in the document's encoding, atomically where the folder allows it
// (see WriteFileAtomically). A tree that would not load again is not written.
bool SaveDocument(XmlDocument *document, const QString &fileName);

// A path segment that is no element name, or text XML cannot hold, raises
// EDocumentError before anything is changed.
bool SetValue(XmlDocument &document, const QString &path, const QString &value);
bool SetValue(XmlDocument &document, const QString &path, bool value);
bool SetValue(XmlDocument &document, const QString &path, qint32 value);
bool SetValue(XmlDocument &document, const QString &path, qint64 value);
// A string literal would silently pick the Boolean overload.
bool SetValue(XmlDocument &document, const QString &path, const char *value) = delete;

// When the path has no value the output is left exactly as the caller set it,
// which is how callers give a setting its default.
bool GetValue(const XmlDocument &document, const QString &path, QString &value);
// Typed reads: the stored text is converted and may raise EConvertError.
bool GetValue(const XmlDocument &document, const QString &path, bool &value);
bool GetValue(const XmlDocument &document, const QString &path, qint32 &value);
bool GetValue(const XmlDocument &document, const QString &path, qint64 &value);

// Appends a child element after the parent's last child, with layout text when
// automatic indentation is on and the parent is an element.
pugi::xml_node AppendChildElement(const XmlDocument &document, pugi::xml_node parent, const QString &name);

// UTF-16 <-> the tree's UTF-8. A leading U+FEFF is text here and stays.
QString FromXml(const char *text);
inline std::string ToXml(const QString &text) { return text.toStdString(); }
