#pragma once

#include "rdap/RdapRecords.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The log lines of an RDAP answer: the record of a successful one; otherwise what the
// server said about the failure, then one "Error: " line. Each line is one line of
// text, without control characters. When record is given it receives the parsed
// answer of a successful one (an empty object otherwise), so it is parsed only once.
QStringList RdapAnswerLines(const TRdapOutcome &outcome, QJsonObject *record = nullptr);

// The "Error: " line of an answer that carries no RDAP record (no response, an error
// status, a body that is no RDAP JSON), as RdapAnswerLines ends with it; empty for a
// good answer, whose parsed object then goes to record.
QString RdapErrorLine(const TRdapOutcome &outcome, QJsonObject &record);

// The lines of one RDAP object (a domain, an entity, a name server or another class)
// followed by its notices and remarks. Members that are unknown or of the wrong type
// are passed over.
QStringList RdapObjectLines(const QJsonObject &object);

// The body as an RDAP object; false, with the reason, when it is none.
bool ParseRdapJson(const QByteArray &body, QJsonObject &object, QString &reason);

// Where the registrar's own record of a domain is: the href of the links entry with
// rel "related" and type application/rdap+json, at the top of the answer or in its
// registrar entity; empty when there is none.
QString RdapRelatedLink(const QJsonObject &object);
