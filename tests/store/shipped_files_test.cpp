// The files an installed program ships: found beside the executable's bin
// folder, and copied into the program folder only where the user has none.
#include "store/shipped_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(ShippedFiles, FolderIsFoundFromTheExecutablesFolderOfAnInstalledTree)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QDir root(prefix.path());
    const QString bin = root.filePath(QStringLiteral(TORNQUIL_TEST_BINDIR));
    const QString shipped = root.filePath(QStringLiteral(TORNQUIL_TEST_DATADIR "/tornquil"));
    ASSERT_TRUE(QDir().mkpath(bin));

    // A build folder: no data folder beside it.
    EXPECT_EQ(store::shippedFolderBeside(bin), QString());

    ASSERT_TRUE(writeFile(shipped + QStringLiteral("/myEmptyReport.fr3"), "<report/>"));
    EXPECT_EQ(store::shippedFolderBeside(bin), shipped + QLatin1Char('/'));
    // The test program itself runs from the build folder.
    EXPECT_EQ(store::shippedFolder(), QString());
    EXPECT_EQ(store::shippedFile(QStringLiteral("myEmptyReport.fr3")), QString());
}

// A shipped folder with the template and the logo, the template read-only
// as a package or a resource may leave it.
class CopyShippedFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(writeFile(shipped + QStringLiteral("myEmptyReport.fr3"), "<shipped report/>"));
        ASSERT_TRUE(writeFile(shipped + QStringLiteral("LogoPrint.bmp"), "BM shipped"));
        ASSERT_TRUE(QFile::setPermissions(shipped + QStringLiteral("myEmptyReport.fr3"),
                                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }

    QTemporaryDir dir;
    const QString shipped = dir.filePath(QStringLiteral("share/tornquil/"));
    const QString program = dir.filePath(QStringLiteral("home/Tornquil/"));
};

TEST_F(CopyShippedFiles, MissingFilesAreCopiedAndTheUsersOwnStay)
{
    struct Case
    {
        const char* name;
        QByteArray userTemplate; // empty: the user has none
        QByteArray expectedTemplate;
    };
    const Case cases[] = {
        {"fresh program folder", {}, "<shipped report/>"},
        {"user's own template", "<my report/>", "<my report/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(program).removeRecursively();
        if (!c.userTemplate.isEmpty()) {
            ASSERT_TRUE(writeFile(program + QStringLiteral("myEmptyReport.fr3"), c.userTemplate));
        }

        EXPECT_EQ(store::copyShippedFiles(shipped, program), QStringList());
        EXPECT_EQ(readFile(program + QStringLiteral("myEmptyReport.fr3")), c.expectedTemplate);
        EXPECT_EQ(readFile(program + QStringLiteral("LogoPrint.bmp")), "BM shipped");
        // The copy is the user's to change, whatever the shipped file's mode.
        EXPECT_TRUE(QFileInfo(program + QStringLiteral("myEmptyReport.fr3")).permission(QFile::WriteOwner));
        EXPECT_EQ(QDir(program).entryList(QDir::Files | QDir::Hidden),
                  QStringList({"LogoPrint.bmp", "myEmptyReport.fr3"}));
    }
}

TEST_F(CopyShippedFiles, NothingShippedOrNowhereToCopy)
{
    // Not installed: nothing to copy, and no program folder made for it.
    EXPECT_EQ(store::copyShippedFiles(QString(), program), QStringList());
    EXPECT_FALSE(QFileInfo::exists(program));

    // The program folder's place is taken by a file: each copy fails, is
    // named, and leaves nothing behind.
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("home/Tornquil")), "not a folder"));
    EXPECT_EQ(store::copyShippedFiles(shipped, program), QStringList({"LogoPrint.bmp", "myEmptyReport.fr3"}));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("home/Tornquil"))), "not a folder");
}

} // namespace
