/*
 * Tests the main window on GuiFixture, using shared state such as SettingsDocument, ZonesDocument,
 * Errors, LastAddress and LookupPending. They also use TFormMain's static hooks: AskSaveFileName
 * answers the save dialog without showing it, and LookupOptions points lookups at a local
 * TestServer. Covered areas are menu captions, shortcuts and icons, geometry read from and stored
 * into settings, Save as output, New, and a lookup's log and error paths.
 */
#include "app/FormMain.h"
#include "app/ImageModule.h"
#include "store/SettingsKeys.h"
#include "GuiFixture.h"
#include "TempFolder.h"
#include "whois/TestServer.h"

#include <QMenuBar>
#include <QScreen>
#include <QTest>

namespace {

class FormMainTest : public GuiFixture
{
};

// Example: [separator, A, separator, separator, B, separator] gives [A, "-", B]. Leading
// separators and runs of separators drop out, and a trailing one is removed.
QStringList VisibleItems(QMenu *menu)
{
    // What the menu shows, separators collapsed as the menu draws them.
    QStringList items;
    for (QAction *action : menu->actions()) {
        if (!action->isVisible())
            continue;
        if (action->isSeparator() && (items.isEmpty() || items.last() == QLatin1String("-")))
            continue;
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    if (!items.isEmpty() && items.last() == QLatin1String("-"))
        items.removeLast();
    return items;
}

// BindPictures with a TDM must give every listed action an icon. "Update  now" is expected with
// its double space. Report bug has a caption and icon yet must not be among Help's visible items.
TEST_F(FormMainTest, MenuCaptionsShortcutsAndPictures)
{
    TFormMain form;
    TDM dm;
    form.BindPictures(dm);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Nameprobe"));
    EXPECT_FALSE(form.windowIcon().isNull());

    const struct
    {
        QAction *item;
        const char *caption;
        const char *shortcut;
    } items[] = {
        {form.New1, "New", "Ctrl+N"},           {form.Saveas1, "Save as...", "Ctrl+S"},
        {form.Exit1, "Exit", "Alt+F4"},         {form.Zones1, "Zones", "F9"},
        {form.Settings1, "Settings", "F10"},    {form.Updatenow1, "Update  now", ""},
        {form.Website1, "Visit Website", ""},   {form.Reportbug1, "Report bug", ""},
        {form.About1, "About", "F1"},
    };
    for (const auto &item : items) {
        EXPECT_EQ(item.item->text(), QString::fromUtf8(item.caption));
        EXPECT_EQ(item.item->shortcut().toString(), QString::fromUtf8(item.shortcut)) << item.caption;
        EXPECT_FALSE(item.item->icon().isNull()) << item.caption;
    }
    EXPECT_EQ(form.menuBar()->actions().size(), 3);
    EXPECT_EQ(VisibleItems(form.Whois1), (QStringList{"New", "Save as...", "-", "Exit"}));
    EXPECT_EQ(VisibleItems(form.Help1), (QStringList{"Update  now", "Visit Website", "-", "About"}));
    EXPECT_TRUE(form.Help1->separatorsCollapsible());
}

// The values are set before the form exists, so the constructor applies them. After the move and
// close, X reads 50 while W stays 500.
TEST_F(FormMainTest, GeometryIsRestoredAndStored)
{
    SetValue(*SettingsDocument, SettingsKeys::WindowX, qint32(30));
    SetValue(*SettingsDocument, SettingsKeys::WindowY, qint32(40));
    SetValue(*SettingsDocument, SettingsKeys::WindowW, qint32(500));
    SetValue(*SettingsDocument, SettingsKeys::WindowH, qint32(300));
    {
        TFormMain form;
        EXPECT_EQ(form.frameGeometry(), QRect(30, 40, 500, 300));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.move(50, 60);
        form.close();
    }
    QString stored;
    GetValue(*SettingsDocument, SettingsKeys::WindowX, stored);
    EXPECT_EQ(stored, QStringLiteral("50"));
    GetValue(*SettingsDocument, SettingsKeys::WindowW, stored);
    EXPECT_EQ(stored, QStringLiteral("500"));
    EXPECT_TRUE(Errors.isEmpty());
}

// Traced cases: W alone keeps the design height; H alone keeps the design width 641. An over-large
// value is cut to the available desktop per dimension, so a width of 30000 with no height gives
// the desktop width and the design height.
TEST_F(FormMainTest, StoredSizeIsOuterAndLimitedToTheDesktop)
{
    // The offscreen desktop; the window has no frame there, so outer = inner.
    const QSize desktop = QGuiApplication::primaryScreen()->availableVirtualSize();
    // 361 is the central widget plus the status bar, as FreshStartHasTheDesignGeometry checks; the
    // menu bar adds its own height.
    const int designHeight = 361 + TFormMain().menuBar()->sizeHint().height();
    const struct
    {
        const char *w;
        const char *h;
        QSize size;
    } cases[] = {
        {"500", nullptr, {500, designHeight}},
        {nullptr, "300", {641, 300}},
        {"2147483647", "2147483647", desktop},
        {"30000", "30000", desktop},
        {"30000", nullptr, {desktop.width(), designHeight}},
    };
    for (const auto &c : cases) {
        // A fresh settings document for each case, so a size stored by one case cannot leak into
        // the next.
        SettingsDocument = std::make_shared<XmlDocument>();
        ASSERT_TRUE(CreateDocument(*SettingsDocument, QStringLiteral("settings")));
        SetValue(*SettingsDocument, SettingsKeys::WindowX, qint32(7));
        SetValue(*SettingsDocument, SettingsKeys::WindowY, qint32(9));
        if (c.w)
            SetValue(*SettingsDocument, SettingsKeys::WindowW, QString::fromLatin1(c.w));
        if (c.h)
            SetValue(*SettingsDocument, SettingsKeys::WindowH, QString::fromLatin1(c.h));
        TFormMain form;
        EXPECT_EQ(form.frameGeometry(), QRect(QPoint(7, 9), c.size)) << (c.w ? c.w : "-") << " x " << (c.h ? c.h : "-");
    }
    EXPECT_TRUE(Errors.isEmpty());
}

// X is applied as 25, and the bad Y leaves y at 0. W comes after Y and is never read, so the width
// stays the design 641. Only one error is recorded.
TEST_F(FormMainTest, BadStoredValueIsReportedAndStopsTheRest)
{
    SetValue(*SettingsDocument, SettingsKeys::WindowX, qint32(25));
    SetValue(*SettingsDocument, SettingsKeys::WindowY, QStringLiteral("top"));
    SetValue(*SettingsDocument, SettingsKeys::WindowW, qint32(500));
    TFormMain form;
    EXPECT_EQ(Errors, QStringList{QStringLiteral("'top' is not a valid integer value")});
    EXPECT_EQ(form.pos(), QPoint(25, 0));
    EXPECT_EQ(form.width(), 641) << "keys after the bad one are not applied";
}

// The design geometry: at the origin, 641 wide, 361 below the menu bar, with the domain field
// focused.
TEST_F(FormMainTest, FreshStartHasTheDesignGeometry)
{
    TFormMain form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.pos(), QPoint(0, 0));
    EXPECT_EQ(form.centralWidget()->height() + form.statusBar()->height(), 361);
    EXPECT_EQ(form.width(), 641);
    EXPECT_EQ(form.ButtonedEditDomain->height(), 21);
    EXPECT_EQ(form.StatusBar->height(), 19);
    EXPECT_TRUE(form.ButtonedEditDomain->hasFocus());
}

// The proposed name is LastAddress plus ".txt". Every line, including the last, ends in CR LF. A
// write into a missing folder records one "Cannot write file" error and leaves the log's two lines
// in place.
TEST_F(FormMainTest, SaveAsWritesTheLogWithCrLf)
{
    TempFolder folder;
    QString proposed;
    QString answer = folder.Path(QStringLiteral("log.txt"));
    TFormMain::AskSaveFileName = [&](QWidget *, const QString &name) {
        proposed = name;
        return answer;
    };
    TFormMain form;
    form.SynEditInfo->AppendToLog(QStringLiteral("Looking for address: example.com\nDone."));
    form.Saveas1->trigger();
    EXPECT_EQ(proposed, QStringLiteral(".txt"));
    EXPECT_EQ(folder.Read(QStringLiteral("log.txt")), QByteArray("Looking for address: example.com\r\nDone.\r\n"));

    LastAddress = QStringLiteral("example.com");
    answer = folder.Path(QStringLiteral("missing-folder/log.txt"));
    form.Saveas1->trigger();
    EXPECT_EQ(proposed, QStringLiteral("example.com.txt"));
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors.first().startsWith(QStringLiteral("Cannot write file"))) << Errors.first().toStdString();
    EXPECT_EQ(form.SynEditInfo->LineCount(), 2);

