#include "rtf/RtfCodePage.h"

#include <gtest/gtest.h>

namespace {

// Windows-1252 is read by a table of ours; every byte must come out as ICU reads it.
TEST(RtfCodePage, Windows1252ReadsAsIcuReadsIt)
{
    QStringDecoder icu("windows-1252", QStringConverter::Flag::Stateless);
    if (!icu.isValid())
        GTEST_SKIP() << "no ICU converter for windows-1252 on this machine";
    QByteArray every(256, Qt::Uninitialized);
    for (int byte = 0; byte < 256; ++byte)
        every[byte] = char(byte);
    for (const int codePage : {1252, 99999}) {
        TCodePageDecoder decoder = DecoderForCodePage(codePage);
        EXPECT_EQ(decoder.decode(every), icu.decode(every)) << codePage;
    }
}

} // namespace
