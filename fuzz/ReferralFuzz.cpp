// Any bytes as a WHOIS answer: the referral found in the whole decoded text is the one
// the lookup finds scanning the answer in pieces of whole lines, whatever their size.
#include "FuzzCheck.h"
#include "whois/Referral.h"
#include "whois/TextDecoding.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

// How the lookup scans an answer it keeps as bytes.
QString ScanInPieces(QByteArrayView bytes, qsizetype pieceBytes)
{
    TReferralScanner scanner;
    ForEachLinePiece(bytes, pieceBytes, [&scanner](QByteArrayView piece) {
        if (IsValidUtf8(piece))
            scanner.ScanUtf8(QByteArray::fromRawData(piece.data(), piece.size()));
        else
            scanner.Scan(DecodeWireText(piece));
        return true;
    });
    return scanner.Referral();
}

bool IsHostNameText(const QString &name)
{
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
              || u == u'.' || u == u'-'))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const QString referral = ExtractReferral(DecodeWireText(bytes));
    FUZZ_CHECK(IsHostNameText(referral));
    const qsizetype chosen = size == 0 ? 1 : qsizetype(data[size - 1]) + 1;
    for (const qsizetype pieceBytes : {qsizetype(1), qsizetype(16), chosen, qsizetype(1) << 20})
        FUZZ_CHECK(ScanInPieces(bytes, pieceBytes) == referral);
    return 0;
}
