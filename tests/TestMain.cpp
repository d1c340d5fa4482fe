#include "rdap/HttpsModule.h"

#include <gtest/gtest.h>

#ifdef NAMEPROBE_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    // Test discovery runs the binary at build time, where no display exists.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    SetHttpsModuleFile(QStringLiteral(NAMEPROBE_HTTPS_MODULE));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
