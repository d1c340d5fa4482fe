/*
 * Keeps registry-style values in one JSON file. Under the HKEY_CURRENT_USER member, each key
 * object nests child keys in "keys" and holds "values" as objects with a numeric type and base64
 * data. A read loads and checks the whole file without a lock and then walks the key path. A write
 * takes a lock file, reloads the store, rebuilds the path with the new value and replaces the file
 * atomically. A damaged file is renamed aside first, and an unreadable one stops the write.
 */
#include "update/RegistryStore.h"

#include "core/ProgramFolders.h"
#include "store/AtomicWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>

#include <cmath>
#include <limits>

namespace {

// Another running copy holds the lock only for one read-modify-write.
constexpr int LockWaitMs = 5000;
// Far beyond anything this program writes; a larger file is not ours.
constexpr qint64 MaxStoreBytes = qint64(16) * 1024 * 1024;
constexpr int MaxBrokenCopies = 10;

constexpr QLatin1StringView RootName{"HKEY_CURRENT_USER"};
constexpr QLatin1StringView KeysName{"keys"};
constexpr QLatin1StringView ValuesName{"values"};
constexpr QLatin1StringView TypeName{"type"};
constexpr QLatin1StringView DataName{"data"};

// Read and Missing let a write go ahead, Damaged sets the file aside first, and Unreadable stops
// the write.
enum class StoreState { Read, Missing, Damaged, Unreadable };

bool DecodeValue(const QJsonValue &json, TRegistryValue &value)
{
    if (!json.isObject())
        return false;
    const QJsonObject object = json.toObject();
    const QJsonValue type = object.value(TypeName);
    const QJsonValue data = object.value(DataName);
    if (!type.isDouble() || !data.isString())
        return false;
    const double number = type.toDouble();
    // The type must be a whole number in the unsigned 32-bit range, so 4.5 and -1 are refused
    // rather than truncated.
    if (number < 0 || number > std::numeric_limits<std::uint32_t>::max() || std::floor(number) != number)
        return false;
    const QString text = data.toString();
    const auto bytes = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Encoding the bytes again must give back the same text, so only the canonical form that
    // EncodeValue writes is accepted.
    if (!bytes || bytes.decoded.toBase64() != text.toLatin1())
        return false;
    value.Type = std::uint32_t(number);
    value.Data = bytes.decoded;
    return true;
}

QJsonObject EncodeValue(const TRegistryValue &value)
{
    return QJsonObject{{TypeName, double(value.Type)}, {DataName, QString::fromLatin1(value.Data.toBase64())}};
}

// The whole tree is checked on load, so that a store we would misread is never
// rewritten as if it were empty.
bool IsValidKey(const QJsonValue &json)
{
    if (!json.isObject())
        return false;
    const QJsonObject key = json.toObject();
    if (key.contains(KeysName)) {
        const QJsonValue keys = key.value(KeysName);
        if (!keys.isObject())
            return false;
        for (const QJsonValue &child : keys.toObject())
            if (!IsValidKey(child))
                return false;
    }
    if (key.contains(ValuesName)) {
        const QJsonValue values = key.value(ValuesName);
        if (!values.isObject())
            return false;
        TRegistryValue unused;
        for (const QJsonValue &value : values.toObject())
            if (!DecodeValue(value, unused))
                return false;
    }
    return true;
}

StoreState LoadStore(const QString &fileName, QJsonObject &root)
{
    QFile file(fileName);
    if (!QFileInfo::exists(fileName))
        return StoreState::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return StoreState::Unreadable;
    // Reading one byte past the limit tells an oversized file apart from one exactly at the limit.
    const QByteArray bytes = file.read(MaxStoreBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return StoreState::Unreadable;
    if (bytes.size() > MaxStoreBytes)
        return StoreState::Damaged;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return StoreState::Damaged;
    root = document.object();
    // A file without the root member reads as an empty store.
    if (root.contains(RootName) && !IsValidKey(root.value(RootName)))
        return StoreState::Damaged;
    return StoreState::Read;
}

// Returns a copy of key with the value set at path[depth..]. Each level is rebuilt on the way back
// up because QJsonObject holds its children by value. A missing child key starts out as an empty
// object.
QJsonObject WithValue(QJsonObject key, const QStringList &path, qsizetype depth, const QString &name,
                      const QJsonObject &value)
{
    if (depth == path.size()) {
        QJsonObject values = key.value(ValuesName).toObject();
        values.insert(name, value);
        key.insert(ValuesName, values);
        return key;
    }
    QJsonObject keys = key.value(KeysName).toObject();
    const QString &child = path.at(depth);
    keys.insert(child, WithValue(keys.value(child).toObject(), path, depth + 1, name, value));
    key.insert(KeysName, keys);
    return key;
}

// The folder and any missing parents are made private to the user, as the base
// directory rules ask for the configuration folder.
bool MakePrivateFolder(const QString &path, int depth = 0)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    // A file standing in the way, or a chain of more than 64 parents, fails rather than recursing
    // further.
    if (info.exists() || depth > 64)
        return false;
    const QString parent = info.path();
    if (parent != path && !MakePrivateFolder(parent, depth + 1))
        return false;
    // A failed mkdir still succeeds when the folder exists afterwards, for example when another
    // running copy made it in between.
    return QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) || QFileInfo(path).isDir();
}

