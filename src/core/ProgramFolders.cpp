#include "core/ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace {

// Files the user may change or replace: zones.xml through the editor and updates,
// rdap.json with IANA's current file. about.rtf is not among them: it names the
// installed version, and a copy would go on naming an old one after an upgrade.
const char *const UserCopiedFiles[] = {"zones.xml", "rdap.json"};

} // namespace

QString ExecutableFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return QFile::decodeName(program.parent_path().c_str());
}

QString UserConfigFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        return {};
    return base + QStringLiteral("/nameprobe");
}

TProgramFolders FindProgramFolders(const QString &programFolder, const QString &userFolder)
{
    const QString shared = QDir::cleanPath(programFolder + QStringLiteral("/../share/nameprobe"));
    if (!programFolder.isEmpty() && QFileInfo(shared).isDir())
        return {true, shared, userFolder};
    return {false, programFolder, programFolder};
}

TProgramFolders CurrentProgramFolders()
{
    return FindProgramFolders(ExecutableFolder(), UserConfigFolder());
}

bool PrepareWorkFolder(const TProgramFolders &folders)
{
    if (!folders.Installed)
        return true;
    if (folders.Work.isEmpty() || !QDir().mkpath(folders.Work))
        return false;
    bool copied = true;
    for (const char *name : UserCopiedFiles) {
        const QString shipped = folders.Shipped + u'/' + QLatin1StringView(name);
        const QString own = folders.Work + u'/' + QLatin1StringView(name);
        // A dangling link is the user's too: leave it.
        if (!QFileInfo::exists(shipped) || QFileInfo(own).exists() || QFileInfo(own).isSymLink())
            continue;
        // QFile::copy writes a temporary file first, so no half copy is ever left; the
        // shipped file may be read-only, the user's copy must not be.
        if (QFile::copy(shipped, own))
            QFile::setPermissions(own, QFile::permissions(own) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        else
            copied = false;
    }
    return copied;
}

QString DataFileToRead(const TProgramFolders &folders, const QString &name)
{
    const QString own = folders.Work + u'/' + name;
    if (!folders.Installed || QFileInfo::exists(own))
        return own;
    return folders.Shipped + u'/' + name;
}
