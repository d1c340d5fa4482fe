#include "store/UnloadedFile.h"

#include <QFileInfo>

#include <cstdio>

bool SetAsideUnloadedFile(const XmlDocument &document, const QString &fileName)
{
    const QFileInfo file(fileName);
    if (!file.exists() && !file.isSymLink())
        return true;
    if (document.Source == XmlDocument::SourceKind::File && QFileInfo(document.SourceFile) == file)
        return true;
    // A rename needs no read permission and replaces the earlier copy in one step.
    const QString brokenName = fileName + QStringLiteral(".broken");
    return std::rename(QFile::encodeName(fileName).constData(), QFile::encodeName(brokenName).constData()) == 0;
}
