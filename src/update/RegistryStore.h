#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

// The current user's registry values, kept in one file of the user's configuration
// folder since Linux has no registry. Keys nest as in their paths; each value keeps
// its type number and its bytes exactly.
struct TRegistryValue
{
    std::uint32_t Type = 0;
    QByteArray Data;
};

// The store file: <configuration folder>/nameprobe/registry.json.
QString RegistryStoreFile();

// False when the store, the key or the value is missing, or the store cannot be read.
bool FindStoredValue(const QStringList &key, const QString &name, TRegistryValue &value);

// Creates missing keys and replaces the value, type included. The read-modify-write
// holds the store's lock, so two running copies cannot lose each other's values; a
// damaged store is kept aside as registry.json.broken and replaced by an empty one.
bool StoreValue(const QStringList &key, const QString &name, const TRegistryValue &value);
