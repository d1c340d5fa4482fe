/*
 * Resets the process-wide settings and zones documents and the last address before each test, and
 * collects error reports in Errors instead of showing them.
 */
#pragma once

#include "app/ErrorReport.h"
#include "core/Globals.h"

#include <gtest/gtest.h>

#include <QStringList>

// Fresh process-wide documents per test, and the general error report collected
// instead of shown.
class GuiFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SettingsDocument = std::make_shared<XmlDocument>();
        ASSERT_TRUE(CreateDocument(*SettingsDocument, QStringLiteral("settings")));
        ZonesDocument = std::make_shared<XmlDocument>();
        ASSERT_TRUE(CreateDocument(*ZonesDocument, QStringLiteral("zones")));
        LastAddress.clear();
        SetErrorReportHandler([this](const QString &message) { Errors << message; });
    }

    // The handler captures this, so it has to be cleared before the fixture is destroyed.
    void TearDown() override { SetErrorReportHandler({}); }

    QStringList Errors;
};
