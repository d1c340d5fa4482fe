/*
 * Tests how the program chooses between an installed and a portable layout, where its user folder
 * lies, how the work folder is prepared from shipped files, and which copy of a data file is read.
 * FindProgramFolders yields a TProgramFolders whose Installed, Shipped and Work fields
 * PrepareWorkFolder and DataFileToRead take as input. Make builds each case's file tree under a
 * temporary root, and Contents reads a folder's files back for comparison.
 */
#include "core/ProgramFolders.h"
#include "update/RegistryStore.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <string>
#include <vector>

namespace {

using Files = std::map<QString, QByteArray>;

// Paths ending in '/' are folders, "->" makes a symbolic link, anything else a file.
void Make(const TempFolder &root, const std::vector<std::string> &paths)
{
    // Entries are made in order, so a link's target folder must be listed before the link. Parent
    // folders are created as needed, and a link target is stored exactly as written, relative or
    // not.
    for (const std::string &entry : paths) {
        const QString path = QString::fromStdString(entry);
        if (path.contains(QStringLiteral("->"))) {
            const QStringList ends = path.split(QStringLiteral("->"));
            QDir().mkpath(QFileInfo(root.Path(ends[0])).path());
            ASSERT_TRUE(QFile::link(ends[1], root.Path(ends[0])));
        } else if (path.endsWith(u'/')) {
            ASSERT_TRUE(QDir().mkpath(root.Path(path)));
        } else {
            QDir().mkpath(QFileInfo(root.Path(path)).path());
            root.Write(path, "x");
        }
    }
}

// Only files are read, hidden and system ones included, and folders are left out. A file that
// cannot be opened is recorded as (unreadable) rather than skipped.
Files Contents(const QString &folder)
{
    Files files;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::System | QDir::Hidden)) {
        QFile file(info.filePath());
        files[info.fileName()] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    return files;
}

