#include "dialogs/ServersEdit.h"

#include <QTextDocument>

namespace {

// The first line break of the text; CR LF, as the zones file uses, when it has none.
QString LineBreakOf(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n'))
            return QStringLiteral("\n");
        if (text[i] == QLatin1Char('\r'))
            return i + 1 < text.size() && text[i + 1] == QLatin1Char('\n') ? QStringLiteral("\r\n")
                                                                            : QStringLiteral("\r");
    }
    return QStringLiteral("\r\n");
}

} // namespace

TServersEdit::TServersEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    m_lineBreak = LineBreakOf(QString());
}

void TServersEdit::SetText(const QString &text)
{
    m_text = text;
    m_lineBreak = LineBreakOf(text);
    setPlainText(text);
    m_shown = document()->toRawText();
}

QString TServersEdit::Text() const
{
    // The raw text keeps blanks such as U+00A0 that the plain text would turn into spaces.
    QString shown = document()->toRawText();
    if (shown == m_shown)
        return m_text;
    // Lines are separated by U+2029; Shift+Enter puts U+2028 inside a line.
    shown.replace(QChar::ParagraphSeparator, m_lineBreak);
    shown.replace(QChar::LineSeparator, m_lineBreak);
    return shown;
}
