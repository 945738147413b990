#pragma once

#include <QByteArray>

// An asciinema recording (version 2): a header line, then one event line for each piece of output,
// each at its time in seconds from the start.
class TCastWriter {
public:
    TCastWriter(int width, int height);
    void Output(double seconds, const QByteArray &text);
    const QByteArray &Content() const { return Bytes; }

private:
    QByteArray Bytes;
};
