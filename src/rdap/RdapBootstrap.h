#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>

// The RDAP services for domain names, as IANA's bootstrap registry lists them
// (RFC 9224, the format of dns.json): services of [[entries], [base URLs]].
class TRdapBootstrap
{
public:
    // False, leaving no service known, when the bytes are no bootstrap document.
    // Malformed services inside a good document are passed over.
    bool Parse(QByteArrayView json);
    bool Load(const QString &fileName);

    // The base URL (ending in "/") of the service for the name, matched by its longest
    // listed suffix of whole labels in A-label form, letter case ignored: the service's
    // first https URL. Empty when no service knows the name; a service with plain http
    // URLs only is passed over.
    QString BaseUrlFor(const QString &name) const;

    qsizetype EntryCount() const { return m_baseUrls.size(); }

private:
    QHash<QString, QString> m_baseUrls; // entry in A-label form, lower case -> base URL
};

// The domain query of a service: base + "domain/" + the name in A-label form.
QString RdapDomainUrl(const QString &baseUrl, const QString &name);

// The name as a bootstrap entry is matched: lower case, labels in A-label form,
// without a final dot.
QString RdapLookupForm(const QString &name);
