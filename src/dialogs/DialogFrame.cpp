/*
 * Gives the dialogs their common frame and builds the sunken separator line placed above their
 * buttons.
 */
#include "dialogs/DialogFrame.h"

void SetUpDialog(QDialog &dialog, const QString &caption, QSize clientSize)
{
    dialog.setWindowTitle(caption);
    // CustomizeWindowHint drops the default buttons, so only a title, a system menu and a close
    // box remain.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint);
    dialog.setFixedSize(clientSize);
    dialog.setFont(QFont(QStringLiteral("Verdana"), 8));
}

QFrame *CreateBevelLine(QWidget *parent, const QRect &place)
{
    auto *line = Place(new QFrame(parent), "BevelLine", place);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
