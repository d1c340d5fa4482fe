/*
 * Turns an RDAP answer into log lines laid out like a WHOIS record. RdapErrorLine decides whether
 * an outcome stands: a transport failure, no response, a status outside 2xx, or a body that is not
 * RDAP JSON each gives one "Error: " line; otherwise the parsed object becomes the record.
 * RdapObjectLines picks a layout by objectClassName (domain, entity, nameserver or a generic one)
 * from shared Add helpers, then adds the database update, notices and remarks. RdapAnswerLines
 * combines the two, and RdapRelatedLink finds the link to the registrar's record.
 */
#include "rdap/RdapText.h"

#include "rdap/RdapFields.h"
#include "rdap/RdapVCard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <utility>

using namespace Qt::StringLiterals;
using namespace RdapJson;

namespace {

// Every value goes through OneLine, and a value left empty after that adds no line at all.
void AddField(QStringList &lines, const QString &label, const QString &value)
{
    const QString text = OneLine(value);
    if (!text.isEmpty())
        lines.append(label + u": "_s + text);
}

// "last changed" -> "Last Changed"
QString TitleCase(const QString &words)
{
    // Empty parts are skipped, so every part has a first character to raise. Example: "last
    // changed" gives "Last Changed"; no other letter changes.
    QStringList parts = OneLine(words).split(u' ', Qt::SkipEmptyParts);
    for (QString &part : parts)
        part[0] = part[0].toUpper();
    return parts.join(u' ');
}

void AddStatuses(QStringList &lines, const QJsonObject &object, const QString &label)
{
    for (const QJsonValue &status : Members(object, "status"_L1))
        AddField(lines, label, ScalarText(status));
}

// The dates a WHOIS reader knows by these names first, then any others.
void AddEvents(QStringList &lines, const QJsonObject &object)
{
    // Known actions, in the order their lines are written.
    static const struct
    {
        QLatin1StringView Action;
        QLatin1StringView Label;
    } known[] = {
        {"registration"_L1, "Creation Date"_L1},
        {"expiration"_L1, "Registry Expiry Date"_L1},
        {"last changed"_L1, "Updated Date"_L1},
    };
    const QJsonArray events = Members(object, "events"_L1);
    // The outer loop runs over known, so these lines follow that order whatever order the answer
    // uses; each matching event adds a line, so a repeated action gives repeated lines.
    for (const auto &row : known)
        for (const QJsonValue &each : events)
            if (Member(each.toObject(), "eventAction"_L1).compare(row.Action, Qt::CaseInsensitive) == 0)
                AddField(lines, row.Label, Member(each.toObject(), "eventDate"_L1));
    for (const QJsonValue &each : events) {
        // Lower case only for the comparison with known; the label comes from TitleCase. Example:
        // "transfer" gives "Transfer Date".
        const QString action = OneLine(Member(each.toObject(), "eventAction"_L1)).toLower();
        const bool listed = std::any_of(std::begin(known), std::end(known),
                                        [&](const auto &row) { return action == row.Action; });
        // The database update is left out here because AddDatabaseUpdate writes it after the
        // object's other lines.
        if (!listed && !action.isEmpty() && action != "last update of rdap database"_L1)
            AddField(lines, TitleCase(action) + u" Date"_s, Member(each.toObject(), "eventDate"_L1));
    }
}

void AddDatabaseUpdate(QStringList &lines, const QJsonObject &object)
{
    for (const QJsonValue &each : Members(object, "events"_L1))
        if (Member(each.toObject(), "eventAction"_L1).compare("last update of rdap database"_L1, Qt::CaseInsensitive) == 0)
            AddField(lines, u"Last Update of RDAP Database"_s, Member(each.toObject(), "eventDate"_L1));
}

QString NameWithUnicode(const QJsonObject &object)
{
    const QString ldh = OneLine(Member(object, "ldhName"_L1));
    const QString unicode = OneLine(Member(object, "unicodeName"_L1));
    if (ldh.isEmpty())
        return unicode;
    // A unicodeName that differs from ldhName only in case adds nothing. Example: "NS1.EXAMPLE"
    // beside "ns1.example" gives "ns1.example".
    if (unicode.isEmpty() || unicode.compare(ldh, Qt::CaseInsensitive) == 0)
        return ldh;
    return ldh + u" ("_s + unicode + u')';
}

void AddIpAddresses(QStringList &lines, const QJsonObject &nameServer)
{
    const QJsonObject addresses = nameServer.value("ipAddresses"_L1).toObject();
    // IPv4 addresses come before IPv6 addresses, each on a line of its own.
    for (const auto family : {"v4"_L1, "v6"_L1})
        for (const QJsonValue &address : Members(addresses, family))
            AddField(lines, u"IP Address"_s, ScalarText(address));
}

void AddSecureDns(QStringList &lines, const QJsonObject &object)
{
    const QJsonValue value = object.value("secureDNS"_L1);
    if (!value.isObject())
        return;
    const QJsonObject secure = value.toObject();
    const QJsonArray dsData = Members(secure, "dsData"_L1);
    const QJsonArray keyData = Members(secure, "keyData"_L1);
    const QJsonValue signedFlag = secure.value("delegationSigned"_L1);
    // A Boolean delegationSigned decides; otherwise any DS or key data counts as signed.
    const bool isSigned = signedFlag.isBool() ? signedFlag.toBool() : !dsData.isEmpty() || !keyData.isEmpty();
    lines.append(isSigned ? u"DNSSEC: signedDelegation"_s : u"DNSSEC: unsigned"_s);
    // One line for each DS or key entry: its members in the given order, with empty ones left out.
    const auto addData = [&](const QJsonArray &data, const QString &label, std::initializer_list<QLatin1StringView> keys) {
        for (const QJsonValue &each : data) {
            QStringList parts;
            for (const QLatin1StringView key : keys) {
                const QString part = OneLine(Member(each.toObject(), key));
                if (!part.isEmpty())
                    parts.append(part);
            }
            AddField(lines, label, parts.join(u' '));
        }
    };
    addData(dsData, u"DNSSEC DS Data"_s, {"keyTag"_L1, "algorithm"_L1, "digestType"_L1, "digest"_L1});
    addData(keyData, u"DNSSEC Key Data"_s, {"flags"_L1, "protocol"_L1, "algorithm"_L1, "publicKey"_L1});
}

QString IanaId(const QJsonObject &entity)
{
    for (const QJsonValue &each : Members(entity, "publicIds"_L1)) {
        const QJsonObject id = each.toObject();
        // The first publicId whose type contains "IANA", in any case, gives the ID.
        if (Member(id, "type"_L1).contains("IANA"_L1, Qt::CaseInsensitive))
            return Member(id, "identifier"_L1);
    }
    return QString();
}

QString EntityName(const QJsonObject &entity, const QList<TVCardProperty> &card)
{
    // fn, then org, then the handle: the first that is not empty after OneLine is returned as
    // read, and AddField flattens it later.
    for (const QString &name : {VCardValue(card, u"fn"), VCardValue(card, u"org"), Member(entity, "handle"_L1)})
        if (!OneLine(name).isEmpty())
            return name;
    return QString();
}

void AddContactData(QStringList &lines, const QList<TVCardProperty> &card, const QString &prefix)
{
    for (const TVCardProperty &property : card)
        if (property.Name == "email"_L1)
            AddField(lines, prefix + u"Email"_s, property.Value);
    for (const TVCardProperty &property : card) {
        if (property.Name != "tel"_L1)
            continue;
        QString number = property.Value;
        // A "tel:" URI prefix is removed so that only the number is shown.
        if (number.startsWith("tel:"_L1, Qt::CaseInsensitive))
            number.remove(0, 4);
        // A tel property typed fax is listed as Fax, and any other as Phone.
        AddField(lines, prefix + (property.Types.contains("fax"_L1) ? u"Fax"_s : u"Phone"_s), number);
    }
}

void AddRegistrar(QStringList &lines, const QJsonObject &registrar)
{
    const QList<TVCardProperty> card = ReadVCard(registrar.value("vcardArray"_L1));
    AddField(lines, u"Registrar"_s, EntityName(registrar, card));
    AddField(lines, u"Registrar IANA ID"_s, IanaId(registrar));
    QString url = VCardValue(card, u"url");
    // The vCard url comes first; otherwise an "about" link of any media type is used.
    if (url.isEmpty())
        url = LinkWithRel(registrar, u"about", false);
    AddField(lines, u"Registrar URL"_s, url);
    for (const QJsonValue &each : Members(registrar, "entities"_L1)) {
        const QJsonObject contact = each.toObject();
        // Only the abuse contacts nested inside the registrar are shown.
        if (HasRole(contact, u"abuse"))
            AddContactData(lines, ReadVCard(contact.value("vcardArray"_L1)), u"Registrar Abuse Contact "_s);
    }
}

// Registrar first, then the other contacts under their roles.
void AddEntities(QStringList &lines, const QJsonObject &object)
{
    const QJsonArray entities = Members(object, "entities"_L1);
    for (const QJsonValue &each : entities) {
        // Only the first entity with the registrar role is written as Registrar.
        if (HasRole(each.toObject(), u"registrar")) {
            AddRegistrar(lines, each.toObject());
            break;
        }
    }
    for (const QJsonValue &each : entities) {
        const QJsonObject entity = each.toObject();
        // Every entity with the registrar role is skipped here, including any further one that the
        // first pass did not write.
        if (HasRole(entity, u"registrar"))
            continue;
        const QList<TVCardProperty> card = ReadVCard(entity.value("vcardArray"_L1));
        for (const QJsonValue &role : Members(entity, "roles"_L1)) {
            // One block for each role, so an entity with two roles is written twice, once under
            // each role.
            const QString prefix = TitleCase(ScalarText(role)) + u" Contact"_s;
            // An empty or non-text role leaves just " Contact" after TitleCase, and such a role is
            // skipped.
            if (prefix == u" Contact"_s)
                continue;
            AddField(lines, prefix, EntityName(entity, card));
            AddContactData(lines, card, prefix + u' ');
        }
    }
}

void AddDomain(QStringList &lines, const QJsonObject &domain)
{
    const QString ldh = OneLine(Member(domain, "ldhName"_L1));
    const QString unicode = OneLine(Member(domain, "unicodeName"_L1));
    // ldhName is preferred; unicodeName stands in only when ldhName is empty.
    AddField(lines, u"Domain Name"_s, ldh.isEmpty() ? unicode : ldh);
    // The Unicode form gets its own line only when it differs from ldhName by more than case.
    if (!ldh.isEmpty() && unicode.compare(ldh, Qt::CaseInsensitive) != 0)
        AddField(lines, u"Unicode Domain Name"_s, unicode);
    AddField(lines, u"Registry Domain ID"_s, Member(domain, "handle"_L1));
    AddStatuses(lines, domain, u"Domain Status"_s);
    AddEvents(lines, domain);
    for (const QJsonValue &each : Members(domain, "nameservers"_L1))
        AddField(lines, u"Name Server"_s, NameWithUnicode(each.toObject()));
    AddSecureDns(lines, domain);
    AddEntities(lines, domain);
}

void AddEntity(QStringList &lines, const QJsonObject &entity)
{
    const QList<TVCardProperty> card = ReadVCard(entity.value("vcardArray"_L1));
    AddField(lines, u"Handle"_s, Member(entity, "handle"_L1));
    AddField(lines, u"Name"_s, VCardValue(card, u"fn"));
    AddField(lines, u"Organization"_s, VCardValue(card, u"org"));
    QStringList roles;
    for (const QJsonValue &role : Members(entity, "roles"_L1))
        if (!OneLine(ScalarText(role)).isEmpty())
            roles.append(OneLine(ScalarText(role)));
    AddField(lines, u"Roles"_s, roles.join(u", "_s));
    for (const QJsonValue &each : Members(entity, "publicIds"_L1))
        AddField(lines, OneLine(Member(each.toObject(), "type"_L1)), Member(each.toObject(), "identifier"_L1));
    AddContactData(lines, card, QString());
    AddField(lines, u"Address"_s, VCardValue(card, u"adr"));
    AddField(lines, u"URL"_s, VCardValue(card, u"url"));
    AddStatuses(lines, entity, u"Status"_s);
    AddEvents(lines, entity);
    for (const QJsonValue &each : Members(entity, "entities"_L1)) {
        const QJsonObject contact = each.toObject();
        if (HasRole(contact, u"abuse"))
            AddContactData(lines, ReadVCard(contact.value("vcardArray"_L1)), u"Abuse Contact "_s);
    }
}

void AddNameServer(QStringList &lines, const QJsonObject &nameServer)
{
    AddField(lines, u"Name Server"_s, NameWithUnicode(nameServer));
    AddField(lines, u"Handle"_s, Member(nameServer, "handle"_L1));
    AddIpAddresses(lines, nameServer);
    AddStatuses(lines, nameServer, u"Status"_s);
    AddEvents(lines, nameServer);
}

// Notices and remarks: a blank line, the title (or the first line of the text), the
// text, the links.
void AddNotes(QStringList &lines, const QJsonArray &notes, const QString &label)
{
    for (const QJsonValue &each : notes) {
        const QJsonObject note = each.toObject();
        QStringList text;
        for (const QJsonValue &line : Members(note, "description"_L1))
            text += TextLines(ScalarText(line));
        QString title = OneLine(Member(note, "title"_L1));
        // Without a title, the first description line serves as the title and is not repeated in
        // the text.
        if (title.isEmpty() && !text.isEmpty())
            title = text.takeFirst();
        QStringList links;
        for (const QJsonValue &link : Members(note, "links"_L1))
            AddField(links, u"Link"_s, Member(link.toObject(), "href"_L1));
        // A note with nothing to show is skipped, blank line and all.
        if (title.isEmpty() && text.isEmpty() && links.isEmpty())
            continue;
        // The blank line sets each note apart from the lines before it.
        lines.append(QString());
        lines.append(title.isEmpty() ? label + u':' : label + u": "_s + title);
        lines += text;
        lines += links;
    }
}

QString StatusLine(const TRdapOutcome &outcome)
{
    QString line = u"Error: "_s + QString::number(outcome.StatusCode);
    if (!OneLine(outcome.StatusText).isEmpty())
        line += u' ' + OneLine(outcome.StatusText);
    if (!OneLine(outcome.RetryAfter).isEmpty())
        line += u" (Retry-After: "_s + OneLine(outcome.RetryAfter) + u')';
    return line;
}

} // namespace

