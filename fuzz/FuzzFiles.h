#pragma once

#include "store/XmlDocument.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

// A folder for the files a target writes, in memory where the machine has /dev/shm:
// every input saves a document or two.
inline QString FuzzFolder()
{
    static const QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                          ? QStringLiteral("/dev/shm/nameprobe-fuzz-XXXXXX")
                                          : QDir::tempPath() + QStringLiteral("/nameprobe-fuzz-XXXXXX"));
    return folder.path();
}

inline QString FuzzFile(const QString &name)
{
    return FuzzFolder() + u'/' + name;
}

inline void WriteFuzzFile(const QString &name, const QByteArray &bytes)
{
    QFile file(FuzzFile(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

inline QByteArray ReadFuzzFile(const QString &name)
{
    QFile file(FuzzFile(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Saves the document and loads the file into a fresh one; nothing when the save
// failed or the file does not load with the document's root element.
inline std::unique_ptr<XmlDocument> SaveAndReload(XmlDocument &document, const QString &rootName,
                                                  QByteArray *bytes = nullptr)
{
    const QString name = QStringLiteral("saved.xml");
    QFile::remove(FuzzFile(name));
    if (!SaveDocument(&document, FuzzFile(name)))
        return nullptr;
    if (bytes)
        *bytes = ReadFuzzFile(name);
    auto reloaded = std::make_unique<XmlDocument>();
    if (!LoadDocumentFromFile(*reloaded, FuzzFile(name), rootName))
        return nullptr;
    return reloaded;
}
