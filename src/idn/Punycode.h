#pragma once

#include <QString>

// Punycode (RFC 3492) of a single label, without the "xn--" prefix. Text is UTF-16;
// the coder counts code points, so a surrogate pair is one character.
//
// Choices beyond the RFC:
// - Encode returns a label of only basic code points (the empty one included) as
//   it is, with no trailing "-". Basic code points keep their case; digits are
//   lower case.
// - Encode returns its input unchanged when the input is not well-formed UTF-16
//   (a lone surrogate) or when a delta passes 2^31 - 1: no Decode could take the
//   result back, so the label had better stay as it is.
// - Decode fails (empty text) where RFC 3492 fails, and also when a decoded value is
//   no Unicode scalar value: a surrogate or above U+10FFFF.
class TPunyClass
{
public:
    static QString Encode(const QString &label);
    // Empty text for invalid input; a valid non-empty input never decodes to empty.
    static QString Decode(const QString &code);
};
