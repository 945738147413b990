/*
 * Reads a picture piped or redirected into the program whole into memory. StandardInputCarriesData
 * looks only at the descriptor's type and consumes nothing, so it can be asked first.
 * ReadStandardInput then reads up to the end of the input.
 */
#include "standard_input.h"

#include "error.h"
#include "picture_limits.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A picture of the largest size at 16 bits a channel, uncompressed, with room for its headers.
constexpr qint64 kMaxInputBytes = kMaxPicturePixels * 8 + 64 * 1024 * 1024;
constexpr qsizetype kReadBytes = 1 << 20;

} // namespace

QString PictureName(const QString &picture)
{
    return picture == QLatin1String(kStandardInputName) ? QStringLiteral("standard input") : picture;
}

bool StandardInputCarriesData()
{
    struct stat status {};
    if (fstat(STDIN_FILENO, &status) != 0)
        return false;
    // An empty pipe or file also passes; ReadStandardInput is what rejects it.
    return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || S_ISREG(status.st_mode);
}

QByteArray ReadStandardInput()
{
    QByteArray bytes;
    for (;;) {
        // Checked before each read, so at most one piece beyond the limit is ever held, and input
        // of exactly the limit passes.
        if (bytes.size() > kMaxInputBytes)
            throw TError(QStringLiteral("The picture is larger than %1 bytes, more than any picture Skribly converts "
                                        "can need")
                             .arg(kMaxInputBytes));
        const qsizetype held = bytes.size();
        bytes.resize(held + kReadBytes);
        const ssize_t read = ::read(STDIN_FILENO, bytes.data() + held, size_t(kReadBytes));
        if (read < 0 && errno == EINTR) {
            bytes.resize(held);
            continue;
        }
        if (read < 0)
            throw TError(QStringLiteral("Standard input cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        // Cuts off the unfilled part of the piece: 1048576 bytes held and 65536 read leave
        // 1114112.
        bytes.resize(held + read);
        if (read == 0)
            break;
    }
    if (bytes.isEmpty())
        throw TError(QStringLiteral("The file is empty"));
    return bytes;
}
