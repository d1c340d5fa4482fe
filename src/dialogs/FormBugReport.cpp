/*
 * Builds the bug-report dialog: a name field and an e-mail field, each with a picture, a message
 * box, and Ok and Cancel. LoadFields fills the two fields from a settings document and StoreFields
 * writes them back; neither touches the message. BindPictures gives the icons from a TDM passed
 * in, apart from construction.
 */
#include "dialogs/FormBugReport.h"

#include "app/ImageModule.h"
#include "dialogs/DialogFrame.h"
#include "store/SettingsKeys.h"
#include "store/XmlDocument.h"

TFormBugReport *FormBugReport = nullptr;

namespace {

// A field with a picture at its left end only; the picture does nothing when clicked.
TButtonedEdit *CreateField(QWidget *parent, const char *name, const QRect &place)
{
    auto *field = Place(new TButtonedEdit(parent), name, place);
    // Only the left picture stays: the right button's action is taken off the field.
    field->removeAction(field->RightButton);
    return field;
}

QLabel *CreateLabel(QWidget *parent, const QString &text, const char *name, const QRect &place, QWidget *buddy)
{
    auto *label = Place(new QLabel(text, parent), name, place);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TFormBugReport::TFormBugReport(QWidget *parent)
    : QDialog(parent)
{
    SetUpDialog(*this, QStringLiteral("Report bug"), QSize(353, 297));

    ButtonedEditName = CreateField(this, "ButtonedEditName", QRect(120, 8, 225, 21));
    LabelName = CreateLabel(this, QStringLiteral("Name:"), "LabelName", QRect(8, 8, 105, 21), ButtonedEditName);
    ButtonedEditEmail = CreateField(this, "ButtonedEditEmail", QRect(120, 32, 225, 21));
    LabelEmail = CreateLabel(this, QStringLiteral("Email:"), "LabelEmail", QRect(8, 32, 105, 21), ButtonedEditEmail);

    RichEditMessage = Place(new QTextEdit(this), "RichEditMessage", QRect(8, 64, 337, 185));
    // Both scroll bars, so lines are not wrapped; Tab moves on to the buttons.
    RichEditMessage->setLineWrapMode(QTextEdit::NoWrap);
    RichEditMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEditMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEditMessage->setTabChangesFocus(true);

    BevelLine = CreateBevelLine(this, QRect(8, 256, 337, 2));
    PngBitBtnOk = Place(new QPushButton(QStringLiteral("Ok"), this), "PngBitBtnOk", QRect(168, 264, 81, 25));
    PngBitBtnCancel =
        Place(new QPushButton(QStringLiteral("Cancel"), this), "PngBitBtnCancel", QRect(256, 264, 81, 25));
    // No default button: Enter in a field must not send the dialog away.
    PngBitBtnOk->setAutoDefault(false);
    PngBitBtnCancel->setAutoDefault(false);
    // Ok and Cancel only close the dialog with a result; the dialog stores nothing itself, so
    // keeping the fields takes a call to StoreFields.
    connect(PngBitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(PngBitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The tab order runs name, e-mail, message, Ok, Cancel.
    setTabOrder(ButtonedEditName, ButtonedEditEmail);
    setTabOrder(ButtonedEditEmail, RichEditMessage);
    setTabOrder(RichEditMessage, PngBitBtnOk);
    setTabOrder(PngBitBtnOk, PngBitBtnCancel);
    // The name field is the first to have the focus.
    ButtonedEditName->setFocus();
}

void TFormBugReport::BindPictures(const TDM &dm)
{
    // Each field's picture is made from a pair of picture names; for the name field, the two names
    // differ.
    ButtonedEditName->LeftButton->setIcon(dm.ButtonPicture(QStringLiteral("user"), QStringLiteral("user0")));
    // The address field has no greyed picture of its own.
    ButtonedEditEmail->LeftButton->setIcon(dm.ButtonPicture(QStringLiteral("email"), QStringLiteral("email")));
    PngBitBtnOk->setIcon(dm.Picture(QStringLiteral("accept")));
    PngBitBtnCancel->setIcon(dm.Picture(QStringLiteral("cancel")));
}

void TFormBugReport::LoadFields(const XmlDocument &settings)
{
    // Each field is set only when its GetValue succeeds, so on a missing key the buffer's earlier
    // contents never reach a field.
    QString text;
    if (GetValue(settings, SettingsKeys::BugReportName, text))
        ButtonedEditName->setText(text);
    if (GetValue(settings, SettingsKeys::BugReportEmail, text))
        ButtonedEditEmail->setText(text);
}

void TFormBugReport::StoreFields(XmlDocument &settings) const
{
    // The texts are stored as shown, not trimmed, so spaces typed around a name are kept.
    SetValue(settings, SettingsKeys::BugReportName, ButtonedEditName->text());
    SetValue(settings, SettingsKeys::BugReportEmail, ButtonedEditEmail->text());
}
