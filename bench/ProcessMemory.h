#pragma once

#include <QByteArray>
#include <QFile>

// Memory of this process as the kernel counts it; a benchmark that reports peak
// memory runs alone in its process.

// Kilobytes of a /proc/self/status field (VmRSS now, VmHWM peak).
inline qint64 StatusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Starts VmHWM again from the current resident size.
inline void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
