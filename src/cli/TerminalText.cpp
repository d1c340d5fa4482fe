/*
 * Maps each UTF-16 unit of a line to exactly one unit, replacing the control codes a terminal
 * would act on with visible characters.
 */
#include "cli/TerminalText.h"

namespace {

bool LeftAsIs(char16_t c)
{
    return c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

QString TerminalSafe(QStringView line)
{
    // Each input unit writes one output unit, so the buffer left uninitialized is filled to its
    // end; for example ESC, 0x1B, becomes 0x2400 + 0x1B = U+241B.
    QString safe(line.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(safe.data());
    for (const QChar c : line) {
        const char16_t unit = c.unicode();
        if (unit < 0x20 && !LeftAsIs(unit))
            *out++ = char16_t(0x2400 + unit);
        else if (unit == 0x7F)
            *out++ = u'\u2421';
        else if (unit >= 0x80 && unit <= 0x9F)
            *out++ = u'\uFFFD';
        else
            *out++ = unit;
    }
    return safe;
}