TEST(ProgramFolders, InstalledExactlyWhenShareNameprobeIsAFolderBesideTheProgram)
{
    // Installed holds only when share/nameprobe beside the bin folder resolves to a folder. Then
    // Shipped is that folder and Work is the user folder; otherwise both are the program folder.
    const struct
    {
        const char *name;
        std::vector<std::string> paths;
        bool installed;
    } cases[] = {
        {"nothing beside the program", {"bin/"}, false},
        {"share/nameprobe folder", {"bin/", "share/nameprobe/"}, true},
        {"share/nameprobe a file", {"bin/", "share/nameprobe"}, false},
        {"share without nameprobe", {"bin/", "share/other/"}, false},
        {"share/nameprobe inside the program's folder", {"bin/share/nameprobe/"}, false},
        {"share/nameprobe a link to a folder", {"bin/", "elsewhere/", "share/nameprobe->../elsewhere"}, true},
        {"share/nameprobe a dangling link", {"bin/", "share/nameprobe->../gone"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        Make(root, c.paths);
        const QString program = root.Path(QStringLiteral("bin"));
        const QString user = root.Path(QStringLiteral("config/nameprobe"));
        const TProgramFolders folders = FindProgramFolders(program, user);
        EXPECT_EQ(folders.Installed, c.installed);
        EXPECT_EQ(folders.Shipped, c.installed ? root.Path(QStringLiteral("share/nameprobe")) : program);
        EXPECT_EQ(folders.Work, c.installed ? user : program);
    }
    // An empty program folder is not installed.
    EXPECT_FALSE(FindProgramFolders(QString(), QStringLiteral("/tmp")).Installed) << "program folder unknown";
}

TEST(ProgramFolders, UserFolderIsLowerCaseUnderXdgConfigHomeAndHoldsTheIdentifierStore)
{
    TempFolder config;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    const bool hadPrevious = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    // The earlier value is saved first and restored at the end, and EXPECT failures do not skip
    // the restore.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.Path(QStringLiteral("cfg"))));
    // The window's name must not leak into the folder's.
    const QString previousName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Nameprobe"));

    EXPECT_EQ(UserConfigFolder(), config.Path(QStringLiteral("cfg/nameprobe")));
    // The identifier store is registry.json inside that same folder.
    EXPECT_EQ(RegistryStoreFile(), UserConfigFolder() + QStringLiteral("/registry.json"));

    QCoreApplication::setApplicationName(previousName);
    if (hadPrevious)
        qputenv("XDG_CONFIG_HOME", previous);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

TEST(ProgramFolders, FirstStartCopiesTheChangeableShippedFilesAndNeverOverwrites)
{
    // Only zones.xml and rdap.json are copied, while about.rtf stays shipped-only. Existing user
    // files are kept, and a file that is not shipped is not copied.
    const struct
    {
        const char *name;
        Files shipped;
        Files own;
        Files expected;
    } cases[] = {
        {"first start",
         {{"zones.xml", "<zones/>"}, {"rdap.json", "{}"}, {"about.rtf", "{\\rtf1}"}},
         {},
         {{"zones.xml", "<zones/>"}, {"rdap.json", "{}"}}},
        {"the user's files stay",
         {{"zones.xml", "<zones/>"}, {"rdap.json", "{}"}},
         {{"zones.xml", "<zones name=\"mine\"/>"}, {"settings.xml", "<settings/>"}},
         {{"zones.xml", "<zones name=\"mine\"/>"}, {"settings.xml", "<settings/>"}, {"rdap.json", "{}"}}},
        {"no rdap.json shipped", {{"zones.xml", "<zones/>"}}, {}, {{"zones.xml", "<zones/>"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        Make(root, {"share/nameprobe/"});
        // The installed layout is built by hand under the temporary root.
        const TProgramFolders folders{true, root.Path(QStringLiteral("share/nameprobe")),
                                      root.Path(QStringLiteral("config/nameprobe"))};
        for (const auto &[name, bytes] : c.shipped) {
            root.Write(QStringLiteral("share/nameprobe/") + name, bytes);
            // As a package installs them: not writable by the user.
            QFile::setPermissions(folders.Shipped + u'/' + name, QFileDevice::ReadOwner | QFileDevice::ReadOther);
        }
        // The work folder is made only when the case has files of its own, so the first-start case
        // checks that PrepareWorkFolder creates it.
        if (!c.own.empty())
            QDir().mkpath(folders.Work);
        for (const auto &[name, bytes] : c.own)
            root.Write(QStringLiteral("config/nameprobe/") + name, bytes);

        EXPECT_TRUE(PrepareWorkFolder(folders));
        EXPECT_EQ(Contents(folders.Work), c.expected);
        for (const auto &[name, bytes] : c.expected)
            EXPECT_TRUE(QFile::permissions(folders.Work + u'/' + name) & QFileDevice::WriteOwner) << name.toStdString();
        EXPECT_EQ(Contents(folders.Shipped), c.shipped) << "shipped files untouched";
    }
}

TEST(ProgramFolders, PreparingTheWorkFolderLeavesLinksAloneCanFailAndPortableNeedsNothing)
{
    TempFolder root;
    // config is a plain file here, so config/nameprobe cannot be created. The own folder holds a
    // dangling link where zones.xml would be.
    Make(root, {"share/nameprobe/zones.xml", "config", "own/nameprobe/zones.xml->/nonexistent/zones.xml"});
    EXPECT_TRUE(PrepareWorkFolder({true, root.Path(QStringLiteral("share/nameprobe")),
                                   root.Path(QStringLiteral("own/nameprobe"))}));
    EXPECT_EQ(QFileInfo(root.Path(QStringLiteral("own/nameprobe/zones.xml"))).symLinkTarget(),
              QStringLiteral("/nonexistent/zones.xml"))
        << "the user's link, dangling while a disk is away, is not replaced";

    EXPECT_FALSE(PrepareWorkFolder({true, root.Path(QStringLiteral("share/nameprobe")),
                                    root.Path(QStringLiteral("config/nameprobe"))}))
        << "a file stands where the folder should be";

    // A portable layout needs no preparation: the call succeeds and does not create bin.
    EXPECT_TRUE(PrepareWorkFolder({false, root.Path(QStringLiteral("bin")), root.Path(QStringLiteral("bin"))}));
    EXPECT_FALSE(QFileInfo::exists(root.Path(QStringLiteral("bin"))));
}

TEST(ProgramFolders, DataFileToReadPrefersTheUsersCopy)
{
    TempFolder root;
    Make(root, {"share/nameprobe/zones.xml", "share/nameprobe/about.rtf", "config/nameprobe/zones.xml"});
    const TProgramFolders installed{true, root.Path(QStringLiteral("share/nameprobe")),
                                    root.Path(QStringLiteral("config/nameprobe"))};
    const TProgramFolders portable{false, root.Path(QStringLiteral("bin")), root.Path(QStringLiteral("bin"))};
    const struct
    {
        TProgramFolders folders;
        const char *name;
        const char *expected;
    } cases[] = {
        {installed, "zones.xml", "config/nameprobe/zones.xml"},
        {installed, "about.rtf", "share/nameprobe/about.rtf"},
        {installed, "rdap.json", "share/nameprobe/rdap.json"},
        {portable, "zones.xml", "bin/zones.xml"},
    };
    // The user's copy wins when it exists. Otherwise the shipped path is returned even if that
    // file is absent too, as for rdap.json, and a portable layout reads from its single folder.
    for (const auto &c : cases)
        EXPECT_EQ(DataFileToRead(c.folders, QString::fromLatin1(c.name)), root.Path(QString::fromLatin1(c.expected)))
            << c.name;
}

} // namespace
