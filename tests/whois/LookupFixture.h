#pragma once

#include "whois/Lookup.h"

#include "log/LogText.h"
#include "store/SettingsKeys.h"
#include "whois/TestServer.h"

#include <gtest/gtest.h>

// The log as a list of lines.
class RecordingLog : public LogSink
{
public:
    void Clear() override { Lines.clear(); }
    void AddLine(const QString &line) override { Lines << line; }
    void AppendToLog(const QString &text) override
    {
        // Appended text is split into lines the way the tests split their expected text, so a
        // multi-line answer shows up as separate entries.
        Lines << SplitLogLines(text);
    }
    void ScrollLogToEnd() override { ++Scrolls; }

    QStringList Lines;
    int Scrolls = 0;
};

class LookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateDocument(Settings, QStringLiteral("settings")));
        ASSERT_TRUE(LoadDocumentFromText(Zones,
                                         QStringLiteral("<zones name=\"/\" servers=\"127.0.0.1\">"
                                                        "<item name=\".none\" inherit=\"false\" servers=\" \"/>"
                                                        "<item name=\".bad\" inherit=\"false\" servers=\"nameprobe-test.invalid\"/>"
                                                        "<item name=\".v6\" inherit=\"false\" servers=\"[::1]\"/>"
                                                        "</zones>"),
                                         QStringLiteral("zones")));
        Options.Timeout = 300;
    }

    TLookupEnd Run(const QString &typed)
    {
        return RunLookup(typed, Settings, Zones, Log, Options, Address);
    }

    XmlDocument Settings;
    XmlDocument Zones;
    RecordingLog Log;
    TLookupOptions Options;
    // Address starts as "before" so that a test can tell whether a lookup wrote it.
    QString Address = QStringLiteral("before");
};
