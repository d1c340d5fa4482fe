#include "rtf/RtfReader.h"

#include <cstddef>
#include <cstdint>

// Any bytes: no crash, no hang, and no more text, runs or paragraphs than the input
// has bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const qsizetype length = qsizetype(size);
    const RtfDocument document = ReadRtf(QByteArrayView(reinterpret_cast<const char *>(data), length));
    qsizetype text = 0;
    qsizetype runs = 0;
    for (const RtfParagraph &paragraph : document.Paragraphs) {
        for (const RtfRun &run : paragraph.Runs) {
            if (run.Text.isEmpty())
                __builtin_trap();
            text += run.Text.size();
            ++runs;
        }
    }
    if (text > length || runs > length || document.Paragraphs.size() > length + 1)
        __builtin_trap();
    return 0;
}
