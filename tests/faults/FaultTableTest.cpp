// Hostile and broken peers and files, a table each: nothing crashes, nothing hangs,
// and nothing that arrived or was stored before the fault is lost. The programs
// themselves run where a whole run is meant.
#include "store/XmlDocument.h"
#include "TempFolder.h"
#include "update/UpdateTestFolders.h"
#include "update/ZonesUpdate.h"
#include "whois/TestServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Connection = TestServer::Connection;

// No run of a program here may take longer; a hang shows as this.
constexpr int RunBoundMs = 60000;

// Outcome of one program run. The defaults describe a program that never started, so a failed
// start also fails a caller's check on finished.
struct ProgramRun
{
    // Also false when the run passed RunBoundMs and had to be killed.
    bool finished = false;
    bool crashed = false;
    int exitCode = -1;
    // Standard error, read once the process has ended; callers print it when a check fails.
    QByteArray err;
};

// Starts a program and, with endRun, ends it as a logout would once it handles
// SIGTERM. As user nobody when asked and we are root, so that file modes apply.
ProgramRun RunProgram(const QString &program, const QStringList &arguments, bool endRun, bool asNobody = false,
               const QString &outputFile = QString())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets a GUI program start without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    // Standard output goes to the file rather than being buffered in QProcess; the WHOIS cases
    // read it from there, including the case with tens of megabytes.
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    // Only as root does asNobody change anything; otherwise the program runs as the current user.
    // setpriv sets real and effective uid and gid to 65534, drops supplementary groups, then runs
    // program with arguments.
    if (asNobody && geteuid() == 0) {
        process.setProgram(QStandardPaths::findExecutable(QStringLiteral("setpriv")));
        process.setArguments(QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                         QStringLiteral("--clear-groups"), program}
                             + arguments);
    } else {
        process.setProgram(program);
        process.setArguments(arguments);
    }
    process.start();
    ProgramRun run;
    // Nothing ran; run keeps finished false and exitCode -1.
    if (!process.waitForStarted())
        return run;
    // Ending the run too early would let SIGTERM's default action kill the program, which would
    // count as a crash. So the loop first waits until the program catches SIGTERM.
    if (endRun) {
        const QString status = QStringLiteral("/proc/%1/status").arg(process.processId());
        // Polls at most 2000 times, 10 ms apart, about 20 s, and stops early if the process exits
        // by itself.
        for (int i = 0; i < 2000 && process.state() == QProcess::Running; ++i) {
            QFile file(status);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray text = file.readAll();
                const qsizetype at = text.indexOf("SigCgt:");
                // SigCgt is a hex mask of caught signals, bit n-1 for signal n. With SIGTERM 15
                // the shift is 14, so a mask of 0000000000004000 passes. The 17 bytes after the
                // key cover the tab and 16 hex digits.
                if (at >= 0 && (text.mid(at + 7, 17).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1)
                    break;
            }
            QThread::msleep(10);
        }
        // A further 300 ms pass after the handler is seen, or after polling gives up, before
        // SIGTERM is sent.
        QThread::msleep(300);
        process.terminate();
    }
    // Any run, ended or not, must exit within RunBoundMs. A hang is killed and reaped, so the exit
    // status and stderr below are still read from an ended process.
    run.finished = process.waitForFinished(RunBoundMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    // A killed hang also reports an abnormal exit, so it shows as both unfinished and crashed.
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.err = process.readAllStandardError();
    return run;
}

// A non-root user is already subject to file modes. Root needs setpriv to become another user, so
// false only for root without setpriv.
bool CanRunAsNobody()
{
    return geteuid() != 0 || !QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty();
}

// ASSERT_EQ in a void helper returns only from this helper; the calling test keeps going after a
// failed chmod.
void SetMode(const QString &path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// A missing or unreadable file reads as empty, the same as an empty file.
QByteArray ReadFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write fails the assertion just as a failed open does.
void WriteFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << fileName.toStdString();
}

