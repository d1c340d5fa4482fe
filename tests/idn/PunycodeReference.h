#pragma once

// GNU libidn's Punycode coder (written from RFC 3492 by others), the reference ours is
// checked against by the tests and the fuzz target.
#include <punycode.h>

#include <optional>
#include <string>
#include <string_view>

inline std::optional<std::string> ReferenceEncode(std::u32string_view points)
{
    std::string output(points.size() * 8 + 16, '\0');
    std::size_t length = output.size();
    if (punycode_encode(points.size(), reinterpret_cast<const punycode_uint *>(points.data()), nullptr, &length,
                        output.data())
        != PUNYCODE_SUCCESS)
        return std::nullopt;
    output.resize(length);
    return output;
}

inline std::optional<std::u32string> ReferenceDecode(const std::string &code)
{
    std::u32string output(code.size() + 1, U'\0');
    std::size_t length = output.size();
    if (punycode_decode(code.size(), code.data(), &length, reinterpret_cast<punycode_uint *>(output.data()), nullptr)
        != PUNYCODE_SUCCESS)
        return std::nullopt;
    output.resize(length);
    return output;
}
