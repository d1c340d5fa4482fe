#pragma once

#include "store/XmlDocument.h"

#include <QString>

#include <future>

// A document file loaded on a thread of its own, to be taken later where it would have
// been opened. The start-up reads zones.xml, its largest file, this way while it makes
// the windows: the well-formedness check alone takes milliseconds.
class TDocumentPreload
{
public:
    // Starts at once. Call it with the application object in place: the thread uses Qt
    // objects, and the first thread to make one counts as the main thread.
    TDocumentPreload(const QString &fileName, const QString &rootName);
    // Waits for the thread.
    ~TDocumentPreload();
    TDocumentPreload(const TDocumentPreload &) = delete;
    TDocumentPreload &operator=(const TDocumentPreload &) = delete;

    // What OpenDocument(document, fileName, rootName) does, with the loading already
    // done: a variable that holds no document takes the loaded one; otherwise, or when
    // the file did not load, OpenDocument runs as always. Once only.
    void Open(DocumentRef &document);

private:
    QString m_fileName;
    QString m_rootName;
    std::future<DocumentRef> m_loaded;
};
