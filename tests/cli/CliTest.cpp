/*
 * Runs the built command-line tool against loopback WHOIS test servers. It checks output, error
 * lines and exit status for referrals, refused connections, usage errors, names that send no
 * query, a bracketed IPv6 host and control characters. RunCliOnTerminal repeats a run with
 * standard output on a pseudo-terminal, so that terminal escaping can be compared with piped
 * output.
 */
#include "whois/TestServer.h"
#include "TempFolder.h"
#include "cli/CliRun.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

TEST(NameprobeCli, FollowsAReferralBetweenTwoLoopbackServers)
{
    // The registry on 127.0.0.1 refers to the registrar on 127.0.0.2, on the same port.
    TestServer registry({TestServer::Answer("Domain Name: EXAMPLE.TEST\r\nRegistrar WHOIS Server: 127.0.0.2\r\n")});
    TestServer registrar({TestServer::Answer("Registrant: Someone\r\n"), TestServer::Answer("Registrant: Someone\r\n")}, 8, "127.0.0.2",
                         registry.Port());
    TempFolder folder;
    folder.Write(QStringLiteral("zones.xml"),
                 "<zones name=\"/\"><item name=\".test\" inherit=\"false\" servers=\"127.0.0.1\"/></zones>");

    // The name is given in mixed case, and both the output and the query sent to the registrar
    // show it in lower case.
    const CliRun run = RunCli({QStringLiteral("-r"), QStringLiteral("-p"), QString::number(registry.Port()),
                            QStringLiteral("--zones"), folder.Path(QStringLiteral("zones.xml")),
                            QStringLiteral("Example.Test")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QByteArray("Looking for address: example.test\n"
                                  "Whois server for requested address:  127.0.0.1\n"
                                  "Domain Name: EXAMPLE.TEST\n"
                                  "Registrar WHOIS Server: 127.0.0.2\n"
                                  "Registrant: Someone\n"
                                  "Done.\n"));
    EXPECT_EQ(registrar.Received(0), QByteArray("example.test\r\n"));
}

TEST(NameprobeCli, ErrorLineSetsTheExitStatus)
{
    // A port with no listener makes both names fail. The run still goes on to the second name and
    // ends each one with Done.
    const CliRun run = RunCli({QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                            QString::number(TestServer::ClosedPort()), QStringLiteral("a.example"),
                            QStringLiteral("b.example")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.count("Error: 10061 Connection refused\n"), 2);
    EXPECT_EQ(run.out.count("Done.\n"), 2);
}

TEST(NameprobeCli, UsageAndVersion)
{
    const struct
    {
        QStringList arguments;
        int exitCode;
    } cases[] = {
        {{}, 2},
        {{"--port", "0", "x.example"}, 2},
        {{"--timeout", "soon", "x.example"}, 2},
        {{"--zones", "/nonexistent/zones.xml", "x.example"}, 2},
        {{"--bogus", "x.example"}, 2},
        {{""}, 2},
        {{"x.example", " \t "}, 2},
        {{"--help"}, 0},
    };
    for (const auto &c : cases) {
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        // Every usage error writes exactly one line to standard error; help is only checked for
        // its exit code.
        if (c.exitCode == 2) {
            EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        }
    }
    EXPECT_EQ(RunCli({QStringLiteral("--version")}).out, QByteArray("nameprobe-cli 1.0.2\n"));
}

TEST(NameprobeCli, NamesThatAskNothingFail)
{
    TestServer server({TestServer::Answer("answer\r\n")});
    TempFolder folder;
    folder.Write(QStringLiteral("zones.xml"), "<zones name=\"/\"/>");
    const struct
    {
        const char *name;
        QStringList arguments;
        QByteArray out;
        int errorLines;
    } cases[] = {
        {"no server",
         {"--zones", folder.Path(QStringLiteral("zones.xml")), "a.example"},
         "Looking for address: a.example\nWhois server for requested address:  \nDone.\n",
         1},
        {"control character",
         {"-h", "127.0.0.1", "-p", QString::number(server.Port()), "a.example\r\nb.example"},
         "Error: the name holds the control character U+000D; nothing was asked.\n",
         0},
    };
    // With the empty zones file no server is found, which is reported on standard error. A name
    // holding CR is refused on standard output before any connection. Accepted stays zero across
    // both.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err.count('\n'), c.errorLines) << run.err.toStdString();
    }
    EXPECT_EQ(server.Accepted(), 0);
}

TEST(NameprobeCli, BracketedIpv6Host)
{
    TestServer server({TestServer::Answer("over IPv6\r\n"), TestServer::Answer("")}, 8, "::1");
    // Skipped rather than failed when ::1 cannot be bound.
    if (!server.Listening())
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    const CliRun run = RunCli({"-h", "[::1]", "-p", QString::number(server.Port()), "x.example"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QByteArray("Looking for address: x.example\nWhois server for requested address:  [::1]\n"
                                  "over IPv6\nDone.\n"));
}

// Standard output on a pseudo-terminal, as when the tool runs in a terminal window.
QByteArray RunCliOnTerminal(const QStringList &arguments)
{
    // On failure a marker text is returned, so the caller's contains checks fail instead of the
    // test crashing.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return "no pseudo-terminal";
    const QByteArray slave = ::ptsname(master);
    QProcess process;
    // Runs in the child before the program starts. The slave side becomes standard output, and
    // O_NOCTTY keeps it from becoming the child's controlling terminal.
    process.setChildProcessModifier([slave] {
        const int fd = ::open(slave.constData(), O_RDWR | O_NOCTTY);
        ::dup2(fd, STDOUT_FILENO);
    });
    process.start(QStringLiteral(NAMEPROBE_CLI), arguments);
    EXPECT_TRUE(process.waitForFinished(20000));
    QByteArray out;
    char buffer[4096];
    pollfd poller{master, POLLIN, 0};
    // After the child exits, the master is drained until 200 ms pass with no data. A read
    // returning zero or an error also ends the loop, as when the slave side has closed.
    while (::poll(&poller, 1, 200) > 0) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, n);
    }
    ::close(master);
    return out;
}

TEST(NameprobeCli, ControlCharactersReachOnlyPipesAsTheyCame)
{
    // One answer mixing escape sequences, other control characters and a tab, and ending in CR LF.
    const QByteArray answer = "\x1B]0;owned\x07\x1B[31mred\xC2\x9B\tend\r\n";
    TestServer server({TestServer::Answer(answer), TestServer::Answer(""), TestServer::Answer(answer),
                       TestServer::Answer("")});
    const QStringList arguments{"-h", "127.0.0.1", "-p", QString::number(server.Port()), "x.example"};

    const CliRun piped = RunCli(arguments);
    // Through a pipe the bytes arrive unchanged, except that CR LF becomes LF.
    EXPECT_TRUE(piped.out.contains("\x1B]0;owned\x07\x1B[31mred\xC2\x9B\tend\n")) << piped.out.toStdString();

    const QByteArray shown = RunCliOnTerminal(arguments);
    // On the terminal the same control characters arrive as visible characters, and the tab is
    // kept.
    EXPECT_TRUE(shown.contains("\xE2\x90\x9B]0;owned\xE2\x90\x87\xE2\x90\x9B[31mred\xEF\xBF\xBD\tend"))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains('\x1B'));
    EXPECT_TRUE(shown.contains("Done."));
}

} // namespace
