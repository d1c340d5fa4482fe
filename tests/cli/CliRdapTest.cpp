/*
 * Runs the built command-line tool against a loopback WHOIS server and a TLS RDAP server, checking
 * RDAP modes, JSON output, exit status and error lines. Each case writes a zones file and an RDAP
 * bootstrap file into a temporary folder and passes them with --zones and --bootstrap. The test
 * certificate authority is trusted with --cacert, except in the test that checks refusal. A copy
 * of the program in an empty folder shows the error when HTTPS support is absent.
 */
#include "TempFolder.h"
#include "cli/CliRun.h"
#include "rdap/LoopbackPki.h"
#include "rdap/TlsTestServer.h"
#include "whois/TestServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

namespace {

// Builds a complete HTTP/1.1 reply whose Content-Length is the body's size, so the client reads
// exactly the body.
QByteArray Response(const char *status, const QByteArray &body)
{
    return QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: application/rdap+json\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

TEST(NameprobeCliRdap, ModesJsonAndExitStatus)
{
    const QByteArray record = R"({"objectClassName":"domain","ldhName":"x.good"})";
    const QByteArray notFound = R"({"errorCode":404,"title":"Not Found"})";
    // Exit code 1 follows any Error line, even when an RDAP fallback then finds the record, as the
    // default-mode case shows.
    const struct
    {
        const char *name;
        QStringList arguments;
        QByteArray response; // the RDAP server's; empty: it must not be asked
        int exitCode;
        // The tool's full standard output; the text PORT in it is replaced with the RDAP server's
        // port before comparing.
        QByteArray out;
    } cases[] = {
        {"prefer", {"--rdap", "prefer", "x.good"}, Response("200 OK", record), 0,
         "Looking for address: x.good\nRDAP query: https://127.0.0.1:PORT/rdap/domain/x.good\n"
         "Domain Name: x.good\nDone.\n"},
        {"prefer, JSON as received", {"--rdap", "prefer", "--json", "x.good"}, Response("200 OK", record), 0,
         "Looking for address: x.good\nRDAP query: https://127.0.0.1:PORT/rdap/domain/x.good\n" + record + "\nDone.\n"},
        {"prefer, not found", {"--rdap", "prefer", "x.good"}, Response("404 Not Found", notFound), 1,
         "Looking for address: x.good\nRDAP query: https://127.0.0.1:PORT/rdap/domain/x.good\n"
         "Not Found\nError: 404 Not Found\nDone.\n"},
        {"JSON of an error", {"--rdap", "prefer", "--json", "x.good"}, Response("404 Not Found", notFound), 1,
         "Looking for address: x.good\nRDAP query: https://127.0.0.1:PORT/rdap/domain/x.good\n" + notFound
             + "\nError: 404 Not Found\nDone.\n"},
        {"never", {"--rdap", "never", "x.good"}, "", 0,
         "Looking for address: x.good\nWhois server for requested address:  127.0.0.1\nwhois answer\nDone.\n"},
        {"fallback by default, after the WHOIS error", {"x.down"}, Response("200 OK", record), 1,
         "Looking for address: x.down\nWhois server for requested address:  127.0.0.3\n"
         "Error: 10061 Connection refused\nRDAP query: https://127.0.0.1:PORT/rdap/domain/x.down\n"
         "Domain Name: x.good\nDone.\n"},
        {"fallback for a name without a WHOIS server of its own", {"--rdap", "fallback", "x.orphan"},
         Response("200 OK", record), 0,
         "Looking for address: x.orphan\nRDAP query: https://127.0.0.1:PORT/rdap/domain/x.orphan\n"
         "Domain Name: x.good\nDone.\n"},
    };
    TempFolder folder;
    folder.Write(QStringLiteral("zones.xml"), "<zones name=\"/\" servers=\"127.0.0.3\">"
                                              "<item name=\".good\" inherit=\"false\" servers=\"127.0.0.1\"/>"
                                              "<item name=\".down\" inherit=\"false\" servers=\"127.0.0.3\"/></zones>");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestServer whois({TestServer::Answer("whois answer\r\n"), TestServer::Answer("whois answer\r\n")});
        TlsTestServer rdap(LoopbackPki::Shared().Loopback, {TlsTestServer::Respond(c.response)});
        // The bootstrap file is rewritten for every case because each TLS server listens on a new
        // port. All three test names map to the one local RDAP base URL.
        const QByteArray port = QByteArray::number(rdap.Port());
        folder.Write(QStringLiteral("rdap.json"),
                     R"({"services":[[["good","down","orphan"],["https://127.0.0.1:)" + port + R"(/rdap/"]]]})");

        // Shared options come first and each case's options are appended, so the case decides the
        // mode and the name.
        const CliRun run = RunCli(QStringList{"--zones", folder.Path("zones.xml"), "-p", QString::number(whois.Port()),
                                              "--bootstrap", folder.Path("rdap.json"), "--cacert",
                                              LoopbackPki::Shared().CaFile}
                                  + c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_EQ(run.out, QByteArray(c.out).replace("PORT", port));
        // An empty response marks a case in which the RDAP server must not even accept a
        // connection.
        EXPECT_EQ(rdap.Accepted(), c.response.isEmpty() ? 0 : 1);
    }
}

TEST(NameprobeCliRdap, CertificateOfAnUntrustedAuthorityIsAnErrorLine)
{
    TlsTestServer rdap(LoopbackPki::Shared().Loopback, {TlsTestServer::Respond(Response("200 OK", "{}"))});
    TempFolder folder;
    const QByteArray port = QByteArray::number(rdap.Port());
    folder.Write(QStringLiteral("rdap.json"), R"({"services":[[["test"],["https://127.0.0.1:)" + port + R"(/"]]]})");
    // Without --cacert the loopback certificate's authority is not trusted, so the query must be
    // refused. The bootstrap base URL has no /rdap/ path, which gives the shorter query address
    // below.
    const CliRun run = RunCli({"--rdap", "prefer", "--bootstrap", folder.Path("rdap.json"), "a.test"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "Looking for address: a.test\nRDAP query: https://127.0.0.1:" + port
                           + "/domain/a.test\nError: TLS certificate of 127.0.0.1 refused: unable to get local issuer "
                             "certificate\nDone.\n");
    // No TLS handshake may complete on the server side.
    EXPECT_EQ(rdap.Handshakes(), 0);
}

TEST(NameprobeCliRdap, WithoutTheHttpsModuleTheQuerySaysSo)
{
    // A copy of the program without nameprobe-https.so beside it.
    TempFolder folder;
    // Copying only the executable into an empty folder leaves no nameprobe-https.so beside it, and
    // the error names the path where the module was looked for.
    ASSERT_TRUE(QFile::copy(QStringLiteral(NAMEPROBE_CLI), folder.Path("nameprobe-cli")));
    folder.Write(QStringLiteral("rdap.json"), R"({"services":[[["test"],["https://127.0.0.1:9/"]]]})");
    QProcess process;
    process.start(folder.Path("nameprobe-cli"), {"--rdap", "prefer", "--bootstrap", folder.Path("rdap.json"), "a.test"});
    // QProcess is used directly because RunCli always starts the built program, not this copy.
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardOutput(),
              "Looking for address: a.test\nRDAP query: https://127.0.0.1:9/domain/a.test\n"
              "Error: HTTPS is not available (cannot find " + folder.Path("nameprobe-https.so").toUtf8() + ")\nDone.\n");
}

TEST(NameprobeCliRdap, UsageErrors)
{
    TempFolder folder;
    folder.Write(QStringLiteral("broken.json"), "{\"services\":");
    // In order: an unknown mode, an empty mode, an absent CA file, an absent bootstrap file and a
    // truncated JSON bootstrap.
    const QStringList cases[] = {
        {"--rdap", "always", "x.example"},
        {"--rdap", "", "x.example"},
        {"--cacert", folder.Path("absent.pem"), "x.example"},
        {"--bootstrap", folder.Path("absent.json"), "x.example"},
        {"--bootstrap", folder.Path("broken.json"), "x.example"},
    };
    for (const QStringList &arguments : cases) {
        const CliRun run = RunCli(arguments);
        // A usage error exits with 2, writes exactly one line to standard error and nothing to
        // standard output.
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    const QByteArray help = RunCli({"--help"}).out;
    // Help must list each RDAP option with its argument name.
    for (const char *option : {"--rdap <MODE>", "--json", "--cacert <FILE>", "--bootstrap <FILE>"})
        EXPECT_TRUE(help.contains(option)) << option;
}

} // namespace