bool ParseRdapJson(const QByteArray &body, QJsonObject &object, QString &reason)
{
    object = QJsonObject();
    // A body of whitespace only, or no bytes at all, is reported as empty rather than as a JSON
    // syntax error.
    if (std::all_of(body.cbegin(), body.cend(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); })) {
        reason = u"empty answer"_s;
        return false;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        // error.offset is the byte position at which parsing stopped.
        reason = error.errorString() + u" at byte "_s + QString::number(error.offset);
        return false;
    }
    if (!document.isObject()) {
        reason = u"not a JSON object"_s;
        return false;
    }
    object = document.object();
    // Either member is enough for the answer to count as RDAP.
    if (!object.contains("objectClassName"_L1) && !object.contains("rdapConformance"_L1)) {
        reason = u"no objectClassName"_s;
        return false;
    }
    return true;
}

QStringList RdapObjectLines(const QJsonObject &object)
{
    QStringList lines;
    // Compared in lower case, so "Domain" matches as well.
    const QString objectClass = Member(object, "objectClassName"_L1).toLower();
    if (objectClass == "domain"_L1) {
        AddDomain(lines, object);
    } else if (objectClass == "entity"_L1) {
        AddEntity(lines, object);
    } else if (objectClass == "nameserver"_L1) {
        AddNameServer(lines, object);
    } else {
        AddField(lines, u"Handle"_s, Member(object, "handle"_L1));
        AddStatuses(lines, object, u"Status"_s);
        AddEvents(lines, object);
    }
    // Added after the class-specific lines, for every object class.
    AddDatabaseUpdate(lines, object);
    AddNotes(lines, Members(object, "notices"_L1), u"Notice"_s);
    AddNotes(lines, Members(object, "remarks"_L1), u"Remark"_s);
    return lines;
}

