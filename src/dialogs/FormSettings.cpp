/*
 * Builds the settings dialog, with two check boxes, an update schedule list and an RDAP mode list,
 * and moves their values to and from a settings document. LoadSettings sets a control only when
 * its key is stored, so otherwise the state the constructor gave stays. StoreSettings writes all
 * four keys back, storing each list as its current index. The RDAP list follows TRdapMode and is
 * set through RdapModeOf, the lookup's own reading of the stored number.
 */
#include "dialogs/FormSettings.h"

#include "app/ImageModule.h"
#include "dialogs/DialogFrame.h"
#include "rdap/RdapLookup.h"
#include "store/SettingsKeys.h"
#include "store/XmlDocument.h"

TFormSettings *FormSettings = nullptr;

TFormSettings::TFormSettings(QWidget *parent)
    : QDialog(parent)
{
    SetUpDialog(*this, QStringLiteral("Settings"), QSize(329, 209));

    CheckBoxScroll = Place(new QCheckBox(QStringLiteral("Scroll log automatically"), this), "CheckBoxScroll",
                           QRect(8, 8, 305, 21));
    CheckBoxRecursive = Place(new QCheckBox(QStringLiteral("Retrieve recursively if possible"), this),
                              "CheckBoxRecursive", QRect(8, 40, 305, 21));
    LabelUpdates = Place(new QLabel(QStringLiteral("Check for updates:"), this), "LabelUpdates", QRect(8, 72, 129, 21));
    LabelUpdates->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ComboBoxUpdates = Place(new QComboBox(this), "ComboBoxUpdates", QRect(144, 72, 177, 21));
    // The item's index is the schedule the zones update reads: never, daily, weekly, monthly.
    ComboBoxUpdates->addItems({QStringLiteral("Never"), QStringLiteral("Daily"), QStringLiteral("Weekly"),
                               QStringLiteral("Monthly")});
    // No schedule is chosen until one is loaded: index -1 shows an empty box.
    ComboBoxUpdates->setCurrentIndex(-1);
    LabelUpdates->setBuddy(ComboBoxUpdates);
    // The short label leaves the list room for its longest item.
    LabelRdap = Place(new QLabel(QStringLiteral("Use RDAP:"), this), "LabelRdap", QRect(8, 104, 81, 21));
    LabelRdap->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ComboBoxRdap = Place(new QComboBox(this), "ComboBoxRdap", QRect(96, 104, 225, 21));
    // The item's index is the stored mode (TRdapMode); the lookup's default is shown
    // until a value is stored.
    ComboBoxRdap->addItems({QStringLiteral("Never"), QStringLiteral("When WHOIS cannot answer"),
                            QStringLiteral("Whenever available")});
    // The enum's number serves as the list index, so the items' order must match TRdapMode.
    ComboBoxRdap->setCurrentIndex(int(TRdapMode::WhenWhoisCannot));
    LabelRdap->setBuddy(ComboBoxRdap);
    BevelLine = CreateBevelLine(this, QRect(8, 168, 313, 2));
    PngBitBtnOk = Place(new QPushButton(QStringLiteral("Ok"), this), "PngBitBtnOk", QRect(144, 176, 81, 25));
    // Enter anywhere in the dialog presses Ok.
    PngBitBtnOk->setDefault(true);
    PngBitBtnCancel =
        Place(new QPushButton(QStringLiteral("Cancel"), this), "PngBitBtnCancel", QRect(232, 176, 81, 25));
    connect(PngBitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(PngBitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The tab order goes down the controls, then to Ok and Cancel.
    setTabOrder(CheckBoxScroll, CheckBoxRecursive);
    setTabOrder(CheckBoxRecursive, ComboBoxUpdates);
    setTabOrder(ComboBoxUpdates, ComboBoxRdap);
    setTabOrder(ComboBoxRdap, PngBitBtnOk);
    setTabOrder(PngBitBtnOk, PngBitBtnCancel);
    CheckBoxScroll->setFocus();
}

void TFormSettings::BindPictures(const TDM &dm)
{
    PngBitBtnOk->setIcon(dm.Picture(QStringLiteral("accept")));
    PngBitBtnCancel->setIcon(dm.Picture(QStringLiteral("cancel")));
}

void TFormSettings::LoadSettings(const XmlDocument &settings)
{
    // One flag serves both keys; each box changes only when its key is found.
    bool checked = false;
    if (GetValue(settings, SettingsKeys::AutoScroll, checked))
        CheckBoxScroll->setChecked(checked);
    if (GetValue(settings, SettingsKeys::Recursive, checked))
        CheckBoxRecursive->setChecked(checked);
    // A stored schedule outside 0 to count - 1 clears the choice: with four items, 7 gives an
    // empty box and 2 shows Weekly.
    qint32 index = -1;
    if (GetValue(settings, SettingsKeys::Updates, index))
        ComboBoxUpdates->setCurrentIndex(index >= 0 && index < ComboBoxUpdates->count() ? index : -1);
    // Read as the lookup reads it, so a number outside the list shows what it does.
    if (GetValue(settings, SettingsKeys::Rdap, index))
        ComboBoxRdap->setCurrentIndex(int(RdapModeOf(settings)));
}

void TFormSettings::StoreSettings(XmlDocument &settings) const
{
    SetValue(settings, SettingsKeys::AutoScroll, CheckBoxScroll->isChecked());
    SetValue(settings, SettingsKeys::Recursive, CheckBoxRecursive->isChecked());
    // An empty updates box stores -1, which LoadSettings turns back into an empty box.
    SetValue(settings, SettingsKeys::Updates, qint32(ComboBoxUpdates->currentIndex()));
    // Stored as the item's index, which is the TRdapMode number the lookup reads.
    SetValue(settings, SettingsKeys::Rdap, qint32(ComboBoxRdap->currentIndex()));
}
