#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file with the bytes, or leaves the previous file as it was. When the
// folder allows no temporary file beside the target, the target itself is rewritten
// instead, and a failed write there can leave it cut short.
// False on any failure, a short write included.
bool WriteFileAtomically(const QString &fileName, const QByteArray &bytes);
