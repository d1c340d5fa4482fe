/*
 * Tests the settings dialog opened through the Settings menu action: its layout, what the two
 * check boxes and two lists show for stored, missing and out-of-range values, what Ok writes to
 * the settings document and settings.xml, and that Cancel, Esc and the close box store nothing. A
 * ModalAnswer on the dialog runs each test's answer inside the modal loop, counts the showings and
 * rejects a dialog the answer leaves open. Shown packs the four control states into one value that
 * the tests compare whole.
 */
#include "AuxDialogsFixture.h"
#include "store/SettingsKeys.h"

namespace {

class SettingsDialogTest : public AuxDialogsFixture
{
protected:
    void SetUp() override
    {
        AuxDialogsFixture::SetUp();
        // Made after the base SetUp, which creates the dialog it watches.
        Modal = std::make_unique<ModalAnswer>(*Settings);
    }

    // What the controls show while the dialog is open.
    struct Shown
    {
        bool scroll;
        bool recursive;
        int updates;
        int rdap;
        bool operator==(const Shown &) const = default;
    };
    Shown Controls() const
    {
        return {Settings->CheckBoxScroll->isChecked(), Settings->CheckBoxRecursive->isChecked(),
                Settings->ComboBoxUpdates->currentIndex(), Settings->ComboBoxRdap->currentIndex()};
    }

    // Opens the dialog from the menu; the answer runs while it is shown.
    void Open(std::function<void(QDialog &)> answer)
    {
        Modal->Answer = std::move(answer);
        // The tests read the results right after the trigger, so it must return only once the
        // dialog has closed.
        Main->Settings1->trigger();
    }

