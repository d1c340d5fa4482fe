#include "store/XmlDocument.h"
#include "zones/ZoneIndex.h"
#include "zones/ZoneResolution.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

// The shipped data: one element per TLD. Resolution looks each suffix up in the index
// built once for the document.
const XmlDocument &ShippedZones()
{
    static const XmlDocument document = [] {
        XmlDocument loaded;
        if (!LoadDocumentFromFile(loaded, QStringLiteral(NAMEPROBE_SOURCE_DATA_DIR "/zones.xml"),
                                  QStringLiteral("zones")))
            throw std::runtime_error("zones.xml did not load");
        return loaded;
    }();
    return document;
}

void Resolve(benchmark::State &state, const char *address)
{
    const XmlDocument &zones = ShippedZones();
    const QString text = QString::fromUtf8(address);
    for (auto _ : state)
        benchmark::DoNotOptimize(ResolveWhoisServer(zones, text));
}

BENCHMARK_CAPTURE(Resolve, early_tld, "example.com")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Resolve, two_candidates, "example.co.uk")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Resolve, late_unicode_tld, "example.рф")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Resolve, no_dot, "localhost")->Unit(benchmark::kMicrosecond);
// Five look-ups that all miss.
BENCHMARK_CAPTURE(Resolve, five_misses, "a.b.c.d.e.invalid")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Resolve, deep_name, "a.b.c.d.e.f.g.h.i.j.example.co.uk")->Unit(benchmark::kMicrosecond);

// What the first lookup after a change of the document pays once.
void BuildIndex(benchmark::State &state)
{
    const XmlDocument &zones = ShippedZones();
    for (auto _ : state)
        benchmark::DoNotOptimize(TZoneIndex(zones));
}
BENCHMARK(BuildIndex)->Unit(benchmark::kMicrosecond);

} // namespace
