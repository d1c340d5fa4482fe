/*
 * Checks how RDAP answers become WHOIS-style text lines and how the link to a registrar's own RDAP
 * record is chosen. Each test builds a TRdapOutcome with Answer, or by hand for Retry-After and
 * failures, passes it to RdapAnswerLines and compares the whole list of lines. Each table row is
 * wrapped in SCOPED_TRACE, so a failing row reports its label. The last test parses the JSON
 * itself and calls RdapRelatedLink on the object, so it tests only the link search and none of the
 * body checks.
 */
#include "QtPrinting.h"
#include "Fixtures.h"

#include "rdap/RdapText.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Sets only the status code, reason and body. RetryAfter and Failure keep their defaults, so cases
// that need them set those fields afterwards. The reason is read as Latin-1.
TRdapOutcome Answer(int code, const QByteArray &body, const char *reason = "OK")
{
    TRdapOutcome outcome;
    outcome.StatusCode = code;
    outcome.StatusText = QString::fromLatin1(reason);
    outcome.Body = body;
    return outcome;
}

// Builds the expected list from UTF-8 literals, so entries with accents, such as the Unicode
// domain names, compare equal to the decoded QString output.
QStringList Lines(std::initializer_list<const char *> lines)
{
    QStringList result;
    for (const char *line : lines)
        result.append(QString::fromUtf8(line));
    return result;
}

// Runs the shared domain_full.json fixture through the whole formatter, so the list fixes both the
// labels and their order. The expected output puts the database update line last among the fields.
// Each notice and remark follows as its own block, opened by an empty line: the title goes on the
// "Notice:" or "Remark:" line, description lines appear bare, and links come after them.
TEST(RdapText, FullDomainRecordReadsLikeWhois)
{
    const QStringList expected = Lines({
        "Domain Name: xn--fo-5ja.example",
        "Unicode Domain Name: fóo.example",
        "Registry Domain ID: XXXX",
        "Domain Status: locked",
        "Domain Status: transfer prohibited",
        "Creation Date: 1990-12-31T23:59:59Z",
        "Registry Expiry Date: 2016-12-31T23:59:59Z",
        "Updated Date: 1991-12-31T23:59:59Z",
        "Transfer Date: 1991-12-31T23:59:59Z",
        "Name Server: ns1.example.com",
        "Name Server: ns2.example.com",
        "DNSSEC: signedDelegation",
        "DNSSEC DS Data: 12345 8 2 49FD46E6C4B45C55D4AC",
        "Registrar: Example Registrar, Inc.",
        "Registrar IANA ID: 292",
        "Registrar URL: https://registrar.test/",
        "Registrar Abuse Contact Email: abuse@registrar.test",
        "Registrar Abuse Contact Phone: +1.2083895740",
        "Registrant Contact: Joe User",
        "Registrant Contact Email: joe.user@example.com",
        "Registrant Contact Phone: +1-555-555-1234;ext=102",
        "Last Update of RDAP Database: 2025-05-01T08:00:00Z",
        "",
        "Notice: Terms of Use",
        "Service subject to The Registry of the Moon's TOS.",
        "Link: https://www.example.com/terms_of_use.html",
        "",
        "Notice: Status Codes",
        "For more information on domain status codes, please visit https://icann.org/epp",
        "Link: https://icann.org/epp",
        "",
        "Remark: She sells sea shells down by the sea shore.",
        "Originally written by Terry Sullivan.",
    });
    // A 200 status with a valid body produces no Error line at all.
    EXPECT_EQ(RdapAnswerLines(Answer(200, RdapFixture("domain_full.json"))), expected);
}

