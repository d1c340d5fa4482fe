/*
 * Runs the built program as a separate process from a temporary copy in ProgramFolder, with the
 * working directory in ElsewhereFolder, and checks what it writes and how it ends. RunAndClose
 * runs it on the offscreen platform and sends SIGTERM once /proc shows that a SIGTERM handler is
 * installed. StartWithKeyboard runs it on Qt's VNC platform so that a VncKeyboard can type into
 * it, and EndWith signals that Program and times its end. Cases cover first start, broken files,
 * missing or unreachable displays, an open start-up error report, and WHOIS lookups that never
 * finish by themselves.
 */
#include "store/XmlDocument.h"
#include "TempFolder.h"
#include "VncKeyboard.h"
#include "whois/TestServer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <iostream>

namespace {

// Runs a copy of the program from its own folder while the shell stands elsewhere.
class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // NAMEPROBE_PROGRAM is the built program's path. The copy runs from a folder that the test
        // owns and reads back afterwards.
        ASSERT_TRUE(QFile::copy(QStringLiteral(NAMEPROBE_PROGRAM), ProgramFolder.Path(QStringLiteral("nameprobe"))));
    }

    // SigCgt in /proc/<pid>/status is a hexadecimal mask of caught signals, with bit n-1 for
    // signal n, so SIGTERM (15) is bit 14. Returns false while the file cannot be read or has no
    // such line.
    bool HandlesTerminate(qint64 pid)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("SigCgt:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
        return false;
    }

    // Starts the program, closes it as a logout would, and returns its exit code.
    int RunAndClose(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
    {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(ElsewhereFolder.Path(QString()));
        process.start(ProgramFolder.Path(QStringLiteral("nameprobe")), {});
        EXPECT_TRUE(process.waitForStarted());
        // Waits up to 200 tries of 10 ms, about two seconds, for the handler. A SIGTERM before
        // then would end the program by the default action instead of through its own shutdown.
        for (int i = 0; i < 200 && !HandlesTerminate(process.processId()); ++i)
            QThread::msleep(10);
        // A further 300 ms passes before the signal is sent.
        QThread::msleep(300);
        process.terminate();
        // A normal exit, not a crash or a death by signal, is expected; standard error is shown on
        // failure.
        EXPECT_TRUE(process.waitForFinished(10000));
        Output = process.readAllStandardError();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << Output.toStdString();
        return process.exitCode();
    }

    // Starts the program on Qt's VNC platform, so that a test can type into it.
    bool StartWithKeyboard(VncKeyboard &keyboard)
    {
        // The same port goes to the VNC platform and to the keyboard's Connect, which retries
        // while the server is still starting.
        const int port = TestServer::ClosedPort();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("vnc:port=%1").arg(port));
        // Qt's VNC platform leaves its screen buffers to the end of the process; in a
        // sanitizer build that alone would fail the run.
        ElsewhereFolder.Write(QStringLiteral("lsan.supp"), "leak:libqvnc.so\n");
        const QString leakOptions = environment.value(QStringLiteral("LSAN_OPTIONS"));
        // Any existing LSAN_OPTIONS are kept, with the suppressions file appended after a colon.
        environment.insert(QStringLiteral("LSAN_OPTIONS"), (leakOptions.isEmpty() ? QString() : leakOptions + u':')
                                                               + QStringLiteral("suppressions=")
                                                               + ElsewhereFolder.Path(QStringLiteral("lsan.supp")));
        Program.setProcessEnvironment(environment);
        Program.setWorkingDirectory(ElsewhereFolder.Path(QString()));
        Program.start(ProgramFolder.Path(QStringLiteral("nameprobe")), {});
        return Program.waitForStarted() && keyboard.Connect(port);
    }

    // Sends the signal and waits for the end: the milliseconds it took, or -1.
    qint64 EndWith(int signalNumber)
    {
        QElapsedTimer timer;
        timer.start();
        ::kill(pid_t(Program.processId()), signalNumber);
        // Returns -1 after ten seconds without an end, and Output is then left as it was.
        if (!Program.waitForFinished(10000))
            return -1;
        Output = Program.readAllStandardError();
        return timer.elapsed();
    }

    // Settings count as written when settings.xml loads as a "settings" document and holds
    // Window/H.
    bool SettingsWritten()
    {
        XmlDocument settings;
        QString value;
        return LoadDocumentFromFile(settings, ProgramFolder.Path(QStringLiteral("settings.xml")),
                                    QStringLiteral("settings"))
               && GetValue(settings, QStringLiteral("Window/H"), value);
    }

    TempFolder ProgramFolder;
    TempFolder ElsewhereFolder;
    QByteArray Output;
    QProcess Program;
};

