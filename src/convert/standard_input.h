#pragma once

#include <QByteArray>
#include <QString>

// The name that stands for standard input on the command line.
inline constexpr const char *kStandardInputName = "-";

// How a report names a picture: standard input by those words, a file by its name.
QString PictureName(const QString &picture);

// Whether standard input carries data rather than a terminal or nothing: a pipe, a socket or a
// redirected file.
bool StandardInputCarriesData();

// Reads all of standard input, at most as many bytes as the largest picture a run takes can
// need. Throws TError as a file's reading does: "The file is empty", or why it cannot be read.
QByteArray ReadStandardInput();
