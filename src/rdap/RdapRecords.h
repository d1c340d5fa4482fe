#pragma once

#include "whois/TCPThread.h"

#include <QByteArray>
#include <QString>

struct TRdapOutcome;

// Runs on the worker thread, exactly once per request.
using TRdapCallback = void (*)(TRdapOutcome);

// One RDAP query: a GET of URL over HTTPS.
struct TRdapRequest
{
    QString URL;
    // Longest wait for data in one read, in milliseconds; zero or less: only Limits bound it.
    qint32 Timeout = 5000;
    // Certificates trusted besides the system's store (a test CA); empty: the store alone.
    QString CaFile;
    QString UserAgent = QStringLiteral("Nameprobe");
    TRdapCallback OnDone = nullptr;
    // ExchangeLimitMs bounds the whole exchange, redirects included.
    TExchangeLimits Limits;
};

struct TRdapOutcome
{
    // The address last asked, after redirects.
    QString URL;
    // The last response's status and reason phrase (the standard phrase when the server
    // sent none); 0 when no response arrived.
    qint32 StatusCode = 0;
    QString StatusText;
    // The last response's Retry-After header, as sent.
    QString RetryAfter;
    // The last response's body, as received.
    QByteArray Body;
    // Why the exchange has no usable answer, as shown after "Error: "; empty when a
    // response arrived and stands.
    QString Failure;
};
