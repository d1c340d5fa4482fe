#pragma once

#include "rdap/RdapRecords.h"

#include <QString>

// The HTTPS exchange lives in a module of its own, nameprobe-https.so, loaded at the
// first RDAP query: linking OpenSSL into the programs would slow every start, the many
// that never ask RDAP included. The module is looked for in PREFIX/lib/nameprobe/ of an
// installed copy, else beside the program.
inline constexpr char HttpsModuleName[] = "nameprobe-https.so";
inline constexpr char HttpsModuleEntry[] = "NameprobeRdapExchange";
using THttpsModuleEntry = void (*)(const TRdapRequest *request, TRdapOutcome *outcome);

// Tests load the module from the build; call before the first exchange.
void SetHttpsModuleFile(const QString &file);
