/*
 * Builds the about dialog, fills its read-only view from an RTF file and opens the links clicked
 * in it. The constructor lays out the controls and calls FormCreate, which installs the dialog as
 * event filter on the view's viewport and then loads the text. eventFilter catches left presses on
 * the viewport and hands the anchor under the pointer to UrlOpener. BindPictures, called apart
 * from construction, gives Close its icon.
 */
#include "dialogs/FormAbout.h"

#include "app/ImageModule.h"
#include "dialogs/DialogFrame.h"
#include "dialogs/RichTextDocument.h"
#include "rtf/RtfReader.h"

#include <QDesktopServices>
#include <QFile>
#include <QMouseEvent>

TFormAbout *FormAbout = nullptr;

// Defaults to the desktop's handler; since the member is static, a replacement serves every
// instance.
std::function<void(const QUrl &)> TFormAbout::UrlOpener = [](const QUrl &url) { QDesktopServices::openUrl(url); };

TFormAbout::TFormAbout(QWidget *parent, const QString &fileName)
    : QDialog(parent)
{
    SetUpDialog(*this, QStringLiteral("About"), QSize(273, 169));

    RichEditDescription = Place(new QTextEdit(this), "RichEditDescription", QRect(8, 8, 257, 113));
    RichEditDescription->setReadOnly(true);
    RichEditDescription->setFrameShape(QFrame::NoFrame);
    RichEditDescription->setTabChangesFocus(true);
    RichEditDescription->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view's base colour takes the window colour, so its background matches the dialog's.
    QPalette palette = RichEditDescription->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    RichEditDescription->setPalette(palette);

    BevelLine = CreateBevelLine(this, QRect(8, 128, 257, 2));
    PngBitBtnClose = Place(new QPushButton(QStringLiteral("Close"), this), "PngBitBtnClose", QRect(176, 136, 81, 25));
    // Enter and Esc both close, with the Cancel result.
    PngBitBtnClose->setDefault(true);
    connect(PngBitBtnClose, &QPushButton::clicked, this, &QDialog::reject);

    // Close comes before the text in the tab chain.
    setTabOrder(PngBitBtnClose, RichEditDescription);

    FormCreate(fileName);
}

void TFormAbout::FormCreate(const QString &fileName)
{
    InitRichEditURLDetection(RichEditDescription);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    FillTextDocument(*RichEditDescription->document(), ReadRtf(file.readAll()));
    // The caret went along with the text; the view shows the text from its start.
    RichEditDescription->moveCursor(QTextCursor::Start);
}

void TFormAbout::BindPictures(const TDM &dm)
{
    PngBitBtnClose->setIcon(dm.Picture(QStringLiteral("cross")));
}

void TFormAbout::showEvent(QShowEvent *event)
{
    // Close has the focus at every opening, wherever it was when the dialog closed.
    PngBitBtnClose->setFocus();
    QDialog::showEvent(event);
}

void TFormAbout::InitRichEditURLDetection(QTextEdit *richEdit)
{
    richEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                      | Qt::LinksAccessibleByMouse);
    // The filter sits on the viewport because a scroll area's mouse presses arrive there, not at
    // the QTextEdit itself.
    richEdit->viewport()->installEventFilter(this);
}

bool TFormAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched == RichEditDescription->viewport()) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton) {
            // anchorAt takes viewport coordinates, which the press position already is, since the
            // event comes from the viewport.
            const QString link = RichEditDescription->anchorAt(press->position().toPoint());
            // A link the desktop cannot open is no error of the dialog's.
            if (!link.isEmpty()) {
                try {
                    // TolerantMode corrects common mistakes in the anchor's text instead of
                    // rejecting the address.
                    UrlOpener(QUrl(link, QUrl::TolerantMode));
                } catch (...) {
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
