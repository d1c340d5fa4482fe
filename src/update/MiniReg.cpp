/*
 * Maps registry-style calls onto the file store of RegistryStore.h. A root and a backslash path
 * are split into key segments and a value name, and the value's type and bytes then go through
 * StoreValue or come back from FindStoredValue. Strings are stored as UTF-16LE code units followed
 * by one NUL.
 */
#include "update/MiniReg.h"

#include "update/RegistryStore.h"

#include <QtEndian>

#include <limits>

namespace {

struct TValuePath
{
    QStringList Key;
    QString ValueName;
};

bool SplitPath(HKEY root, const QString &path, TValuePath &split)
{
    // Positions are 1-based, so for "A\B\Name" p is 4: the key is left(3), "A\B", and the value
    // name is mid(4), "Name". A trailing backslash leaves an empty name.
    const int p = LastCharPos(QLatin1Char('\\'), path);
    if (p == 0 || root != HKEY_CURRENT_USER)
        return false;
    const QString key = path.left(p - 1);
    split.ValueName = path.mid(p);
    split.Key = key.isEmpty() ? QStringList() : key.split(QLatin1Char('\\'));
    // The registry refuses a key name that is empty, a leading backslash among them.
    for (const QString &segment : split.Key)
        if (segment.isEmpty())
            return false;
    return true;
}

} // namespace

int LastCharPos(QChar character, const QString &text)
{
    return int(text.lastIndexOf(character)) + 1;
}

bool WriteRegistryValue(HKEY root, const QString &path, std::uint32_t type, std::uint32_t size, const void *data)
{
    TValuePath split;
    if (!SplitPath(root, path, split) || (size > 0 && !data) ||
        size > std::uint32_t(std::numeric_limits<qsizetype>::max()))
        return false;
    TRegistryValue value;
    value.Type = type;
    value.Data = QByteArray(static_cast<const char *>(data), qsizetype(size));
    return StoreValue(split.Key, split.ValueName, value);
}

bool ReadRegistryValue(HKEY root, const QString &path, std::uint32_t type, QByteArray &data)
{
    TValuePath split;
    TRegistryValue value;
    if (!SplitPath(root, path, split) || !FindStoredValue(split.Key, split.ValueName, value) || value.Type != type)
        return false;
    data = value.Data;
    return true;
}

bool WriteRegistryString(HKEY root, const QString &path, const QString &text)
{
    // Keeps the byte count, terminating NUL included, within the signed 32-bit range.
    if (text.size() >= std::numeric_limits<std::int32_t>::max() / 2)
        return false;
    // The array starts as zeros, so its last two bytes are already the NUL.
    QByteArray bytes(2 * (text.size() + 1), '\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), bytes.data() + 2 * i);
    return WriteRegistryValue(root, path, REG_SZ, std::uint32_t(bytes.size()), bytes.constData());
}

bool ReadRegistryString(HKEY root, const QString &path, QString &text)
{
    QByteArray bytes;
    if (!ReadRegistryValue(root, path, REG_SZ, bytes))
        return false;
    // An odd byte count loses its last byte. An empty value gives -1, so the loop never runs and
    // the text becomes empty.
    const qsizetype length = bytes.size() / 2 - 1;
    QString read;
    read.reserve(qMax<qsizetype>(length, 0));
    for (qsizetype i = 0; i < length; ++i)
        read.append(QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * i)));
    text = read;
    return true;
}