TEST_F(StartupTest, FirstStartWritesSettingsOnlyInTheProgramFolder)
{
    // Exit code 0 means SIGTERM ended the program through its own shutdown.
    EXPECT_EQ(RunAndClose(), 0);

    XmlDocument settings;
    ASSERT_TRUE(LoadDocumentFromFile(settings, ProgramFolder.Path(QStringLiteral("settings.xml")),
                                     QStringLiteral("settings")));
    for (const char *key : {"Window/X", "Window/Y", "Window/W", "Window/H"}) {
        QString value;
        EXPECT_TRUE(GetValue(settings, QString::fromLatin1(key), value)) << key;
    }
    // No zones.xml is created, and nothing at all lands in the working directory.
    EXPECT_FALSE(QFile::exists(ProgramFolder.Path(QStringLiteral("zones.xml"))));
    EXPECT_TRUE(QDir(ElsewhereFolder.Path(QString())).isEmpty());
}

TEST_F(StartupTest, BadFilesAtStart)
{
    // An unterminated document.
    const QByteArray brokenZones = "<zones name=\"/\"><item name=\".com\"";
    ProgramFolder.Write(QStringLiteral("zones.xml"), brokenZones);
    // The settings file has a config root rather than settings.
    ProgramFolder.Write(QStringLiteral("settings.xml"), "<config><Window><X>5</X></Window></config>");

    EXPECT_EQ(RunAndClose(), 0);

    // The broken zones.xml must be left byte for byte.
    EXPECT_EQ(ProgramFolder.Read(QStringLiteral("zones.xml")), brokenZones);
    XmlDocument settings;
    // After the run, settings.xml loads as a settings document, so the file with the wrong root
    // was rewritten.
    EXPECT_TRUE(LoadDocumentFromFile(settings, ProgramFolder.Path(QStringLiteral("settings.xml")),
                                     QStringLiteral("settings")));
}

TEST_F(StartupTest, WithoutADisplayItSaysSoInOneLine)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With all three variables removed, the program is expected to exit with code 1 and a single
    // line of standard error that mentions "no display".
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(ProgramFolder.Path(QStringLiteral("nameprobe")), {});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 1);
    const QByteArray error = process.readAllStandardError();
    EXPECT_EQ(error.count('\n'), 1) << error.toStdString();
    EXPECT_TRUE(error.contains("no display")) << error.toStdString();
}

TEST_F(StartupTest, AnUnreachableDisplayEndsLikeNoDisplay)
{
    // Each case names a display that nothing serves. The error must quote the one expected to be
    // tried: the Wayland name when both are set, and the X display when xcb is forced.
    const struct
    {
        const char *display;
        const char *wayland;
        const char *platform;
        const char *named;
    } cases[] = {
        {":7391", nullptr, nullptr, "\":7391\""},
        {nullptr, "wayland-stale", nullptr, "\"wayland-stale\""},
        {":7391", "wayland-stale", nullptr, "\"wayland-stale\""},
        {":7391", nullptr, "xcb", "\":7391\""},
    };
    for (const auto &c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        // XDG_RUNTIME_DIR points at the empty folder, so no Wayland socket of the given name
        // exists there.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), ElsewhereFolder.Path(QString()));
        if (c.display)
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        if (c.wayland)
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(c.wayland));
        if (c.platform)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(ProgramFolder.Path(QStringLiteral("nameprobe")), {});
        ASSERT_TRUE(process.waitForFinished(20000)) << c.named;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.named;
        EXPECT_EQ(process.exitCode(), 1) << c.named;
        const QByteArray error = process.readAllStandardError();
        EXPECT_EQ(error.count('\n'), 1) << error.toStdString();
        EXPECT_TRUE(error.contains("no display") && error.contains(c.named)) << error.toStdString();
    }
}

TEST_F(StartupTest, SignalWhileTheStartUpErrorReportIsOpen)
{
    // Y holds a word where an integer is expected, which start-up reports as an error.
    ProgramFolder.Write(QStringLiteral("settings.xml"),
                        "<settings><Window><X>5</X><Y>top</Y><W>500</W></Window></settings>");
    VncKeyboard keyboard;
    ASSERT_TRUE(StartWithKeyboard(keyboard));
    // The report's box is open by the time the window list answers; give it a moment.
    QThread::msleep(300);
    // A non-negative time means SIGTERM ended the program while the report was still open.
    EXPECT_GE(EndWith(SIGTERM), 0) << "the box held the program";
    EXPECT_EQ(Program.exitCode(), 0);
    // The report's text is also expected on standard error.
    EXPECT_TRUE(Output.contains("'top' is not a valid integer value")) << Output.toStdString();
    EXPECT_TRUE(SettingsWritten());
}

