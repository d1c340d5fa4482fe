/*
 * Checks how SaveDocument deals with folder and file permissions by running a separate save
 * helper, because under root any file mode can be written through. RunHelper starts the helper
 * directly, or under root through setpriv as another user with no groups, and turns a timeout or
 * crash into -1. Each table row sets the modes and runs the helper. It then compares the exit
 * code, the file's bytes, its inode and the folder listing. An unchanged inode means the file was
 * rewritten in place or left alone; a new one means another file was renamed over it.
 */
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The helper executable's path comes from a build-time macro.
const QString Helper = QStringLiteral(NAMEPROBE_SAVE_HELPER);

// Runs the helper where file modes apply: as user nobody when we are root.
// -1 when it did not run to its end.
int RunHelper(const QStringList &arguments)
{
    QProcess process;
    // Under root, setpriv switches the real and effective ids to 65534 and clears the groups, so
    // the modes the test sets actually bind the helper.
    if (geteuid() == 0) {
        process.setProgram(QStandardPaths::findExecutable(QStringLiteral("setpriv")));
        process.setArguments(QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                         QStringLiteral("--clear-groups"), Helper} +
                             arguments);
    } else {
        process.setProgram(Helper);
        process.setArguments(arguments);
    }
    process.start();
    // The helper itself exits with 0 to 3, so -1 can only mean it timed out after thirty seconds
    // or did not exit normally.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

// Returns 0 when stat fails, so a vanished file never matches a real inode by accident.
ino_t InodeOf(const QString &fileName)
{
    struct stat status {};
    return ::stat(QFile::encodeName(fileName).constData(), &status) == 0 ? status.st_ino : 0;
}

TEST(AtomicWrite, WritesInPlaceOnlyWhenTheFolderTakesNoTemporaryFile)
{
    // Root without setpriv could not drop privileges, and the mode expectations below would mean
    // nothing.
    if (geteuid() == 0 && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "running as root without setpriv: no other user to test file modes with";
    // With no arguments the helper exits 0 at once, so this only probes whether the other user can
    // execute it.
    if (RunHelper({}) != 0)
        GTEST_SKIP() << "the save helper cannot run as user 65534 (is the build folder readable by others?)";

    // previous is longer than written, so an in-place write that left old bytes at the end would
    // fail the content check.
    const QByteArray previous = "<settings>" + QByteArray(300, 'x') + "</settings>";
    // The exact bytes the helper writes for Window/X set to 7: declaration, CRLF line ends and tab
    // indentation.
    const QByteArray written = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<settings>\r\n\t<Window>\r\n"
                               "\t\t<X>7</X>\r\n\t</Window>\r\n</settings>";
    // Rows 1 and 2 use a read-only folder, where no second file can be created, so a save can only
    // happen in place. Rows 3 and 4 use a writable folder: the file is replaced when writable and
    // left alone when read-only.
    const struct
    {
        const char *name;
        mode_t folderMode;
        mode_t fileMode;
        bool saved;
        bool sameFile; // written in place rather than replaced
    } cases[] = {
        {"read-only folder, writable file: in place", 0755, 0666, true, true},
        {"read-only folder and file: nothing", 0755, 0644, false, true},
        {"writable folder: replaced atomically", 0777, 0666, true, false},
        {"writable folder, read-only file: respected", 0777, 0644, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const QString target = folder.Path(QStringLiteral("settings.xml"));
        folder.Write(QStringLiteral("settings.xml"), previous);
        const ino_t before = InodeOf(target);
        // The test process owns the files and sets the modes; they only take effect on the helper,
        // which runs as the other user.
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), c.fileMode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder.Path(QString())).constData(), c.folderMode), 0);

        // Exit 1 is SaveDocument returning false. The folder goes back to owner-only access
        // straight afterwards, before the checks read it.
        EXPECT_EQ(RunHelper({target, QStringLiteral("7")}), c.saved ? 0 : 1);
        ::chmod(QFile::encodeName(folder.Path(QString())).constData(), 0700);

        EXPECT_EQ(folder.Read(QStringLiteral("settings.xml")).toStdString(),
                  (c.saved ? written : previous).toStdString());
        // Only a replacement gives the path a new inode; an in-place write or an untouched file
        // keeps the old one.
        EXPECT_EQ(InodeOf(target) == before, c.sameFile);
        // Hidden files are listed too, so any leftover temporary file fails this.
        EXPECT_EQ(QDir(folder.Path(QString())).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("settings.xml")});
    }
}

} // namespace
