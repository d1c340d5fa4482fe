#pragma once

#include <QString>

// The next server an answer refers to: the name after "Registrar Whois: " wins over
// the one after "Whois Server: "; empty when neither stands in the answer.
QString ExtractReferral(const QString &answer);
