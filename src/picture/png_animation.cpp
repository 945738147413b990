/*
 * Checks the signature, then hops from chunk header to chunk header until an acTL, IDAT or IEND
 * chunk, or a short read, settles the answer.
 */
#include "png_animation.h"

#include <QtEndian>

QByteArray PngSignature()
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8);
}

bool IsAnimatedPng(QIODevice &device)
{
    if (device.read(8) != PngSignature())
        return false;
    for (;;) {
        const QByteArray head = device.read(8);
        if (head.size() < 8)
            return false;
        const QByteArray type = head.mid(4, 4);
        if (type == "acTL")
            return true;
        if (type == "IDAT" || type == "IEND")
            return false;
        // Skips the chunk's data and its four-byte CRC: 17 bytes for a 13-byte IHDR.
        if (!device.seek(device.pos() + qint64(qFromBigEndian<quint32>(head.constData())) + 4))
            return false;
    }
}
