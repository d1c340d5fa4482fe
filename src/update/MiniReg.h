#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The registry roots with their Windows numbers. Only the current user's root is
// kept (in the store of RegistryStore.h); every other root fails.
enum HKEY : std::uint32_t {
    HKEY_CLASSES_ROOT = 0x80000000,
    HKEY_CURRENT_USER = 0x80000001,
    HKEY_LOCAL_MACHINE = 0x80000002,
    HKEY_USERS = 0x80000003,
    HKEY_CURRENT_CONFIG = 0x80000005,
};

// Value types with their Windows numbers; any other number is stored as given.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;

// 1-based position of the last occurrence of the character, 0 when there is none.
int LastCharPos(QChar character, const QString &text);

// A path is the key, a backslash and the value name; a path ending in a backslash
// names the key's default value. A path without a backslash fails at once and
// leaves the store untouched.
bool WriteRegistryValue(HKEY root, const QString &path, std::uint32_t type, std::uint32_t size, const void *data);
// True only for a value of the expected type; only then is data set, to the value's
// bytes (their count is the size).
bool ReadRegistryValue(HKEY root, const QString &path, std::uint32_t type, QByteArray &data);

// REG_SZ as UTF-16LE code units followed by one NUL.
bool WriteRegistryString(HKEY root, const QString &path, const QString &text);
// The last whole stored character is taken for the NUL and dropped. On false the
// text is left as it was.
bool ReadRegistryString(HKEY root, const QString &path, QString &text);
