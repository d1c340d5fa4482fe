/*
 * Checks that closing the main form while a zones update waits on the server ends that wait, and
 * that the answer arriving afterwards changes nothing. The fixture's zones document is first
 * loaded from a file. A test server holds its reply until a shared flag is set, and a timer closes
 * the form once the server has seen the request. After the trigger returns, the test waits for the
 * worker thread to end. It then checks that the stored result, the document revision and the zones
 * file on disk are all untouched.
 */
#include "app/FormMain.h"
#include "app/GuiFixture.h"
#include "store/SettingsKeys.h"
#include "UpdateTestFolders.h"
#include "whois/TestServer.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <thread>

namespace {

using Connection = TestServer::Connection;

class CloseDuringUpdateTest : public GuiFixture
{
protected:
    UpdateTestFolders Folders;
};

TEST_F(CloseDuringUpdateTest, ClosingEndsTheWaitAndTheLateAnswerIsDropped)
{
    const QByteArray zones = R"(<?xml version="1.0" encoding="UTF-8"?><zones name="/" servers="old.example"/>)";
    UpdateTestFolders::Write(QStringLiteral("zones.xml"), zones);
    ASSERT_TRUE(LoadDocumentFromFile(*ZonesDocument, QStringLiteral("zones.xml"), QStringLiteral("zones")));
    // Compared at the end: an unchanged revision shows the late answer was never applied to the
    // document.
    const quint64 revision = ZonesDocument->Revision;

    // The answer, a valid zones document, comes only after the window has closed.
    std::atomic<bool> closed{false};
    TestServer server({[&](Connection &connection) {
        connection.ReadRequest();
        // The server checks the shared flag every 10 ms for at most 500 rounds, so it answers
        // right after the close or after about five seconds, whichever comes first.
        for (int round = 0; round < 500 && !closed; ++round)
            Connection::Pause(10);
        connection.Send("HTTP/1.0 200 OK\r\n\r\n<zones name=\"/\" servers=\"new.example\"/>");
    }});
    const TUpdateOptions savedOptions = TFormMain::UpdateOptions;
    TFormMain::UpdateOptions.URL = QStringLiteral("http://127.0.0.1:%1/callback/").arg(server.Port());
    // The URL is pointed at the local server for this test only. The guard copies the saved
    // options back in its destructor, so they are restored even when an ASSERT returns early;
    // savedOptions is declared first, so the reference outlives the guard.
    struct Restore
    {
        const TUpdateOptions &saved;
        ~Restore() { TFormMain::UpdateOptions = saved; }
    } restore{savedOptions};
    TFormMain form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    QTimer closer;
    closer.setInterval(5);
    // The timer can fire only while trigger() keeps the GUI event loop running. Closing only after
    // the server has recorded the request puts the close inside the update's wait rather than
    // before the update starts.
    QObject::connect(&closer, &QTimer::timeout, &form, [&] {
        if (!server.Received(0).isEmpty()) {
            closer.stop();
            form.close();
        }
    });
    closer.start();
    form.Updatenow1->trigger();
    // Set only once trigger() has returned, which is after the close, so the server sends its
    // answer too late to be used.
    closed = true;

    EXPECT_TRUE(WaitsAbandoned());
    EXPECT_EQ(form.SynEditInfo->Lines(), QStringList{QStringLiteral("Looking for zones updates...")});
    EXPECT_TRUE(form.ButtonedEditDomain->isEnabled());

    // Let the worker deliver its outcome and end.
    QElapsedTimer clock;
    clock.start();
    // Allows the worker up to ten seconds. The loop sleeps without processing events, so nothing
    // on the GUI side can pick up the outcome meanwhile.
    while (LiveWorkerCount() > 0 && clock.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(LiveWorkerCount(), 0);
    EXPECT_EQ(UpdateResult.StatusCode, 0) << "an outcome after the close is not stored";
    EXPECT_EQ(ZonesDocument->Revision, revision);
    // No backup of the zones file was made, and the next line checks that the file's bytes are the
    // ones written at the start.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("zones.xml.old")));
    EXPECT_EQ(UpdateTestFolders::Read(QStringLiteral("zones.xml")), zones);
    EXPECT_TRUE(Errors.isEmpty());
}

} // namespace
