#include "error.h"
#include "file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString &fileName)
{
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    return file.readAll();
}

QStringList Entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The message the user sees, or an empty text when nothing was thrown.
QString ErrorOf(const QString &fileName, const QByteArray &content)
{
    try {
        WriteWholeFile(fileName, content);
    } catch (const TError &e) {
        return e.Message();
    }
    return {};
}

} // namespace

TEST(WriteWholeFile, WritesTheBytesAndReplacesAnOlderFileCompletely)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("art.htm");
    WriteWholeFile(name, QByteArray(1000, 'x'));

    WriteWholeFile(name, QByteArray("a\0b\r\n", 5));

    EXPECT_EQ(ReadAll(name), QByteArray("a\0b\r\n", 5));
    EXPECT_EQ(Entries(dir.path()), QStringList({"art.htm"}));
}

TEST(WriteWholeFile, MissingFolderGivesTheErrorAndCreatesNothing)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("missing/art.txt");

    EXPECT_EQ(ErrorOf(name, "text"), "Cannot create file " + name);
    EXPECT_TRUE(Entries(dir.path()).isEmpty());
}

TEST(WriteWholeFile, NameOfAFolderGivesTheErrorAndLeavesTheFolderAlone)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("pictures");
    ASSERT_TRUE(QDir(dir.path()).mkdir("pictures"));
    WriteWholeFile(dir.filePath("pictures/kept.txt"), "kept");

    EXPECT_EQ(ErrorOf(name, "text"), "Cannot create file " + name);
    EXPECT_EQ(Entries(dir.path()), QStringList({"pictures"}));
    EXPECT_TRUE(QFileInfo(name).isDir());
    EXPECT_EQ(ReadAll(dir.filePath("pictures/kept.txt")), "kept");
}
