/*
 * Tests CheckZonesUpdate end to end against a local TestServer and real files. The fixture writes
 * OldZones to zones.xml, loads it, then edits the loaded copy, so the in-memory document,
 * zones.xml and zones.xml.old can each be told apart afterwards. Run points Options.URL at the
 * server's port and calls CheckZonesUpdate. Options.Now reads the fixture's Now, so the stored
 * LastUpdated value is fixed. Each test then checks the recorded log lines, the servers attribute
 * held in memory, the bytes of both files and the stored settings.
 */
#include "update/ZonesUpdate.h"

#include "log/LogText.h"
#include "store/SettingsKeys.h"
#include "store/ValueConversion.h"
#include "update/InstallationId.h"
#include "UpdateTestFolders.h"
#include "whois/TestServer.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

using Connection = TestServer::Connection;

// Keeps every log line in Lines so a test can compare the whole log at once. AppendToLog splits
// its text with SplitLogLines, so one multi-line append becomes several entries.
class RecordingLog : public LogSink
{
public:
    void Clear() override { Lines.clear(); }
    void AddLine(const QString &line) override { Lines << line; }
    void AppendToLog(const QString &text) override { Lines << SplitLogLines(text); }
    void ScrollLogToEnd() override {}

    QStringList Lines;
};

// Both documents differ only in the servers attribute, which Servers() reads to tell which data is
// in memory. OldZones is also the exact file content, so a byte-for-byte match shows that
// zones.xml was not rewritten.
const QByteArray OldZones = R"(<?xml version="1.0" encoding="UTF-8"?><zones name="/" servers="old.example"/>)";
const QByteArray NewZones = R"(<?xml version="1.0" encoding="UTF-8"?><zones name="/" servers="new.example"/>)";

// The session reads one request and then sends the given bytes. The response is captured by value
// because the lambda runs after Respond has returned.
TestServer::Session Respond(const QByteArray &response)
{
    return [response](Connection &connection) {
        connection.ReadRequest();
        connection.Send(response);
    };
}

// Content-Length is the body's byte count, so a body of "ok" gives "Content-Length: 2". An empty
// body gives "Content-Length: 0".
QByteArray Ok(const QByteArray &body)
{
    return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// What SaveDocument writes for a document.
QByteArray Saved(XmlDocument &document)
{
    // Writing to a scratch file and reading it back yields the serialisation that SaveDocument
    // itself produces. Tests compare against that instead of a hand-written XML literal.
    const QString name = QStringLiteral("saved-for-comparison.xml");
    // This is EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in
    // functions returning void.
    EXPECT_TRUE(SaveDocument(&document, name));
    const QByteArray bytes = UpdateTestFolders::Read(name);
    QFile::remove(name);
    return bytes;
}

class ZonesUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateDocument(Settings, QStringLiteral("settings")));
        UpdateTestFolders::Write(QStringLiteral("zones.xml"), OldZones);
        ASSERT_TRUE(LoadDocumentFromFile(Zones, QStringLiteral("zones.xml"), QStringLiteral("zones")));
        // The backup is the document in memory, not a copy of the file.
        Zones.DocumentElement().attribute("servers").set_value("edited.example");
        // The lambda captures this rather than a copy of the time. A test that assigns Now later
        // therefore moves the clock that CheckZonesUpdate sees.
        Options.Now = [this] { return Now; };
    }

    // Force defaults to true, so most tests bypass the schedule. The schedule test passes its own
    // flag.
    void Run(int port, bool force = true)
    {
        Options.URL = QStringLiteral("http://127.0.0.1:%1/callback/").arg(port);
        CheckZonesUpdate(Settings, Zones, Log, force, Options);
    }

    // Reads the document in memory, not the file, so it shows which data CheckZonesUpdate left in
    // use.
    QString Servers() const { return FromXml(Zones.DocumentElement().attribute("servers").value()); }

    QString Stored(const QString &key) const
    {
        // If the key is absent, GetValue's result is ignored and the value stays empty. Tests
        // treat an empty result as "not stored".
        QString value;
        GetValue(Settings, key, value);
        return value;
    }

    // As the first member it is constructed before, and destroyed after, every other member of the
    // fixture.
    UpdateTestFolders Folders;
    XmlDocument Settings;
    XmlDocument Zones;
    RecordingLog Log;
    TUpdateOptions Options;
    // The time is half a second past noon. The first test expects it to be stored as 1709294400,
    // which is 2024-03-01 12:00:00 as whole UTC seconds.
    QDateTime Now = QDateTime(QDate(2024, 3, 1), QTime(12, 0, 0, 500));
};

