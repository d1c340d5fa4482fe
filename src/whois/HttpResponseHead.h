#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The status line and header lines of an HTTP response, read before Beast is given
// the response: Beast turns down a status line without a reason and header lines
// ended by a bare LF, both of which real servers send.
struct THttpHead
{
    int Code = 0;
    std::string Reason;
    // The header lines, each ended by CR LF, without the empty line that ends them.
    std::string Fields;
};

enum class THeadParse {
    NeedMore,  // no complete head yet, and what there is may still become one
    Malformed, // no HTTP status line, or a header line that is none
    Complete,
};

// Parses the head at the start of input. Lines end in CR LF or a bare LF. A header
// line without a colon, with white space before its colon or with an empty name makes
// the head malformed; a line that starts with white space continues the field before
// it (obsolete line folding). On Complete, used tells how many bytes the head took.
THeadParse ParseResponseHead(std::string_view input, THttpHead &head, std::size_t &used);

// ParseResponseHead over input that grows between calls. Once the status line is in,
// the head is parsed again only when the empty line that ends it may have come (or
// the input outgrew any head), so a head that trickles in a byte at a time costs time
// linear in its length, and the answer is the one the whole input gives.
class THeadScanner
{
public:
    THeadParse Parse(std::string_view input, THttpHead &head, std::size_t &used);

private:
    bool m_statusLineIn = false;
    std::size_t m_scanned = 0;
};

// The text without the control characters and spaces around it, as a header's value
// or a cookie's name is taken.
std::string_view TrimControls(std::string_view text);

// "HTTP/<version> <three digits>[ <reason>]", with or without its CR.
bool ParseStatusLine(std::string_view line, int &code, std::string &reason);
