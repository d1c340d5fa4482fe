/*
 * Starts loading an XML document on a separate thread at construction and hands the result to
 * Open, which falls back to OpenDocument. The future holds a loaded document or null; the
 * destructor waits on it, so the thread never outlives the object.
 */
#include "store/DocumentPreload.h"

#include <memory>

TDocumentPreload::TDocumentPreload(const QString &fileName, const QString &rootName)
    : m_fileName(fileName)
    , m_rootName(rootName)
{
    try {
        // The lambda captures its own copies of the names rather than the object's members.
        m_loaded = std::async(std::launch::async, [fileName, rootName]() -> DocumentRef {
            try {
                auto document = std::make_shared<XmlDocument>();
                return LoadDocumentFromFile(*document, fileName, rootName) ? document : nullptr;
            } catch (...) {
                return nullptr;
            }
        });
    } catch (...) {
        // No thread to be had: Open loads it then.
    }
}

TDocumentPreload::~TDocumentPreload()
{
    if (m_loaded.valid())
        m_loaded.wait();
}

void TDocumentPreload::Open(DocumentRef &document)
{
    // get leaves the future invalid, so a second Open reloads through OpenDocument.
    DocumentRef loaded = m_loaded.valid() ? m_loaded.get() : nullptr;
    if (loaded && !document) {
        document = std::move(loaded);
        return;
    }
    OpenDocument(document, m_fileName, m_rootName);
}
