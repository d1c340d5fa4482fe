/*
 * Tests the bug report dialog that the main window opens: its layout and pictures, what Ok writes
 * to the settings document and to settings.xml, what Cancel keeps, and how an empty name reads
 * back at the next start. Each opening goes through a ModalAnswer bound to the dialog, whose
 * answer runs once the dialog is active and whose LeftOpen count shows whether the answer closed
 * the dialog itself. The fixture builds the main window, the dialogs and the picture module in a
 * fresh working folder, so SavedSettings reads the file that Ok writes.
 */
#include "AuxDialogsFixture.h"
#include "store/SettingsKeys.h"

namespace {

// Adds one ModalAnswer for the bug report dialog, shared by every Open in a test, so its Showings
// and LeftOpen counts add up across openings.
class BugReportDialogTest : public AuxDialogsFixture
{
protected:
    void SetUp() override
    {
        AuxDialogsFixture::SetUp();
        // The filter must be in place before the first Open, since it is what plays the answer
        // inside the modal loop and rejects a dialog the answer leaves open.
        Modal = std::make_unique<ModalAnswer>(*BugReport);
    }

    // The menu item is hidden, so nothing but the handler itself can open the dialog.
    void Open(std::function<void(QDialog &)> answer)
    {
        // Stored before the handler runs, because the filter reads Answer only from the single
        // shot queued after the Show event.
        Modal->Answer = std::move(answer);
        // The tests check their results right after Open, which relies on the handler returning
        // only once the dialog has closed.
        Guarded([this] { Main->Reportbug1Click(); });
    }

