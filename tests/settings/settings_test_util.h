#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Test texts are written with "\n"; the settings file uses CR LF.
inline QByteArray WithCrLf(const QByteArray &text)
{
    QByteArray out = text;
    return out.replace("\n", "\r\n");
}

inline QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline void WriteBytes(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

#include <ostream>

// Readable failure output for the Qt string types.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << '"';
}
