#pragma once

#include <QPlainTextEdit>

// A plain multi-line field whose text reads back exactly as it was set: line
// breaks of every kind, blanks and all. What the user changes is joined with the
// line break the text already used.
class TServersEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TServersEdit(QWidget *parent = nullptr);

    void SetText(const QString &text);
    QString Text() const;

private:
    QString m_text;
    // What the field held right after SetText: while it still holds that, the text
    // is the one that was set.
    QString m_shown;
    QString m_lineBreak;
};
