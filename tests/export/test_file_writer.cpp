/*
 * Writes through WriteWholeFile to real paths and then inspects the file system, since what
 * remains on disk matters as much as the error text. Ordinary files must be replaced whole, while
 * folders, FIFOs and devices must stay what they were. ErrorOf turns a thrown TError into its
 * message so that failures can be compared as text. Most cases work inside a QTemporaryDir, which
 * removes its contents when the test ends.
 */
#include "error.h"
#include "file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Messages show as text when a check fails.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// A file that cannot be opened is reported as a failure and then read as empty, so the caller's
// comparison still runs.
QByteArray ReadAll(const QString &fileName)
{
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    return file.readAll();
}

QStringList Entries(const QString &dir)
{
    // Hidden and system entries are included so that a leftover temporary file, dot-named or not,
    // shows up in the listing.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The message the user sees, or an empty text when nothing was thrown.
QString ErrorOf(const QString &fileName, const QByteArray &content)
{
    // Another type of exception is not caught here and fails the test.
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
    // Much longer than the second content, so any tail left from the first would show.
    WriteWholeFile(name, QByteArray(1000, 'x'));

    // The length is given because the content holds a zero byte, at which a plain C string would
    // end after "a".
    WriteWholeFile(name, QByteArray("a\0b\r\n", 5));

    EXPECT_EQ(ReadAll(name), QByteArray("a\0b\r\n", 5));
    EXPECT_EQ(Entries(dir.path()), QStringList({"art.htm"}));
}

TEST(WriteWholeFile, MissingFolderGivesTheErrorAndCreatesNothing)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("missing/art.txt");

    EXPECT_EQ(ErrorOf(name, "text"), "Cannot create file " + name + ": No such file or directory");
    // The missing folder must not have been created on the way either.
    EXPECT_TRUE(Entries(dir.path()).isEmpty());
}

TEST(WriteWholeFile, NameOfAFolderGivesTheErrorAndLeavesTheFolderAlone)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("pictures");
    ASSERT_TRUE(QDir(dir.path()).mkdir("pictures"));
    // Gives the folder something to lose: a writer that removed or replaced it would take this
    // file along.
    WriteWholeFile(dir.filePath("pictures/kept.txt"), "kept");

    EXPECT_EQ(ErrorOf(name, "text"), "Cannot create file " + name + ": Is a directory");
    EXPECT_EQ(Entries(dir.path()), QStringList({"pictures"}));
    EXPECT_TRUE(QFileInfo(name).isDir());
    EXPECT_EQ(ReadAll(dir.filePath("pictures/kept.txt")), "kept");
}

// A FIFO's reader gets the content and the FIFO stays where it was, not a regular file in its place.
TEST(WriteWholeFile, WritesIntoAFifoInsteadOfReplacingIt)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(name).constData(), 0600), 0);
    // Opened first and without blocking, so the writer finds a reader and the test never waits.
    const int reader = open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    // Five bytes fit into the pipe's buffer, so the write can finish before anything is read.
    WriteWholeFile(name, "art\r\n");

    char buffer[16] = {};
    // Had the FIFO been replaced by a file, nothing would have arrived here and read would not
    // return 5.
    EXPECT_EQ(read(reader, buffer, sizeof buffer), 5);
    EXPECT_EQ(QByteArray(buffer), "art\r\n");
    close(reader);
    struct stat info {};
    // Looks the name up again, because the open descriptor would still refer to the old FIFO after
    // a replacement.
    ASSERT_EQ(stat(QFile::encodeName(name).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(WriteWholeFile, FailedWriteIntoADeviceNamesTheSystemsReason)
{
    // On Linux this device opens normally and refuses the data with ENOSPC, so the error has to
    // come from the writing, not from the opening.
    EXPECT_EQ(ErrorOf("/dev/full", "text"), "Cannot create file /dev/full: No space left on device");
    struct stat info {};
    ASSERT_EQ(stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}