const QString Looking = QStringLiteral("Looking for zones updates...");
const QString Backuping = QStringLiteral("Backuping current zones file to zones.xml.old");
const QString Updating = QStringLiteral("Updating current zones data.");
const QString Invalid = QStringLiteral("Zones data is invalid. Trying to restore from backup.");

// Taking edited before Run matters: the backup must hold the edited in-memory document, not
// OldZones. After the update, zones.xml must equal the new document as SaveDocument writes it.
TEST_F(ZonesUpdateTest, ValidZonesAreTakenAndSaved)
{
    TestServer server({Respond(Ok(NewZones))});
    const QByteArray edited = Saved(Zones);
    Run(server.Port());

    EXPECT_EQ(Log.Lines, (QStringList{Looking, Backuping, Updating, "Zones data updated succesfully.",
                                      "Updates completed."}));
    EXPECT_EQ(Servers(), QStringLiteral("new.example"));
    EXPECT_EQ(UpdateTestFolders::Read(QStringLiteral("zones.xml.old")), edited);
    EXPECT_EQ(UpdateTestFolders::Read(QStringLiteral("zones.xml")), Saved(Zones));
    EXPECT_NE(UpdateTestFolders::Read(QStringLiteral("zones.xml")), OldZones);
    EXPECT_EQ(Stored(SettingsKeys::LastUpdated), QStringLiteral("1709294400")) << "12:00:00.500 rounds to even";
}

TEST_F(ZonesUpdateTest, RequestIsTheFormPost)
{
    TestServer server({Respond(Ok(NewZones))});
    Run(server.Port());
    QString guid = GetInstallationId();
    // The braces are percent-encoded because the form body escapes them. The body
    // "action=update&guid=" is 19 bytes and the closing "&" adds 1, so Content-Length 62 leaves 42
    // bytes for the encoded guid.
    guid.replace(QLatin1Char('{'), QStringLiteral("%7B")).replace(QLatin1Char('}'), QStringLiteral("%7D"));
    EXPECT_EQ(server.Received(0), "POST /callback/? HTTP/1.0\r\n"
                                  "Host: 127.0.0.1:" + QByteArray::number(server.Port()) + "\r\n"
                                  "Keep-Alive: 300\r\nConnection: keep-alive\r\n"
                                  "User-Agent: Nameprobe 1.0.2\r\n"
                                  "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 62\r\n\r\n"
                                  "action=update&guid=" + guid.toLatin1() + "&");

    // What the wire does not show.
    const TThreadParams request = ZonesUpdateRequest(QStringLiteral("http://h/callback/"), QStringLiteral("G"));
    // These fields never reach the wire: only the URL is used to address the server, and the POST
    // pairs alone make up the body.
    EXPECT_EQ(request.Mode, rmHTTP);
    EXPECT_EQ(request.Timeout, 5000);
    EXPECT_TRUE(request.GetData.isEmpty());
    EXPECT_TRUE(request.Host.isEmpty() && request.Port == 0 && request.Query.isEmpty());
    EXPECT_EQ(request.OnDone, &OnUpdateDone);
}

TEST_F(ZonesUpdateTest, DataThatIsNoZonesDocumentRestoresTheBackup)
{
    // The bodies are an empty body, non-XML, a wrong root element, an unclosed element and a bare
    // declaration. Every one of them must take the same restore path.
    const QByteArray bodies[] = {"", "not XML at all", "<settings/>", "<zones name=\"/\">", "<?xml version=\"1.0\"?>"};
    for (const QByteArray &body : bodies) {
        SCOPED_TRACE(body.toStdString());
        // Clearing the log per case keeps the expected lines per body. zones.xml.old is simply
        // overwritten by each run.
        Log.Clear();
        TestServer server({Respond(Ok(body))});
        const QByteArray edited = Saved(Zones);
        Run(server.Port());
        EXPECT_EQ(Log.Lines, (QStringList{Looking, Backuping, Updating, Invalid}));
        // Restoring puts back the edited in-memory document, and zones.xml itself is never
        // touched.
        EXPECT_EQ(Servers(), QStringLiteral("edited.example"));
        EXPECT_EQ(UpdateTestFolders::Read(QStringLiteral("zones.xml.old")), edited);
        EXPECT_EQ(UpdateTestFolders::Read(QStringLiteral("zones.xml")), OldZones) << "byte for byte";
    }
}

