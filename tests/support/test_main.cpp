// Shared entry point of the test programs: a QApplication on the offscreen
// platform, and a private temporary config and program folder per program run
// so that no test reads or writes the user's own settings.
#include "dialogs/wait_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    QDir(home.path()).mkpath(QStringLiteral("config"));
    QDir(home.path()).mkpath(QStringLiteral("program"));
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toUtf8());
    qputenv("TORNQUIL_HOME", QDir(home.path()).filePath(QStringLiteral("program")).toUtf8());
    // Test programs run in parallel on one keyring: each keeps its passwords apart.
    qputenv("TORNQUIL_KEYRING_SERVICE",
            QByteArray("Tornquil-test-") + QByteArray::number(QCoreApplication::applicationPid()));

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tornquil"));
    // Statements go through the program's own waiting UI, as in the program.
    dialogs::InstalledWaitUi waiting;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
