#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The next server an answer refers to: the name after "Registrar Whois: " wins over
// the one after "Whois Server: "; when neither stands in the answer, the name of a line
// "refer:" followed by white space (how IANA's server names the registry's); empty
// when none of them does.
QString ExtractReferral(const QString &answer);

// ExtractReferral over an answer that arrives in pieces of whole lines: no pattern
// matches across a line break, so scanning the pieces one after another gives what
// scanning the whole answer gives.
class TReferralScanner
{
public:
    void Scan(const QString &piece);
    // The same for a piece that is valid UTF-8, as it came: nothing to decode. False,
    // and nothing scanned, when the piece is not valid UTF-8.
    bool ScanUtf8(QByteArrayView piece);
    QString Referral() const;

private:
    enum Kind { WhoisServer, RegistrarWhois, Refer, KindCount };

    void ScanValidUtf8(QByteArrayView piece);
    bool Decided(int kind) const;
    QByteArray m_names[KindCount];
    bool m_found[KindCount] = {};
};
