#pragma once

#include <QAction>
#include <QLineEdit>

// A one-line field with an image button at each end.
class TButtonedEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TButtonedEdit(QWidget *parent = nullptr);

    QAction *LeftButton;
    QAction *RightButton;

signals:
    // Every key press, before the field handles it.
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