    std::unique_ptr<ModalAnswer> Modal;
};

TEST_F(SettingsDialogTest, LooksAsDesigned)
{
    EXPECT_EQ(Settings->windowTitle(), QStringLiteral("Settings"));
    // One row below the update schedule for RDAP: the bevel and the buttons moved down.
    EXPECT_EQ(Settings->size(), QSize(329, 209));
    EXPECT_TRUE(HasFixedFrame(*Settings));
    EXPECT_EQ(Settings->font().family(), QStringLiteral("Verdana"));
    EXPECT_EQ(Settings->font().pointSize(), 8);

    ExpectControls({
        {Settings->CheckBoxScroll, {8, 8, 305, 21}, "Scroll log automatically"},
        {Settings->CheckBoxRecursive, {8, 40, 305, 21}, "Retrieve recursively if possible"},
        {Settings->LabelUpdates, {8, 72, 129, 21}, "Check for updates:"},
        {Settings->ComboBoxUpdates, {144, 72, 177, 21}, ""},
        {Settings->LabelRdap, {8, 104, 81, 21}, "Use RDAP:"},
        {Settings->ComboBoxRdap, {96, 104, 225, 21}, ""},
        {Settings->BevelLine, {8, 168, 313, 2}, ""},
        {Settings->PngBitBtnOk, {144, 176, 81, 25}, "Ok"},
        {Settings->PngBitBtnCancel, {232, 176, 81, 25}, "Cancel"},
    });
    // Lists every item text in row order.
    const auto items = [](const QComboBox *list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    };
    EXPECT_EQ(items(Settings->ComboBoxUpdates), (QStringList{"Never", "Daily", "Weekly", "Monthly"}));
    EXPECT_EQ(items(Settings->ComboBoxRdap), (QStringList{"Never", "When WHOIS cannot answer", "Whenever available"}));
    EXPECT_FALSE(Settings->ComboBoxUpdates->isEditable());
    EXPECT_FALSE(Settings->ComboBoxRdap->isEditable());
    // RDAP starts at what a lookup does while nothing is stored.
    EXPECT_EQ(Controls(), (Shown{false, false, -1, 1}));

    // Ok is the default here, unlike in the bug report dialog, so Return in a check box accepts.
    EXPECT_TRUE(Settings->PngBitBtnOk->isDefault());
    EXPECT_FALSE(Settings->PngBitBtnOk->icon().isNull());
    EXPECT_FALSE(Settings->PngBitBtnCancel->icon().isNull());
    // Labels, the bevel and hidden widgets drop out of TabOrder.
    EXPECT_EQ(TabOrder(Settings->CheckBoxScroll),
              (QList<QWidget *>{Settings->CheckBoxScroll, Settings->CheckBoxRecursive, Settings->ComboBoxUpdates,
                                Settings->ComboBoxRdap, Settings->PngBitBtnOk, Settings->PngBitBtnCancel}));
}

TEST_F(SettingsDialogTest, FirstOpeningWithNothingStoredOkStoresFalseFalseMinusOne)
{
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    Shown shown{};
    bool centred = false;
    QWidget *focused = nullptr;
    Open([&](QDialog &dialog) {
        shown = Controls();
        centred = IsCentredOver(dialog, *Main);
        // Taken inside the loop: the first check box holds the focus when the dialog opens.
        focused = dialog.focusWidget();
        QTest::mouseClick(Settings->PngBitBtnOk, Qt::LeftButton);
    });
    EXPECT_EQ(Modal->Showings, 1);
    EXPECT_EQ(Modal->LeftOpen, 0);
    EXPECT_EQ(shown, (Shown{false, false, -1, 1}));
    EXPECT_TRUE(centred);
    EXPECT_EQ(focused, Settings->CheckBoxScroll);

    EXPECT_EQ(Stored(SettingsKeys::AutoScroll), "false");
    EXPECT_EQ(Stored(SettingsKeys::Recursive), "false");
    // No schedule selected is stored as -1, and RDAP as its starting 1.
    EXPECT_EQ(Stored(SettingsKeys::Updates), "-1");
    EXPECT_EQ(Stored(SettingsKeys::Rdap), "1");
    // Saved at once, the keys in the order they are stored.
    const QByteArray saved = SavedSettings();
    const qsizetype scroll = saved.indexOf("<AutoScroll>false</AutoScroll>");
    const qsizetype recursive = saved.indexOf("<Recursive>false</Recursive>");
    const qsizetype updates = saved.indexOf("<Updates>-1</Updates>");
    const qsizetype rdap = saved.indexOf("<Rdap>1</Rdap>");
    // Each pattern must be found, the four in increasing positions.
    EXPECT_TRUE(scroll >= 0 && scroll < recursive && recursive < updates && updates < rdap) << saved.toStdString();
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(SettingsDialogTest, StoredValuesAreShownAndEnterStoresTheChanges)
{
    SetValue(*SettingsDocument, SettingsKeys::AutoScroll, true);
    SetValue(*SettingsDocument, SettingsKeys::Recursive, false);
    // Typed as qint32 to choose the integer form of SetValue.
    SetValue(*SettingsDocument, SettingsKeys::Updates, qint32(2));
    SetValue(*SettingsDocument, SettingsKeys::Rdap, qint32(2));
    Shown shown{};
    Open([&](QDialog &) {
        shown = Controls();
        // Clicking turns Recursive from false to true.
        QTest::mouseClick(Settings->CheckBoxRecursive, Qt::LeftButton);
        Settings->ComboBoxUpdates->setCurrentIndex(3);
        Settings->ComboBoxRdap->setCurrentIndex(0);
        // Enter in a check box goes to the default button.
        QTest::keyClick(Settings->CheckBoxScroll, Qt::Key_Return);
    });
    EXPECT_EQ(shown, (Shown{true, false, 2, 2}));
    EXPECT_EQ(Modal->LeftOpen, 0);
    EXPECT_EQ(Stored(SettingsKeys::AutoScroll), "true");
    EXPECT_EQ(Stored(SettingsKeys::Recursive), "true");
    EXPECT_EQ(Stored(SettingsKeys::Updates), "3");
    EXPECT_EQ(Stored(SettingsKeys::Rdap), "0");
    EXPECT_TRUE(SavedSettings().contains("<Updates>3</Updates>"));
}

TEST_F(SettingsDialogTest, RdapModeOutsideTheListShowsWhatTheLookupDoes)
{
    // A lookup takes any number but 0 and 2 as "When WHOIS cannot answer".
    const struct
    {
        const char *stored;
        int shown;
    } cases[] = {{"0", 0}, {"2", 2}, {"1", 1}, {"3", 1}, {"-1", 1}, {"2147483647", 1}};
    for (const auto &c : cases) {
        SetValue(*SettingsDocument, SettingsKeys::Rdap, QString::fromLatin1(c.stored));
        // Reset before each opening so an index of 1 can come only from the stored value.
        Settings->ComboBoxRdap->setCurrentIndex(0);
        int shown = -2;
        Open([&](QDialog &) {
            shown = Settings->ComboBoxRdap->currentIndex();
            QTest::mouseClick(Settings->PngBitBtnOk, Qt::LeftButton);
        });
        EXPECT_EQ(shown, c.shown) << c.stored;
        EXPECT_EQ(Stored(SettingsKeys::Rdap), QString::number(c.shown)) << c.stored;
    }
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(SettingsDialogTest, ScheduleOutsideTheListLeavesNoSelection)
{
    const struct
    {
        const char *stored;
        int shown;
        const char *storedOnOk;
    } cases[] = {
        {"0", 0, "0"}, {"3", 3, "3"}, {"4", -1, "-1"}, {"-1", -1, "-1"}, {"-7", -1, "-1"}, {"2147483647", -1, "-1"},
    };
    for (const auto &c : cases) {
        SetValue(*SettingsDocument, SettingsKeys::Updates, QString::fromLatin1(c.stored));
        int shown = -2;
        Open([&](QDialog &) {
            shown = Settings->ComboBoxUpdates->currentIndex();
            QTest::mouseClick(Settings->PngBitBtnOk, Qt::LeftButton);
        });
        EXPECT_EQ(shown, c.shown) << c.stored;
        EXPECT_EQ(Stored(SettingsKeys::Updates), QString::fromLatin1(c.storedOnOk)) << c.stored;
    }
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(SettingsDialogTest, BadStoredValueIsReportedAndTheDialogDoesNotOpen)
{
    const struct
    {
        QLatin1StringView key;
        const char *value;
        const char *error;
    } cases[] = {
        {SettingsKeys::AutoScroll, "maybe", "'maybe' is not a valid boolean value"},
        {SettingsKeys::Recursive, "yes", "'yes' is not a valid boolean value"},
        {SettingsKeys::Updates, "weekly", "'weekly' is not a valid integer value"},
        {SettingsKeys::Rdap, "often", "'often' is not a valid integer value"},
    };
    for (const auto &c : cases) {
        // Each case starts from an empty document, so an earlier bad key does not fail the next
        // case.
        ASSERT_TRUE(CreateDocument(*SettingsDocument, QStringLiteral("settings")));
        SetValue(*SettingsDocument, c.key, QString::fromLatin1(c.value));
        // Cleared so each case is checked for its own single message.
        Errors.clear();
        Open([](QDialog &) {});
        EXPECT_EQ(Errors, QStringList{QString::fromLatin1(c.error)}) << c.value;
        // Showings stays 0 over all four cases: the error comes before the dialog shows.
        EXPECT_EQ(Modal->Showings, 0) << c.value;
        EXPECT_EQ(Stored(c.key), QString::fromLatin1(c.value));
    }
    // No file is written when the dialog does not open.
    EXPECT_TRUE(SavedSettings().isEmpty());
}

TEST_F(SettingsDialogTest, CancelStoresNothingAndKeepsWhatIsNotStored)
{
    // Cancel, Esc and the close box all end without storing.
    const std::function<void(QDialog &)> cancels[] = {
        [](QDialog &) { QTest::mouseClick(FormSettings->PngBitBtnCancel, Qt::LeftButton); },
        [](QDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
        [](QDialog &dialog) { dialog.close(); },
    };
    // Step 0 is the first opening; later ones see what the earlier cancels left in the controls.
    int step = 0;
    for (const auto &cancel : cancels) {
        Shown shown{};
        Open([&](QDialog &dialog) {
            shown = Controls();
            Settings->CheckBoxScroll->setChecked(true);
            Settings->ComboBoxUpdates->setCurrentIndex(2);
            cancel(dialog);
        });
        EXPECT_EQ(Modal->LeftOpen, 0) << step;
        // Nothing reloads a control whose key is not stored.
        EXPECT_EQ(shown, step == 0 ? (Shown{false, false, -1, 1}) : (Shown{true, false, 2, 1})) << step;
        EXPECT_EQ(Stored(SettingsKeys::AutoScroll), "(absent)");
        EXPECT_EQ(Stored(SettingsKeys::Updates), "(absent)");
        ++step;
    }
    // No ending without Ok wrote the file.
    EXPECT_TRUE(SavedSettings().isEmpty());

    // After Ok every key exists, so each opening shows what is stored.
    Open([](QDialog &) { QTest::mouseClick(FormSettings->PngBitBtnOk, Qt::LeftButton); });
    EXPECT_EQ(Stored(SettingsKeys::AutoScroll), "true");
    EXPECT_EQ(Stored(SettingsKeys::Updates), "2");
    // These changes are cancelled with Esc.
    Open([](QDialog &) {
        FormSettings->CheckBoxScroll->setChecked(false);
        FormSettings->ComboBoxUpdates->setCurrentIndex(0);
        QTest::keyClick(FormSettings, Qt::Key_Escape);
    });
    Shown shown{};
    Open([&](QDialog &dialog) {
        shown = Controls();
        dialog.reject();
    });
    // With every key stored, the next opening loads them and drops the cancelled changes.
    EXPECT_EQ(shown, (Shown{true, false, 2, 1}));
}

} // namespace