// Covers each way an outcome can fail to be an RDAP object. An RDAP error body adds its title and
// description before the final "Error: code reason" line. A non-JSON body adds nothing under an
// error status, but under 200 the parse error and its byte offset are reported. An empty reason
// leaves only the code, and a default outcome gives "no answer".
TEST(RdapText, ErrorsAndBodiesThatAreNoRdap)
{
    const struct
    {
        const char *name;
        TRdapOutcome outcome;
        QStringList expected;
    } cases[] = {
        {"404 with an RDAP error body",
         Answer(404,
                R"({"rdapConformance":["rdap_level_0"],"errorCode":404,"title":"Not Found",)"
                R"("description":["The domain nothing.example is not registered here.","Try again later."]})",
                "Not Found"),
         Lines({"Not Found", "The domain nothing.example is not registered here.", "Try again later.",
                "Error: 404 Not Found"})},
        {"404 with an HTML page", Answer(404, "<html><body>gone</body></html>", "Not Found"),
         Lines({"Error: 404 Not Found"})},
        {"429 with Retry-After",
         [] {
             // RetryAfter is a separate field, so the lambda builds the outcome in place. The
             // expected line shows it appended in parentheses after the reason.
             TRdapOutcome outcome = Answer(429, "", "Too Many Requests");
             outcome.RetryAfter = QStringLiteral("30");
             return outcome;
         }(),
         Lines({"Error: 429 Too Many Requests (Retry-After: 30)"})},
        {"500 without a reason", Answer(500, "", ""), Lines({"Error: 500"})},
        {"broken JSON", Answer(200, R"({"objectClassName":"domain","ldhName":)"),
         Lines({"Error: the answer is not RDAP JSON (unterminated object at byte 38)"})},
        {"HTML page with 200", Answer(200, "<html>welcome</html>"),
         Lines({"Error: the answer is not RDAP JSON (illegal value at byte 1)"})},
        {"empty body", Answer(200, " \r\n"), Lines({"Error: the answer is not RDAP JSON (empty answer)"})},
        {"JSON array", Answer(200, "[1,2]"), Lines({"Error: the answer is not RDAP JSON (not a JSON object)"})},
        {"JSON without RDAP members", Answer(200, R"({"name":"example.com"})"),
         Lines({"Error: the answer is not RDAP JSON (no objectClassName)"})},
        {"failure of the exchange",
         [] {
             // An outcome with only Failure set stands for an exchange that produced no HTTP
             // response. Its text appears verbatim after "Error:" and no status line is printed.
             TRdapOutcome outcome;
             outcome.Failure = QStringLiteral("TLS certificate of rdap.test refused: certificate has expired");
             return outcome;
         }(),
         Lines({"Error: TLS certificate of rdap.test refused: certificate has expired"})},
        {"neither response nor failure", TRdapOutcome(), Lines({"Error: no answer"})},
    };
    for (const auto &c : cases) {
        // Attaches the case name to any failure raised in this iteration.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RdapAnswerLines(c.outcome), c.expected);
    }
}

