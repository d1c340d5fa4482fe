/*
 * Tests the registry emulation that keeps values in a JSON file under XDG_CONFIG_HOME. A path
 * splits into a key and a value name. Values keep their type and exact bytes, and strings are
 * UTF-16 with a terminator. Bad roots and paths are refused without touching disk. The file is
 * kept private to the user, damaged files are set aside and unusable ones left alone, and
 * concurrent writers lose nothing. Failed reads are checked against a buffer prefilled with
 * "untouched" to show the caller's data is left alone.
 */
#include "update/MiniReg.h"
#include "update/RegistryStore.h"
#include "UpdateTestFolders.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <sys/stat.h>

#include <thread>

namespace {

class MiniRegTest : public ::testing::Test
{
protected:
    UpdateTestFolders Folders;
};

// The explicit size keeps embedded NUL bytes, which the const char* constructor would cut at the
// first NUL.
QByteArray Bytes(const char *text, qsizetype size)
{
    return QByteArray(text, size);
}

unsigned Mode(const QString &path)
{
    struct stat info = {};
    // Only the permission bits are kept. A failed stat gives 0, so a missing file never matches an
    // expected mode.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// LastCharPos gives the 1-based position of the last occurrence, and 0 when there is none. For
// example, "Key\\" gives 4 because the backslash is its fourth character, "xax" gives 3, and
// "GUID" and "" give 0.
TEST(MiniReg, LastCharPos)
{
    const struct
    {
        char16_t character;
        const char *text;
        int expected;
    } cases[] = {
        {u'\\', "Software\\Quorvanta\\Nameprobe\\GUID", 29},
        {u'\\', "GUID", 0},
        {u'\\', "", 0},
        {u'\\', "\\", 1},
        {u'\\', "Key\\", 4},
        {u'x', "xax", 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LastCharPos(QChar(c.character), QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST_F(MiniRegTest, ValuesKeepTypeBytesAndSize)
{
    const struct
    {
        const char *path;
        std::uint32_t type;
        QByteArray data;
    } cases[] = {
        {"Software\\T\\Binary", REG_BINARY, Bytes("\0\1\x7f\x80\xff", 5)},
        {"Software\\T\\Dword", REG_DWORD, Bytes("\x2a\0\0\0", 4)},
        {"Software\\T\\Unknown type", 0x12345678, "kept as given"},
        {"Software\\T\\Empty", REG_NONE, QByteArray()},
        {"Software\\T\\", REG_SZ, Bytes("d\0\0\0", 4)}, // the key's default value
        {"\\AtTheRoot", REG_EXPAND_SZ, Bytes("%\0\0\0", 4)},
    };
    // A type the code has no name for is stored unchanged, and REG_NONE with no bytes is accepted.
    // A trailing backslash writes the key's default value, and a leading backslash puts the value
    // directly under the root.
    for (const auto &c : cases)
        ASSERT_TRUE(WriteRegistryValue(HKEY_CURRENT_USER, QString::fromUtf8(c.path), c.type, std::uint32_t(c.data.size()),
                                       c.data.constData()))
            << c.path;
    // Read back after every write, so that no write lost an earlier value.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        QByteArray read = "untouched";
        ASSERT_TRUE(ReadRegistryValue(HKEY_CURRENT_USER, QString::fromUtf8(c.path), c.type, read));
        EXPECT_EQ(read, c.data);
        read = "untouched";
        // Asking for any other type than the stored one fails and leaves the buffer as it was;
        // type + 1 is never the stored type here.
        EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, QString::fromUtf8(c.path), c.type + 1, read));
        EXPECT_EQ(read, QByteArray("untouched"));
    }

    // A write replaces the value together with its type.
    ASSERT_TRUE(WriteRegistryValue(HKEY_CURRENT_USER, QStringLiteral("Software\\T\\Dword"), REG_SZ, 2, "\0\0"));
    QByteArray read;
    // After the REG_SZ write, the old REG_DWORD type no longer matches.
    EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, QStringLiteral("Software\\T\\Dword"), REG_DWORD, read));
    EXPECT_TRUE(ReadRegistryValue(HKEY_CURRENT_USER, QStringLiteral("Software\\T\\Dword"), REG_SZ, read));
    // Missing values and keys.
    EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, QStringLiteral("Software\\T\\Missing"), REG_SZ, read));
    EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Missing\\Binary"), REG_BINARY, read));
    // "Binary" exists only under Software\T, so lookup goes by the full key path, not by the value
    // name alone.
    EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Binary"), REG_BINARY, read));
}

