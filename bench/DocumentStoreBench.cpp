// The document store: settings are read where they are needed (a lookup reads two),
// and zones.xml is loaded at every start of the program and of nameprobe-cli.
#include "store/SettingsKeys.h"
#include "store/XmlDocument.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

// NAMEPROBE_SOURCE_DATA_DIR must expand to a string literal, which is concatenated with
// "/zones.xml" at compile time.
const QString ShippedZonesFile = QStringLiteral(NAMEPROBE_SOURCE_DATA_DIR "/zones.xml");

// A settings document as the program leaves it after a few runs.
XmlDocument UsedSettings()
{
    // Throws rather than returning an empty document, so no benchmark runs against a settings
    // document that was never created.
    XmlDocument settings;
    if (!CreateDocument(settings, QStringLiteral("settings")))
        throw std::runtime_error("no settings document");
    SetValue(settings, SettingsKeys::WindowX, qint32(120));
    SetValue(settings, SettingsKeys::WindowY, qint32(80));
    SetValue(settings, SettingsKeys::WindowW, qint32(657));
    SetValue(settings, SettingsKeys::WindowH, qint32(420));
    SetValue(settings, SettingsKeys::AutoScroll, true);
    SetValue(settings, SettingsKeys::Recursive, true);
    SetValue(settings, SettingsKeys::Updates, qint32(2));
    SetValue(settings, SettingsKeys::LastUpdated, qint64(1700000000));
    SetValue(settings, SettingsKeys::BugReportName, QStringLiteral("A. User"));
    SetValue(settings, SettingsKeys::BugReportEmail, QStringLiteral("user@example.com"));
    return settings;
}

void GetBool(benchmark::State &state)
{
    // Each benchmark builds its document once, outside the timed loop, so only the get or set
    // itself is measured.
    const XmlDocument settings = UsedSettings();
    for (auto _ : state) {
        bool value = false;
        // Both the result and the value pass through DoNotOptimize, so the compiler cannot drop
        // the read as unused.
        benchmark::DoNotOptimize(GetValue(settings, SettingsKeys::Recursive, value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(GetBool);

void GetText(benchmark::State &state)
{
    const XmlDocument settings = UsedSettings();
    for (auto _ : state) {
        QString value;
        benchmark::DoNotOptimize(GetValue(settings, SettingsKeys::BugReportEmail, value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(GetText);

void GetAbsent(benchmark::State &state)
{
    const XmlDocument settings = UsedSettings();
    for (auto _ : state) {
        qint32 value = 0;
        // "Settings/Missing" is never set by UsedSettings, so this times a lookup that finds no
        // key.
        benchmark::DoNotOptimize(GetValue(settings, QStringLiteral("Settings/Missing"), value));
    }
}
BENCHMARK(GetAbsent);

void SetExisting(benchmark::State &state)
{
    XmlDocument settings = UsedSettings();
    // x++ gives SetValue a different number on every iteration, so each call writes a changed
    // value to a key that already exists.
    qint32 x = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(SetValue(settings, SettingsKeys::WindowX, x++));
}
BENCHMARK(SetExisting);

// What closing the main window stores.
void SetWindowGeometry(benchmark::State &state)
{
    // After the first iteration, every write sets a key to the value it already holds.
    XmlDocument settings = UsedSettings();
    for (auto _ : state) {
        SetValue(settings, SettingsKeys::WindowX, qint32(10));
        SetValue(settings, SettingsKeys::WindowY, qint32(20));
        SetValue(settings, SettingsKeys::WindowW, qint32(800));
        SetValue(settings, SettingsKeys::WindowH, qint32(600));
    }
}
BENCHMARK(SetWindowGeometry);

void LoadShippedZones(benchmark::State &state)
{
    for (auto _ : state) {
        // A fresh XmlDocument each iteration, so every iteration times a full read and parse of
        // the file.
        XmlDocument zones;
        if (!LoadDocumentFromFile(zones, ShippedZonesFile, QStringLiteral("zones")))
            state.SkipWithError("zones.xml did not load");
        benchmark::DoNotOptimize(zones.HasContent);
    }
}
// Reported in milliseconds, since one load of the file is far slower than the settings reads
// above.
BENCHMARK(LoadShippedZones)->Unit(benchmark::kMillisecond);

} // namespace
