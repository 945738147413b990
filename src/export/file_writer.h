#pragma once

#include <QByteArray>
#include <QString>

// Writes the file whole or not at all; an existing file is replaced only once the new content
// is completely on disk. Throws TError "Cannot create file <name>" when that fails.
void WriteWholeFile(const QString &fileName, const QByteArray &content);