TEST_F(MiniRegTest, PathsThatNameNoValueTouchNothing)
{
    const struct
    {
        HKEY root;
        const char *path;
    } cases[] = {
        {HKEY_CURRENT_USER, "GUID"},
        {HKEY_CURRENT_USER, ""},
        {HKEY_CURRENT_USER, "Software\\\\Nameprobe\\GUID"}, // a key without a name
        {HKEY_LOCAL_MACHINE, "Software\\Quorvanta\\Nameprobe\\GUID"},
        {HKEY_USERS, "Software\\GUID"},
    };
    // Each path either has no backslash at all, has an empty key segment, or uses a root other
    // than HKEY_CURRENT_USER. All four calls must fail and leave both outputs as they were.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromUtf8(c.path);
        EXPECT_FALSE(WriteRegistryValue(c.root, path, REG_BINARY, 1, "x"));
        EXPECT_FALSE(WriteRegistryString(c.root, path, QStringLiteral("x")));
        QByteArray data = "untouched";
        EXPECT_FALSE(ReadRegistryValue(c.root, path, REG_BINARY, data));
        EXPECT_EQ(data, QByteArray("untouched"));
        QString text = QStringLiteral("untouched");
        EXPECT_FALSE(ReadRegistryString(c.root, path, text));
        EXPECT_EQ(text, QStringLiteral("untouched"));
    }
    // The folders helper only points XDG_CONFIG_HOME at this folder without creating it, so its
    // absence proves no call made it.
    EXPECT_FALSE(QFileInfo::exists(Folders.Folder.Path(QStringLiteral("config"))))
        << "not even the folder is made";
}

// Written strings become REG_SZ data with a two-byte terminator, so an empty string is two zero
// bytes and "A" is four. Reading them back with ReadRegistryString gives the same text.
TEST_F(MiniRegTest, StringsAreUtf16WithTheirNul)
{
    const QString path = QStringLiteral("Software\\T\\Text");
    const struct
    {
        QString text;
        QByteArray stored;
    } written[] = {
        {QString(), Bytes("\0\0", 2)},
        {QStringLiteral("A"), Bytes("A\0\0\0", 4)},
        {QString::fromUtf16(u"é€😀"), Bytes("\xe9\0\xac\x20\x3d\xd8\x00\xde\0\0", 10)},
    };
    for (const auto &c : written) {
        SCOPED_TRACE(c.text.toStdString());
        ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, path, c.text));
        QByteArray data;
        ASSERT_TRUE(ReadRegistryValue(HKEY_CURRENT_USER, path, REG_SZ, data));
        EXPECT_EQ(data, c.stored);
        QString read = QStringLiteral("untouched");
        ASSERT_TRUE(ReadRegistryString(HKEY_CURRENT_USER, path, read));
        EXPECT_EQ(read, c.text);
    }

    // What another program may have stored: the last whole character is taken for the NUL.
    const struct
    {
        QByteArray stored;
        QString expected;
    } read[] = {
        {QByteArray(), QString()},
        {Bytes("A", 1), QString()},
        {Bytes("\0\0", 2), QString()},
        {Bytes("A\0B\0", 4), QStringLiteral("A")},
        {Bytes("A\0\0\0x", 5), QStringLiteral("A")},
        {Bytes("A\0\0\0B\0\0\0", 8), QString::fromUtf16(u"A\0B", 3)},
    };
    // An odd trailing byte is dropped first, then the last whole unit is removed. So one byte
    // gives "", "A\0B\0" gives "A", five bytes give "A", and eight bytes keep the inner NUL
    // between A and B.
    for (const auto &c : read) {
        SCOPED_TRACE(c.stored.toHex().toStdString());
        ASSERT_TRUE(WriteRegistryValue(HKEY_CURRENT_USER, path, REG_SZ, std::uint32_t(c.stored.size()),
                                       c.stored.constData()));
        QString text = QStringLiteral("untouched");
        ASSERT_TRUE(ReadRegistryString(HKEY_CURRENT_USER, path, text));
        EXPECT_EQ(text, c.expected);
    }

    // Another type is no string: the caller's text stays.
    ASSERT_TRUE(WriteRegistryValue(HKEY_CURRENT_USER, path, REG_EXPAND_SZ, 4, "A\0\0\0"));
    QString text = QStringLiteral("untouched");
    EXPECT_FALSE(ReadRegistryString(HKEY_CURRENT_USER, path, text));
    EXPECT_EQ(text, QStringLiteral("untouched"));
}

