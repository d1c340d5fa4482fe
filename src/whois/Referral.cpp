#include "whois/Referral.h"

#include "whois/TextDecoding.h"

#include <pcre2.h>

#include <memory>
#include <new>

namespace {

struct CodeDeleter
{
    void operator()(pcre2_code *code) const { pcre2_code_free(code); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;

Code Compile(const char *pattern)
{
    // ANY newline convention, caseless, UTF-8; \w stays ASCII so a name ends where
    // the host-name characters end.
    pcre2_compile_context *context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                                     PCRE2_CASELESS | PCRE2_UTF | PCRE2_MULTILINE, &error, &offset, context);
    pcre2_compile_context_free(context);
    // Machine code scans a large answer several times faster; where the JIT is not
    // available the interpreter gives the same matches.
    if (code)
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    return Code(code);
}

// Group 1 of the first match, or nothing. The subject is valid UTF-8: checked once
// by the caller rather than by every pattern again.
bool FirstGroup(const Code &code, QByteArrayView subject, QByteArray &group)
{
    if (!code)
        return false;
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
        pcre2_match_data_create_from_pattern(code.get(), nullptr), pcre2_match_data_free);
    if (!match)
        throw std::bad_alloc();
    const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), PCRE2_SIZE(subject.size()),
                               0, PCRE2_NO_UTF_CHECK, match.get(), nullptr);
    if (rc < 2)
        return false;
    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(match.get());
    group = subject.sliced(qsizetype(ovector[2]), qsizetype(ovector[3] - ovector[2])).toByteArray();
    return true;
}

const Code &Pattern(int kind)
{
    // Host names take hyphens too: without them "whois.example-registrar.test"
    // would send the query to "whois.example".
    static const Code patterns[] = {
        Compile(R"(Whois Server: ([\w\.\-]+))"),
        Compile(R"(Registrar Whois: ([\w\.\-]+))"),
        Compile(R"(^[ \t]*refer:[ \t]+([\w\.\-]+))"),
    };
    return patterns[kind];
}

} // namespace

void TReferralScanner::Scan(const QString &piece)
{
    // Lone surrogates become '?': what comes out is always valid UTF-8.
    if (!piece.isEmpty())
        ScanValidUtf8(piece.toUtf8());
}

bool TReferralScanner::ScanUtf8(QByteArrayView piece)
{
    if (!IsValidUtf8(piece))
        return false;
    ScanValidUtf8(piece);
    return true;
}

void TReferralScanner::ScanValidUtf8(QByteArrayView piece)
{
    for (int kind = 0; kind < KindCount; ++kind)
        if (!m_found[kind] && !Decided(kind))
            m_found[kind] = FirstGroup(Pattern(kind), piece, m_names[kind]);
}

bool TReferralScanner::Decided(int kind) const
{
    // A kind found earlier in Referral's order wins whatever this one would find, so
    // the rest of a large answer need not be searched for it.
    for (const int earlier : {RegistrarWhois, WhoisServer, Refer}) {
        if (earlier == kind)
            return false;
        if (m_found[earlier])
            return true;
    }
    return false;
}

QString TReferralScanner::Referral() const
{
    for (const int kind : {RegistrarWhois, WhoisServer, Refer})
        if (m_found[kind])
            return QString::fromUtf8(m_names[kind]);
    return {};
}

QString ExtractReferral(const QString &answer)
{
    TReferralScanner scanner;
    scanner.Scan(answer);
    return scanner.Referral();
}