    // Cancelling writes nothing.
    answer.clear();
    form.Saveas1->trigger();
    EXPECT_EQ(Errors.size(), 1);
}

// 1 << 20 = 1,048,576 copies of 'ж', two UTF-8 bytes each. The tab and the mailto text must come
// out byte for byte, and the input's CR LF stays a single CR LF.
TEST_F(FormMainTest, SaveAsKeepsAMegabyteLineExactly)
{
    TempFolder folder;
    TFormMain::AskSaveFileName = [&](QWidget *, const QString &) { return folder.Path(QStringLiteral("long.txt")); };
    TFormMain form;
    const QString line = QString(1 << 20, QChar(u'ж')) + QStringLiteral("\tmailto:a@example.com");
    form.SynEditInfo->AppendToLog(line + QStringLiteral("\r\nnext"));
    form.Saveas1->trigger();
    EXPECT_EQ(folder.Read(QStringLiteral("long.txt")), line.toUtf8() + "\r\nnext\r\n");
}

TEST_F(FormMainTest, NewClearsTheLogAndKeepsTheAddress)
{
    TFormMain form;
    LastAddress = QStringLiteral("example.org");
    form.SynEditInfo->AppendToLog(QStringLiteral("x\ny"));
    form.New1->trigger();
    EXPECT_EQ(form.SynEditInfo->LineCount(), 0);
    EXPECT_EQ(LastAddress, QStringLiteral("example.org"));
}

