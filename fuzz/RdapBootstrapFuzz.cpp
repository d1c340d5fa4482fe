// Any bytes as a bootstrap file: loading never fails hard, and what it answers is a
// base URL ending in "/" or nothing.
#include "rdap/RdapBootstrap.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TRdapBootstrap bootstrap;
    if (!bootstrap.Parse(QByteArrayView(data, qsizetype(size))))
        return 0;
    for (const char16_t *name : {u"example.com", u"a.b.co.uk", u"пример.рф", u"xn--e1afmkfd.xn--p1ai", u"com", u"."}) {
        const QString base = bootstrap.BaseUrlFor(QString::fromUtf16(name));
        if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
            __builtin_trap();
        if (!base.isEmpty())
            RdapDomainUrl(base, QString::fromUtf16(name));
    }
    return 0;
}
