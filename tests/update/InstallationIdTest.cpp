/*
 * Tests how the installation identifier is created, stored and replaced in the file-backed
 * registry store, and tests the byte-level pattern matcher that recognises it. Each fixture test
 * runs in fresh folders, so the store starts absent. The helpers read the stored value as raw
 * REG_SZ bytes and encode expected strings as UTF-16 with a two-byte terminator. They also capture
 * the store file's bytes and inode, so a test can tell whether any write happened.
 */
#include "update/InstallationId.h"
#include "update/MiniReg.h"
#include "update/PatternMatch.h"
#include "update/RegistryStore.h"
#include "UpdateTestFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString ValidId = QStringLiteral("{0A1B2C3D-4E5F-6789-ABCD-EF0123456789}");

class InstallationIdTest : public ::testing::Test
{
protected:
    UpdateTestFolders Folders;
};

// The store file as it stands: its bytes and which file it is (a write makes a new one).
struct FileState
{
    QByteArray Bytes;
    ino_t Inode = 0;
    bool operator==(const FileState &) const = default;
};

FileState StoreState()
{
    // If stat fails, info stays zeroed and the inode is 0, and Read gives empty bytes. A missing
    // file therefore compares equal to another missing file.
    struct stat info = {};
    ::stat(QFile::encodeName(RegistryStoreFile()).constData(), &info);
    return {UpdateTestFolders::Read(RegistryStoreFile()), info.st_ino};
}

QByteArray StoredId()
{
    QByteArray data;
    ReadRegistryValue(HKEY_CURRENT_USER, InstallationIdPath, REG_SZ, data);
    return data;
}

QByteArray Utf16(const QString &text, bool withNul = true)
{
    QByteArray bytes(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return withNul ? bytes + QByteArray(2, '\0') : bytes;
}

bool IsWellFormedId(const QString &id)
{
    // Anchoring at both ends rejects surrounding text. 38 is the two braces plus 32 hex digits and
    // 4 hyphens.
    return id.size() == 38 && MatchesPattern(QStringLiteral("^") + InstallationIdPattern + QStringLiteral("$"), id);
}

// The cases show that matching works on UTF-8 bytes: "é" needs two dots. Case matters. An empty
// match does not count, so "x*" fails on "abc" but finds the run in "axxb". A pattern that does
// not compile yields false, and "$" matches only at the end or before a final newline.
TEST(MatchesPattern, BytesNoOptionsNoEmptyMatch)
{
    const struct
    {
        const char *pattern;
        const char *text;
        bool expected;
    } cases[] = {
        {InstallationIdPattern.data(), "{0A1B2C3D-4E5F-6789-ABCD-EF0123456789}", true},
        {InstallationIdPattern.data(), "{0a1b2c3d-4e5f-6789-abcd-ef0123456789}", false},
        {InstallationIdPattern.data(), "id {0A1B2C3D-4E5F-6789-ABCD-EF0123456789} here", true},
        {InstallationIdPattern.data(), "{0A1B2C3D-4E5F-6789-ABCD-EF0123456789", false},
        {InstallationIdPattern.data(), "", false},
        {"b", "abc", true},
        {"ABC", "abc", false},
        {"", "abc", false}, // only empty matches
        {"x*", "abc", false},
        {"x*", "axxb", true},
        {"^.$", "é", false}, // two bytes, two characters
        {"^..$", "é", true},
        {"(", "(", false}, // does not compile
        {"a$", "a\nb", false},
        {"a$", "ba\n", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchesPattern(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text)), c.expected)
            << c.pattern << " in " << c.text;
}

// The first call writes the upper-case identifier as a REG_SZ with its terminator. The second call
// must return it with the file's bytes and inode unchanged. NewGuidText must differ between two
// calls.
TEST_F(InstallationIdTest, FirstCallStoresTheIdentifierAndLaterCallsOnlyRead)
{
    const QString id = GetInstallationId();
    EXPECT_TRUE(IsWellFormedId(id)) << id.toStdString();
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(StoredId(), Utf16(id));
    EXPECT_EQ(StoredId().size(), 78);

    const FileState before = StoreState();
    EXPECT_EQ(GetInstallationId(), id);
    EXPECT_EQ(StoreState(), before) << "nothing is written when the identifier is valid";
    EXPECT_NE(NewGuidText(), NewGuidText());
}

TEST_F(InstallationIdTest, StoredValueIsKeptOrReplaced)
{
    const struct
    {
        const char *name;
        std::uint32_t type;
        QByteArray stored;
        bool kept;
    } cases[] = {
        {"valid", REG_SZ, Utf16(ValidId), true},
        {"text around a valid one", REG_SZ, Utf16(QStringLiteral("id=") + ValidId + QStringLiteral(" (mine)")), true},
        {"lower case", REG_SZ, Utf16(ValidId.toLower()), false},
        {"cut", REG_SZ, Utf16(ValidId.left(30)), false},
        {"no NUL: the closing brace is lost", REG_SZ, Utf16(ValidId, false), false},
        {"empty", REG_SZ, QByteArray(), false},
        {"REG_EXPAND_SZ", REG_EXPAND_SZ, Utf16(ValidId), false},
        {"REG_DWORD", REG_DWORD, QByteArray("\1\0\0\0", 4), false},
    };
    // Every case overwrites the same value before calling GetInstallationId. A REG_SZ in which the
    // pattern finds a valid identifier anywhere is returned whole, surrounding text included.
    // Anything else makes the call write a fresh REG_SZ: lower case, a cut value, a value missing
    // its terminator, an empty value, or another type.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteRegistryValue(HKEY_CURRENT_USER, InstallationIdPath, c.type, std::uint32_t(c.stored.size()),
                                       c.stored.constData()));
        const FileState before = StoreState();
        const QString id = GetInstallationId();
        if (c.kept) {
            EXPECT_EQ(Utf16(id), c.stored) << "returned whole";
            EXPECT_EQ(StoreState(), before);
        } else {
            EXPECT_TRUE(IsWellFormedId(id)) << id.toStdString();
            EXPECT_EQ(StoredId(), Utf16(id)) << "a REG_SZ replaces the value";
        }
    }
}

// A truncated JSON store is set aside as ".broken" with its bytes intact. The identifier made then
// is stored in a fresh store, so the next call returns the same one.
TEST_F(InstallationIdTest, DamagedOrUnwritableStore)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(RegistryStoreFile()).path()));
    UpdateTestFolders::Write(RegistryStoreFile(), "{\"HKEY_CURRENT_USER\": ");
    const QString id = GetInstallationId();
    EXPECT_TRUE(IsWellFormedId(id));
    EXPECT_EQ(GetInstallationId(), id);
    EXPECT_EQ(UpdateTestFolders::Read(RegistryStoreFile() + QStringLiteral(".broken")),
              QByteArray("{\"HKEY_CURRENT_USER\": "));

    // A store that cannot be written: an identifier all the same, a new one each time.
    ASSERT_TRUE(QFile::remove(RegistryStoreFile()));
    // A directory with the store's name cannot be opened as a file, so no write can succeed.
    ASSERT_TRUE(QDir().mkdir(RegistryStoreFile()));
    const QString first = GetInstallationId();
    const QString second = GetInstallationId();
    EXPECT_TRUE(IsWellFormedId(first));
    EXPECT_TRUE(IsWellFormedId(second));
    EXPECT_NE(first, second);
}

} // namespace