QStringList FilesIn(const QString &folder)
{
    // Hidden and system entries are listed too, so a stray temporary or dot file from a save is
    // caught. Names are sorted so results compare against ordered lists.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// ---------------------------------------------------------------------------------
// WHOIS servers, asked by nameprobe-cli.

TEST(FaultTable, HostileWhoisServers)
{
    // The full answer is 47 bytes: 27 for the first line and 20 for the second.
    const QByteArray answer = "Domain Name: EXAMPLE.TEST\r\nRegistrar: Example\r\n";
    const struct
    {
        const char *name;
        TestServer::Session session;
        QByteArray shown; // what the output ends with, after the two header lines
        int exitCode;
        qint64 atLeast = 0; // bytes of output
    } cases[] = {
        {"resets the connection mid-answer",
         [answer](Connection &connection) {
             // The first 32 bytes are the 27-byte first line plus "Regis". That is why the
             // expected output has a "Regis" line before the reset.
             connection.ReadLine();
             connection.Send(answer.left(32));
             Connection::Pause(300);
             connection.ResetOnClose();
         },
         "Domain Name: EXAMPLE.TEST\nRegis\nDone.\n", 0},
        {"trickles its answer byte by byte",
         [answer](Connection &connection) {
             connection.ReadLine();
             // The 47 bytes go out one at a time, 5 ms apart, about a quarter second in all.
             for (const char byte : answer) {
                 connection.Send(QByteArray(1, byte));
                 Connection::Pause(5);
             }
         },
         "Domain Name: EXAMPLE.TEST\nRegistrar: Example\nDone.\n", 0},
        {"streams without end",
         [](Connection &connection) {
             connection.ReadLine();
             // Each repeated line is 1024 bytes with its CRLF. The case expects the program to
             // stop by itself with exit code 1, having shown at least 63 MiB (66,060,288 bytes).
             connection.SendForever(QByteArray(1022, 'x') + "\r\n");
         },
         "Error: 10055 No buffer space available\nDone.\n", 1, 63 * 1024 * 1024},
        // Each line decoded by itself; the log takes nothing after a NUL.
        {"sends invalid UTF-8 and NUL bytes",
         TestServer::Answer(QByteArray("\xE9t\xE9 \xFF\x80\r\n\xC3\xA9t\xC3\xA9\xC0\r\n\xED\xA0\x80\r\na\0b\r\nhidden\r\n", 34)),
         "\xC3\xA9t\xC3\xA9 \xC3\xBF\xE2\x82\xAC\n\xC3\x83\xC2\xA9t\xC3\x83\xC2\xA9\xC3\x80\n\xC3\xAD\xC2\xA0\xE2\x82\xAC\n"
         "a\nDone.\n",
         0},
        {"accepts and never reads", [](Connection &connection) { connection.WaitForClose(); },
         "Error: 10060 Connection timed out\nDone.\n", 1},
    };
    // Each case gets a fresh folder and a fresh server that plays only that case's session.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        TestServer server({c.session});
        const QString output = folder.Path(QStringLiteral("out.txt"));
        // endRun is false: the command-line program must end by itself within RunBoundMs.
        const ProgramRun run = RunProgram(QStringLiteral(NAMEPROBE_CLI),
                                          {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                           QString::number(server.Port()), QStringLiteral("--timeout"),
                                           QStringLiteral("1000"), QStringLiteral("example.test")},
                                          false, false, output);
        ASSERT_TRUE(run.finished) << "still running";
        EXPECT_FALSE(run.crashed) << run.err.toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        const QByteArray out = folder.Read(QStringLiteral("out.txt"));
        // Note the two spaces after the colon in the second header line.
        const QByteArray header = "Looking for address: example.test\nWhois server for requested address:  127.0.0.1\n";
        EXPECT_TRUE(out.startsWith(header)) << out.left(200).toStdString();
        EXPECT_TRUE(out.endsWith(c.shown)) << out.right(200).toStdString();
        // atLeast is zero except in the streaming case, so only that case checks the size.
        EXPECT_GE(out.size(), c.atLeast) << "what arrived up to the cap is shown";
    }
}

// ---------------------------------------------------------------------------------
// The zones update service, asked through the update procedure.

