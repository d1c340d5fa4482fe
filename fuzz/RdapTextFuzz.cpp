// Any bytes as the body of an RDAP answer: the lines must come out, one line each,
// whatever the body holds.
#include "rdap/RdapText.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

namespace {

void CheckLines(const QStringList &lines)
{
    for (const QString &line : lines)
        for (const QChar c : line)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TRdapOutcome outcome;
    outcome.Body = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    outcome.StatusText = QStringLiteral("OK");
    for (const int status : {200, 404}) {
        outcome.StatusCode = status;
        const QStringList lines = RdapAnswerLines(outcome);
        if (lines.isEmpty() && status != 200)
            __builtin_trap(); // an error answer always ends in its error line
        CheckLines(lines);
    }
    RdapRelatedLink(QJsonDocument::fromJson(outcome.Body).object());
    return 0;
}