// The disabled pixmap must differ from the normal one, and the "user0" picture must exist in dm.
TEST_F(FormMainTest, DomainFieldButtonsGreyOutWhenDisabled)
{
    TFormMain form;
    TDM dm;
    form.BindPictures(dm);
    const QIcon icon = form.ButtonedEditDomain->RightButton->icon();
    const QImage normal = icon.pixmap(16, QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(16, QIcon::Disabled).toImage();
    EXPECT_FALSE(normal.isNull());
    EXPECT_NE(normal, disabled);
    EXPECT_FALSE(dm.Picture(QStringLiteral("user0")).isNull());
}

TEST_F(FormMainTest, ShiftEnterRunsTheLookupAndSaveAsProposesTheAddress)
{
    const auto answer = TestServer::Answer("Domain Name: EXAMPLE.COM\r\n");
    TestServer server({answer, answer});
    ASSERT_TRUE(LoadDocumentFromText(*ZonesDocument, QStringLiteral("<zones name=\"/\" servers=\"127.0.0.1\"/>"),
                                     QStringLiteral("zones")));
    TFormMain::LookupOptions.Port = server.Port();
    TFormMain form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    QTest::keyClicks(form.ButtonedEditDomain, QStringLiteral("Example.COM "));
    QTest::keyClick(form.ButtonedEditDomain, Qt::Key_Return, Qt::ShiftModifier);
    // Reset at once, so the test server's port does not carry over into later tests.
    TFormMain::LookupOptions = TLookupOptions();

    EXPECT_EQ(form.SynEditInfo->Lines(), (QStringList{"Looking for address: example.com",
                                                      "Whois server for requested address:  127.0.0.1",
                                                      "Domain Name: EXAMPLE.COM", "Done."}));
    EXPECT_TRUE(form.ButtonedEditDomain->isEnabled());
    EXPECT_TRUE(form.ButtonedEditDomain->hasFocus());
    EXPECT_FALSE(LookupPending);

    QString proposed;
    TFormMain::AskSaveFileName = [&](QWidget *, const QString &name) {
        proposed = name;
        return QString();
    };
    form.Saveas1->trigger();
    EXPECT_EQ(proposed, QStringLiteral("example.com.txt"));
}

// Resolving a.x finds ".x", and WalkUp's inherit test raises on "maybe". The error is reported
// once, the field is enabled again, and nothing is logged.
TEST_F(FormMainTest, LookupErrorIsReportedAndTheFieldComesBack)
{
    ASSERT_TRUE(LoadDocumentFromText(*ZonesDocument,
                                     QStringLiteral("<zones name=\"/\"><item name=\".x\" inherit=\"maybe\"/></zones>"),
                                     QStringLiteral("zones")));
    TFormMain form;
    form.ButtonedEditDomain->setText(QStringLiteral("a.x"));
    form.ButtonedEditDomain->RightButton->trigger();
    EXPECT_EQ(Errors, QStringList{QStringLiteral("'maybe' is not a valid boolean value")});
    EXPECT_TRUE(form.ButtonedEditDomain->isEnabled());
    EXPECT_EQ(form.SynEditInfo->LineCount(), 0);

    // Disabled: the busy mark keeps a second lookup out.
    form.ButtonedEditDomain->setEnabled(false);
    form.SynEditInfo->AddLine(QStringLiteral("kept"));
    form.ButtonedEditDomainRightButtonClick();
    EXPECT_EQ(form.SynEditInfo->Lines(), QStringList{QStringLiteral("kept")});
}

} // namespace