class RecordingLog : public LogSink
{
public:
    // Clear empties the record, so the text holds only what was logged after the last Clear.
    void Clear() override { Text.clear(); }
    void AddLine(const QString &line) override { Text += line + u'\n'; }
    void AppendToLog(const QString &text) override { Text += text + u'\n'; }
    void ScrollLogToEnd() override {}

    QString Text;
};

// Every zones case starts from this file. Afterwards both the file bytes and the loaded servers
// value, kept.example, must be unchanged.
const QByteArray StoredZones = R"(<?xml version="1.0" encoding="UTF-8"?><zones name="/" servers="kept.example"/>)";

// Reads one request and sends the bytes exactly as given, however malformed.
TestServer::Session Respond(const QByteArray &response)
{
    return [response](Connection &connection) {
        connection.ReadRequest();
        connection.Send(response);
    };
}

TEST(FaultTable, HostileUpdateServers)
{
    // Written by the test once the server is listening and read inside the sessions, hence atomic.
    // The redirects therefore point back to the same server.
    std::atomic<int> port{0};
    const TestServer::Session redirect = [&port](Connection &connection) {
        connection.ReadRequest();
        connection.Send("HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:" + QByteArray::number(port.load())
                        + "/callback/\r\nContent-Length: 0\r\n\r\n");
    };
    const struct
    {
        const char *name;
        std::vector<TestServer::Session> sessions;
        const char *failure; // the last line in the log
    } cases[] = {
        {"redirects in a loop", std::vector<TestServer::Session>(11, redirect), "302 Found"},
        {"sends a broken chunked body",
         {Respond("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n<zones\r\nzz\r\n name=\"/\"/>\r\n0\r\n\r\n")},
         "0 "},
        {"sends a garbage status line", {Respond("SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n\r\n")}, "0 "},
        {"cuts the zones short",
         {Respond("HTTP/1.0 200 OK\r\nContent-Length: 4000\r\n\r\n<zones name=\"/\"><item name=\".a\"")}, "0 "},
        {"answers with something else than zones",
         {Respond("HTTP/1.0 200 OK\r\nContent-Length: 28\r\n\r\n<html><body>hi</body></html>")},
         "Zones data is invalid. Trying to restore from backup."},
    };
    // Each case gets fresh update folders with a fresh zones.xml, and a document loaded from it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UpdateTestFolders folders;
        UpdateTestFolders::Write(QStringLiteral("zones.xml"), StoredZones);
        XmlDocument settings;
        XmlDocument zones;
        ASSERT_TRUE(CreateDocument(settings, QStringLiteral("settings")));
        ASSERT_TRUE(LoadDocumentFromFile(zones, QStringLiteral("zones.xml"), QStringLiteral("zones")));
        TestServer server(c.sessions);
        // Set before CheckZonesUpdate sends any request, so the first redirect already carries the
        // real port.
        port = server.Port();
        RecordingLog log;
        TUpdateOptions options;
        options.URL = QStringLiteral("http://127.0.0.1:%1/callback/").arg(server.Port());

        CheckZonesUpdate(settings, zones, log, true, options);

        EXPECT_TRUE(log.Text.endsWith(QString::fromLatin1(c.failure) + u'\n')) << log.Text.toStdString();
        // The stored file is compared byte for byte.
        EXPECT_EQ(UpdateTestFolders::Read(QStringLiteral("zones.xml")), StoredZones);
        // The in-memory zones document must not have taken anything from the failed answer either.
        EXPECT_EQ(FromXml(zones.DocumentElement().attribute("servers").value()), QStringLiteral("kept.example"));
        // Only the zones file and, at most, its backup may be left; any temporary file from the
        // failed update fails the test.
        for (const QString &name : FilesIn(QStringLiteral(".")))
            EXPECT_TRUE(name == QStringLiteral("zones.xml") || name == QStringLiteral("zones.xml.old"))
                << name.toStdString();
    }
}

// ---------------------------------------------------------------------------------
// Broken data files at start, read by the program itself.

// A copy of the program in a folder of its own, as the program's folder.
class ProgramFolder
{
public:
    // Copies the built program into the new folder. m_ready stays false when the copy fails, and
    // each test asserts on it before going on.
    ProgramFolder()
    {
        m_ready = QFile::copy(QStringLiteral(NAMEPROBE_PROGRAM), Program());
        SetMode(Path(), 0755);
    }

