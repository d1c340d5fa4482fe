#include "dialogs/FormSettings.h"

#include "app/ImageModule.h"
#include "dialogs/DialogFrame.h"
#include "store/SettingsKeys.h"
#include "store/XmlDocument.h"

TFormSettings *FormSettings = nullptr;

TFormSettings::TFormSettings(QWidget *parent)
    : QDialog(parent)
{
    SetUpDialog(*this, QStringLiteral("Settings"), QSize(329, 177));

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
    ComboBoxUpdates->setCurrentIndex(-1);
    LabelUpdates->setBuddy(ComboBoxUpdates);
    BevelLine = CreateBevelLine(this, QRect(8, 136, 313, 2));
    PngBitBtnOk = Place(new QPushButton(QStringLiteral("Ok"), this), "PngBitBtnOk", QRect(144, 144, 81, 25));
    PngBitBtnOk->setDefault(true);
    PngBitBtnCancel =
        Place(new QPushButton(QStringLiteral("Cancel"), this), "PngBitBtnCancel", QRect(232, 144, 81, 25));
    connect(PngBitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(PngBitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(CheckBoxScroll, CheckBoxRecursive);
    setTabOrder(CheckBoxRecursive, ComboBoxUpdates);
    setTabOrder(ComboBoxUpdates, PngBitBtnOk);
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
    bool checked = false;
    if (GetValue(settings, SettingsKeys::AutoScroll, checked))
        CheckBoxScroll->setChecked(checked);
    if (GetValue(settings, SettingsKeys::Recursive, checked))
        CheckBoxRecursive->setChecked(checked);
    qint32 index = -1;
    if (GetValue(settings, SettingsKeys::Updates, index))
        ComboBoxUpdates->setCurrentIndex(index >= 0 && index < ComboBoxUpdates->count() ? index : -1);
}

void TFormSettings::StoreSettings(XmlDocument &settings) const
{
    SetValue(settings, SettingsKeys::AutoScroll, CheckBoxScroll->isChecked());
    SetValue(settings, SettingsKeys::Recursive, CheckBoxRecursive->isChecked());
    SetValue(settings, SettingsKeys::Updates, qint32(ComboBoxUpdates->currentIndex()));
}