// Earlier damaged copies are kept too; should all names be taken, nothing is written.
bool SetAside(const QString &fileName)
{
    // For registry.json the names tried are registry.json.broken, then registry.json.broken.2 up
    // to .broken.10. The first free name takes the file.
    for (int copy = 1; copy <= MaxBrokenCopies; ++copy) {
        QString aside = fileName + QStringLiteral(".broken");
        if (copy > 1)
            aside += QLatin1Char('.') + QString::number(copy);
        if (!QFileInfo::exists(aside))
            return QFile::rename(fileName, aside);
    }
    return false;
}

} // namespace

QString RegistryStoreFile()
{
    const QString folder = UserConfigFolder();
    // With no configuration folder known, both callers fail without touching any file.
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("/registry.json");
}

bool FindStoredValue(const QStringList &key, const QString &name, TRegistryValue &value)
{
    const QString fileName = RegistryStoreFile();
    QJsonObject root;
    // A writer replaces the file by renaming, so reading needs no lock.
    if (fileName.isEmpty() || LoadStore(fileName, root) != StoreState::Read)
        return false;
    // A missing root or key segment gives an empty object or a failed isObject check, so the
    // lookup returns false.
    QJsonObject node = root.value(RootName).toObject();
    for (const QString &segment : key) {
        const QJsonValue child = node.value(KeysName).toObject().value(segment);
        if (!child.isObject())
            return false;
        node = child.toObject();
    }
    return DecodeValue(node.value(ValuesName).toObject().value(name), value);
}

bool StoreValue(const QStringList &key, const QString &name, const TRegistryValue &value)
{
    const QString fileName = RegistryStoreFile();
    if (fileName.isEmpty() || !MakePrivateFolder(QFileInfo(fileName).path()))
        return false;
    QLockFile lock(fileName + QStringLiteral(".lock"));
    // The lock is released when it goes out of scope on return, so the load, merge and atomic
    // write below all run under it.
    if (!lock.tryLock(LockWaitMs))
        return false;

    QJsonObject root;
    // The store is reloaded under the lock, so values written by another copy since any earlier
    // read are kept.
    switch (LoadStore(fileName, root)) {
    case StoreState::Read:
    case StoreState::Missing:
        break;
    // The file is not overwritten, because its contents could not be checked.
    case StoreState::Unreadable:
        return false;
    case StoreState::Damaged:
        if (!SetAside(fileName))
            return false;
        // Every other top-level member of the damaged file is dropped with it.
        root = QJsonObject();
        break;
    }
    // Other top-level members of a readable file are written back unchanged.
    root.insert(RootName, WithValue(root.value(RootName).toObject(), key, 0, name, EncodeValue(value)));
    if (!WriteFileAtomically(fileName, QJsonDocument(root).toJson(QJsonDocument::Indented)))
        return false;
    // The atomic writer gives a new file the umask's mode; the identifier is the user's alone.
    QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}
