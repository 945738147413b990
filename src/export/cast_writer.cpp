/*
 * Builds a recording as lines of compact JSON, the header at construction and then the events in
 * call order, as nothing sorts them.
 */
#include "cast_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

TCastWriter::TCastWriter(int width, int height)
{
    const QJsonObject header{{"version", 2}, {"width", width}, {"height", height}};
    Bytes = QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n';
}

void TCastWriter::Output(double seconds, const QByteArray &text)
{
    Bytes += Event(seconds, text);
}

QByteArray TCastWriter::Event(double seconds, const QByteArray &text)
{
    // Times to the microsecond, as recorders write them.
    const double time = std::round(seconds * 1e6) / 1e6;
    // Invalid UTF-8 turns into replacement characters here, so a multi-byte character must not be
    // split between two calls.
    const QJsonArray event{time, QStringLiteral("o"), QString::fromUtf8(text)};
    return QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n';
}
