/*
 * Puts the two owned actions at the field's leading and trailing ends and signals every key press
 * before the base class edits the text.
 */
#include "app/ButtonedEdit.h"

#include <QKeyEvent>

TButtonedEdit::TButtonedEdit(QWidget *parent)
    : QLineEdit(parent)
    , LeftButton(new QAction(this))
    , RightButton(new QAction(this))
{
    addAction(LeftButton, QLineEdit::LeadingPosition);
    addAction(RightButton, QLineEdit::TrailingPosition);
}

void TButtonedEdit::keyPressEvent(QKeyEvent *event)
{
    emit KeyDown(event->key(), event->modifiers());
    QLineEdit::keyPressEvent(event);
}
