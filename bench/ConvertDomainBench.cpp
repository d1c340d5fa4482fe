// Converting names between their Unicode and "xn--" forms: every lookup encodes the
// name once, so this is paid per query.
#include "idn/ConvertDomain.h"

#include <benchmark/benchmark.h>

namespace {

void Convert(benchmark::State &state, const char *name, TConvertMode mode)
{
    const QString text = QString::fromUtf8(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(ConvertDomain(text, mode));
}

BENCHMARK_CAPTURE(Convert, encode_ascii, "www.example.com", cmEncode);
// Plain, German, Cyrillic, Chinese and emoji labels in one name.
BENCHMARK_CAPTURE(Convert, encode_mixed, "mail.bücher.пример.例子.😀.example.com", cmEncode);
BENCHMARK_CAPTURE(Convert, decode_mixed,
                  "mail.xn--bcher-kva.xn--e1afmkfd.xn--fsqu00a.xn--e28h.example.com", cmDecode);
BENCHMARK_CAPTURE(Convert, decode_ascii, "www.example.com", cmDecode);
// A label as long as DNS allows, all of it non-ASCII.
BENCHMARK_CAPTURE(Convert, encode_long_label,
                  "ääääääääääääääääääääääääääääääääääääääääääääääääääääääääääää.example", cmEncode);

} // namespace
