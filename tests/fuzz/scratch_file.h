#pragma once

#include <QByteArrayView>
#include <QString>

// Puts the bytes in a file of the given name in a folder of this process, in memory where the
// system allows, and returns its path. The program's loaders read files only, so every input
// passes through here. Throws TError when the file cannot be written.
QString WriteScratchFile(const QString &name, QByteArrayView bytes);
