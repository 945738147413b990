#pragma once

#include "gif_reader.h"
#include "picture_frames.h"

#include <QImage>
#include <QRect>
#include <memory>

// A GIF animation, its blocks walked whole before (WalkGifBlocks), decoded by giflib a frame at a time and composed as browsers compose it: on a
// canvas transparent at first, each frame drawn over what the one before left, which is kept,
// cleared to transparent where that frame lay, or put back as it was before it, as its disposal
// says.
class TGifFrames : public TPictureFrames {
public:
    // Throws TError when giflib cannot open the file or its canvas is past the picture limit.
    TGifFrames(const QString &fileName, int frames);
    ~TGifFrames() override;
    TGifFrames(const TGifFrames &) = delete;
    TGifFrames &operator=(const TGifFrames &) = delete;

    QSize Size() const override { return Canvas.size(); }
    int Count() const override { return Frames; }
    // Known once the first frame is read: the loop extension comes before it.
    int Plays() const override { return PlayCount; }
    std::optional<TPictureFrame> Next() override;
    void Rewind() override;
    void DecodeAhead(int threads) override { DecodeThreads = threads; }

private:
    void Open();
    std::optional<TGifFrameCode> NextCode();
    void Dispose();
    void Draw(const TGifFrameCode &frame);

    QString FileName;
    int Frames;
    std::unique_ptr<TGifReader> Reader;
    // The frames decoded on threads, once the first is asked for, when there are any to have.
    int DecodeThreads = 0;
    std::unique_ptr<TGifDecoders> Decoders;
    bool DecodersTried = false;
    QImage Canvas;
    // Before a frame that is to be put back afterwards, the canvas as it was.
    QImage Saved;
    // The last frame's rectangle and disposal, applied before the next frame is drawn.
    QRect LastRect;
    int LastDisposal = 0;
    int PlayCount = 1;
};