TEST_F(ZonesUpdateTest, FailedExchangesAreLoggedWithTheirStatus)
{
    const auto closeAtOnce = [](Connection &connection) { connection.ReadRequest(); };
    // A null session means no server is started, so Run is aimed at a closed port.
    const struct
    {
        const char *name;
        TestServer::Session session; // none: nothing listens
        const char *statusLine;
    } cases[] = {
        {"404", Respond("HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here."), "404 Not Found"},
        {"no reason phrase", Respond("HTTP/1.1 503\r\nContent-Length: 0\r\n\r\n"), "503 "},
        {"no status line", closeAtOnce, "0 "},
        {"refused", nullptr, "500 "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Log.Clear();
        // A stale value of "12" is planted so the check below can show that even a failed attempt
        // overwrites LastUpdated with Now.
        SetValue(Settings, SettingsKeys::LastUpdated, QStringLiteral("12"));
        if (c.session) {
            TestServer server({c.session});
            Run(server.Port());
        } else {
            Run(TestServer::ClosedPort());
        }
        // The log shows the status code and reason phrase as one line. With no status line the
        // code is 0, and with no connection it is 500; each has an empty reason.
        EXPECT_EQ(Log.Lines, (QStringList{Looking, "Update failed. Returned error code: ", c.statusLine}));
        EXPECT_EQ(Stored(SettingsKeys::LastUpdated), QStringLiteral("1709294400")) << "a failed attempt counts";
        // A failed exchange stops before the backup step, so no zones.xml.old appears and memory
        // keeps the edited data.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("zones.xml.old")));
        EXPECT_EQ(UpdateTestFolders::Read(QStringLiteral("zones.xml")), OldZones);
        EXPECT_EQ(Servers(), QStringLiteral("edited.example"));
    }
}

TEST_F(ZonesUpdateTest, FilesThatCannotBeWritten)
{
    // The backup cannot be written: nothing changes.
    {
        TestServer server({Respond(Ok(NewZones))});
        // A directory named zones.xml.old makes the backup write fail. The directory is removed
        // afterwards so the second block starts clean.
        ASSERT_TRUE(QDir().mkdir(QStringLiteral("zones.xml.old")));
        Run(server.Port());
        EXPECT_EQ(Log.Lines, (QStringList{Looking, Backuping, "Failed to backup current zones file."}));
        EXPECT_EQ(Servers(), QStringLiteral("edited.example"));
        EXPECT_EQ(UpdateTestFolders::Read(QStringLiteral("zones.xml")), OldZones);
        ASSERT_TRUE(QDir().rmdir(QStringLiteral("zones.xml.old")));
    }
    // zones.xml cannot be written: said so, and the new data is in use.
    {
        Log.Clear();
        TestServer server({Respond(Ok(NewZones))});
        // Replacing zones.xml with a directory makes the final save fail. The log still reports
        // success first, and the new data stays in memory.
        ASSERT_TRUE(QFile::remove(QStringLiteral("zones.xml")));
        ASSERT_TRUE(QDir().mkdir(QStringLiteral("zones.xml")));
        Run(server.Port());
        EXPECT_EQ(Log.Lines, (QStringList{Looking, Backuping, Updating, "Zones data updated succesfully.",
                                          "Could not save zones.xml.", "Updates completed."}));
        EXPECT_EQ(Servers(), QStringLiteral("new.example"));
    }
}

TEST_F(ZonesUpdateTest, BackupThatDoesNotLoadEither)
{
    // A document whose top element is not "zones" backs up fine but does not restore.
    EXPECT_FALSE(LoadDocumentFromText(Zones, QStringLiteral("<other/>"), QStringLiteral("zones")));
    TestServer server({Respond(Ok("not XML"))});
    Run(server.Port());
    EXPECT_EQ(Log.Lines, (QStringList{Looking, Backuping, Updating, Invalid,
                                      "Can not restore data from backup. Something is really going wrong :("}));
    EXPECT_EQ(UpdateTestFolders::Read(QStringLiteral("zones.xml")), OldZones);
}

// Updates selects the interval: 0 never, 1 daily, 2 weekly, 3 monthly. Any other value, or none at
// all, asks only when forced. A due check asks only when strictly more than the interval has
// passed. Daily from 1709208000 (Feb 29 12:00 UTC) is not due at Mar 1 12:00:00 but is due one
// second later. Monthly from Jan 31 10:00 lands on Feb 29 10:00.
TEST_F(ZonesUpdateTest, ScheduleDecidesWhetherToAsk)
{
    const char *absent = nullptr;
    const struct
    {
        const char *name;
        const char *updates;
        const char *lastUpdated;
        QDateTime now;
        bool force;
        bool asks;
    } cases[] = {
        {"no schedule", absent, absent, Now, false, false},
        {"no schedule, forced", absent, absent, Now, true, true},
        {"never", "0", "0", Now, false, false},
        {"not chosen", "-1", absent, Now, false, false},
        {"unknown", "7", absent, Now, false, false},
        {"daily, never attempted", "1", absent, Now, false, true},
        {"daily, exactly one day", "1", "1709208000", QDateTime(QDate(2024, 3, 1), QTime(12, 0)), false, false},
        {"daily, one second more", "1", "1709208000", QDateTime(QDate(2024, 3, 1), QTime(12, 0, 1)), false, true},
        {"daily, not due but forced", "1", "1709208000", QDateTime(QDate(2024, 3, 1), QTime(11, 0)), true, true},
        {"weekly, stored 0", "2", "0", Now, false, true},
        {"monthly from Jan 31, Feb 29 10:00", "3", "1706695200", QDateTime(QDate(2024, 2, 29), QTime(10, 0)), false,
         false},
        {"monthly from Jan 31, Feb 29 10:00:01", "3", "1706695200", QDateTime(QDate(2024, 2, 29), QTime(10, 0, 1)),
         false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The settings document is recreated for each case so no key from the previous case
        // lingers.
        ASSERT_TRUE(CreateDocument(Settings, QStringLiteral("settings")));
        if (c.updates)
            SetValue(Settings, SettingsKeys::Updates, QString::fromLatin1(c.updates));
        if (c.lastUpdated)
            SetValue(Settings, SettingsKeys::LastUpdated, QString::fromLatin1(c.lastUpdated));
        Log.Clear();
        Now = c.now;
        // The closed port makes any request fail at once with 500, so the log shows whether a
        // request was made.
        Run(TestServer::ClosedPort(), c.force);
        if (c.asks) {
            EXPECT_EQ(Log.Lines, (QStringList{Looking, "Update failed. Returned error code: ", "500 "}));
            // The expected value reads the case's clock time as UTC seconds, matching how Now is
            // stored.
            EXPECT_EQ(Stored(SettingsKeys::LastUpdated),
                      QString::number(QDateTime(c.now.date(), c.now.time(), Qt::UTC).toSecsSinceEpoch()));
        } else {
            EXPECT_TRUE(Log.Lines.isEmpty());
            EXPECT_EQ(Stored(SettingsKeys::LastUpdated), QString::fromLatin1(c.lastUpdated));
        }
    }
}

// A stored value that is not a number raises EConvertError out of CheckZonesUpdate, even when
// forced. Nothing is logged, and LastUpdated keeps its old value: "soon", or absent when only
// Updates was bad.
TEST_F(ZonesUpdateTest, StoredValuesThatAreNoNumbersRaise)
{
    const struct
    {
        QLatin1StringView key;
        const char *error;
    } cases[] = {
        {SettingsKeys::LastUpdated, "'soon' is not a valid integer value"},
        {SettingsKeys::Updates, "'soon' is not a valid integer value"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.data());
        ASSERT_TRUE(CreateDocument(Settings, QStringLiteral("settings")));
        // Updates is set to "1" so that the LastUpdated case actually reaches the parsing of
        // LastUpdated.
        SetValue(Settings, SettingsKeys::Updates, QStringLiteral("1"));
        SetValue(Settings, c.key, QStringLiteral("soon"));
        try {
            Run(TestServer::ClosedPort(), true);
            ADD_FAILURE() << "no error raised";
        } catch (const EConvertError &error) {
            EXPECT_STREQ(error.what(), c.error);
        }
        EXPECT_TRUE(Log.Lines.isEmpty());
        EXPECT_EQ(Stored(SettingsKeys::LastUpdated), c.key == SettingsKeys::LastUpdated ? "soon" : "");
    }
}

} // namespace