QString RdapErrorLine(const TRdapOutcome &outcome, QJsonObject &record)
{
    record = QJsonObject();
    // The checks run in this order: transport failure, no status, a status outside 2xx, then the
    // body. The first one that applies gives the line.
    if (!outcome.Failure.isEmpty())
        return u"Error: "_s + OneLine(outcome.Failure);
    if (outcome.StatusCode == 0)
        return u"Error: no answer"_s;
    // Example: status 404 with reason "Not Found" gives "Error: 404 Not Found".
    if (outcome.StatusCode < 200 || outcome.StatusCode > 299)
        return StatusLine(outcome);
    QString reason;
    if (!ParseRdapJson(outcome.Body, record, reason))
        return u"Error: the answer is not RDAP JSON ("_s + reason + u')';
    return QString();
}

QStringList RdapAnswerLines(const TRdapOutcome &outcome, QJsonObject *record)
{
    QJsonObject object;
    const QString error = RdapErrorLine(outcome, object);
    if (error.isEmpty()) {
        QStringList lines = RdapObjectLines(object);
        // The object is moved out only after its lines have been built from it.
        if (record)
            *record = std::move(object);
        return lines;
    }
    if (record)
        *record = QJsonObject();

    QStringList lines;
    // This applies only to a status outside 2xx, not to a transport failure or to a 2xx body that
    // failed to parse.
    if (outcome.Failure.isEmpty() && (outcome.StatusCode < 200 || outcome.StatusCode > 299)) {
        // An RDAP error body says more than the status line.
        const QJsonObject body = QJsonDocument::fromJson(outcome.Body).object();
        const QString title = OneLine(Member(body, "title"_L1));
        if (!title.isEmpty())
            lines.append(title);
        for (const QJsonValue &line : Members(body, "description"_L1))
            for (const QString &text : TextLines(ScalarText(line)))
                if (!text.isEmpty())
                    lines.append(text);
    }
    // The error line always comes last.
    lines.append(error);
    return lines;
}

QString RdapRelatedLink(const QJsonObject &object)
{
    // The object's own related RDAP link wins; otherwise the first registrar entity's link is
    // returned, even when that entity has none.
    const QString top = LinkWithRel(object, u"related", true);
    if (!top.isEmpty())
        return top;
    for (const QJsonValue &each : Members(object, "entities"_L1))
        if (HasRole(each.toObject(), u"registrar"))
            return LinkWithRel(each.toObject(), u"related", true);
    return QString();
}
