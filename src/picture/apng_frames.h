#pragma once

#include "picture_frames.h"
#include "png_animation.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QRect>
#include <optional>

// An animated PNG read a frame at a time: each frame's chunks are put together as a PNG file of
// its own, decoded by Qt's PNG reader, and composed on a canvas as browsers compose it, blended
// over or replacing what lies under it, and then kept, cleared or put back as its disposal says.
class TApngFrames : public TPictureFrames {
public:
    // Throws TError when the file cannot be opened, its size is past the picture limit or its
    // chunks before the first frame are damaged.
    explicit TApngFrames(const QString &fileName);

    QSize Size() const override { return Canvas.size(); }
    int Count() const override { return Frames; }
    int Plays() const override { return PlayCount; }
    std::optional<TPictureFrame> Next() override;
    void Rewind() override;

private:
    struct TChunk {
        QByteArray Type;
        QByteArray Data;
    };
    struct TControl {
        QRect Rect;
        int DelayMs = 0;
        int Dispose = 0;
        int Blend = 0;
    };
    void Open();
    std::optional<TChunk> ReadChunk();
    TControl ReadControl(const QByteArray &data) const;
    QImage DecodeFrame(const TControl &control, const QByteArray &data) const;
    void Compose(const TControl &control, const QImage &frame);
    [[noreturn]] void Damaged(const QString &why) const;

    QString FileName;
    QFile File;
    QByteArray Header;       // IHDR's data
    QByteArray SharedChunks; // PLTE, tRNS and the colour chunks, as file bytes
    QImage Canvas;
    QImage Saved;
    std::optional<TChunk> Pending;
    std::optional<TControl> LastControl;
    int Index = 0;
    int Frames = 0;
    int PlayCount = 0;
    bool Ended = false;
};
