#include "store/XmlDocument.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace {

// Runs a copy of the program from its own folder while the shell stands elsewhere.
class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(NAMEPROBE_PROGRAM), ProgramFolder.Path(QStringLiteral("nameprobe"))));
    }

    bool HandlesTerminate(qint64 pid)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("SigCgt:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
        return false;
    }

    // Starts the program, closes it as a logout would, and returns its exit code.
    int RunAndClose(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
    {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(ElsewhereFolder.Path(QString()));
        process.start(ProgramFolder.Path(QStringLiteral("nameprobe")), {});
        EXPECT_TRUE(process.waitForStarted());
        for (int i = 0; i < 200 && !HandlesTerminate(process.processId()); ++i)
            QThread::msleep(10);
        QThread::msleep(300);
        process.terminate();
        EXPECT_TRUE(process.waitForFinished(10000));
        Output = process.readAllStandardError();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << Output.toStdString();
        return process.exitCode();
    }

    TempFolder ProgramFolder;
    TempFolder ElsewhereFolder;
    QByteArray Output;
};

TEST_F(StartupTest, FirstStartWritesSettingsOnlyInTheProgramFolder)
{
    EXPECT_EQ(RunAndClose(), 0);

    XmlDocument settings;
    ASSERT_TRUE(LoadDocumentFromFile(settings, ProgramFolder.Path(QStringLiteral("settings.xml")),
                                     QStringLiteral("settings")));
    for (const char *key : {"Window/X", "Window/Y", "Window/W", "Window/H"}) {
        QString value;
        EXPECT_TRUE(GetValue(settings, QString::fromLatin1(key), value)) << key;
    }
    EXPECT_FALSE(QFile::exists(ProgramFolder.Path(QStringLiteral("zones.xml"))));
    EXPECT_TRUE(QDir(ElsewhereFolder.Path(QString())).isEmpty());
}

TEST_F(StartupTest, BadFilesAtStart)
{
    const QByteArray brokenZones = "<zones name=\"/\"><item name=\".com\"";
    ProgramFolder.Write(QStringLiteral("zones.xml"), brokenZones);
    ProgramFolder.Write(QStringLiteral("settings.xml"), "<config><Window><X>5</X></Window></config>");

    EXPECT_EQ(RunAndClose(), 0);

    EXPECT_EQ(ProgramFolder.Read(QStringLiteral("zones.xml")), brokenZones);
    XmlDocument settings;
    EXPECT_TRUE(LoadDocumentFromFile(settings, ProgramFolder.Path(QStringLiteral("settings.xml")),
                                     QStringLiteral("settings")));
}

TEST_F(StartupTest, WithoutADisplayItSaysSoInOneLine)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(ProgramFolder.Path(QStringLiteral("nameprobe")), {});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 1);
    const QByteArray error = process.readAllStandardError();
    EXPECT_EQ(error.count('\n'), 1) << error.toStdString();
    EXPECT_TRUE(error.contains("no display")) << error.toStdString();
}

} // namespace
