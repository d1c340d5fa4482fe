/*
 * Returns the identifier kept in the registry store when the pattern finds one in it; otherwise
 * makes a braced upper-case GUID, writes it back and returns it.
 */
#include "update/InstallationId.h"

#include "update/MiniReg.h"
#include "update/PatternMatch.h"

#include <QUuid>

QString NewGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString GetInstallationId()
{
    QString id;
    ReadRegistryString(HKEY_CURRENT_USER, InstallationIdPath, id);
    if (MatchesPattern(InstallationIdPattern, id))
        return id;
    id = NewGuidText();
    WriteRegistryString(HKEY_CURRENT_USER, InstallationIdPath, id);
    return id;
}
