#include "file_writer.h"

#include "error.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

[[noreturn]] void ThrowCannotCreate(const QString &fileName, const QString &reason)
{
    throw TError("Cannot create file " + fileName + ": " + reason);
}

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

// Writes all of the content or throws. Qt words a failed write as "Unknown error", so the
// system's reason is taken from errno, which the failing write call left behind.
void WriteAll(const QString &fileName, QFileDevice &file, const QByteArray &content)
{
    errno = 0;
    if (file.write(content) == content.size())
        return;
    const int error = errno;
    ThrowCannotCreate(fileName, error != 0 ? SystemReason(error) : file.errorString());
}

enum class TTarget { NewOrRegular, Folder, Special };

// Follows symbolic links, as writing does: a link to /dev/null is a device too.
TTarget TargetKind(const QString &fileName)
{
    struct stat info {};
    if (stat(QFile::encodeName(fileName).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return TTarget::NewOrRegular;
    return S_ISDIR(info.st_mode) ? TTarget::Folder : TTarget::Special;
}

void WriteIntoSpecialFile(const QString &fileName, const QByteArray &content)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        ThrowCannotCreate(fileName, file.errorString());
    WriteAll(fileName, file, content);
}

void ReplaceRegularFile(const QString &fileName, const QByteArray &content)
{
    QSaveFile file(fileName);
    // Writing straight into the target when its folder forbids a temporary file would make a
    // failed write leave half a file behind.
    file.setDirectWriteFallback(false);
    // Unbuffered: a buffered write that fails part-way (disk full, file size limit) goes
    // unnoticed, and commit then puts the truncated file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        ThrowCannotCreate(fileName, file.errorString());
    // A throw leaves QSaveFile to discard its temporary file.
    WriteAll(fileName, file, content);
    if (!file.commit())
        ThrowCannotCreate(fileName, file.errorString());
}

} // namespace

void WriteWholeFile(const QString &fileName, const QByteArray &content)
{
    switch (TargetKind(fileName)) {
    case TTarget::Folder:
        ThrowCannotCreate(fileName, SystemReason(EISDIR));
    case TTarget::Special:
        WriteIntoSpecialFile(fileName, content);
        break;
    case TTarget::NewOrRegular:
        ReplaceRegularFile(fileName, content);
        break;
    }
}