TEST_F(MiniRegTest, StoreIsPrivateToTheUser)
{
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, QStringLiteral("Software\\T\\V"), QStringLiteral("x")));
    const QString file = RegistryStoreFile();
    EXPECT_EQ(file, Folders.Folder.Path(QStringLiteral("config/nameprobe/registry.json")));
    // The file is readable and writable by its owner alone. The store's folder and the config
    // folder above it are owner-only too.
    EXPECT_EQ(Mode(file), 0600u);
    EXPECT_EQ(Mode(QFileInfo(file).path()), 0700u);
    EXPECT_EQ(Mode(Folders.Folder.Path(QStringLiteral("config"))), 0700u);

    // A file made open by hand is private again after the next write.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, QStringLiteral("Software\\T\\V"), QStringLiteral("y")));
    EXPECT_EQ(Mode(file), 0600u);
}

TEST_F(MiniRegTest, DamagedStoreIsKeptAsideAndStartedAfresh)
{
    const QString path = QStringLiteral("Software\\T\\V");
    const QByteArray damaged[] = {
        "",
        "not json",
        "[]",
        R"({"HKEY_CURRENT_USER": {"keys": []}})",
        R"({"HKEY_CURRENT_USER": {"values": {"V": {"type": 1, "data": "*not base64*"}}}})",
        R"({"HKEY_CURRENT_USER": {"values": {"V": {"type": -1, "data": ""}}}})",
        R"({"HKEY_CURRENT_USER": {"keys": {"Software": {"values": {"W": {"type": 1.5, "data": ""}}}}}})",
    };
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, path, QStringLiteral("first")));
    const QString file = RegistryStoreFile();
    // Each damaged file makes a read fail without changing the file. Damage includes empty text,
    // non-JSON, a wrong top-level type, keys given as an array, bad base64, and a negative or
    // fractional type. The next write keeps the old bytes in ".broken" and starts a fresh store
    // that reads back "second".
    for (const QByteArray &bytes : damaged) {
        SCOPED_TRACE(bytes.toStdString());
        // Removing the previous copy lets each round check its own ".broken". Otherwise the
        // earlier copy would stay and the new one would go elsewhere.
        QFile::remove(file + QStringLiteral(".broken"));
        UpdateTestFolders::Write(file, bytes);
        QString text = QStringLiteral("untouched");
        EXPECT_FALSE(ReadRegistryString(HKEY_CURRENT_USER, path, text));
        EXPECT_EQ(UpdateTestFolders::Read(file), bytes) << "a read leaves the damaged file alone";

        ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, path, QStringLiteral("second")));
        EXPECT_EQ(UpdateTestFolders::Read(file + QStringLiteral(".broken")), bytes);
        ASSERT_TRUE(ReadRegistryString(HKEY_CURRENT_USER, path, text));
        EXPECT_EQ(text, QStringLiteral("second"));
    }

    // An earlier damaged copy is not overwritten by a later one.
    UpdateTestFolders::Write(file, "again");
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, path, QStringLiteral("third")));
    EXPECT_EQ(UpdateTestFolders::Read(file + QStringLiteral(".broken")), damaged[std::size(damaged) - 1]);
    EXPECT_EQ(UpdateTestFolders::Read(file + QStringLiteral(".broken.2")), QByteArray("again"));
}

TEST_F(MiniRegTest, UnreadableStoreIsNeverReplaced)
{
    const QString path = QStringLiteral("Software\\T\\V");
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, path, QStringLiteral("x")));
    const QString file = RegistryStoreFile();
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkdir(file));
    // The write fails, the directory is left in place, and nothing is set aside: a store that
    // cannot be read is not treated as damaged.
    EXPECT_FALSE(WriteRegistryString(HKEY_CURRENT_USER, path, QStringLiteral("y")));
    EXPECT_TRUE(QFileInfo(file).isDir());
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".broken")));
}

TEST_F(MiniRegTest, TwoWritersLoseNoValue)
{
    constexpr int PerWriter = 10;
    const auto writer = [](const QString &prefix) {
        for (int i = 0; i < PerWriter; ++i)
            EXPECT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, QStringLiteral("Software\\T\\%1%2").arg(prefix).arg(i),
                                            QString::number(i)));
    };
    // Two threads write ten distinct values each into the same store file. Every value must read
    // back afterwards, so overlapping writes must not drop each other's values.
    std::thread first(writer, QStringLiteral("a"));
    std::thread second(writer, QStringLiteral("b"));
    first.join();
    second.join();
    for (const char *prefix : {"a", "b"})
        for (int i = 0; i < PerWriter; ++i) {
            QString text;
            EXPECT_TRUE(ReadRegistryString(HKEY_CURRENT_USER,
                                           QStringLiteral("Software\\T\\%1%2").arg(QLatin1String(prefix)).arg(i), text))
                << prefix << i;
            EXPECT_EQ(text, QString::number(i));
        }
}

} // namespace