    std::unique_ptr<ModalAnswer> Modal;
};

TEST_F(BugReportDialogTest, LooksAsDesigned)
{
    EXPECT_EQ(BugReport->windowTitle(), QStringLiteral("Report bug"));
    EXPECT_EQ(BugReport->size(), QSize(353, 297));
    EXPECT_TRUE(HasFixedFrame(*BugReport));
    EXPECT_EQ(BugReport->font().family(), QStringLiteral("Verdana"));

    // Places are x, y, width and height as QRect takes them; the email field at 120 with width 225
    // ends 8 pixels short of the 353-wide dialog, the same margin as the 8 on the left.
    ExpectControls({
        {BugReport->LabelName, {8, 8, 105, 21}, "Name:"},
        {BugReport->ButtonedEditName, {120, 8, 225, 21}, ""},
        {BugReport->LabelEmail, {8, 32, 105, 21}, "Email:"},
        {BugReport->ButtonedEditEmail, {120, 32, 225, 21}, ""},
        {BugReport->RichEditMessage, {8, 64, 337, 185}, ""},
        {BugReport->BevelLine, {8, 256, 337, 2}, ""},
        {BugReport->PngBitBtnOk, {168, 264, 81, 25}, "Ok"},
        {BugReport->PngBitBtnCancel, {256, 264, 81, 25}, "Cancel"},
    });

    // A picture at the left end of each field only, greyed with the field.
    for (TButtonedEdit *field : {BugReport->ButtonedEditName, BugReport->ButtonedEditEmail}) {
        // Comparing with a one-item list also proves that no action sits at the right end of the
        // field.
        EXPECT_EQ(field->actions(), QList<QAction *>{field->LeftButton});
        EXPECT_FALSE(field->LeftButton->icon().isNull());
    }
    const QIcon user = BugReport->ButtonedEditName->LeftButton->icon();
    // Different pixmaps for the normal and disabled modes show that the icon greys out with the
    // field instead of keeping one image.
    EXPECT_NE(user.pixmap(16, QIcon::Normal).toImage(), user.pixmap(16, QIcon::Disabled).toImage());
    // QIcon has no equality, so icons are compared through their 16-pixel images.
    EXPECT_EQ(user.pixmap(16, QIcon::Normal).toImage(), Dm->Picture(QStringLiteral("user")).pixmap(16).toImage());
    EXPECT_EQ(BugReport->ButtonedEditEmail->LeftButton->icon().pixmap(16).toImage(),
              Dm->Picture(QStringLiteral("email")).pixmap(16).toImage());

    EXPECT_EQ(BugReport->RichEditMessage->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(BugReport->RichEditMessage->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(BugReport->RichEditMessage->isReadOnly());
    // With no default button, Return or Enter in a field has nothing to press, which the second
    // test relies on.
    EXPECT_FALSE(BugReport->PngBitBtnOk->isDefault());
    EXPECT_FALSE(BugReport->PngBitBtnOk->icon().isNull());
    EXPECT_FALSE(BugReport->PngBitBtnCancel->icon().isNull());
    // TabOrder keeps only widgets with Tab focus in this window that are not hidden, so the labels
    // and the bevel drop out.
    EXPECT_EQ(TabOrder(BugReport->ButtonedEditName),
              (QList<QWidget *>{BugReport->ButtonedEditName, BugReport->ButtonedEditEmail, BugReport->RichEditMessage,
                                BugReport->PngBitBtnOk, BugReport->PngBitBtnCancel}));
    // The item is hidden, which is why Open calls the handler directly.
    EXPECT_FALSE(Main->Reportbug1->isVisible());
}

TEST_F(BugReportDialogTest, NothingStoredOkStoresBothFieldsEmptyTextsIncluded)
{
    // IsCentredOver compares frame centres, so the main window must be exposed before the dialog
    // opens; an offset of up to 2 pixels passes.
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    QStringList shown;
    bool centred = false;
    Open([&](QDialog &dialog) {
        shown << BugReport->ButtonedEditName->text() << BugReport->ButtonedEditEmail->text();
        centred = IsCentredOver(dialog, *Main);
        QTest::mouseClick(BugReport->PngBitBtnOk, Qt::LeftButton);
    });
    EXPECT_EQ(shown, (QStringList{"", ""}));
    EXPECT_TRUE(centred);
    // A pugixml node is true when it exists, so these hold for an element with empty text as well.
    const pugi::xml_node report = SettingsDocument->DocumentElement().child("BugReport");
    EXPECT_TRUE(report.child("Name")) << "an empty name is stored too";
    EXPECT_TRUE(report.child("Email"));
    // The file already holds the section after Ok, without waiting for the program to end.
    EXPECT_TRUE(SavedSettings().contains("<BugReport>")) << SavedSettings().toStdString();
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(BugReportDialogTest, OnlyNameAndAddressAreStoredAndTheMessageStaysForTheRun)
{
    bool openAfterEnter = false;
    Open([&](QDialog &dialog) {
        QTest::keyClicks(BugReport->ButtonedEditName, "Ann Example");
        QTest::keyClicks(BugReport->ButtonedEditEmail, "ann@example.org");
        QTest::keyClicks(BugReport->RichEditMessage, "It crashed");
        // Enter in a field does not close the dialog: there is no default button.
        QTest::keyClick(BugReport->ButtonedEditName, Qt::Key_Return);
        // Key_Enter is the keypad key, tried besides Return so that neither one closes the dialog.
        QTest::keyClick(BugReport->ButtonedEditEmail, Qt::Key_Enter);
        // Read while the modal loop still runs, before Ok closes the dialog.
        openAfterEnter = dialog.isVisible();
        QTest::mouseClick(BugReport->PngBitBtnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(openAfterEnter);
    // result keeps the last code passed to done, so Accepted shows that Ok ended the dialog and
    // not the filter's reject.
    EXPECT_EQ(BugReport->result(), QDialog::Accepted);
    EXPECT_EQ(Stored(SettingsKeys::BugReportName), "Ann Example");
    EXPECT_EQ(Stored(SettingsKeys::BugReportEmail), "ann@example.org");
    EXPECT_TRUE(SavedSettings().contains("<Name>Ann Example</Name>"));
    // The message text reaches neither the document nor the file.
    EXPECT_FALSE(SavedSettings().contains("crashed"));

    // Cancel keeps the stored values; the next opening shows them again, and the
    // message as it was left.
    QString message;
    Open([&](QDialog &dialog) {
        message = BugReport->RichEditMessage->toPlainText();
        // The name is changed and then cancelled, so the stored name must stay as Ok left it.
        BugReport->ButtonedEditName->setText(QStringLiteral("Someone Else"));
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(message, "It crashed");
    EXPECT_EQ(Stored(SettingsKeys::BugReportName), "Ann Example");
    QString name;
    // This opening shows the stored name, not the edit left by the cancelled one.
    Open([&](QDialog &dialog) {
        name = BugReport->ButtonedEditName->text();
        dialog.close();
    });
    EXPECT_EQ(name, "Ann Example");
    // Zero shows that each of the three answers closed the dialog itself.
    EXPECT_EQ(Modal->LeftOpen, 0);
}

TEST_F(BugReportDialogTest, EmptyNameReadsBackAbsentAtTheNextStart)
{
    SetValue(*SettingsDocument, SettingsKeys::BugReportName, QStringLiteral("Ann"));
    SetValue(*SettingsDocument, SettingsKeys::BugReportEmail, QStringLiteral("ann@example.org"));
    // The lambda captures nothing, so it reaches the dialog through the global, which the fixture
    // points at the same object.
    Open([](QDialog &) {
        FormBugReport->ButtonedEditName->clear();
        QTest::mouseClick(FormBugReport->PngBitBtnOk, Qt::LeftButton);
    });

    // The next start: the saved file, a new dialog.
    XmlDocument reloaded;
    // A separate document, loaded from the saved file with root settings, stands for the next
    // start and leaves SettingsDocument as it is.
    ASSERT_TRUE(LoadDocumentFromFile(reloaded, Folder.Path(QStringLiteral("settings.xml")), QStringLiteral("settings")));
    QString value;
    // An empty name is still written as an element, yet GetValue on the reloaded file reports the
    // key as absent.
    EXPECT_FALSE(GetValue(reloaded, SettingsKeys::BugReportName, value));
    // A new dialog filled only by LoadFields, so an empty name field and the kept address come
    // from the file alone.
    TFormBugReport next;
    next.LoadFields(reloaded);
    EXPECT_EQ(next.ButtonedEditName->text(), "");
    EXPECT_EQ(next.ButtonedEditEmail->text(), "ann@example.org");
}

} // namespace
