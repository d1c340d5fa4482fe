/*
 * Drives TFormMain's "Update now" action and its first activation through GuiFixture, against a
 * local TestServer. SetUp saves the static TFormMain::UpdateOptions and points its URL at a closed
 * port, so any unplanned request fails quickly. TearDown restores the saved options so later tests
 * see the originals. PointAt redirects the URL to a test's own server, and HasStored tells whether
 * the settings document holds a key.
 */
#include "app/FormMain.h"
#include "app/GuiFixture.h"
#include "store/SettingsKeys.h"
#include "UpdateTestFolders.h"
#include "whois/TestServer.h"

#include <QTest>
#include <QTimer>

namespace {

using Connection = TestServer::Connection;

const QByteArray NewZones = R"(<?xml version="1.0" encoding="UTF-8"?><zones name="/" servers="new.example"/>)";

class ZonesUpdateWindowTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        // UpdateOptions is static and shared by every form, so it is saved here and restored in
        // TearDown.
        m_savedOptions = TFormMain::UpdateOptions;
        TFormMain::UpdateOptions.URL = QStringLiteral("http://127.0.0.1:%1/callback/").arg(TestServer::ClosedPort());
    }

    void TearDown() override
    {
        TFormMain::UpdateOptions = m_savedOptions;
        GuiFixture::TearDown();
    }

    void PointAt(const TestServer &server)
    {
        TFormMain::UpdateOptions.URL = QStringLiteral("http://127.0.0.1:%1/callback/").arg(server.Port());
    }

    bool HasStored(const QString &key) const
    {
        QString value;
        return GetValue(*SettingsDocument, key, value);
    }

    UpdateTestFolders Folders;

private:
    TUpdateOptions m_savedOptions;
};

TEST_F(ZonesUpdateWindowTest, UpdateNowRunsWithTheControlsDisabled)
{
    // The server answers once the window has been looked at while it waits.
    std::atomic<bool> looked{false};
    // The session holds its reply for up to 500 rounds of 10 ms until looked is set. This keeps
    // the form in its waiting state long enough for the timer to inspect it.
    TestServer server({[&](Connection &connection) {
        connection.ReadRequest();
        for (int round = 0; round < 500 && !looked; ++round)
            Connection::Pause(10);
        connection.Send("HTTP/1.0 200 OK\r\n\r\n" + NewZones);
    }});
    PointAt(server);
    TFormMain form;
    // A remembered address is planted so the test can show that running an update empties
    // LastAddress.
    LastAddress = QStringLiteral("example.com");
    // This earlier line must be gone by the time the request is received, as the lines seen while
    // waiting show.
    form.SynEditInfo->AddLine(QStringLiteral("earlier output"));

    bool fieldEnabled = true;
    bool zonesEnabled = true;
    QStringList linesWhileWaiting;
    QTimer look;
    look.setInterval(5);
    // The timer fires only if events are processed while trigger() is still running. The checks
    // after trigger() rely on that, since they see both the waiting state and the finished update.
    QObject::connect(&look, &QTimer::timeout, &form, [&] {
        if (server.Received(0).isEmpty())
            return;
        look.stop();
        fieldEnabled = form.ButtonedEditDomain->isEnabled();
        zonesEnabled = form.Zones1->isEnabled();
        // A second run is refused while the first waits.
        form.Updatenow1->trigger();
        linesWhileWaiting = form.SynEditInfo->Lines();
        looked = true;
    });
    look.start();
    form.Updatenow1->trigger();

    EXPECT_FALSE(fieldEnabled);
    EXPECT_FALSE(zonesEnabled);
    EXPECT_EQ(linesWhileWaiting, QStringList{QStringLiteral("Looking for zones updates...")});
    EXPECT_EQ(form.SynEditInfo->Lines(),
              (QStringList{"Looking for zones updates...", "Backuping current zones file to zones.xml.old",
                           "Updating current zones data.", "Zones data updated succesfully.", "Updates completed."}));
    EXPECT_TRUE(form.ButtonedEditDomain->isEnabled());
    EXPECT_TRUE(form.Zones1->isEnabled());
    // A finished update leaves LastAddress empty.
    EXPECT_TRUE(LastAddress.isEmpty());
    EXPECT_EQ(server.Accepted(), 1);
    EXPECT_EQ(UpdateTestFolders::Read(QStringLiteral("zones.xml")).contains("new.example"), true);
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(ZonesUpdateWindowTest, RefusedWhileALookupRuns)
{
    TFormMain form;
    // A disabled domain field counts as a lookup in progress. The update is refused without
    // touching the log, the settings or the field.
    form.ButtonedEditDomain->setEnabled(false);
    form.SynEditInfo->AddLine(QStringLiteral("kept"));
    form.Updatenow1->trigger();
    EXPECT_EQ(form.SynEditInfo->Lines(), QStringList{QStringLiteral("kept")});
    EXPECT_FALSE(HasStored(SettingsKeys::LastUpdated));
    EXPECT_FALSE(form.ButtonedEditDomain->isEnabled());
}

TEST_F(ZonesUpdateWindowTest, StoredValueThatIsNoNumberGoesToTheErrorReport)
{
    // "often" cannot be parsed as a number, so its conversion error goes to Errors. The info pane
    // is left cleared and both controls are enabled again.
    SetValue(*SettingsDocument, SettingsKeys::Updates, QStringLiteral("often"));
    TFormMain form;
    form.SynEditInfo->AddLine(QStringLiteral("cleared"));
    form.Updatenow1->trigger();
    EXPECT_EQ(Errors, QStringList{QStringLiteral("'often' is not a valid integer value")});
    EXPECT_EQ(form.SynEditInfo->LineCount(), 0);
    EXPECT_TRUE(form.ButtonedEditDomain->isEnabled());
    EXPECT_TRUE(form.Zones1->isEnabled());
    EXPECT_FALSE(HasStored(SettingsKeys::LastUpdated));
}

// Updates "0" makes no request yet still clears the "before" line. Updates "1" with no LastUpdated
// asks once and logs the server's 404.
TEST_F(ZonesUpdateWindowTest, FirstActivationChecksTheScheduleOnce)
{
    const struct
    {
        const char *updates;
        QStringList lines;
        int requests;
    } cases[] = {
        {"0", {}, 0},
        {"1", {"Looking for zones updates...", "Update failed. Returned error code: ", "404 Not Found"}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.updates);
        SetValue(*SettingsDocument, SettingsKeys::Updates, QString::fromLatin1(c.updates));
        TestServer server({[](Connection &connection) {
            connection.ReadRequest();
            connection.Send("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        }});
        PointAt(server);
        TFormMain form;
        form.SynEditInfo->AddLine(QStringLiteral("before"));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        EXPECT_FALSE(form.FirstActivation);
        EXPECT_EQ(form.SynEditInfo->Lines(), c.lines);
        EXPECT_EQ(HasStored(SettingsKeys::LastUpdated), c.requests > 0);
        // Running the check on activation must not move the keyboard focus away from the domain
        // field.
        EXPECT_TRUE(form.ButtonedEditDomain->hasFocus()) << "the field keeps the focus";

        // Later activations do nothing.
        QWidget other;
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        EXPECT_EQ(form.SynEditInfo->Lines(), c.lines);
        EXPECT_EQ(server.Accepted(), c.requests);
    }
}

} // namespace
