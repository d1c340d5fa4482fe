#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <string>

// An HTTPS address taken apart as a request needs it.
struct THttpsAddress
{
    // False, with the reason in Error, for anything but an https address with a host.
    bool Valid = false;
    QString Error;
    // For the resolver, SNI and certificate checks: A-label form, IPv6 without brackets.
    std::string Host;
    // An IP literal: no SNI, and the certificate must name the address.
    bool HostIsAddress = false;
    std::string Port;
    // The Host header: ":port" only when the port is not 443.
    std::string HostHeader;
    // Path and query; "/" when the address has no path.
    std::string Target;
};

THttpsAddress SplitHttpsAddress(const QUrl &url);

// Where a Location header leads from the current address: resolved against it, since
// servers send relative ones. Empty, with the reason in error, when the target is not
// an https address: an answer is never fetched unencrypted.
QUrl ResolveRedirect(const QUrl &current, const QByteArray &location, QString &error);
