#include "whois/TestServer.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

struct CliRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

CliRun RunCli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(NAMEPROBE_CLI), arguments);
    EXPECT_TRUE(process.waitForFinished(20000));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

TEST(NameprobeCli, FollowsAReferralBetweenTwoLoopbackServers)
{
    // The registry on 127.0.0.1 refers to the registrar on 127.0.0.2, on the same port.
    TestServer registry({TestServer::Answer("Domain Name: EXAMPLE.TEST\r\nRegistrar WHOIS Server: 127.0.0.2\r\n")});
    TestServer registrar({TestServer::Answer("Registrant: Someone\r\n"), TestServer::Answer("Registrant: Someone\r\n")}, 8, "127.0.0.2",
                         registry.Port());
    TempFolder folder;
    folder.Write(QStringLiteral("zones.xml"),
                 "<zones name=\"/\"><item name=\".test\" inherit=\"false\" servers=\"127.0.0.1\"/></zones>");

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
        {{"--help"}, 0},
    };
    for (const auto &c : cases) {
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        if (c.exitCode == 2) {
            EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        }
    }
    EXPECT_EQ(RunCli({QStringLiteral("--version")}).out, QByteArray("nameprobe-cli 1.0.2\n"));
}

} // namespace
