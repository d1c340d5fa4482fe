/*
 * Compiles the pattern with PCRE2 on every call and searches the text's UTF-8 bytes once. The
 * unique_ptr deleters free the compiled code and the match data on every return path.
 */
#include "update/PatternMatch.h"

#include <pcre2.h>

#include <memory>

bool MatchesPattern(const QString &pattern, const QString &text)
{
    const QByteArray patternBytes = pattern.toUtf8();
    const QByteArray subject = text.toUtf8();
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    const std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> code(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(patternBytes.constData()), PCRE2_SIZE(patternBytes.size()), 0,
                      &errorCode, &errorOffset, nullptr),
        pcre2_code_free);
    if (!code)
        return false;
    const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
        pcre2_match_data_create_from_pattern(code.get(), nullptr), pcre2_match_data_free);
    if (!match)
        return false;
    // Any negative result gives false, whether there was no match or the match failed.
    return pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(subject.constData()), PCRE2_SIZE(subject.size()), 0,
                       PCRE2_NOTEMPTY, match.get(), nullptr) >= 0;
}