    // With no name this gives the folder itself.
    QString Path(const QString &name = QString()) const { return m_folder.Path(name); }
    QString Program() const { return Path(QStringLiteral("nameprobe")); }
    bool Ready() const { return m_ready; }
    void Write(const QString &name, const QByteArray &bytes) const { m_folder.Write(name, bytes); }
    QByteArray Read(const QString &name) const { return m_folder.Read(name); }

private:
    TempFolder m_folder;
    bool m_ready = false;
};

// Builds depth nested open tags, then depth close tags, inside a root element. For example,
// Nested("a", "<b>", "</b>", 2) gives "<a><b><b></b></b></a>". At depth 100,000 with Window tags
// the result is about 1.7 MB.
QByteArray Nested(const QByteArray &root, const QByteArray &open, const QByteArray &close, int depth)
{
    return "<" + root + ">" + open.repeated(depth) + close.repeated(depth) + "</" + root + ">";
}

// True only when the file parses as a document with "settings" as its name.
bool LoadsAsSettings(const QString &fileName)
{
    XmlDocument document;
    return LoadDocumentFromFile(document, fileName, QStringLiteral("settings"));
}

TEST(FaultTable, BrokenDataFilesAtStart)
{
    // Without another user, a mode-0 file stays readable to root, so the unreadable cases would
    // test nothing.
    if (!CanRunAsNobody())
        GTEST_SKIP() << "running as root without setpriv: no other user for the unreadable files";
    const QByteArray settings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<settings>\r\n\t<BugReport>\r\n"
                                "\t\t<Name>Zo\xC3\xAB</Name>\r\n\t</BugReport>\r\n</settings>";
    const QByteArray zones = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<zones name=\"/\" servers=\"d.example\">"
                             "<item name=\".test\" inherit=\"false\" servers=\"t.example\"/></zones>";
    // 50 MiB of filler, placed in element text for settings and inside a comment for zones.
    const QByteArray big(50 * 1024 * 1024, 'p');
    // sizeof minus one drops only the terminating NUL. The NULs inside are kept, where a plain
    // C-string QByteArray would stop at the first one.
    const char notXml[] = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR{\"settings\":1}";
    // A Broken file must be moved aside to settings.xml.broken; a Valid one must be written back
    // with its content.
    enum Kind { Broken, Valid };
    const struct
    {
        const char *name;
        const char *file;
        QByteArray bytes;
        Kind kind;
        bool unreadable;
    } cases[] = {
        {"settings.xml truncated", "settings.xml", settings.left(60), Broken, false},
        {"settings.xml not XML", "settings.xml", QByteArray(notXml, sizeof notXml - 1), Broken, false},
        {"settings.xml nested 100,000 deep", "settings.xml",
         Nested("settings", "<Window>", "</Window>", 100000), Valid, false},
        {"settings.xml of 50 MB", "settings.xml", "<settings><Pad>" + big + "</Pad></settings>", Valid, false},
        {"settings.xml unreadable", "settings.xml", settings, Broken, true},
        {"settings.xml with a junk declaration", "settings.xml",
         "<?xml version=\"1.0\" xencoding=\"ISO-8859-1\"?>" + settings.mid(38), Broken, false},
        {"zones.xml truncated", "zones.xml", zones.left(70), Broken, false},
        {"zones.xml not XML", "zones.xml", "zones: [.test]\n", Broken, false},
        {"zones.xml nested 100,000 deep", "zones.xml",
         Nested("zones name=\"/\"", "<item name=\".x\">", "</item>", 100000).replace("</zones name=\"/\">", "</zones>"),
         Valid, false},
        {"zones.xml of 50 MB", "zones.xml", "<zones name=\"/\"><!--" + big + "--></zones>", Valid, false},
        {"zones.xml unreadable", "zones.xml", zones, Broken, true},
        {"zones.xml with a junk declaration", "zones.xml",
         "<?xml version=\"1.0\" xencoding=\"ISO-8859-1\"?>" + zones.mid(38), Broken, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy of the program and a new folder for each case.
        ProgramFolder folder;
        ASSERT_TRUE(folder.Ready());
        const QString file = QString::fromLatin1(c.file);
        folder.Write(file, c.bytes);
        // The program runs as nobody in a folder that nobody may write, as installed
        // for oneself.
        SetMode(folder.Path(), 0777);
        // Mode 0 keeps the program's user from opening the file; the other cases leave it readable
        // and writable to all.
        SetMode(folder.Path(file), c.unreadable ? 0 : 0666);

        // Runs as the other user, and is ended by SIGTERM once the program catches it.
        const ProgramRun run = RunProgram(folder.Program(), {}, true, true);
        ASSERT_TRUE(run.finished) << "still running";
        EXPECT_FALSE(run.crashed) << run.err.toStdString();
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // Mode 0 would also block the test's own reads below when not root.
        SetMode(folder.Path(file), 0644);

        const bool settingsCase = file == QStringLiteral("settings.xml");
        // Checked in every case. In the zones cases no settings.xml was written beforehand, so the
        // program itself must have created a loadable one.
        EXPECT_TRUE(LoadsAsSettings(folder.Path(QStringLiteral("settings.xml"))));
        if (!settingsCase) {
            EXPECT_EQ(folder.Read(file), c.bytes) << "zones.xml is never written at start or end";
        } else if (c.kind == Broken) {
            EXPECT_EQ(folder.Read(QStringLiteral("settings.xml.broken")), c.bytes) << "kept aside";
        } else {
            const QByteArray saved = folder.Read(file);
            // The slice skips the first 10 bytes, which are the "<settings>" tag, and takes the
            // next 1000. This must appear unchanged in the saved file, which may be at most 100
            // bytes shorter than what was stored.
            EXPECT_TRUE(saved.contains(c.bytes.mid(10, 1000))) << "what was stored is written back";
            EXPECT_GE(saved.size(), c.bytes.size() - 100);
        }
    }
}

// ---------------------------------------------------------------------------------
// Folders that take no writes.

TEST(FaultTable, ReadOnlyProgramFolder)
{
    if (!CanRunAsNobody())
        GTEST_SKIP() << "running as root without setpriv: no other user to test file modes with";
    ProgramFolder folder;
    ASSERT_TRUE(folder.Ready());
    const QByteArray settings = "<settings><Window><X>5</X></Window></settings>";
    const QByteArray brokenSettings = "<settings><Window>";
    // One valid and one broken settings file. Either way, a 0555 folder lets nothing be created,
    // renamed or removed in it during the run.
    for (const QByteArray &stored : {settings, brokenSettings}) {
        SCOPED_TRACE(stored.toStdString());
        folder.Write(QStringLiteral("settings.xml"), stored);
        SetMode(folder.Path(QStringLiteral("settings.xml")), 0644);
        SetMode(folder.Path(), 0555);
        const ProgramRun run = RunProgram(folder.Program(), {}, true, true);
        // Restored right after the run, so the next round's write and the folder's cleanup work.
        SetMode(folder.Path(), 0755);
        ASSERT_TRUE(run.finished) << "still running";
        EXPECT_FALSE(run.crashed) << run.err.toStdString();
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(folder.Read(QStringLiteral("settings.xml")), stored);
        // In the broken round too, no settings.xml.broken or other file may appear.
        EXPECT_EQ(FilesIn(folder.Path()), (QStringList{"nameprobe", "settings.xml"}));
    }
}

// A small tmpfs: a disk that fills up. Unmounted when the test ends.
class FullDisk
{
public:
    // Mounts a tmpfs of the given size over the temporary folder, so every file put there counts
    // against that size. m_mounted is false when the mount is refused.
    explicit FullDisk(qint64 bytes)
    {
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_mounted = ::mount("tmpfs", QFile::encodeName(Path()).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~FullDisk()
    {
        // MNT_DETACH unmounts even if something still holds a file open. The destructor body runs
        // before m_folder is destroyed, so the folder is removed after the unmount.
        if (m_mounted)
            ::umount2(QFile::encodeName(Path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool Mounted() const { return m_mounted; }
    QString Path(const QString &name = QString()) const { return m_folder.Path(name); }

    // Takes up what room is left.
    void Fill() const
    {
        QFile filler(Path(QStringLiteral("filler")));
        // Unbuffered writes reach the file system one by one, so the block that no longer fits is
        // the one that fails.
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'f');
        // Stops at the first short or failed write, which leaves less than one block, 4096 bytes,
        // of room.
        while (filler.write(block) == block.size()) {
        }
        filler.close();
    }

private:
    TempFolder m_folder;
    bool m_mounted = false;
};

TEST(FaultTable, FullDiskDuringASave)
{
    // Room for the program and the files, nothing more once filled.
    const qint64 programSize = QFileInfo(QStringLiteral(NAMEPROBE_PROGRAM)).size();
    // The program's size plus 1 MiB, enough for the three files before filling.
    FullDisk disk(programSize + 1024 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (not root, or no CAP_SYS_ADMIN)";
    const QByteArray settings = "<settings><Window><X>5</X><Y>6</Y><W>700</W><H>500</H></Window>"
                                "<BugReport><Name>Zo\xC3\xAB</Name></BugReport></settings>";
    ASSERT_TRUE(QFile::copy(QStringLiteral(NAMEPROBE_PROGRAM), disk.Path(QStringLiteral("nameprobe"))));
    WriteFile(disk.Path(QStringLiteral("settings.xml")), settings);
    WriteFile(disk.Path(QStringLiteral("zones.xml")), StoredZones);
    disk.Fill();
    // Sorted by name, as FilesIn returns them; no file may be added or removed by any step below.
    const QStringList files{"filler", "nameprobe", "settings.xml", "zones.xml"};

    // The whole program: the save at its end fails, the file stays as it was.
    const ProgramRun run = RunProgram(disk.Path(QStringLiteral("nameprobe")), {}, true);
    ASSERT_TRUE(run.finished) << "still running";
    EXPECT_FALSE(run.crashed) << run.err.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(ReadFile(disk.Path(QStringLiteral("settings.xml"))), settings);
    EXPECT_EQ(FilesIn(disk.Path()), files);

    // A save of a grown document.
    XmlDocument document;
    ASSERT_TRUE(LoadDocumentFromFile(document, disk.Path(QStringLiteral("settings.xml")), QStringLiteral("settings")));
    // 8192 bytes of e's make the document larger than the under-4096 bytes still free.
    SetValue(document, QStringLiteral("BugReport/Email"), QString(8192, u'e'));
    // The save must report failure and leave the old file intact with no temporary file beside it.
    EXPECT_FALSE(SaveDocument(&document, disk.Path(QStringLiteral("settings.xml"))));
    EXPECT_EQ(ReadFile(disk.Path(QStringLiteral("settings.xml"))), settings);
    EXPECT_EQ(FilesIn(disk.Path()), files);

    // The zones update: the backup cannot be written, so nothing else is.
    UpdateTestFolders folders;
    // From here, relative names such as zones.xml resolve on the full disk.
    QDir::setCurrent(disk.Path());
    // Content-Length 31 is exactly the length of the zones element that follows.
    TestServer server({Respond("HTTP/1.0 200 OK\r\nContent-Length: 31\r\n\r\n<zones name=\"/\" servers=\"new\"/>")});
    XmlDocument zones;
    ASSERT_TRUE(LoadDocumentFromFile(zones, QStringLiteral("zones.xml"), QStringLiteral("zones")));
    RecordingLog log;
    TUpdateOptions options;
    options.URL = QStringLiteral("http://127.0.0.1:%1/callback/").arg(server.Port());
    // The settings document loaded above serves as the update's settings.
    CheckZonesUpdate(document, zones, log, true, options);
    EXPECT_TRUE(log.Text.endsWith(QStringLiteral("Failed to backup current zones file.\n"))) << log.Text.toStdString();
    // With the backup unwritable, the new zones with servers "new" must not replace the stored
    // file.
    EXPECT_EQ(ReadFile(QStringLiteral("zones.xml")), StoredZones);
    EXPECT_EQ(FilesIn(disk.Path()), files);
}

} // namespace
