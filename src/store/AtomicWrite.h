#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file with the bytes, or leaves the previous file as it was.
// False on any failure, a short write included.
bool WriteFileAtomically(const QString &fileName, const QByteArray &bytes);
