#include "store/AtomicWrite.h"

#include <QSaveFile>

bool WriteFileAtomically(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    // A folder we may not create files in, with a target we may write: writing in
    // place beats losing the data. Only then can a failed write leave a cut file.
    file.setDirectWriteFallback(true);
    // Unbuffered, so that a short write (disk full, size limit) shows in the count:
    // through the buffer QSaveFile would commit a truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
