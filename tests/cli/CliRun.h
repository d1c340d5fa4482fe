/*
 * Runs the built command-line tool once and keeps its exit code and both output streams for the
 * tests.
 */
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// One run of nameprobe-cli and what it left behind.
struct CliRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline CliRun RunCli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(NAMEPROBE_CLI), arguments);
    // EXPECT lets a run past 20 seconds fail yet still return.
    EXPECT_TRUE(process.waitForFinished(20000));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}
