/*
 * Splits an https QUrl into host, port, Host header and request target, and checks that redirect
 * targets stay on https.
 */
#include "rdap/RdapAddress.h"

#include <algorithm>

namespace {

using namespace Qt::StringLiterals;

bool IsIpLiteral(const QString &host)
{
    if (host.contains(u':'))
        return true;
    return !host.isEmpty() && std::all_of(host.begin(), host.end(), [](QChar c) { return c == u'.' || c.isDigit(); });
}

} // namespace

THttpsAddress SplitHttpsAddress(const QUrl &url)
{
    THttpsAddress address;
    const QString host = url.host(QUrl::FullyEncoded);
    if (!url.isValid() || url.scheme().compare(u"https"_s, Qt::CaseInsensitive) != 0 || host.isEmpty()) {
        address.Error = u"not an HTTPS address: "_s + url.toString();
        return address;
    }
    address.Host = host.toStdString();
    address.HostIsAddress = IsIpLiteral(host);
    const int port = url.port(443);
    address.Port = std::to_string(port);
    // Host 2001:db8::1 on port 8443 gives the Host header [2001:db8::1]:8443; port 443 adds no
    // suffix.
    address.HostHeader = (address.Host.find(':') != std::string::npos ? '[' + address.Host + ']' : address.Host);
    if (port != 443)
        address.HostHeader += ':' + address.Port;
    // What remains is the encoded path and query; an empty path becomes "/" and a bare "?q"
    // becomes "/?q".
    address.Target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment).toStdString();
    if (address.Target.empty() || address.Target.front() != '/')
        address.Target.insert(0, 1, '/');
    address.Valid = true;
    return address;
}

QUrl ResolveRedirect(const QUrl &current, const QByteArray &location, QString &error)
{
    // Surrounding whitespace is trimmed, the location is resolved against the current address, and
    // its fragment is dropped before the scheme is checked.
    const QUrl relative = QUrl::fromEncoded(location.trimmed());
    if (location.trimmed().isEmpty() || !relative.isValid()) {
        error = u"bad redirect address: "_s + QString::fromLatin1(location.trimmed());
        return QUrl();
    }
    QUrl next = current.resolved(relative);
    next.setFragment(QString());
    if (next.scheme().compare(u"https"_s, Qt::CaseInsensitive) != 0 || next.host().isEmpty()) {
        error = u"redirect to a non-HTTPS address refused: "_s + next.toString();
        return QUrl();
    }
    return next;
}
