#pragma once

#include <QByteArray>

// An asciinema recording (version 2): a header line, then one event line for each piece of output,
// each at its time in seconds from the start.
class TCastWriter {
public:
    TCastWriter(int width, int height);
    void Output(double seconds, const QByteArray &text);
    // The event line Output adds, for a recording whose size is known only after its events.
    static QByteArray Event(double seconds, const QByteArray &text);
    void AddEvents(const QByteArray &lines) { Bytes += lines; }
    const QByteArray &Content() const { return Bytes; }

private:
    QByteArray Bytes;
};
