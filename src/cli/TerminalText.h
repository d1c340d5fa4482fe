#pragma once

#include <QString>
#include <QStringView>

// A line as a terminal may show it: the control characters a terminal would act on
// (ESC starts colour changes, cursor moves, title changes...) become visible stand-ins.
// C0 controls other than TAB, CR and LF become their Control Pictures (ESC as U+241B),
// DEL becomes U+2421 and the C1 controls U+0080 to U+009F become U+FFFD.
QString TerminalSafe(QStringView line);
