#pragma once

#include <QDialog>
#include <QFrame>
#include <QRect>
#include <QString>

// What every dialog of the program shares: its caption, a fixed client size, only
// a close box, Verdana 8 point. Shown modally, a dialog centres over the main window,
// its parent.
void SetUpDialog(QDialog &dialog, const QString &caption, QSize clientSize);

// Names a control and puts it at its place (left, top, width, height in pixels).
template<typename Control>
Control *Place(Control *control, const char *name, const QRect &place)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(place);
    return control;
}

// The sunken horizontal line between a dialog's content and its buttons.
QFrame *CreateBevelLine(QWidget *parent, const QRect &place);
