#pragma once

#include "rdap/RdapRecords.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The log lines of an RDAP answer: the record of a successful one; otherwise what the
// server said about the failure, then one "Error: " line. Each line is one line of
// text, without control characters.
QStringList RdapAnswerLines(const TRdapOutcome &outcome);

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