// A lookup that would never end by itself: a server that trickles its answer, or
// servers that each name a new one. Closing or a signal ends the run at once, the
// exchange abandoned and the settings written.
TEST_F(StartupTest, ClosingDuringALookupEndsTheRun)
{
    // WHOIS runs on port 43, which needs a free loopback address of our own (and root).
    const QString host = QStringLiteral("127.%1.%2.1")
                             .arg(QRandomGenerator::global()->bounded(10, 250))
                             .arg(QRandomGenerator::global()->bounded(10, 250));
    // Counts referrals, so that each one adds another zero.
    std::atomic<int> named{0};
    const TestServer::Session trickle = [](TestServer::Connection &connection) {
        connection.ReadLine();
        connection.SendForever("Domain Name: EXAMPLE.TEST\r\n", std::chrono::milliseconds(50));
    };
    // "127.a.b.01", "127.a.b.001"...: new names, the same address; a few a second.
    const TestServer::Session refer = [&named, host](TestServer::Connection &connection) {
        connection.ReadLine();
        TestServer::Connection::Pause(100);
        QString next = host;
        next.insert(next.size() - 1, QString(++named, QLatin1Char('0')));
        connection.Send("Whois Server: " + next.toLatin1() + "\r\n");
    };
    const struct
    {
        const char *name;
        TestServer::Session session;
        int signalNumber; // 0: Alt+F4
    } cases[] = {
        {"trickle, SIGTERM", trickle, SIGTERM},
        {"trickle, Alt+F4", trickle, 0},
        {"endless referrals, SIGINT", refer, SIGINT},
        {"endless referrals, SIGHUP", refer, SIGHUP},
    };
    for (const auto &c : cases) {
        TestServer server(std::vector<TestServer::Session>(100, c.session), 8, host.toLatin1().constData(), 43);
        // When the server cannot take port 43 on that address, the rest is skipped.
        if (server.Port() != 43)
            GTEST_SKIP() << "no port 43 on " << host.toStdString() << " (not root?)";
        // The root zone names host as its server, and the settings switch Recursive on.
        ProgramFolder.Write(QStringLiteral("zones.xml"), "<zones name=\"/\" servers=\"" + host.toLatin1() + "\"/>");
        ProgramFolder.Write(QStringLiteral("settings.xml"),
                            "<settings><Settings><Recursive>true</Recursive></Settings></settings>");

        VncKeyboard keyboard;
        ASSERT_TRUE(StartWithKeyboard(keyboard)) << c.name;
        // Typing the name and Return into the window starts the lookup.
        ASSERT_TRUE(keyboard.Type(QStringLiteral("example.test")) && keyboard.Press(VncKeyboard::Return)) << c.name;
        // Waits up to ten seconds for the first connection, then half a second more so the
        // exchange is under way before the run is ended.
        for (int i = 0; i < 200 && server.Accepted() < 1; ++i)
            QThread::msleep(50);
        ASSERT_GE(server.Accepted(), 1) << c.name;
        QThread::msleep(500);

        qint64 elapsed = -1;
        if (c.signalNumber) {
            elapsed = EndWith(c.signalNumber);
        } else {
            QElapsedTimer timer;
            timer.start();
            // Alt is held around F4 so that the window receives Alt+F4.
            keyboard.Key(VncKeyboard::AltLeft, true);
            keyboard.Press(VncKeyboard::F4);
            keyboard.Key(VncKeyboard::AltLeft, false);
            elapsed = Program.waitForFinished(10000) ? timer.elapsed() : -1;
        }
        // The time taken and the connection count are printed for every case, whether it passes or
        // fails.
        std::cout << "[ measured ] " << c.name << ": ended " << elapsed << " ms after the request, "
                  << server.Accepted() << " connection(s)" << std::endl;
        EXPECT_GE(elapsed, 0) << c.name << ": still running";
        EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(Program.exitCode(), 0) << c.name;
        EXPECT_TRUE(SettingsWritten()) << c.name;
        // A program still running after a failed case is killed, so the next case starts without
        // it.
        if (Program.state() != QProcess::NotRunning) {
            Program.kill();
            Program.waitForFinished();
        }
    }
}

} // namespace
