#pragma once

#include <QStringDecoder>

// The decoder of a Windows code page number as RTF names it (\ansicpg1251, \mac, ...);
// Windows-1252 for a code page this system cannot decode.
QStringDecoder DecoderForCodePage(int codePage);