// Members whose JSON type does not fit are passed over one by one instead of failing the answer.
// When every member has the wrong type, the result is an empty list, not an error line. Other rows
// show that NUL, CR and LF inside a value each become a space and trailing breaks are dropped,
// while a break inside a notice description starts a new line and empty description entries
// vanish. Numbers are accepted for handles and key fields, and the role "Registrar" matches in any
// case.
TEST(RdapText, MembersOfTheWrongShapeArePassedOver)
{
    const struct
    {
        const char *name;
        const char *json;
        QStringList expected;
    } cases[] = {
        {"wrong types everywhere",
         R"({"objectClassName":"domain","ldhName":["x"],"handle":{"a":1},"status":"active",)"
         R"("events":[1,{"eventAction":"registration"},{"eventDate":"2000-01-01"}],"nameservers":{"ldhName":"ns"},)"
         R"("entities":[7,{"roles":"registrar"},{"roles":["registrar"],"vcardArray":["vcard",[["fn"],[1,{},"text","x"]]]}],)"
         R"("secureDNS":[true],"notices":[null,{"links":"x"}],"remarks":{"description":["r"]}})",
         {}},
        {"unknown members and classes",
         R"({"objectClassName":"autnum","handle":"AS64496","startAutnum":64496,"status":["active"],"x-custom":{"a":[1]}})",
         Lines({"Handle: AS64496", "Status: active"})},
        {"control characters and line breaks",
         R"({"objectClassName":"domain","ldhName":"a\u0000b.test\n","status":["ok\r\nfine"],)"
         R"("notices":[{"description":["one\ntwo\r\n","","three"]}]})",
         Lines({"Domain Name: a b.test", "Domain Status: ok  fine", "", "Notice: one", "two", "three"})},
        {"numbers where text is usual",
         R"({"objectClassName":"domain","ldhName":"n.test","handle":1234567,)"
         R"("secureDNS":{"keyData":[{"flags":257,"protocol":3,"algorithm":13,"publicKey":"AQID"}]}})",
         Lines({"Domain Name: n.test", "Registry Domain ID: 1234567", "DNSSEC: signedDelegation",
                "DNSSEC Key Data: 257 3 13 AQID"})},
        {"unsigned, Unicode name only, name server with Unicode",
         R"({"objectClassName":"domain","unicodeName":"bücher.test","secureDNS":{"delegationSigned":false},)"
         R"("nameservers":[{"ldhName":"xn--ns-xka.test","unicodeName":"nsé.test"}]})",
         Lines({"Domain Name: bücher.test", "Name Server: xn--ns-xka.test (nsé.test)", "DNSSEC: unsigned"})},
        {"registrar without vCard: handle, about link",
         R"({"objectClassName":"domain","ldhName":"r.test","entities":[{"handle":"R-1","roles":["Registrar"],)"
         R"("links":[{"rel":"about","href":"https://r.test/"}],)"
         R"("entities":[{"roles":["abuse"],"vcardArray":["vcard",[["tel",{"type":["fax"]},"uri","tel:+1.1"],)"
         R"(["tel",{},"text","+1.2"]]]}]}]})",
         Lines({"Domain Name: r.test", "Registrar: R-1", "Registrar URL: https://r.test/",
                "Registrar Abuse Contact Fax: +1.1", "Registrar Abuse Contact Phone: +1.2"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RdapAnswerLines(Answer(200, c.json)), c.expected);
    }
}

// Entity and nameserver objects have their own layouts, in a fixed order independent of the JSON.
// The entity prints Email before Address and URL even though the vCard lists them in the opposite
// order. The nameserver prints IPv4 addresses before IPv6 although v6 comes first in the JSON.
// Empty address parts are left out of the comma-joined line, so seven parts with three empty give
// "1 Main St, Town, 12345, US".
TEST(RdapText, EntityAndNameServerRecords)
{
    const struct
    {
        const char *json;
        QStringList expected;
    } cases[] = {
        {R"({"objectClassName":"entity","handle":"292","roles":["registrar"],)"
         R"("publicIds":[{"type":"IANA Registrar ID","identifier":"292"}],)"
         R"("vcardArray":["vcard",[["fn",{},"text","Example Registrar"],["adr",{},"text",["","","1 Main St","Town","","12345","US"]],)"
         R"(["url",{},"uri","https://registrar.test/"],["email",{},"text","info@registrar.test"]]],)"
         R"("entities":[{"roles":["abuse"],"vcardArray":["vcard",[["email",{},"text","abuse@registrar.test"]]]}]})",
         Lines({"Handle: 292", "Name: Example Registrar", "Roles: registrar", "IANA Registrar ID: 292",
                "Email: info@registrar.test", "Address: 1 Main St, Town, 12345, US", "URL: https://registrar.test/",
                "Abuse Contact Email: abuse@registrar.test"})},
        {R"({"objectClassName":"nameserver","ldhName":"ns1.example.com","handle":"NS1",)"
         R"("ipAddresses":{"v6":["2001:db8::1"],"v4":["192.0.2.1"]},"status":["active"]})",
         Lines({"Name Server: ns1.example.com", "Handle: NS1", "IP Address: 192.0.2.1", "IP Address: 2001:db8::1",
                "Status: active"})},
    };
    for (const auto &c : cases) {
        // These rows have no label, so the JSON text itself is the trace label.
        SCOPED_TRACE(c.json);
        EXPECT_EQ(RdapAnswerLines(Answer(200, c.json)), c.expected);
    }
}

TEST(RdapText, RelatedLinkLeadsToTheRegistrarRecord)
{
    const struct
    {
        const char *name;
        QByteArray json;
        const char *expected;
    } cases[] = {
        {"full record", RdapFixture("domain_full.json"), "https://rdap.registrar.test/domain/xn--fo-5ja.example"},
        {"only in the registrar entity",
         R"({"links":[{"rel":"related","href":"https://x.test/about","type":"text/html"}],)"
         R"("entities":[{"roles":["technical"],"links":[{"rel":"related","href":"https://tech.test/","type":"application/rdap+json"}]},)"
         R"({"roles":["registrar"],"links":[{"rel":"related","href":"https://reg.test/domain/a.test","type":"application/rdap+json"}]}]})",
         "https://reg.test/domain/a.test"},
        {"type with parameters, rel in capitals",
         R"({"links":[{"rel":"RELATED","href":"https://reg.test/d","type":"application/rdap+JSON; charset=utf-8"}]})",
         "https://reg.test/d"},
        {"relative href against its context",
         R"({"links":[{"value":"https://rdap.test/v1/domain/a.test","rel":"related","href":"../registrar/domain/a.test",)"
         R"("type":"application/rdap+json"}]})",
         "https://rdap.test/v1/registrar/domain/a.test"},
        {"no type", R"({"links":[{"rel":"related","href":"https://reg.test/d"}]})", ""},
        {"self only", R"({"links":[{"rel":"self","href":"https://a.test/","type":"application/rdap+json"}]})", ""},
        {"no href", R"({"links":[{"rel":"related","type":"application/rdap+json"}]})", ""},
        {"links of the wrong type", R"({"links":{"rel":"related"},"entities":"x"})", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A body that fails to parse would arrive as an empty object here, not as an error.
        EXPECT_EQ(RdapRelatedLink(QJsonDocument::fromJson(c.json).object()), QString::fromUtf8(c.expected));
    }
}

} // namespace
