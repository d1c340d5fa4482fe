#include "rdap/RdapBootstrap.h"

#include "idn/ConvertDomain.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

// Each data file we read stays far below this; a bigger one is no bootstrap file.
constexpr qint64 FileSizeLimit = qint64(16) * 1024 * 1024;

// The first https URL, with a final "/" so that "domain/..." can be appended. A
// service with plain http URLs only counts as none: answers are never fetched
// unencrypted.
QString ChooseBaseUrl(const QJsonArray &urls)
{
    for (const QJsonValue &value : urls) {
        QString url = value.toString().trimmed();
        const QUrl parsed(url, QUrl::StrictMode);
        if (!parsed.isValid() || parsed.host().isEmpty() || parsed.scheme().toLower() != QLatin1String("https"))
            continue;
        if (!url.endsWith(QLatin1Char('/')))
            url += QLatin1Char('/');
        return url;
    }
    return QString();
}

} // namespace

QString RdapLookupForm(const QString &name)
{
    return ConvertDomain(name.trimmed().toLower(), cmEncode).toLower();
}

bool TRdapBootstrap::Parse(QByteArrayView json)
{
    m_baseUrls.clear();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonValue services = document.object().value(QLatin1String("services"));
    if (!services.isArray())
        return false;
    for (const QJsonValue &service : services.toArray()) {
        const QJsonArray parts = service.toArray();
        if (parts.size() < 2 || !parts.at(0).isArray() || !parts.at(1).isArray())
            continue;
        const QString baseUrl = ChooseBaseUrl(parts.at(1).toArray());
        if (baseUrl.isEmpty())
            continue;
        for (const QJsonValue &entry : parts.at(0).toArray()) {
            const QString key = RdapLookupForm(entry.toString());
            // The first service that lists an entry keeps it.
            if (!key.isEmpty() && !m_baseUrls.contains(key))
                m_baseUrls.insert(key, baseUrl);
        }
    }
    return true;
}

bool TRdapBootstrap::Load(const QString &fileName)
{
    m_baseUrls.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > FileSizeLimit)
        return false;
    return Parse(file.readAll());
}

QString TRdapBootstrap::BaseUrlFor(const QString &name) const
{
    const QString form = RdapLookupForm(name);
    if (form.isEmpty())
        return QString();
    // Longest suffix first: "a.b.c", then "b.c", then "c".
    for (qsizetype start = 0; start >= 0 && start < form.size();) {
        const auto found = m_baseUrls.constFind(form.mid(start));
        if (found != m_baseUrls.constEnd())
            return found.value();
        const qsizetype dot = form.indexOf(QLatin1Char('.'), start);
        start = dot < 0 ? -1 : dot + 1;
    }
    return QString();
}

QString RdapDomainUrl(const QString &baseUrl, const QString &name)
{
    QString url = baseUrl;
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    // Whatever was typed, it stays one path segment.
    return url + QLatin1String("domain/")
        + QString::fromLatin1(QUrl::toPercentEncoding(RdapLookupForm(name), "-._~"));
}
