/*
 * Writes bytes to a named file in a temporary folder made once per process, replacing what an
 * earlier call with the same name left there.
 */
#include "scratch_file.h"

#include "error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

QString WriteScratchFile(const QString &name, QByteArrayView bytes)
{
    // Static, so the folder outlives each call and is removed when the process exits normally.
    static const QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                       ? QStringLiteral("/dev/shm/skribly-fuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/skribly-fuzz-XXXXXX"));
    QFile file(dir.filePath(name));
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes.data(), bytes.size()) != bytes.size())
        throw TError(QStringLiteral("cannot write the scratch file ") + file.fileName());
    return file.fileName();
}
