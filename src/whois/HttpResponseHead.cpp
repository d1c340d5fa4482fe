/*
 * Parses the status line and header lines at the start of a response whose bytes may still be
 * arriving, turning each header line's end into CR LF. ParseResponseHead parses the whole input
 * each time; THeadScanner wraps it for growing input, skipping the parse until the empty line
 * ending the head can have come.
 */
#include "whois/HttpResponseHead.h"

#include <cctype>

namespace {

// A status line or a head longer than these is not taken as one, however its bytes
// arrive: all at once or a few at a time, the answer is the same.
constexpr std::size_t StatusLineLimit = 8192;
constexpr std::size_t HeadLimit = 1024 * 1024;

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsFieldLine(std::string_view line)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (IsBlank(line[i]))
            return false;
    return true;
}

} // namespace

// Strips bytes up to 0x20 from the front, and those or DEL from the back.
std::string_view TrimControls(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 0x20 || text.back() == 0x7F))
        text.remove_suffix(1);
    return text;
}

// E.g. "HTTP/1.1  404  Not Found\r" gives 404 and "Not Found", "HTTP/1.0 200" an empty reason;
// "HTTP/1.1 2000" and "HTTP/1.1 099" are refused.
bool ParseStatusLine(std::string_view line, int &code, std::string &reason)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (!StartsWithNoCase(line, "HTTP/"))
        return false;
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return false;
    std::string_view rest = line.substr(space);
    while (rest.starts_with(' '))
        rest.remove_prefix(1);
    if (rest.size() < 3 || (rest.size() > 3 && rest[3] != ' '))
        return false;
    code = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        if (rest[i] < '0' || rest[i] > '9')
            return false;
        code = code * 10 + (rest[i] - '0');
    }
    if (code < 100)
        return false;
    reason = std::string(TrimControls(rest.substr(3)));
    return true;
}

THeadParse ParseResponseHead(std::string_view input, THttpHead &head, std::size_t &used)
{
    std::size_t lineEnd = input.find('\n');
    // Without a line end, the bytes so far must start like "HTTP/": "HT" waits for more, "SSH-"
    // fails at once.
    if (lineEnd == std::string_view::npos) {
        // Give up early on a peer that does not speak HTTP at all.
        if (!StartsWithNoCase("HTTP/", input.substr(0, std::min<std::size_t>(input.size(), 5)))
            || input.size() > StatusLineLimit)
            return THeadParse::Malformed;
        return THeadParse::NeedMore;
    }
    // Cleared so fields from a call on shorter input are not appended twice.
    head = THttpHead();
    if (lineEnd > StatusLineLimit || !ParseStatusLine(input.substr(0, lineEnd), head.Code, head.Reason))
        return THeadParse::Malformed;

    std::size_t start = lineEnd + 1;
    for (;;) {
        lineEnd = input.find('\n', start);
        if (lineEnd == std::string_view::npos)
            return input.size() > HeadLimit ? THeadParse::Malformed : THeadParse::NeedMore;
        std::string_view line = input.substr(start, lineEnd - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        start = lineEnd + 1;
        if (line.empty())
            break;
        const bool continues = IsBlank(line.front());
        // A folded line keeps its leading blank and needs a field before it.
        if (continues ? head.Fields.empty() : !IsFieldLine(line))
            return THeadParse::Malformed;
        head.Fields.append(line).append("\r\n");
    }
    if (start > HeadLimit + 1)
        return THeadParse::Malformed;
    // used counts through the LF of the empty line: "HTTP/1.1 200 OK\n\n" gives 17.
    used = start;
    return THeadParse::Complete;
}

THeadParse THeadScanner::Parse(std::string_view input, THttpHead &head, std::size_t &used)
{
    if (m_statusLineIn) {
        // LF LF or LF CR LF ends the head; only the new bytes and the two before can hold it.
        const std::size_t from = m_scanned >= 2 ? m_scanned - 2 : 0;
        // "\n\r\n" also finds CR LF CR LF. E.g. if the last input ended in "\n\r" and one "\n"
        // arrives, the search starts at that earlier LF.
        const bool ended = input.find("\n\n", from) != std::string_view::npos
                           || input.find("\n\r\n", from) != std::string_view::npos;
        m_scanned = input.size();
        // Past HeadLimit the full parse runs anyway to report Malformed.
        if (!ended && input.size() <= HeadLimit)
            return THeadParse::NeedMore;
    }
    const THeadParse parsed = ParseResponseHead(input, head, used);
    // NeedMore with a line end means the status line passed; until then each call reparses, so a
    // bad first line is refused early.
    m_statusLineIn = parsed == THeadParse::NeedMore && input.find('\n') != std::string_view::npos;
    m_scanned = input.size();
    return parsed;
}
