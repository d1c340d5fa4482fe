/*
 * Keys are two-level paths, a group then a name joined by '/'. As QLatin1StringView constants they
 * need no allocation, and each key is spelled once for every reader and writer.
 */
#pragma once

#include <QLatin1StringView>

// Every key of settings.xml, in one place.
namespace SettingsKeys {

inline constexpr QLatin1StringView WindowX{"Window/X"};
inline constexpr QLatin1StringView WindowY{"Window/Y"};
inline constexpr QLatin1StringView WindowW{"Window/W"};
inline constexpr QLatin1StringView WindowH{"Window/H"};
inline constexpr QLatin1StringView AutoScroll{"Settings/AutoScroll"};
inline constexpr QLatin1StringView Recursive{"Settings/Recursive"};
inline constexpr QLatin1StringView Updates{"Settings/Updates"};
inline constexpr QLatin1StringView Rdap{"Settings/Rdap"};
inline constexpr QLatin1StringView LastUpdated{"Data/LastUpdated"};
inline constexpr QLatin1StringView BugReportName{"BugReport/Name"};
inline constexpr QLatin1StringView BugReportEmail{"BugReport/Email"};

} // namespace SettingsKeys
