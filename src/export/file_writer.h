#pragma once

#include <QByteArray>
#include <QString>

// Writes the file whole or not at all; an existing file is replaced only once the new content
// is completely on disk. An existing target that is not a regular file (a device, a FIFO) is
// written into instead, so that whatever reads it gets the content and the node itself stays.
// Throws TError "Cannot create file <name>: <the system's reason>" when that fails.
void WriteWholeFile(const QString &fileName, const QByteArray &content);
