#include "file_writer.h"

#include "error.h"

#include <QSaveFile>

void WriteWholeFile(const QString &fileName, const QByteArray &content)
{
    QSaveFile file(fileName);
    // Writing straight into the target when its folder forbids a temporary file would make a
    // failed write leave half a file behind.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw TError("Cannot create file " + fileName);
    // An early return or throw leaves QSaveFile to discard its temporary file.
    if (file.write(content) != content.size() || !file.commit())
        throw TError("Cannot write file " + fileName);
}
