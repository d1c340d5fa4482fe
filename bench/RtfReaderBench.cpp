#include "rtf/RtfReader.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <stdexcept>

namespace {

constexpr int MiB = 1024 * 1024;

QByteArray Repeated(const QByteArray &head, const QByteArray &unit, int size)
{
    QByteArray bytes = head;
    while (bytes.size() < size)
        bytes += unit;
    return bytes + "}";
}

void Read(benchmark::State &state, const QByteArray &bytes)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadRtf(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void ShippedAboutText(benchmark::State &state)
{
    QFile file(QStringLiteral(NAMEPROBE_SOURCE_DATA_DIR "/about.rtf"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("about.rtf did not open");
    Read(state, file.readAll());
}

// A megabyte of ordinary text: formatting, escapes, links now and then.
void FormattedText(benchmark::State &state)
{
    Read(state, Repeated("{\\rtf1\\ansi\\ansicpg1251 ",
                         "Plain {\\b bold} \\'cf\\'f0\\'e8 \\u1074? see www.example.com and a@b.example.\\par ", MiB));
}

// One megabyte-long paragraph of characters that e-mail addresses are made of: the
// link search must stay linear in it.
void AddressCharacters(benchmark::State &state)
{
    Read(state, Repeated("{\\rtf1 ", "+a%b", MiB));
}

// Nesting far beyond the limit.
void DeepNesting(benchmark::State &state)
{
    Read(state, "{\\rtf1 " + QByteArray(MiB / 2, '{') + "x" + QByteArray(MiB / 2, '}') + "}");
}

BENCHMARK(ShippedAboutText)->Unit(benchmark::kMicrosecond);
BENCHMARK(FormattedText)->Unit(benchmark::kMillisecond);
BENCHMARK(AddressCharacters)->Unit(benchmark::kMillisecond);
BENCHMARK(DeepNesting)->Unit(benchmark::kMillisecond);

} // namespace
