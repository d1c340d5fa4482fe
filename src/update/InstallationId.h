#pragma once

#include <QLatin1StringView>
#include <QString>

// Where the identifier is kept, under HKEY_CURRENT_USER.
inline constexpr QLatin1StringView InstallationIdPath{"Software\\Quorvanta\\Nameprobe\\GUID"};
// A stored text is valid when this matches anywhere in it, letter case counting.
inline constexpr QLatin1StringView InstallationIdPattern{
    "\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}"};

// A new GUID in its 38-character registry form, upper-case hexadecimal digits.
QString NewGuidText();

// The stored identifier, whole, when it holds a valid one; otherwise a new one,
// stored and returned (returned also when storing it failed). Reads the store on
// every call.
QString GetInstallationId();
