/*
 * Times two RDAP steps: turning a synthetic answer of about 100 KB into log lines with
 * RdapAnswerLines, and loading the shipped rdap.json with TRdapBootstrap. HundredKilobyteAnswer
 * builds a domain object with events, 13 name servers and 39 top-level entities, each carrying a
 * vCard from VCard. It then adds notices until the compact JSON reaches 100 KB. Building the input
 * happens outside the timed loops.
 */
#include "rdap/RdapBootstrap.h"
#include "rdap/RdapText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

// jCard form: "vcard" followed by an array of properties, each [name, parameters, type, value].
// The address value is a seven-element array, and tel uses type "uri" with a voice parameter. i
// makes each contact's text different.
QJsonArray VCard(int i)
{
    const auto property = [](const char *name, const QJsonValue &value) {
        return QJsonArray{QString::fromLatin1(name), QJsonObject(), QStringLiteral("text"), value};
    };
    return QJsonArray{
        QStringLiteral("vcard"),
        QJsonArray{property("version", QStringLiteral("4.0")), property("fn", QStringLiteral("Contact %1").arg(i)),
                   property("org", QStringLiteral("Example Holdings %1").arg(i)),
                   property("adr", QJsonArray{QString(), QString(), QStringLiteral("%1 Main Street").arg(i),
                                              QStringLiteral("Springfield"), QStringLiteral("ST"),
                                              QStringLiteral("12345"), QStringLiteral("US")}),
                   property("email", QStringLiteral("contact%1@example.com").arg(i)),
                   QJsonArray{QStringLiteral("tel"), QJsonObject{{QStringLiteral("type"), QStringLiteral("voice")}},
                              QStringLiteral("uri"), QStringLiteral("tel:+1.555000%1").arg(i)}}};
}

// A registry's answer at its largest in practice: many name servers and contacts,
// padded with notices to 100 KB.
QByteArray HundredKilobyteAnswer()
{
    QJsonObject domain{{QStringLiteral("objectClassName"), QStringLiteral("domain")},
                       {QStringLiteral("ldhName"), QStringLiteral("example.com")},
                       {QStringLiteral("handle"), QStringLiteral("2336799_DOMAIN_COM-VRSN")}};
    domain.insert(QStringLiteral("status"), QJsonArray{QStringLiteral("client delete prohibited"),
                                                       QStringLiteral("client transfer prohibited")});
    QJsonArray events;
    for (const char *action : {"registration", "expiration", "last changed", "last update of RDAP database"})
        events.append(QJsonObject{{QStringLiteral("eventAction"), QString::fromLatin1(action)},
                                  {QStringLiteral("eventDate"), QStringLiteral("2024-08-14T07:01:34Z")}});
    domain.insert(QStringLiteral("events"), events);
    QJsonArray nameServers;
    // Name server i gets the addresses 192.0.2.i and 2001:db8::i, for i from 0 to 12.
    for (int i = 0; i < 13; ++i)
        nameServers.append(QJsonObject{
            {QStringLiteral("objectClassName"), QStringLiteral("nameserver")},
            {QStringLiteral("ldhName"), QStringLiteral("ns%1.example.net").arg(i)},
            {QStringLiteral("ipAddresses"), QJsonObject{{QStringLiteral("v4"), QJsonArray{QStringLiteral("192.0.2.%1").arg(i)}},
                                                        {QStringLiteral("v6"), QJsonArray{QStringLiteral("2001:db8::%1").arg(i)}}}}});
    domain.insert(QStringLiteral("nameservers"), nameServers);
    QJsonArray entities;
    // The registrar comes first, carrying an abuse entity nested inside it, so VCard(0) and
    // VCard(1) both appear in this one entry.
    entities.append(QJsonObject{
        {QStringLiteral("objectClassName"), QStringLiteral("entity")},
        {QStringLiteral("roles"), QJsonArray{QStringLiteral("registrar")}},
        {QStringLiteral("publicIds"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("IANA Registrar ID")},
                                                             {QStringLiteral("identifier"), QStringLiteral("292")}}}},
        {QStringLiteral("vcardArray"), VCard(0)},
        {QStringLiteral("entities"), QJsonArray{QJsonObject{{QStringLiteral("roles"), QJsonArray{QStringLiteral("abuse")}},
                                                            {QStringLiteral("vcardArray"), VCard(1)}}}}});
    // Adds 38 technical contacts, VCard(2) to VCard(39), for 39 top-level entities.
    for (int i = 2; i < 40; ++i)
        entities.append(QJsonObject{{QStringLiteral("objectClassName"), QStringLiteral("entity")},
                                    {QStringLiteral("roles"), QJsonArray{QStringLiteral("technical")}},
                                    {QStringLiteral("vcardArray"), VCard(i)}});
    domain.insert(QStringLiteral("entities"), entities);

    QJsonArray notices;
    const QString line = QStringLiteral("The data in this record is provided for information purposes only; "
                                        "see https://www.example.com/terms for the terms of use.");
    // The whole domain is serialized again on each round, and the loop ends at the first size of
    // at least 100 × 1024 = 102,400 bytes, so the result overshoots by up to one notice.
    while (QJsonDocument(domain).toJson(QJsonDocument::Compact).size() < 100 * 1024) {
        notices.append(QJsonObject{
            {QStringLiteral("title"), QStringLiteral("Terms of Use %1").arg(notices.size())},
            {QStringLiteral("description"), QJsonArray{line, line, line, line}},
            {QStringLiteral("links"), QJsonArray{QJsonObject{{QStringLiteral("rel"), QStringLiteral("alternate")},
                                                             {QStringLiteral("href"), QStringLiteral("https://www.example.com/terms")}}}}});
        // QJsonArray is a value, so the grown array has to be inserted again to replace the
        // domain's previous copy.
        domain.insert(QStringLiteral("notices"), notices);
    }
    // Serialized in the same compact form as the final check, so the body is at least 102,400
    // bytes.
    return QJsonDocument(domain).toJson(QJsonDocument::Compact);
}

// The whole step a lookup takes: parse the body, write the lines. Goal: under 5 ms.
void AnswerToLines(benchmark::State &state)
{
    // The body is set once; only RdapAnswerLines runs inside the timed loop.
    TRdapOutcome outcome;
    outcome.StatusCode = 200;
    outcome.Body = HundredKilobyteAnswer();
    std::size_t lines = 0;
    for (auto _ : state)
        lines = RdapAnswerLines(outcome).size();
    // bytes is the body's size; lines is the line count from the last iteration.
    state.counters["bytes"] = double(outcome.Body.size());
    state.counters["lines"] = double(lines);
}

BENCHMARK(AnswerToLines)->Unit(benchmark::kMillisecond);

// Read afresh by every lookup that may ask RDAP, so that a file dropped in its place
// counts at once.
void LoadShippedBootstrap(benchmark::State &state)
{
    // A fresh TRdapBootstrap in each iteration, so every Load reads the file from disk; entries
    // keeps the count from the last iteration.
    const QString file = QStringLiteral(NAMEPROBE_SOURCE_DATA_DIR "/rdap.json");
    qsizetype entries = 0;
    for (auto _ : state) {
        TRdapBootstrap bootstrap;
        bootstrap.Load(file);
        entries = bootstrap.EntryCount();
    }
    state.counters["entries"] = double(entries);
}

BENCHMARK(LoadShippedBootstrap)->Unit(benchmark::kMillisecond);

} // namespace
